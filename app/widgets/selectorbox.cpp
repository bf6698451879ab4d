#include "app/widgets/selectorbox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Qt names a combo box on Linux by its current entry; a selector is named by its own
// accessible name, and the entry is its value. Its list is its child, as in Qt's own.
class SelectorAccessible : public QAccessibleWidget {
 public:
  explicit SelectorAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Box()->currentText();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == Box()->view() ? 0 : -1;
  }
  QStringList actionNames() const override { return QAccessibleWidget::actionNames() << showMenuAction(); }
  void doAction(const QString& name) override {
    if (name == showMenuAction() || name == pressAction()) return Box()->showPopup();
    QAccessibleWidget::doAction(name);
  }

 private:
  QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  auto* box = qobject_cast<TSelectorBox*>(object);
  return box ? new SelectorAccessible(box) : nullptr;
}

}  // namespace

TSelectorBox::TSelectorBox(QWidget* parent) : QComboBox(parent) {
  static const bool installed = (QAccessible::installFactory(&Factory), true);
  (void)installed;
}
