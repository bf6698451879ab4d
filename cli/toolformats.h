// The formats the tool offers: the first is the default, each other one is chosen by
// its flag on encrypt and decrypt. Decrypting, an input that bears the mark of a listed
// format of the same shape is read in that one.
#pragma once

#include <span>

#include "formats/format.h"
#include "messages/catalogue.h"

struct ToolFormat {
  const Format* format;
  const char* flag;  // null for the default
  Msg help;  // the flag's; the default's is the help's note on the formats
};

std::span<const ToolFormat> ToolFormats();
// The same, as the formats alone.
FormatList ToolFormatList();
