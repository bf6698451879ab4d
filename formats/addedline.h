// Lines added to a box, as its text takes them.
#pragma once

#include <string_view>

// How a line added to a box joins its text: the window's boxes and the page's add
// lines by this one rule. A line fills an empty last line and a break follows it;
// otherwise a break comes first. A NUL ends the line as a box shows it, and then no
// break follows, so the next line starts with one.
struct AddedLine {
  bool breakBefore = false;
  std::string_view text;  // the line up to a NUL
  bool breakAfter = false;
  bool lastEmpty = false;  // the box's last line is empty afterwards
};
AddedLine AddLine(bool lastEmpty, std::string_view line);
