// The window's remembered settings (its code page, its language): one file in the
// user's configuration, ~/.config/memocrypt/memocrypt.conf.
#pragma once

#include <QSettings>

QSettings WindowSettings();
