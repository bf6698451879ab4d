/*
 * Looks only at the flag and the first NUL; the returned text is a view into the caller's line,
 * not a copy.
 */
#include "formats/addedline.h"

AddedLine AddLine(bool lastEmpty, std::string_view line) {
  AddedLine added;
  const std::size_t nul = line.find('\0');
  const bool cut = nul != std::string_view::npos;
  added.text = line.substr(0, cut ? nul : line.size());
  if (lastEmpty) {  // fill it
    added.breakAfter = !cut;
    added.lastEmpty = !cut || added.text.empty();
  } else {
    added.breakBefore = true;
    added.lastEmpty = added.text.empty();
  }
  return added;
}
