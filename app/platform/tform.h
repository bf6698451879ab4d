// A window built from a stored description: a top-level widget that is also a
// component, so the application owns it and it owns its cipher components.
#pragma once

#include <QWidget>

#include "tcomponent.h"

class TForm : public QWidget, public TComponent {
  Q_OBJECT

 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

 protected:
  // Places the window where its description says; Qt's generated setup only sizes it.
  void showEvent(QShowEvent* event) override;
  // Closing the main form ends the message loop, whatever other windows are open.
  void closeEvent(QCloseEvent* event) override;

 private:
  bool placed_ = false;
};
