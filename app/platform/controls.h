// The small controls: the masked edit box, the push button with its click handler,
// and the label.
#pragma once

#include <functional>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class WindowCodePage;

class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TEdit(QWidget* parent = nullptr);

  // The code page Text gives the typed text in, set by the form before Text is called;
  // it must outlive the edit.
  void SetCodePage(const WindowCodePage& codePage) { codePage_ = &codePage; }
  // The typed text in the code page; raises Exception when a character has no byte
  // form there. The caller wipes the bytes when done with them.
  std::string Text() const;
  // The typed text in UTF-8, whatever the code page: an age text's passphrase. The
  // caller wipes the bytes.
  std::string Utf8Text() const;

 private:
  const WindowCodePage* codePage_ = nullptr;
};

class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr);

  // Binds form->handler as the click handler; it is called with this button as sender,
  // and whatever it raises goes to the application's HandleException.
  template <class Form>
  void SetOnClick(Form* form, void (Form::*handler)(QObject*)) {
    onClick_ = [form, handler](QObject* Sender) { (form->*handler)(Sender); };
  }

 protected:
  // Enter and Return click a focused button, as Space does: pressed down with the key,
  // clicked when it is let go, once however long it is held, so that no repeat of it
  // reaches the prompt or message the click opens. No button of the window is the
  // default one: Enter typed elsewhere still does nothing.
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void Click();

  std::function<void(QObject*)> onClick_;
};

class TLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TLabel(QWidget* parent = nullptr);

 protected:
  // The label widens to its caption when shown: the designed width was measured in
  // a narrower font than this desktop's may be. It never moves or shrinks.
  void showEvent(QShowEvent* event) override;
};
