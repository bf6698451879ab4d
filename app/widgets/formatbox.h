// The selector of the format new whole-text encryptions are written in: the old format,
// which Button1 is defined to write and which a peer may still read, or age. The choice
// is remembered with the code page's and the language's, and the first time the user
// picks age the window says once why it is safer. The line buttons keep the line
// format whatever is chosen here.
#pragma once

#include "app/platform/windowtext.h"
#include "app/widgets/selectorbox.h"
#include "formats/format.h"
#include "messages/language.h"

class TFormatBox : public TSelectorBox {
  Q_OBJECT

 public:
  explicit TFormatBox(QWidget* parent = nullptr);

  // Selects the remembered choice; the old format when there is none.
  void Restore();
  // The format Button1 writes.
  const Format& Chosen() const;
  // Names the box and its entries in language.
  void SetLanguage(Language language);

 signals:
  // The user picked an entry: what the status line says of it (the first time age is
  // picked, why it is safer), and why the choice could not be remembered, or nothing.
  void Picked(const Said& said, const Said& problem);

 private:
  void Take(int index);
};
