// The window's texts from the message catalogue, as Qt strings, and texts kept so that
// they can be said again: a control that shows a Said shows it anew in the other
// language when the user switches.
#pragma once

#include <exception>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>

#include <QString>
#include <QStringList>

#include "messages/catalogue.h"

// A text the window shows, made in the language it is shown in.
using Said = std::function<QString(Language)>;

QString WindowText(Language language, Msg message, std::initializer_list<MessageArg> args = {});
QString WindowText(Language language, Msg message, std::span<const MessageArg> args);

// The message with its parameters, said in whichever language.
Said Saying(Msg message, std::initializer_list<MessageArg> args = {});
// A text the same in every language: a name, or what the system said.
Said Verbatim(const QString& text);
// Each of texts said in language.
QStringList SaidIn(Language language, const QList<Said>& texts);

// A count in the catalogue's words: "12 lines", "12줄".
std::string Count(Language language, Msg count, long long n);

// What the window shows for a caught error: ErrorText's text, the out-of-memory
// message for a failed allocation, the unexpected-error message for what is no
// std::exception.
std::string CaughtErrorText(std::exception_ptr error, Language language);
// The caught error, to be said in whichever language.
Said SayingError(std::exception_ptr error);
