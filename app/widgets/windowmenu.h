// The window's menu, behind a button in the free space at the top right of the designed
// layout, so that no designed control moves. A click, F10 or the menu key opens it; its
// items with a shortcut answer to it in the whole window, menu closed. The menu key
// opens it in the boxes too, in place of their own context menu.
#pragma once

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "messages/language.h"

class TWindowMenu : public QToolButton {
  Q_OBJECT

 public:
  // The boxes, in the order of the submenus' items.
  enum Box { Plain, Cipher, Decrypted };

  // Made on window, at the top right of its designed layout; the window gets the
  // shortcuts.
  explicit TWindowMenu(QWidget& window);

  // Names the button and every item in language.
  void SetLanguage(Language language);

  QAction* OpenPlain;
  QAction* OpenCipher;
  QAction* Save[3];
  QAction* SaveFocused;  // Ctrl+S: the box with the focus, else the decrypted text
  QAction* Copy[3];
  QAction* Clear[3];
  QAction* ClearAll;
  QAction* ShowPassword;
  // How long a copy of the plain or the decrypted text stays on the clipboard: one
  // choice each, of ForgetSeconds (0 is never).
  static constexpr int kForgetChoices = 4;
  static constexpr int ForgetSeconds[kForgetChoices] = {10, 30, 60, 0};
  QAction* Forget[kForgetChoices];
  // Checks the choice of seconds, or none when the settings file holds another delay.
  void ShowForgetting(long long seconds);
  QAction* Manual;
  QAction* About;
  QAction* SelfTest;
  QAction* Quit;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMenu* menu_;
  QMenu* save_;
  QMenu* copy_;
  QMenu* clear_;
  QMenu* forget_;
};
