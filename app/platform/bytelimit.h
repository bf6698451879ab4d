// A length limit for a line edit counted in bytes of the window's code page.
#pragma once

#include <cstddef>

#include <QByteArray>
#include <QString>
#include <QValidator>

#include "app/platform/windowcodepage.h"

class QLineEdit;

// Keeps edit within maxBytes bytes of the code page as a length limit keeps an edit
// box within its characters: an insertion that would pass it (typed, pasted, set) is
// cut at its last whole character that fits, and the text after the caret stays. A
// text holding a character the code page lacks is let through whole: the command
// reports that character when the text is used. The edit's texts are secrets: every
// copy made here is wiped.
class ByteLimit : public QValidator {
  Q_OBJECT

 public:
  // secret is what a message calls the text, never its characters. The code page must
  // outlive the limit.
  ByteLimit(QLineEdit* edit, std::size_t maxBytes, Secret secret, const WindowCodePage& codePage);
  ~ByteLimit() override;

  State validate(QString& input, int& pos) const override;

 signals:
  // After every change of the edit's text: whether that change was cut to fit.
  void Changed(bool cut);

 private:
  // The bytes text takes in the code page, or -1 when a character has no form there.
  qsizetype Measure(const QString& text) const;
  void TextChanged();

  std::size_t maxBytes_;
  Secret secret_;
  const WindowCodePage& codePage_;
  // Set by a cut, taken by the text change it causes.
  mutable bool cut_ = false;
  // The edit's text before a cut, held so that its buffer is wiped rather than freed.
  mutable QString uncut_;
};
