// The application object: start-up, the message loop, and how a failure reaches the
// user. Qt must not see an exception cross its event loop, so every click, and the
// start-up around the loop, is entered through Guard: the window's one boundary, which
// hands what escapes to HandleException.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include <QPointer>
#include <QString>

#include "crypto/exception.h"
#include "crypto/tcomponent.h"
#include "messages/language.h"

class QApplication;
class QObject;
class QTranslator;
class TForm;

class TApplication : public TComponent {
 public:
  // argc and argv must outlive the object, as Qt keeps them.
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // Opens the connection to the display and sets the title. Raises Exception when
  // there is no display to open a window on. Safe to call again.
  void Initialize();

  // Makes a form owned by the application and stores it in reference; the first form
  // made becomes the main form. When construction fails, reference is null and the
  // exception passes on.
  template <class Form>
  void CreateForm(Form*& reference) {
    reference = nullptr;
    reference = new Form(this);
    if (!MainForm) MainForm = reference;
  }

  // Shows the main form and runs the message loop until the main form is closed.
  void Run();

  // Once the event loop is back from what it is doing, hands the memory freed meanwhile
  // back to the system (malloc_trim): glibc keeps freed memory for reuse otherwise, and a
  // box that held hundreds of megabytes would keep them after it was cleared. Requests
  // made before then share one trim.
  void ReleaseFreedMemory();

  // Qt's own texts (the standard buttons OK and Cancel, its dialogs) in language, from
  // Qt's translations when they are installed; English without them. False when the
  // translation was wanted and not found.
  bool SpeakQt(Language language);

  // message, with the "." rule, in a modal error box titled Title. Without a display the
  // text goes to standard error instead.
  void ShowError(const QString& message);
  // For use inside a catch block: EAbort is silent, everything else is shown with a
  // message in the language of Sender's window (see CaughtErrorText): the catalogue's
  // text, a framework's own, the out-of-memory message for memory failures.
  void HandleException(QObject* Sender);
  // The language of Sender's window, else of the main form, else the one a start takes.
  Language LanguageFor(QObject* Sender) const;

  // Runs a handler the event loop called; nothing it raises gets past here.
  template <class Handler>
  static void Guard(QObject* Sender, Handler&& handler) noexcept {
    try {
      std::forward<Handler>(handler)();
    } catch (...) {
      HandleCurrent(Sender);
    }
  }

  QString Title;
  QPointer<TForm> MainForm;

 private:
  static void HandleCurrent(QObject* Sender) noexcept;

  int& argc_;
  char** argv_;
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<QTranslator> qtTranslation_;
  Language qtLanguage_ = Language::English;
  bool trimQueued_ = false;
};

extern TApplication* Application;

// The program file's name without its folder, cut before its first ".", every
// character after the first in lower case.
QString ApplicationTitle(const QString& programFile);

// The text an exception box shows: "." is appended unless the message is empty or
// ends in a character not above "." (".", "!", ")", ",", a space, ...).
QString ExceptionText(const std::string& message);
