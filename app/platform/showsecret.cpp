#include "app/platform/showsecret.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>

#include "app/platform/windowtext.h"

namespace {

constexpr char kShow[] = "memocryptShowName";
constexpr char kHide[] = "memocryptHideName";
constexpr char kLanguage[] = "memocryptLanguage";

// A masked field lets nothing out; shown, a line edit would copy its text on Ctrl+C,
// through its context menu and, where the system has one, to the selection. Those stay
// shut while the secret is in view, so it still never reaches another program.
class KeepOffClipboard : public QObject {
 public:
  explicit KeepOffClipboard(QLineEdit& edit) : QObject(&edit), edit_(edit) {
    edit.installEventFilter(this);
    QClipboard* clipboard = QGuiApplication::clipboard();
    connect(clipboard, &QClipboard::changed, this, [this, clipboard](QClipboard::Mode mode) {
      if (edit_.echoMode() != QLineEdit::Normal) return;
      // Another program's text is not asked for: reading it would wait on that program.
      const bool ours = mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
      if (!ours) return;
      const QString held = clipboard->text(mode);
      if (!held.isEmpty() && edit_.text().contains(held)) clipboard->clear(mode);
    });
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (edit_.echoMode() != QLineEdit::Normal) return false;
    switch (event->type()) {
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Copy) && !key->matches(QKeySequence::Cut)) return false;
        event->accept();
        return event->type() == QEvent::KeyPress;
      }
      case QEvent::ContextMenu:
        return true;
      default:
        return false;
    }
  }

 private:
  QLineEdit& edit_;
};

}  // namespace

void NameShowSecret(QAction& eye, Language language) {
  const Msg name = static_cast<Msg>(eye.property(eye.isChecked() ? kHide : kShow).toInt());
  eye.setText(WindowText(language, name));
  eye.setToolTip(eye.text());
  eye.setProperty(kLanguage, static_cast<int>(language));
}

QAction* AddShowSecret(QLineEdit& edit, Msg show, Msg hide, Language language) {
  auto* eye = new QAction(&edit);
  eye->setObjectName(QStringLiteral("ShowSecret"));
  eye->setCheckable(true);
  eye->setIcon(QIcon(QStringLiteral(":/eye.svg")));
  eye->setProperty(kShow, static_cast<int>(show));
  eye->setProperty(kHide, static_cast<int>(hide));
  new KeepOffClipboard(edit);
  QObject::connect(eye, &QAction::toggled, &edit, [eye, &edit](bool shown) {
    edit.setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    eye->setIcon(QIcon(shown ? QStringLiteral(":/eye-off.svg") : QStringLiteral(":/eye.svg")));
    NameShowSecret(*eye, static_cast<Language>(eye->property(kLanguage).toInt()));
  });
  edit.addAction(eye, QLineEdit::TrailingPosition);
  NameShowSecret(*eye, language);
  return eye;
}
