// memocrypt-selftest: checks every algorithm against its known answers.
#include <iostream>

#include "selftest.h"

int main() { return RunSelfTests(std::cout) ? 0 : 1; }
