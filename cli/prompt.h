// Reading a password from a terminal, with echo off.
#pragma once

#include <string>

// Asks on /dev/tty, so that standard input and output stay free for the text. When
// confirm is set, asks twice; on a mismatch says so and asks again, three times in
// all. Fails when there is no terminal.
std::string AskOnTerminal(bool confirm);

// Reads the first line from fd, a terminal the caller named (--password-fd), with
// echo off as the prompt does. what names it in messages.
std::string ReadFromTerminal(int fd, const std::string& what);
