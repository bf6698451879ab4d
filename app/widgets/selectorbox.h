// A selector beside the status line (the code page, the language): a combo box that
// screen readers know by its name ("Code page", "언어"), with the chosen entry as its
// value, where Qt would name it by that entry.
#pragma once

#include <QComboBox>

class TSelectorBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TSelectorBox(QWidget* parent = nullptr);
};
