/*
 * Chooses the text to show for a caught exception by its dynamic type and its what().
 */
#include "messages/messageerror.h"

std::string ErrorText(const std::exception& error, Language language) {
  if (const auto* known = dynamic_cast<const MessageError*>(&error)) return known->Text(language);
  const char* text = error.what();
  if (text == nullptr || *text == '\0') return Text(language, Msg::UnexpectedError);
  return text;
}
