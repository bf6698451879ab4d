// The lookup-table AES this program ran before it had constant-time paths: what the
// benchmarks measure those against. Its table reads depend on the key and the text,
// so no cipher uses it.
#include "crypto/algorithms/mcrijndael_ttables.h"

#include "crypto/algorithms/mcrijndael.h"
#include "crypto/littleendian.h"

namespace ttables {

using namespace mcrijndael;

namespace {

inline std::uint32_t Byte(std::uint32_t w, int row) { return w >> (8 * row) & 0xFF; }

}  // namespace

// The state lives in four words that the compiler keeps in registers; all reads are
// done before out is written, so in may equal out.
void EncryptBlock(const std::uint32_t rk[15][8], unsigned rounds, const std::uint8_t in[16],
                          std::uint8_t out[16]) {
  std::uint32_t s0 = LoadLittle32(in) ^ rk[0][0];
  std::uint32_t s1 = LoadLittle32(in + 4) ^ rk[0][1];
  std::uint32_t s2 = LoadLittle32(in + 8) ^ rk[0][2];
  std::uint32_t s3 = LoadLittle32(in + 12) ^ rk[0][3];
  // Row r of the state comes from column c + r: ShiftRows is folded into which word
  // each lookup reads.
  for (unsigned r = 1; r < rounds; ++r) {
    const std::uint32_t* k = rk[r];
    const std::uint32_t t0 =
        EncTable0[Byte(s0, 0)] ^ EncTable1[Byte(s1, 1)] ^ EncTable2[Byte(s2, 2)] ^ EncTable3[Byte(s3, 3)] ^ k[0];
    const std::uint32_t t1 =
        EncTable0[Byte(s1, 0)] ^ EncTable1[Byte(s2, 1)] ^ EncTable2[Byte(s3, 2)] ^ EncTable3[Byte(s0, 3)] ^ k[1];
    const std::uint32_t t2 =
        EncTable0[Byte(s2, 0)] ^ EncTable1[Byte(s3, 1)] ^ EncTable2[Byte(s0, 2)] ^ EncTable3[Byte(s1, 3)] ^ k[2];
    const std::uint32_t t3 =
        EncTable0[Byte(s3, 0)] ^ EncTable1[Byte(s0, 1)] ^ EncTable2[Byte(s1, 2)] ^ EncTable3[Byte(s2, 3)] ^ k[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  // The last round has no MixColumns.
  const std::uint32_t* k = rk[rounds];
  auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return std::uint32_t{SBox[Byte(a, 0)]} | std::uint32_t{SBox[Byte(b, 1)]} << 8 |
           std::uint32_t{SBox[Byte(c, 2)]} << 16 | std::uint32_t{SBox[Byte(d, 3)]} << 24;
  };
  StoreLittle32(out, last(s0, s1, s2, s3) ^ k[0]);
  StoreLittle32(out + 4, last(s1, s2, s3, s0) ^ k[1]);
  StoreLittle32(out + 8, last(s2, s3, s0, s1) ^ k[2]);
  StoreLittle32(out + 12, last(s3, s0, s1, s2) ^ k[3]);
}

// The equivalent inverse cipher: the same shape as encryption, rows taken from column
// c - r, with the round keys of dk in reverse order.
void DecryptBlock(const std::uint32_t dk[15][8], unsigned rounds, const std::uint8_t in[16],
                          std::uint8_t out[16]) {
  std::uint32_t s0 = LoadLittle32(in) ^ dk[rounds][0];
  std::uint32_t s1 = LoadLittle32(in + 4) ^ dk[rounds][1];
  std::uint32_t s2 = LoadLittle32(in + 8) ^ dk[rounds][2];
  std::uint32_t s3 = LoadLittle32(in + 12) ^ dk[rounds][3];
  for (unsigned r = rounds - 1; r >= 1; --r) {
    const std::uint32_t* k = dk[r];
    const std::uint32_t t0 =
        DecTable0[Byte(s0, 0)] ^ DecTable1[Byte(s3, 1)] ^ DecTable2[Byte(s2, 2)] ^ DecTable3[Byte(s1, 3)] ^ k[0];
    const std::uint32_t t1 =
        DecTable0[Byte(s1, 0)] ^ DecTable1[Byte(s0, 1)] ^ DecTable2[Byte(s3, 2)] ^ DecTable3[Byte(s2, 3)] ^ k[1];
    const std::uint32_t t2 =
        DecTable0[Byte(s2, 0)] ^ DecTable1[Byte(s1, 1)] ^ DecTable2[Byte(s0, 2)] ^ DecTable3[Byte(s3, 3)] ^ k[2];
    const std::uint32_t t3 =
        DecTable0[Byte(s3, 0)] ^ DecTable1[Byte(s2, 1)] ^ DecTable2[Byte(s1, 2)] ^ DecTable3[Byte(s0, 3)] ^ k[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  const std::uint32_t* k = dk[0];
  auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return std::uint32_t{InvSBox[Byte(a, 0)]} | std::uint32_t{InvSBox[Byte(b, 1)]} << 8 |
           std::uint32_t{InvSBox[Byte(c, 2)]} << 16 | std::uint32_t{InvSBox[Byte(d, 3)]} << 24;
  };
  StoreLittle32(out, last(s0, s3, s2, s1) ^ k[0]);
  StoreLittle32(out + 4, last(s1, s0, s3, s2) ^ k[1]);
  StoreLittle32(out + 8, last(s2, s1, s0, s3) ^ k[2]);
  StoreLittle32(out + 12, last(s3, s2, s1, s0) ^ k[3]);
}

}  // namespace ttables
