// Wiping the copies of a password that the window makes on its way to the commands.
#pragma once

#include <string>

#include <QByteArray>
#include <QString>

#include "wipe.h"

inline void Wipe(std::string& s) noexcept {
  SecureWipe(s.data(), s.size());
  s.clear();
}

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

// Wipes a string when the scope ends, however it ends.
template <class String>
class WipeOnExit {
 public:
  explicit WipeOnExit(String& s) noexcept : s_(s) {}
  ~WipeOnExit() { Wipe(s_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  String& s_;
};
