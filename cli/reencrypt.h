// reencrypt: an old text decrypted and checked as decrypt does, and written again as an
// age text under a new passphrase, in one pass. The plain text stays in this process's
// wiped buffers; the age text is decrypted again on its way out and compared with it.
#pragma once

#include <cstdint>
#include <string>

struct Streams;

// Decrypts the input of streams (its format, or the one the input's mark names) with
// password and writes the age text of the plain text under passphrase to its output,
// with streams' settings (work factor, armor). The plain text becomes UTF-8 with LF
// line ends (the check makes UTF-8 of another code page, and CR LF becomes LF) unless
// keepBytes, or the old text was authenticated (its bytes are taken as they are).
// Sets streams.read to the format the old text was read in. Returns the plain bytes
// decrypted; throws a Failure when the age text written does
// not decrypt to them.
std::uint64_t ReencryptStream(Streams& streams, const std::string& password, const std::string& passphrase,
                              bool keepBytes);
