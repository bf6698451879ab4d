#include "crypto/algorithms/mcrijndael.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "crypto/cpu.h"
#include "crypto/mcconst.h"
#include "crypto/algorithms/mcrijndael_aesni.h"
#include "crypto/algorithms/mcrijndael_bitsliced.h"
#include "crypto/algorithms/mcrijndael_vpermute.h"
#include "crypto/littleendian.h"
#include "crypto/wipe.h"

namespace mcrijndael {
namespace {

using ByteTable = std::array<std::uint8_t, 256>;
using WordTable = std::array<std::uint32_t, 256>;

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
  // Shift and add: a doubles on each pass and is added, by XOR, for every set bit of b. Mul(0x80,
  // 2) skips bit 0, doubles a to 0x100, reduces that to 0x1B and returns it.
  std::uint8_t product = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) product ^= a;
    a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
  }
  return product;
}

// The box must be a permutation, or some entries would stay zero. SBox[0] is 0x63, so
// inverse[0x63] is 0.
constexpr ByteTable Inverse(const ByteTable& box) {
  ByteTable inverse{};
  for (unsigned x = 0; x < 256; ++x) inverse[box[x]] = static_cast<std::uint8_t>(x);
  return inverse;
}

constexpr ByteTable Identity() {
  ByteTable identity{};
  for (unsigned x = 0; x < 256; ++x) identity[x] = static_cast<std::uint8_t>(x);
  return identity;
}

// Entry x is the column (m0•v, m1•v, m2•v, m3•v) with v = sub[x], its bytes turned
// `turn` places towards the high end. The four tables of a family differ only in the
// turn, because each holds the contribution of the next row of the state.
constexpr WordTable ColumnTable(const ByteTable& sub, const std::uint8_t (&m)[4], int turn) {
  WordTable table{};
  for (unsigned x = 0; x < 256; ++x) {
    const std::uint8_t v = sub[x];
    // Row 0 sits in the low byte, matching Load32. For EncTable0[0], v is 0x63 and its multiples
    // by 2, 1, 1 and 3 are C6, 63, 63 and A5, which gives 0xA56363C6.
    const std::uint32_t column = std::uint32_t{Mul(m[0], v)} | std::uint32_t{Mul(m[1], v)} << 8 |
                                 std::uint32_t{Mul(m[2], v)} << 16 | std::uint32_t{Mul(m[3], v)} << 24;
    // A turn of 1 makes that same entry 0x6363C6A5 in EncTable1.
    table[x] = std::rotl(column, 8 * turn);
  }
  return table;
}

// Successive doublings of 1 in the field: 1, 2, 4 and so on to 0x80, then 0x1B and 0x36 once the
// reduction sets in.
constexpr std::array<std::uint32_t, 30> Powers() {
  std::array<std::uint32_t, 30> powers{};
  std::uint8_t p = 1;
  for (auto& entry : powers) {
    entry = p;
    p = Mul(p, 2);
  }
  return powers;
}

// The column of coefficients that MixColumns and InvMixColumns multiply by.
constexpr std::uint8_t kMixColumn[4] = {2, 1, 1, 3};
constexpr std::uint8_t kInvMixColumn[4] = {14, 9, 13, 11};

}  // namespace

// FIPS-197 Figure 7.
constexpr ByteTable SBox = {{
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
}};

// Everything below follows from SBox and is computed at compile time.
constexpr ByteTable InvSBox = Inverse(SBox);

// One lookup does SubBytes and MixColumns for a byte, so a full round is four lookups and a key
// XOR per column.
constexpr WordTable EncTable0 = ColumnTable(SBox, kMixColumn, 0);
constexpr WordTable EncTable1 = ColumnTable(SBox, kMixColumn, 1);
constexpr WordTable EncTable2 = ColumnTable(SBox, kMixColumn, 2);
constexpr WordTable EncTable3 = ColumnTable(SBox, kMixColumn, 3);

// The same for decryption: InvSubBytes first, then InvMixColumns.
constexpr WordTable DecTable0 = ColumnTable(InvSBox, kInvMixColumn, 0);
constexpr WordTable DecTable1 = ColumnTable(InvSBox, kInvMixColumn, 1);
constexpr WordTable DecTable2 = ColumnTable(InvSBox, kInvMixColumn, 2);
constexpr WordTable DecTable3 = ColumnTable(InvSBox, kInvMixColumn, 3);

// InvMixColumns alone, with no S-box in front; the decryption round keys need it in this form.
constexpr WordTable InvMixTable0 = ColumnTable(Identity(), kInvMixColumn, 0);
constexpr WordTable InvMixTable1 = ColumnTable(Identity(), kInvMixColumn, 1);
constexpr WordTable InvMixTable2 = ColumnTable(Identity(), kInvMixColumn, 2);
constexpr WordTable InvMixTable3 = ColumnTable(Identity(), kInvMixColumn, 3);

constexpr std::array<std::uint32_t, 30> RoundConstants = Powers();

// The last encryption round may read the S-box from EncTable0.
static_assert((EncTable0[0x53] >> 8 & 0xFF) == SBox[0x53]);

}  // namespace mcrijndael

namespace {

// Multiplication by x of each byte of a word, without a branch on its top bit.
inline std::uint32_t Times2(std::uint32_t w) { return (w & 0x7F7F7F7F) << 1 ^ ((w >> 7 & 0x01010101) * 0x1B); }

// InvMixColumns of one column (row r in byte r): MixColumns after the map
// a[r] + 4 (a[r] + a[r+2]), since 0E 0B 0D 09 is 02 03 01 01 times 05 00 04 00.
inline std::uint32_t InvMixColumn(std::uint32_t w) {
  w ^= Times2(Times2(w ^ std::rotr(w, 16)));
  const std::uint32_t t = w ^ std::rotr(w, 8);
  return Times2(t) ^ std::rotr(w, 8) ^ std::rotr(t, 16);
}

}  // namespace

// Burn gives RoundCount and both key arrays defined contents before any Init.
TMC_rijndael::TMC_rijndael(TComponent* owner) : TMC_blockcipher128(owner) { Burn(); }

// The wipe belongs here, because by the time the base destructor runs, the key arrays of this
// class are out of its reach.
TMC_rijndael::~TMC_rijndael() {
  if (Initialized()) Burn();
}

void TMC_rijndael::Burn() {
  RoundCount = 0;
  SecureWipe(EncRoundKeys, sizeof EncRoundKeys);
  SecureWipe(DecRoundKeys, sizeof DecRoundKeys);
  TMC_blockcipher128::Burn();
}

void TMC_rijndael::InitKey(const void* key, std::uint32_t size) {
  // Init has capped the size at 256 bits; the cap here only guards the work key.
  const std::uint32_t n = std::min<std::uint32_t>(size / 8, 32);
  std::uint8_t work[32] = {};
  if (n != 0) std::memcpy(work, key, n);
  const unsigned nk = n <= 16 ? 4 : n <= 24 ? 6 : 8;
  RoundCount = nk + 6;

  // Expanded word i is word i % 4 of round key i / 4, so the schedule is built in place.
  auto w = [this](unsigned i) -> std::uint32_t& { return EncRoundKeys[i / 4][i % 4]; };
  for (unsigned i = 0; i < nk; ++i) w(i) = LoadLittle32(work + 4 * i);
  SecureWipe(work, sizeof work);
  for (unsigned i = nk; i < 4 * (RoundCount + 1); ++i) {
    std::uint32_t t = w(i - 1);
    // The S-box as a circuit, so that no table is read at an index made from the key;
    // rotr is RotWord on a little-endian word.
    if (i % nk == 0)
      t = bitsliced::SubWord(std::rotr(t, 8)) ^ mcrijndael::RoundConstants[i / nk - 1];
    else if (nk == 8 && i % nk == 4)
      t = bitsliced::SubWord(t);
    w(i) = w(i - nk) ^ t;
  }

  std::memcpy(DecRoundKeys, EncRoundKeys, sizeof DecRoundKeys);
  for (unsigned r = 1; r < RoundCount; ++r)
    for (unsigned c = 0; c < 4; ++c) DecRoundKeys[r][c] = InvMixColumn(DecRoundKeys[r][c]);
}

void TMC_rijndael::EncryptECB(const void* in, void* out) {
  if (!Initialized()) throw EMC_blockcipher(kCipherNotInitialized);
  const auto* i = static_cast<const std::uint8_t*>(in);
  auto* o = static_cast<std::uint8_t*>(out);
#if MEMOCRYPT_X86
  if (Cpu().aesni) return aesni::EncryptBlock(EncRoundKeys, RoundCount, i, o);
  if (Cpu().ssse3) return vpermute::EncryptBlock(EncRoundKeys, RoundCount, i, o);
#elif MEMOCRYPT_WASM_SIMD
  return vpermute::EncryptBlock(EncRoundKeys, RoundCount, i, o);
#endif
  bitsliced::Encrypt(EncRoundKeys, RoundCount, i, o, 1);
}

void TMC_rijndael::DecryptECB(const void* in, void* out) {
  if (!Initialized()) throw EMC_blockcipher(kCipherNotInitialized);
  const auto* i = static_cast<const std::uint8_t*>(in);
  auto* o = static_cast<std::uint8_t*>(out);
#if MEMOCRYPT_X86
  if (Cpu().aesni) return aesni::DecryptBlock(DecRoundKeys, RoundCount, i, o);
  if (Cpu().ssse3) return vpermute::DecryptBlock(DecRoundKeys, RoundCount, i, o);
#elif MEMOCRYPT_WASM_SIMD
  return vpermute::DecryptBlock(DecRoundKeys, RoundCount, i, o);
#endif
  bitsliced::Decrypt(DecRoundKeys, RoundCount, i, o, 1);
}

const char* TMC_rijndael::Provider() noexcept {
#if MEMOCRYPT_X86
  if (Cpu().vaes) return "AES-NI, VAES";
  if (Cpu().aesni) return "AES-NI";
  if (Cpu().ssse3) return "SSSE3";
#elif MEMOCRYPT_WASM_SIMD
  return "wasm SIMD";
#endif
  return "portable";
}

// The mode operations have checked the initialised state before they get here.
bool TMC_rijndael::BulkEncryptCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
#if MEMOCRYPT_X86
  if (Cpu().aesni) return aesni::EncryptCBC(EncRoundKeys, RoundCount, in, out, blocks, ChainVector), true;
  if (Cpu().ssse3) return vpermute::EncryptCBC(EncRoundKeys, RoundCount, in, out, blocks, ChainVector), true;
#elif MEMOCRYPT_WASM_SIMD
  return vpermute::EncryptCBC(EncRoundKeys, RoundCount, in, out, blocks, ChainVector), true;
#endif
  bitsliced::EncryptCBC(EncRoundKeys, RoundCount, in, out, blocks, ChainVector);
  return true;
}

bool TMC_rijndael::BulkDecryptCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
#if MEMOCRYPT_X86
  if (Cpu().vaes) return aesni::DecryptCBCVaes(DecRoundKeys, RoundCount, in, out, blocks, ChainVector), true;
  if (Cpu().aesni) return aesni::DecryptCBC(DecRoundKeys, RoundCount, in, out, blocks, ChainVector), true;
  if (Cpu().ssse3) return vpermute::DecryptCBC(DecRoundKeys, RoundCount, in, out, blocks, ChainVector), true;
#elif MEMOCRYPT_WASM_SIMD
  return vpermute::DecryptCBC(DecRoundKeys, RoundCount, in, out, blocks, ChainVector), true;
#endif
  bitsliced::DecryptCBC(DecRoundKeys, RoundCount, in, out, blocks, ChainVector);
  return true;
}

bool TMC_rijndael::BulkCTR(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
#if MEMOCRYPT_X86
  if (Cpu().aesni) return aesni::CTR(EncRoundKeys, RoundCount, in, out, blocks, ChainVector), true;
  if (Cpu().ssse3) return vpermute::CTR(EncRoundKeys, RoundCount, in, out, blocks, ChainVector), true;
#elif MEMOCRYPT_WASM_SIMD
  return vpermute::CTR(EncRoundKeys, RoundCount, in, out, blocks, ChainVector), true;
#endif
  bitsliced::CTR(EncRoundKeys, RoundCount, in, out, blocks, ChainVector);
  return true;
}

// Runs whichever path EncryptECB and DecryptECB choose on this machine, so with AES-NI present the
// portable code is not exercised.
bool TMC_rijndael::SelfTest() {
  // FIPS-197 Appendix C.1, C.2 and C.3: one plaintext under 128-, 192- and 256-bit keys.
  struct Case {
    std::uint32_t bits;
    std::uint8_t ciphertext[16];
  };
  static const Case cases[3] = {
      {128, {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a}},
      {192, {0xdd, 0xa9, 0x7c, 0xa4, 0x86, 0x4c, 0xdf, 0xe0, 0x6e, 0xaf, 0x70, 0xa0, 0xec, 0x0d, 0x71, 0x91}},
      {256, {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89}},
  };
  // The key is 00 01 02 ... and the plaintext 00 11 22 ... ff in all three cases.
  std::uint8_t key[32], plaintext[16];
  for (unsigned i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i);
  for (unsigned i = 0; i < 16; ++i) plaintext[i] = static_cast<std::uint8_t>(0x11 * i);

  bool ok = true;
  try {
    TMC_rijndael cipher;
    for (const Case& c : cases) {
      std::uint8_t block[16];
      // Only the first bits / 8 bytes of key are used: 16, 24, then 32.
      cipher.Init(key, c.bits, nullptr);
      cipher.EncryptECB(plaintext, block);
      ok = ok && std::memcmp(block, c.ciphertext, 16) == 0;
      // Decrypting in place also checks that input and output may be the same buffer.
      cipher.DecryptECB(block, block);
      cipher.Burn();
      ok = ok && std::memcmp(block, plaintext, 16) == 0;
    }
  } catch (const Exception&) {
    // An Exception from keying or from a block call counts as a failed test and does not reach the
    // caller.
    ok = false;
  }
  return ok;
}
