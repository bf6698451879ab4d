// The eye inside a masked field: it shows the typed secret while it is on, and hides it
// again when pressed once more. It is off whenever the field is made.
#pragma once

#include <QAction>
#include <QLineEdit>

#include "messages/catalogue.h"

// Adds the eye to edit, named show while the secret is hidden and hide while it is
// shown, in language. The action has the object name "ShowSecret".
QAction* AddShowSecret(QLineEdit& edit, Msg show, Msg hide, Language language);
// Says the eye's name again in language.
void NameShowSecret(QAction& eye, Language language);
