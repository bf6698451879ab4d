// The prompt for an age text's new passphrase: typed twice, so that a slip of the
// finger does not lock the text away, or the password box's password taken as it is.
#pragma once

#include <functional>
#include <string>

#include "messages/language.h"

// Shows the modal prompt. OK stores in passphrase the typed passphrase in UTF-8, or,
// with "Use the same password" ticked, what samePassword gives (offered only when
// there is one: a line command's passphrase is gone), and returns true; two
// typed passphrases that differ keep the prompt open and say so. Cancel, Escape and the
// close box return false and leave passphrase as it was. The fields are wiped either way.
bool AskNewPassphrase(std::string& passphrase, const std::function<std::string()>& samePassword, Language language);
