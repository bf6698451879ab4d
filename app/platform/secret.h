// Wiping the Qt copies of a password that the window makes on its way to the
// commands; std::string and WipeOnExit come from wipe.h.
#pragma once

#include <string>

#include <QByteArray>
#include <QLineEdit>
#include <QString>

#include "crypto/wipe.h"

// Wipes the whole block behind a Qt string: its text and the room before and after
// it, where earlier edits of the same buffer may have left characters. Static data (a
// literal) was never typed and is read-only: it is left alone.
template <class DataPointer>
void WipeAllocation(DataPointer& d) noexcept {
  if (!d.isMutable()) return;
  const qsizetype before = d.freeSpaceAtBegin();
  const qsizetype units = before + d.size + d.freeSpaceAtEnd();
  SecureWipe(d.data() - before, static_cast<std::size_t>(units) * sizeof(*d.data()));
}

// The bytes are wiped only when this string alone holds them; a shared buffer belongs
// to someone else too, and only our share is let go.
inline void Wipe(QByteArray& s) noexcept {
  if (s.isDetached()) WipeAllocation(s.data_ptr());
  s.clear();
}

inline void Wipe(QString& s) noexcept {
  if (s.isDetached()) WipeAllocation(s.data_ptr());
  s.clear();
}

// Wipes a buffer that other strings share, through this one: a widget hands out its
// own text this way, and this clears the widget's copy, which it would otherwise free
// unwiped.
inline void WipeShared(QString& s) noexcept {
  WipeAllocation(s.data_ptr());
  s.clear();
}

// The edit box's text shares its buffer with the copies handed out; wiping through one
// of them clears the box's own, so a secret does not linger in a freed dialog.
inline void WipeEditText(QLineEdit& edit) {
  QString shared = edit.text();
  WipeShared(shared);
  edit.clear();
}
