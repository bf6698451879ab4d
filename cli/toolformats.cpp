/*
 * Keeps the tool's formats in one constant table, from which both accessors are served.
 */
#include "cli/toolformats.h"

#include <array>

#include "formats/lines.h"
#include "formats/wholetext.h"

namespace {

// One row per format.
constexpr ToolFormat kToolFormats[] = {
    {&kWholeTextFormat, nullptr, Msg::HelpNoteFormats},
    {&kLinesFormat, "--lines", Msg::HelpLines},
};

// Derived from the table at compile time, in row order, so the default stays first.
constexpr auto kToolFormatList = [] {
  std::array<const Format*, std::size(kToolFormats)> list{};
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = kToolFormats[i].format;
  return list;
}();

}  // namespace

std::span<const ToolFormat> ToolFormats() { return kToolFormats; }

FormatList ToolFormatList() { return kToolFormatList; }
