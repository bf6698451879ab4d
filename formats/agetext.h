// The age format as the front ends list it: a whole text under a passphrase, armored or
// binary (formats/age/), recognised from its first bytes when decrypting.
#pragma once

#include "formats/format.h"

extern const Format kAgeFormat;
