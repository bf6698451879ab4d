// Asking for the password on the controlling terminal, with echo off.
#pragma once

#include <string>

// Asks on /dev/tty, so that standard input and output stay free for the text. When
// confirm is set, asks twice and refuses a mismatch. Fails when there is no terminal.
std::string AskOnTerminal(bool confirm);
