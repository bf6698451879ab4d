/*
 * Turns catalogue messages and caught errors into text, at once or later. The deferred forms
 * return closures that own what they need and take the language only when called, so one Said can
 * be called again after a switch.
 */
#include "app/platform/windowtext.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "messages/messageerror.h"

QString WindowText(Language language, Msg message, std::initializer_list<MessageArg> args) {
  return QString::fromStdString(Text(language, message, args));
}

QString WindowText(Language language, Msg message, std::span<const MessageArg> args) {
  return QString::fromStdString(Text(language, message, args));
}

Said Saying(Msg message, std::initializer_list<MessageArg> args) {
  // Copied into a vector, because the initializer list's array is gone once the caller's statement
  // ends.
  return [message, kept = std::vector<MessageArg>(args)](Language language) {
    return WindowText(language, message, kept);
  };
}

Said Verbatim(const QString& text) {
  return [text](Language) { return text; };
}

QStringList SaidIn(Language language, const QList<Said>& texts) {
  QStringList out;
  for (const Said& text : texts) out << text(language);
  return out;
}

std::string Count(Language language, Msg count, long long n) { return Text(language, count, {{"n", n}}); }

std::string CaughtErrorText(std::exception_ptr error, Language language) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return Text(language, Msg::OutOfMemory);
  } catch (const std::length_error&) {
    // A string or vector asked to exceed its maximum size; caught before std::exception, its base,
    // which would otherwise take it.
    return Text(language, Msg::OutOfMemory);
  } catch (const std::exception& e) {
    return ErrorText(e, language);
  } catch (...) {
    return Text(language, Msg::UnexpectedError);
  }
}

Said SayingError(std::exception_ptr error) {
  return [error](Language language) { return QString::fromStdString(CaughtErrorText(error, language)); };
}
