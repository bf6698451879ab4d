#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "crypto/mcbase64.h"

#include "crypto/algorithms/mcrijndael.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"
#include "formats/wholetext.h"

namespace {

// The format against an independent computation, on every path of what it is built on.
MEMOCRYPT_CPU_PATHS(WholeText, "aes", "sha", "base64");

struct Sample {
  const char* password;
  Bytes text;
};

const Sample kSamples[] = {
    {"", ""},
    {"pw", "a"},
    {"pw", "fifteen bytes.."},
    {"pw", "exactly 16 bytes"},
    {"pw", "seventeen bytes.."},
    {"", "an empty password still keys the cipher"},
    {"\xeb\xb9\x84\xeb\xb0\x80", "line one\r\nline two\r\n"},  // line breaks are part of the text
    {"pw", Bytes("nul\0inside", 10)},
    {"secret", "Hello"},
    {"p\xc3\xa4sswort", "exactly 16 bytes"},  // a UTF-8 password
    {"correct horse battery staple", "Zwei Zeilen\r\nmit Umlauten: \xc3\xa4\xc3\xb6\xc3\xbc und etwas mehr Text."},
};

TEST(WholeText, MatchesAnIndependentComputationAndRoundTrips) {
  TMC_rijndael cipher;
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(testing::Message() << s.text.size() << " bytes");
    const std::string cipherText = EncryptWholeText(cipher, s.text, s.password);
    EXPECT_EQ(cipherText, OpenSslWholeText(s.password, s.text));
    EXPECT_EQ(cipherText.size(), 4 * ((s.text.size() + 2) / 3));
    EXPECT_EQ(DecryptWholeText(cipher, cipherText, s.password), s.text);
    EXPECT_FALSE(cipher.Initialized());  // burnt between commands
  }
}

TEST(WholeText, EveryLengthRoundTripsAndMatches) {
  TestRng rng;
  TMC_rijndael cipher;
  for (std::size_t n = 0; n <= 100; ++n) {
    const Bytes text = rng.Next(n);
    const std::string cipherText = EncryptWholeText(cipher, text, "password");
    ASSERT_EQ(cipherText, OpenSslWholeText("password", text)) << n;
    ASSERT_EQ(DecryptWholeText(cipher, cipherText, "password"), text) << n;
  }
}

TEST(WholeText, SixteenBytesGiveTwentyFourCharactersEndingInPadding) {
  TMC_rijndael cipher;
  const std::string cipherText = EncryptWholeText(cipher, "0123456789abcdef", "pw");
  EXPECT_EQ(cipherText.size(), 24u);
  EXPECT_EQ(cipherText.substr(22), "==");
}

TEST(WholeText, WrongPasswordGivesWrongBytesOfTheRightLength) {
  TMC_rijndael cipher;
  const Bytes text = "attack at dawn, bring snacks";
  const Bytes wrong = DecryptWholeText(cipher, EncryptWholeText(cipher, text, "right"), "wrong");
  EXPECT_EQ(wrong.size(), text.size());
  EXPECT_NE(wrong, text);
}

TEST(WholeText, TrailingLineBreakOfTheCipherBoxIsIgnored) {
  TMC_rijndael cipher;
  const std::string cipherText = EncryptWholeText(cipher, "some text", "pw");
  EXPECT_EQ(DecryptWholeText(cipher, cipherText + "\r\n", "pw"), "some text");
}

// A whole-text cipher text is one line: lenient reading leaves out the breaks a mail
// program wraps it with, also where a break falls at the edge of a piece. Strict
// reading does the same by its own rule.
TEST(WholeText, LenientReadingLeavesLineBreaksOut) {
  TestRng rng(5);
  TMC_rijndael cipher;
  const Bytes text = rng.Next(700);
  const std::string line = EncryptWholeText(cipher, text, "pw");
  for (const char* lineEnd : {"\n", "\r\n", "\r", "\n\n"}) {
    std::string wrapped;
    for (std::size_t at = 0; at < line.size(); at += 76) wrapped += line.substr(at, 76) + lineEnd;
    EXPECT_EQ(DecryptWholeText(cipher, wrapped, "pw"), text) << lineEnd;
    for (int round = 0; round < 20; ++round) {
      Bytes back;
      WholeTextDecryptor decryptor(cipher, "pw");
      InPieces(rng, wrapped, 7, [&](const char* p, std::size_t size) { decryptor.Update(p, size, back); });
      decryptor.Final(back);
      ASSERT_EQ(back, text) << lineEnd;
    }
    EXPECT_EQ(DecryptWholeText(cipher, wrapped, "pw", Base64Reading::Strict), text);
  }
}

TEST(WholeText, AnEditedCharacterSpoilsOnlyItsBlockAndTheNext) {
  TMC_rijndael cipher;
  const Bytes text(80, 'x');  // five blocks
  std::string cipherText = EncryptWholeText(cipher, text, "pw");
  // Character 24 carries bits of cipher byte 18, in block 1.
  cipherText[24] = cipherText[24] == 'A' ? 'B' : 'A';
  const Bytes back = DecryptWholeText(cipher, cipherText, "pw");
  ASSERT_EQ(back.size(), text.size());
  EXPECT_EQ(back.substr(0, 16), text.substr(0, 16));
  EXPECT_NE(back.substr(16, 16), text.substr(16, 16));
  EXPECT_EQ(back.substr(48), text.substr(48));
}

// The streaming forms give the one-shot bytes for any split, also across their
// internal piece size.
TEST(WholeText, StreamingEqualsOneShotForAnySplit) {
  TestRng rng(3);
  TMC_rijndael cipher;
  for (std::size_t n : {0u, 1u, 47u, 48u, 49u, 300u, 200000u}) {
    const Bytes text = rng.Next(n);
    const std::string expected = EncryptWholeText(cipher, text, "pw");

    std::string streamed;
    {
      WholeTextEncryptor encryptor(cipher, "pw");
      InPieces(rng, text, n < 1000 ? 50 : 90000,
               [&](const char* p, std::size_t size) { encryptor.Update(p, size, streamed); });
      encryptor.Final(streamed);
    }
    ASSERT_EQ(streamed, expected) << n;

    Bytes back;
    {
      WholeTextDecryptor decryptor(cipher, "pw");
      InPieces(rng, expected, n < 1000 ? 50 : 90000,
               [&](const char* p, std::size_t size) { decryptor.Update(p, size, back); });
      decryptor.Final(back);
    }
    ASSERT_EQ(back, text) << n;
    EXPECT_FALSE(cipher.Initialized());
  }
}

// An encryptor or decryptor with a cipher of its own gives the same bytes, and
// EncryptInPlace (the command-line tool's pipeline) continues the chain across pieces,
// also across one longer than the cipher takes in a single call.
TEST(WholeText, OwnCipherAndInPlacePiecesGiveTheOneShotBytes) {
  TestRng rng(5);
  TMC_rijndael reference;
  for (std::size_t n : {0u, 1u, 48u, 100u, 200000u}) {
    const Bytes text = rng.Next(n);
    const std::string expected = EncryptWholeText(reference, text, "pw");

    Bytes bytes = text;
    {
      WholeTextEncryptor encryptor("pw");
      const std::size_t first = std::min<std::size_t>(n / 48 * 48, 48 * 3000);
      encryptor.EncryptInPlace(bytes.data(), first);
      encryptor.EncryptInPlace(bytes.data() + first, n - first);
    }
    ASSERT_EQ(Base64EncodeStr(bytes), expected) << n;

    Bytes back;
    {
      WholeTextDecryptor decryptor("pw", Base64Reading::Strict);
      decryptor.Update(expected.data(), expected.size(), back);
      decryptor.Final(back);
    }
    ASSERT_EQ(back, text) << n;
  }
  // Bytes waiting in the encryptor would be skipped by the chain.
  WholeTextEncryptor encryptor("pw");
  std::string out;
  encryptor.Update("x", 1, out);
  char piece[48] = {};
  EXPECT_THROW(encryptor.EncryptInPlace(piece, sizeof piece), Exception);
}

// With progress the input goes through in pieces of a mebibyte: the bytes stay OpenSSL's,
// progress climbs to the total, and a progress that raises stops the run, cipher burnt.
TEST(WholeText, ProgressInPiecesGivesTheSameBytesAndCanStop) {
  TestRng rng(5);
  TMC_rijndael cipher;
  const Bytes text = rng.Next(2500000);
  std::vector<std::size_t> seen;
  const WholeTextProgress follow = [&](std::size_t done, std::size_t total) {
    EXPECT_TRUE(seen.empty() || done >= seen.back());
    EXPECT_LE(done, total);
    seen.push_back(done);
  };
  const std::string cipherText = EncryptWholeText(cipher, text, "pw", follow);
  EXPECT_EQ(cipherText, OpenSslWholeText("pw", text));
  EXPECT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.back(), text.size());
  seen.clear();
  EXPECT_EQ(DecryptWholeText(cipher, cipherText, "pw", follow), text);
  EXPECT_EQ(seen.back(), cipherText.size());

  struct Stop {};
  int calls = 0;
  const WholeTextProgress stopSecond = [&](std::size_t, std::size_t) {
    if (++calls == 2) throw Stop();
  };
  EXPECT_THROW(EncryptWholeText(cipher, text, "pw", stopSecond), Stop);
  EXPECT_FALSE(cipher.Initialized());
  calls = 0;
  EXPECT_THROW(DecryptWholeText(cipher, cipherText, "pw", stopSecond), Stop);
  EXPECT_FALSE(cipher.Initialized());
}

}  // namespace
