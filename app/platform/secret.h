// Wiping the Qt copies of a password that the window makes on its way to the
// commands; std::string and WipeOnExit come from wipe.h.
#pragma once

#include <string>

#include <QByteArray>
#include <QString>

#include "wipe.h"

inline void Wipe(QByteArray& s) noexcept {
  if (!s.isDetached()) {  // the bytes belong to someone else too: let go of our share only
    s.clear();
    return;
  }
  SecureWipe(s.data(), static_cast<std::size_t>(s.size()));
  s.clear();
}

inline void Wipe(QString& s) noexcept {
  if (!s.isDetached()) {
    s.clear();
    return;
  }
  SecureWipe(s.data(), static_cast<std::size_t>(s.size()) * sizeof(QChar));
  s.clear();
}
