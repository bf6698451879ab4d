/*
 * Builds the window's menu and opens it from its button, by F10 or by the menu key. The
 * constructor creates the items with fixed object names and no texts; SetLanguage must be called
 * to name them, and can be called again for another language. Actions whose shortcuts must work
 * with the menu closed are added to the window as well. The menu key is caught by an event filter
 * on the whole application, which picks out this window's events. Nothing here carries out an
 * item's command.
 */
#include "app/widgets/windowmenu.h"

#include <QAccessibleWidget>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QShortcut>

#include "app/platform/windowtext.h"

namespace {

// In the free space right of Button2, its right edge on Memo3's, its height Button2's.
constexpr QRect kPlace{832, 24, 25, 25};

// Adds an item at the end of menu, so the order of the calls is the order on screen. The object
// name stays the same in every language.
QAction* Item(QMenu& menu, const char* name, QKeySequence shortcut = {}) {
  QAction* action = menu.addAction(QString());
  action->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  return action;
}

// The button as a screen reader sees it: its action opens the menu (Qt's own does
// nothing for a button whose menu opens at once), and the menu with every item is its
// child, so the items can be found before the menu is open.
class MenuButtonAccessible : public QAccessibleWidget {
 public:
  explicit MenuButtonAccessible(TWindowMenu* button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.hasPopup = true;
    return state;
  }
  int childCount() const override { return 1; }
  // Must agree with childCount and indexOfChild: the menu is the one child, at index 0.
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(Button()->menu()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == Button()->menu() ? 0 : -1;
  }
  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& name) override {
    // Later, so that the caller's request returns while the menu runs.
    if (name == showMenuAction() || name == pressAction())
      QMetaObject::invokeMethod(Button(), &QToolButton::showMenu, Qt::QueuedConnection);
  }

 private:
  QToolButton* Button() const { return static_cast<QToolButton*>(widget()); }
};

// Qt offers the factory other objects too; null leaves those to the other factories. The cast
// relies on the class name matched before it.
QAccessibleInterface* MenuButtonFactory(const QString& className, QObject* object) {
  if (className == u"TWindowMenu" && object->isWidgetType())
    return new MenuButtonAccessible(static_cast<TWindowMenu*>(object));
  return nullptr;
}

}  // namespace

TWindowMenu::TWindowMenu(QWidget& window) : QToolButton(&window), menu_(new QMenu(this)) {
  // A static, so the factory is installed once, however many of these buttons are made.
  static const bool accessible = (QAccessible::installFactory(MenuButtonFactory), true);
  (void)accessible;
  setObjectName(QStringLiteral("MenuButton"));
  setGeometry(kPlace);
  setIcon(QIcon(QStringLiteral(":/menu.svg")));
  // A press opens the menu at once, with no separate click action on the button.
  setPopupMode(QToolButton::InstantPopup);
  setMenu(menu_);
  // Outside the designed Tab order; F10 and the menu key reach it from anywhere.
  setFocusPolicy(Qt::NoFocus);
  menu_->setObjectName(QStringLiteral("WindowMenu"));

  OpenPlain = Item(*menu_, "OpenPlain", QKeySequence::Open);
  OpenCipher = Item(*menu_, "OpenCipher");
  save_ = menu_->addMenu(QString());
  save_->setObjectName(QStringLiteral("SaveMenu"));
  copy_ = menu_->addMenu(QString());
  copy_->setObjectName(QStringLiteral("CopyMenu"));
  clear_ = menu_->addMenu(QString());
  clear_->setObjectName(QStringLiteral("ClearMenu"));
  // The names stand in the order of the box numbers, Plain to Decrypted, which index these tables
  // as well as Save, Copy and Clear. A new box needs a name in each table, and texts in
  // SetLanguage.
  static const char* const kSave[] = {"SavePlain", "SaveCipher", "SaveDecrypted"};
  static const char* const kCopy[] = {"CopyPlain", "CopyCipher", "CopyDecrypted"};
  static const char* const kClear[] = {"ClearPlain", "ClearCipher", "ClearDecrypted"};
  for (int box = Plain; box <= Decrypted; ++box) {
    Save[box] = Item(*save_, kSave[box]);
    Copy[box] = Item(*copy_, kCopy[box]);
    Clear[box] = Item(*clear_, kClear[box]);
  }
  ClearAll = Item(*menu_, "ClearAll");
  menu_->addSeparator();
  ShowPassword = Item(*menu_, "ShowPasswordItem");
  ShowPassword->setCheckable(true);
  forget_ = menu_->addMenu(QString());
  forget_->setObjectName(QStringLiteral("ForgetMenu"));
  // An action group is exclusive by default, so picking one time unticks the last.
  auto* forgetting = new QActionGroup(forget_);
  for (int choice = 0; choice < kForgetChoices; ++choice) {
    // The name carries the seconds: 60 would give Forget60. The temporary text behind qPrintable
    // lives until the statement ends, and Item has copied it by then.
    Forget[choice] = Item(*forget_, qPrintable(QStringLiteral("Forget%1").arg(ForgetSeconds[choice])));
    Forget[choice]->setCheckable(true);
    forgetting->addAction(Forget[choice]);
  }
  menu_->addSeparator();
  Manual = Item(*menu_, "Manual", QKeySequence::HelpContents);
  About = Item(*menu_, "About");
  SelfTest = Item(*menu_, "SelfTest");
  menu_->addSeparator();
  Quit = Item(*menu_, "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q));

  // In no menu, so its shortcut depends on its being added to the window below. The items of the
  // Save menu have no shortcut of their own.
  SaveFocused = new QAction(this);
  SaveFocused->setObjectName(QStringLiteral("SaveFocused"));
  SaveFocused->setShortcut(QKeySequence::Save);
  // The shortcuts work with the menu closed.
  window.addAction(SaveFocused);
  for (QAction* action : {OpenPlain, Manual, Quit}) window.addAction(action);
  connect(new QShortcut(QKeySequence(Qt::Key_F10), &window), &QShortcut::activated, this, &QToolButton::showMenu);
  // The menu key comes as a context menu of the widget with the focus (the platform
  // makes it one before any shortcut sees the key), wherever the focus is.
  qApp->installEventFilter(this);
}

// Sees the events of the application's objects, so it must return false for whatever is not its
// own, or other widgets would lose their events.
bool TWindowMenu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ContextMenu || !watched->isWidgetType()) return false;
  // A right click passes on, so a widget keeps its own context menu for the mouse.
  if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Keyboard) return false;
  // Widgets of other windows, such as dialogs, keep their menu key, and a menu already open is not
  // opened again.
  if (static_cast<QWidget*>(watched)->window() != window() || menu_->isVisible()) return false;
  // Returns only when the menu has closed. The true after it stops the event, or the focused
  // widget could open its own menu next.
  showMenu();
  return true;
}

void TWindowMenu::SetLanguage(Language language) {
  auto say = [language](Msg message) { return WindowText(language, message); };
  setAccessibleName(say(Msg::MenuButtonName));
  setAccessibleDescription(say(Msg::MenuButtonDescription));
  // The key is written out here and must be changed along with the shortcut in the constructor.
  setToolTip(say(Msg::MenuButtonName) + QStringLiteral(" (F10)"));
  menu_->setTitle(say(Msg::MenuButtonName));
  OpenPlain->setText(say(Msg::MenuOpenPlain));
  OpenCipher->setText(say(Msg::MenuOpenCipher));
  save_->setTitle(say(Msg::MenuSave));
  copy_->setTitle(say(Msg::MenuCopy));
  clear_->setTitle(say(Msg::MenuClear));
  // Two sets of names for the same boxes: the Save items take the first, while Copy and Clear
  // share the second.
  static const Msg kAsking[] = {Msg::MenuBoxPlain, Msg::MenuBoxCipher, Msg::MenuBoxDecrypted};
  static const Msg kNow[] = {Msg::MenuBoxPlainNow, Msg::MenuBoxCipherNow, Msg::MenuBoxDecryptedNow};
  for (int box = Plain; box <= Decrypted; ++box) {
    Save[box]->setText(say(kAsking[box]));
    Copy[box]->setText(say(kNow[box]));
    Clear[box]->setText(say(kNow[box]));
  }
  ClearAll->setText(say(Msg::MenuClearAll));
  ShowPassword->setText(say(Msg::MenuShowPassword));
  forget_->setTitle(say(Msg::MenuForget));
  for (int choice = 0; choice < kForgetChoices; ++choice) {
    const int seconds = ForgetSeconds[choice];
    // Zero is tested first, since 0 % 60 is 0 too and would read as 0 minutes. 120 is said as 2
    // minutes, while 90 leaves a remainder of 30 and is said as 90 seconds.
    Forget[choice]->setText(seconds == 0       ? say(Msg::MenuForgetNever)
                            : seconds % 60 == 0 ? WindowText(language, Msg::MenuForgetMinutes, {{"n", seconds / 60}})
                                                : WindowText(language, Msg::MenuForgetSeconds, {{"n", seconds}}));
  }
  Manual->setText(say(Msg::MenuManual));
  About->setText(say(Msg::MenuAbout));
  SelfTest->setText(say(Msg::MenuSelfTest));
  Quit->setText(say(Msg::MenuQuit));
}

// Ticks the choice equal to seconds and unticks the others; a time that is not among the choices
// leaves none ticked. setChecked emits toggled but not triggered, so a listener to triggered hears
// only real picks.
void TWindowMenu::ShowForgetting(long long seconds) {
  for (int choice = 0; choice < kForgetChoices; ++choice) Forget[choice]->setChecked(ForgetSeconds[choice] == seconds);
}
