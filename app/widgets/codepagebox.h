// The selector of the window's code page: UTF-8, CP949, the locale's own, and any name
// iconv knows through "Other…". A choice made here is remembered with QSettings and
// restored at the next start, unless MEMOCRYPT_ENCODING chooses for that run.
#pragma once

#include <string>

#include <QList>
#include <QString>

#include "app/platform/windowtext.h"
#include "app/widgets/selectorbox.h"

class WindowCodePage;

class TCodePageBox : public TSelectorBox {
  Q_OBJECT

 public:
  explicit TCodePageBox(QWidget* parent = nullptr);

  // The code page the box selects, set by the form before Restore; it must outlive the box.
  void SetCodePage(WindowCodePage& codePage) { codePage_ = &codePage; }
  // Names the entries, and the box for screen readers, in language.
  void SetLanguage(Language language);
  // Selects the code page of this run: MEMOCRYPT_ENCODING when set, else the
  // remembered choice, else the locale's. Returns a warning for each of the first two
  // whose name is refused (see CheckCodePageName) or unknown: the next one is used.
  // Raises Exception when MEMOCRYPT_ENCODING names a code page iconv does not know.
  QList<Said> Restore();
  // Selects name as if picked here: the code page changes and is remembered. Returns
  // why it could not be remembered, or nothing. Raises Exception for a name iconv does
  // not know, and changes nothing.
  Said Choose(const std::string& name);

  // Where the choice is kept.
  static QString SettingsFile();

 signals:
  // A code page was picked in the box and is in use now; problem says why it could
  // not be remembered, or is empty.
  void Chosen(const QString& name, const Said& problem);
  // A name typed under "Other…" that iconv does not know: nothing changed.
  void Refused(const Said& message);

 private:
  void Picked(int index);
  void AskOther();
  // Selects the entry of the code page in use, adding one when there is none.
  void ShowCurrent();

  WindowCodePage* codePage_ = nullptr;
  Language language_ = Language::English;
  Said toolTip_;
  int shown_ = 0;  // the entry of the code page in use
};
