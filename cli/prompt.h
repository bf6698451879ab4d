// Reading a password from a terminal, with echo off.
#pragma once

#include <string>

#include "messages/catalogue.h"
#include "messages/language.h"

// What the terminal is asked: the secret, then again to confirm it.
struct Prompts {
  Msg first = Msg::PromptPassword;
  Msg again = Msg::PromptPasswordAgain;
};

// Asks on /dev/tty, so that standard input and output stay free for the text. When
// confirm is set, asks twice; on a mismatch says so and asks again, three times in
// all. Fails when there is no terminal. The prompts are in the language.
std::string AskOnTerminal(bool confirm, Language language, const Prompts& prompts = {});

// Reads the first line from fd, a terminal the caller named (--password-fd), with
// echo off as the prompt does. what names it in messages, which are in the language.
std::string ReadFromTerminal(int fd, const std::string& what, Language language, const Prompts& prompts = {});
