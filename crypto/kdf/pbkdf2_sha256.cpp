/*
 * Stretches a password into out.size() bytes, 32 at a time. No block depends on another: each
 * starts from the salt and its own index, then chains HMAC calls keyed by the password, XORing the
 * results into t.
 */
#include "crypto/kdf/pbkdf2_sha256.h"

#include <cstring>

#include "crypto/exception.h"
#include "crypto/kdf/hmac_sha256.h"
#include "crypto/mcconst.h"
#include "crypto/wipe.h"

void Pbkdf2HmacSha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                      std::uint64_t iterations, std::span<std::uint8_t> out) {
  if (iterations == 0 || out.size() / 32 >= 0xFFFFFFFFu) throw Exception(kPbkdf2Parameters);
  // T_i = U_1 ^ ... ^ U_c with U_1 = PRF(P, S | INT(i)) and U_j = PRF(P, U_(j-1)).
  std::uint8_t u[32], t[32];
  std::uint32_t index = 1;
  for (std::size_t done = 0; done < out.size(); done += 32, ++index) {
    // The index goes in big-endian: 258 gives 00 00 01 02.
    const std::uint8_t big[4] = {static_cast<std::uint8_t>(index >> 24), static_cast<std::uint8_t>(index >> 16),
                                 static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
    HmacSha256Context first(password);
    first.Update(salt);
    first.Update(big);
    first.Final(u);
    std::memcpy(t, u, sizeof t);
    for (std::uint64_t j = 1; j < iterations; ++j) {
      // u is both message and result, which works because the message is absorbed before Final
      // writes. With iterations = 1 the loop is skipped and t stays U_1.
      HmacSha256(password, u, u);
      for (int k = 0; k < 32; ++k) t[k] ^= u[k];
    }
    const std::size_t n = out.size() - done < 32 ? out.size() - done : 32;
    std::memcpy(out.data() + done, t, n);
  }
  SecureWipe(u, sizeof u);
  SecureWipe(t, sizeof t);
}
