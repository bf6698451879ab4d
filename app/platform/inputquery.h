// The modal one-line prompt.
#pragma once

#include <cstddef>
#include <string>

#include <QString>

#include "messages/language.h"

class WindowCodePage;

// The longest value the prompt takes, in bytes of the code page. A longer one, typed
// or pasted, is cut at its last whole character that fits, and a note says so.
inline constexpr std::size_t kInputQueryMaxBytes = 255;

// Shows a modal dialog titled Caption with Prompt above a masked edit box holding
// Value (all selected). OK (the default button) stores the typed text, in codePage,
// in Value and returns true; Cancel, Escape and the close box return false and leave
// Value as it was. Raises Exception on OK if a typed character has no byte form in
// codePage. A key still held from the button that opened the dialog does not confirm
// it by repeating. Its buttons are Qt's standard OK and Cancel, in Qt's language; the
// note of a cut value is in language.
bool InputQuery(const QString& Caption, const QString& Prompt, std::string& Value, const WindowCodePage& codePage,
                Language language);
