/*
 * Builds a fresh per-user settings object for each caller to own.
 */
#include "app/platform/windowsettings.h"

QSettings WindowSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("memocrypt"), QStringLiteral("memocrypt"));
}
