#include "crypto/kdf/hkdf_sha256.h"

#include <cstring>

#include "crypto/exception.h"
#include "crypto/kdf/hmac_sha256.h"
#include "crypto/mcconst.h"
#include "crypto/wipe.h"

void HkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                std::span<const std::uint8_t> info, std::span<std::uint8_t> out) {
  if (out.size() > 255 * 32) throw Exception(kHkdfOutputTooLong);
  // HMAC pads a short key with zeros, so the empty salt already is 32 zero bytes.
  std::uint8_t prk[32], t[32];
  HmacSha256(salt, ikm, prk);
  // T(i) = HMAC(PRK, T(i-1) | info | i), T(0) empty.
  std::size_t done = 0;
  for (std::uint8_t i = 1; done < out.size(); ++i) {
    HmacSha256Context context(prk);
    if (i > 1) context.Update(t);
    context.Update(info);
    context.Update({&i, 1});
    context.Final(t);
    const std::size_t n = out.size() - done < 32 ? out.size() - done : 32;
    std::memcpy(out.data() + done, t, n);
    done += n;
  }
  SecureWipe(prk, sizeof prk);
  SecureWipe(t, sizeof t);
}

bool HkdfSha256SelfTest() {
  // RFC 5869 A.3: IKM 22 bytes of 0x0b, no salt, no info, L = 42.
  static const std::uint8_t kOkm[42] = {
      0x8D, 0xA4, 0xE7, 0x75, 0xA5, 0x63, 0xC1, 0x8F, 0x71, 0x5F, 0x80, 0x2A, 0x06, 0x3C, 0x5A, 0x31,
      0xB8, 0xA1, 0x1F, 0x5C, 0x5E, 0xE1, 0x87, 0x9E, 0xC3, 0x45, 0x4E, 0x5F, 0x3C, 0x73, 0x8D, 0x2D,
      0x9D, 0x20, 0x13, 0x95, 0xFA, 0xA4, 0xB6, 0x1A, 0x96, 0xC8,
  };
  std::uint8_t ikm[22], okm[42];
  std::memset(ikm, 0x0B, sizeof ikm);
  HkdfSha256(ikm, {}, {}, okm);
  return std::memcmp(okm, kOkm, sizeof okm) == 0;
}
