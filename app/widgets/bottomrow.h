// The row under the boxes: what the last command did (the status line, with its
// "Read as ..." action), the code page's caption and selector, the language's caption
// and selector, and under those two the format's caption and selector. It is laid out here alone, in both of its places: where the design puts
// it, and along the window's bottom edge while the window is smaller than its design
// (TForm::PinWhenScrolling), so that it never scrolls out of view.
#pragma once

#include <QRect>

class QWidget;

struct BottomRowPlace {
  const char* name;  // the control's object name
  QRect designed;    // in the form's client area
};

// Left to right. In the pinned row the first takes the room there is.
inline constexpr BottomRowPlace kBottomRow[] = {
    {"StatusLine", {72, 578, 397, 25}},   {"CodePageLabel", {477, 584, 62, 13}}, {"CodePage", {543, 580, 120, 22}},
    {"LanguageLabel", {671, 584, 56, 13}}, {"Language", {731, 580, 126, 22}},
    {"TextFormatLabel", {477, 611, 62, 13}}, {"TextFormat", {543, 607, 150, 22}},
};

// Puts the row's controls, children of form, at their designed places.
void DesignBottomRow(QWidget& form);
// Moves the row of form into parent: a strip along the bottom edge when pinned, else
// the content that holds the designed form, at the designed places.
void PlaceBottomRow(QWidget& form, QWidget& parent, bool pinned);
// A caption that grew past its designed width (a new language) takes the room it
// needs, as on show.
void FitBottomRowCaptions(QWidget& form);
