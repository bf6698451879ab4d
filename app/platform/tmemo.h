// The text box: a plain-text editor without wrapping, read and written as bytes in the
// window's code page, whole or line by line.
#pragma once

#include <cstddef>
#include <string>

#include "foldedtext.h"

#include "lines.h"

class TMemo;

// The lines of a box. A line is one whole CR LF line of the box's text (the editor
// never wraps, and the pieces of a folded line are one line). The empty rest after a
// final line break is not a line.
class TStrings : public TextLines {
 public:
  explicit TStrings(TMemo& memo) : memo_(memo) {}

  std::size_t Count() const override;
  // Line index without its break, in the code page. Raises Exception when a character
  // of the line has no byte form there.
  std::string Strings(std::size_t index) const;
  std::string Get(std::size_t index) const override { return Strings(index); }
  // s becomes the new last line; the text before it stays as it is. s ends at its
  // first NUL, and then no line break follows it: the next Add starts with one.
  void Add(const std::string& s) override;

 private:
  TMemo& memo_;
};

class TMemo : public FoldedTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);
  ~TMemo() override;

  // The lines joined by CR LF, in the code page; raises Exception (and the box stays
  // as it is) when a character has no byte form there.
  std::string Text() const;
  // Shows text up to its first NUL byte. Writing the text the box holds does nothing,
  // so the cursor and the scroll position stay.
  void SetText(const std::string& text);
  // Raises what Text would raise, without keeping the bytes: commands that write line
  // by line check their source first, so a bad character changes nothing.
  void CheckText() const;

  TStrings* const Lines;

 private:
  QString JoinedText() const;
};
