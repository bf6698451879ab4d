// Throughput of our primitives beside OpenSSL's, measured in the same run. Which of our
// paths runs is chosen as in the program (MEMOCRYPT_CPU=portable forces the portable
// one, MEMOCRYPT_CPU=-vaes masks one feature) and labels our rows; scripts/bench.sh
// runs this once per path and prints the ratios.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/mcbase64.h"
#include "crypto/algorithms/mcrc4.h"
#include "crypto/algorithms/mcrijndael.h"
#include "crypto/algorithms/mcsha1.h"
#include "crypto/algorithms/mcsha256.h"
#include "crypto/algorithms/chacha20poly1305.h"
#include "crypto/algorithms/poly1305.h"
#include "crypto/kdf/scrypt.h"
#include "crypto/selftest.h"

namespace {

// 67,108,864 bytes, a length that still fits the int and 32-bit arguments it is cast to below, as
// does its Base64 text of 89,478,488 characters.
constexpr std::size_t kLarge = 64u << 20;
constexpr std::size_t kSmall = 16u << 10;
constexpr std::size_t kChunk = 64u << 10;

// The generator starts from the same seed on each call, so a row of ours and its OpenSSL peer get
// identical bytes for the same n. Only the low 8 bits of each 32-bit number are kept.
std::vector<std::uint8_t> RandomBytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::mt19937 gen(1);
  for (auto& b : v) b = static_cast<std::uint8_t>(gen());
  return v;
}

// Shared by both sides of each comparison. AES and ChaCha20 take all 32 bytes, Poly1305 takes them
// as its one-time key, and RC4 takes the first 20.
const std::uint8_t kKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const std::uint8_t kIv[16] = {};

// Call it after the timing loop, when state.iterations() holds the number of passes run; the
// library divides the total by the measured time. With 1000 passes of 16 bytes it records 16,000.
void SetBytes(benchmark::State& state, std::size_t perIteration) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * perIteration));
}

// ---- AES-256 ----

void Ours_AesEcbBlock(benchmark::State& state) {
  TMC_rijndael aes;
  aes.Init(kKey, 256, kIv);
  std::uint8_t block[16] = {};
  state.SetLabel(TMC_rijndael::Provider());
  for (auto _ : state) {
    // The block is encrypted in place, so each call needs the result of the one before. The row
    // therefore shows the time of a single dependent call, not what several blocks in parallel
    // could reach.
    aes.EncryptECB(block, block);
    benchmark::DoNotOptimize(block);
  }
  SetBytes(state, 16);
}

// The key is set up once, outside the timing. The passes work in place, so each one runs over the
// output of the last; no padding is involved, so random bytes can be decrypted as well. n has to
// be a multiple of the 16-byte block, as kSmall and kLarge are.
void Ours_AesCbc(benchmark::State& state, bool encrypt) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  auto data = RandomBytes(n);
  TMC_rijndael aes;
  aes.Init(kKey, 256, kIv);
  state.SetLabel(TMC_rijndael::Provider());
  for (auto _ : state) {
    if (encrypt)
      aes.EncryptCBC(data.data(), data.data(), static_cast<std::uint32_t>(n));
    else
      aes.DecryptCBC(data.data(), data.data(), static_cast<std::uint32_t>(n));
    benchmark::DoNotOptimize(data.data());
  }
  SetBytes(state, n);
}

void OpenSsl_AesEcbBlock(benchmark::State& state) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, kKey, nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  std::uint8_t block[16] = {};
  int len = 0;
  for (auto _ : state) {
    EVP_EncryptUpdate(ctx, block, &len, block, 16);
    benchmark::DoNotOptimize(block);
  }
  EVP_CIPHER_CTX_free(ctx);
  SetBytes(state, 16);
}

void OpenSsl_AesCbc(benchmark::State& state, bool encrypt) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  auto data = RandomBytes(n);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, kKey, kIv, encrypt ? 1 : 0);
  // With padding on, a decrypting update keeps back its last block until a later call. Without it,
  // each pass puts out all n bytes, as long as n is a multiple of 16.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int len = 0;
  for (auto _ : state) {
    EVP_CipherUpdate(ctx, data.data(), &len, data.data(), static_cast<int>(n));
    benchmark::DoNotOptimize(data.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  SetBytes(state, n);
}

// BENCHMARK names a row after its function, so these wrappers fix the direction and give each one
// a name of its own.
void Ours_EncryptCBC(benchmark::State& s) { Ours_AesCbc(s, true); }
void Ours_DecryptCBC(benchmark::State& s) { Ours_AesCbc(s, false); }
void OpenSsl_EncryptCBC(benchmark::State& s) { OpenSsl_AesCbc(s, true); }
void OpenSsl_DecryptCBC(benchmark::State& s) { OpenSsl_AesCbc(s, false); }

// ---- SHA ----

template <class Hash>
void Ours_Hash(benchmark::State& state) {
  auto data = RandomBytes(kLarge);
  // Room for the longer of the two digests: SHA-256 fills 32 bytes, SHA-1 only 20.
  std::uint8_t digest[32];
  Hash hash;
  state.SetLabel(Hash::Provider());
  for (auto _ : state) {
    // Each pass hashes a whole new message, from the initial state to the digest, which is also
    // what EVP_Digest does in one call for the peer row.
    hash.Init();
    hash.Update(data.data(), static_cast<std::uint32_t>(data.size()));
    hash.Final(digest);
    benchmark::DoNotOptimize(digest);
  }
  SetBytes(state, kLarge);
}

void OpenSsl_Hash(benchmark::State& state, const EVP_MD* md) {
  auto data = RandomBytes(kLarge);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : state) {
    EVP_Digest(data.data(), data.size(), digest, &len, md, nullptr);
    benchmark::DoNotOptimize(digest);
  }
  SetBytes(state, kLarge);
}

void Ours_Sha1(benchmark::State& s) { Ours_Hash<TMC_sha1>(s); }
void Ours_Sha256(benchmark::State& s) { Ours_Hash<TMC_sha256>(s); }
void OpenSsl_Sha1(benchmark::State& s) { OpenSsl_Hash(s, EVP_sha1()); }
void OpenSsl_Sha256(benchmark::State& s) { OpenSsl_Hash(s, EVP_sha256()); }

// ---- RC4 ----

void Ours_Rc4(benchmark::State& state) {
  auto data = RandomBytes(kLarge);
  TMC_rc4 rc4;
  // The length is in bits: 160 is the first 20 bytes of kKey, the same key length that OpenSsl_Rc4
  // sets in bytes.
  rc4.Init(kKey, 160, nullptr);
  state.SetLabel(TMC_rc4::Provider());
  for (auto _ : state) {
    rc4.Encrypt(data.data(), data.data(), static_cast<std::uint32_t>(data.size()));
    benchmark::DoNotOptimize(data.data());
  }
  SetBytes(state, kLarge);
}

void OpenSsl_Rc4(benchmark::State& state) {
  // RC4 lives in OpenSSL's legacy provider. Loading a provider explicitly turns off the automatic
  // loading of the default one, so that is loaded too; otherwise the other OpenSSL rows in this
  // process would lose their algorithms. The static makes this happen once, though the library may
  // call the function several times to settle the number of passes.
  static const bool loaded = OSSL_PROVIDER_load(nullptr, "legacy") && OSSL_PROVIDER_load(nullptr, "default");
  EVP_CIPHER* rc4 = loaded ? EVP_CIPHER_fetch(nullptr, "RC4", nullptr) : nullptr;
  if (!rc4) {
    state.SkipWithError("OpenSSL's legacy provider has no RC4 here");
    return;
  }
  auto data = RandomBytes(kLarge);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The cipher is set first without a key, because the key length must be changed from RC4's
  // default of 16 bytes before the key is read. The second call then supplies the key and keeps
  // the cipher.
  EVP_EncryptInit_ex2(ctx, rc4, nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_set_key_length(ctx, 20);
  EVP_EncryptInit_ex2(ctx, nullptr, kKey, nullptr, nullptr);
  int len = 0;
  for (auto _ : state) {
    EVP_EncryptUpdate(ctx, data.data(), &len, data.data(), static_cast<int>(data.size()));
    benchmark::DoNotOptimize(data.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  // A fetched cipher is owned by the caller and must be released, unlike the ones that
  // EVP_aes_256_cbc() and its like return.
  EVP_CIPHER_free(rc4);
  SetBytes(state, kLarge);
}

// ---- Base64 ----

void Ours_Base64Encode(benchmark::State& state) {
  auto data = RandomBytes(kLarge);
  // Four characters for every three bytes begun: (67,108,864 + 2) / 3 is 22,369,622 groups, hence
  // 89,478,488 characters.
  std::vector<std::uint8_t> text(4 * ((kLarge + 2) / 3));
  state.SetLabel(Base64Provider());
  for (auto _ : state) benchmark::DoNotOptimize(Base64EncodeBuffer(data.data(), text.data(), data.size()));
  SetBytes(state, kLarge);
}

void Ours_Base64Decode(benchmark::State& state) {
  auto data = RandomBytes(kLarge);
  std::vector<std::uint8_t> text(4 * ((kLarge + 2) / 3));
  // Made once, untimed. Decoding only reads the text, so every pass has the same input.
  Base64EncodeBuffer(data.data(), text.data(), data.size());
  state.SetLabel(Base64Provider());
  for (auto _ : state) benchmark::DoNotOptimize(Base64DecodeBuffer(text.data(), data.data(), text.size()));
  // Counts the decoded bytes, not the characters read, so that encoding and decoding rates have
  // the same basis.
  SetBytes(state, kLarge);
}

void OpenSsl_Base64Encode(benchmark::State& state) {
  auto data = RandomBytes(kLarge);
  // The extra byte is for the terminating NUL that EVP_EncodeBlock writes after the text.
  std::vector<std::uint8_t> text(4 * ((kLarge + 2) / 3) + 1);
  for (auto _ : state) benchmark::DoNotOptimize(EVP_EncodeBlock(text.data(), data.data(), static_cast<int>(kLarge)));
  SetBytes(state, kLarge);
}

void OpenSsl_Base64Decode(benchmark::State& state) {
  auto data = RandomBytes(kLarge);
  std::vector<std::uint8_t> text(4 * ((kLarge + 2) / 3) + 1);
  const int len = EVP_EncodeBlock(text.data(), data.data(), static_cast<int>(kLarge));
  for (auto _ : state) benchmark::DoNotOptimize(EVP_DecodeBlock(data.data(), text.data(), len));
  SetBytes(state, kLarge);
}

// ---- ChaCha20-Poly1305 ----

const std::uint8_t kNonce[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Sealing and opening one message of range(0) bytes, with no additional data, as the
// 64 KiB chunks of an age payload are.
void Ours_ChaCha20Poly1305(benchmark::State& state, bool seal) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  auto plain = RandomBytes(n);
  // A sealed message is the n bytes of cipher text followed by the 16-byte tag, so out needs the
  // same room when sealing.
  std::vector<std::uint8_t> sealed(n + 16), out(n + 16);
  ChaCha20Poly1305Seal(kKey, kNonce, {}, plain, sealed.data());
  state.SetLabel(ChaCha20Provider());
  for (auto _ : state) {
    if (seal) {
      ChaCha20Poly1305Seal(kKey, kNonce, {}, plain, out.data());
    } else if (!ChaCha20Poly1305Open(kKey, kNonce, {}, sealed, out.data())) {
      // A failed opening turns the row into an error, so that a rejected message is never reported
      // as a speed.
      state.SkipWithError("the tag did not match");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, n);
}

void OpenSsl_ChaCha20Poly1305(benchmark::State& state, bool seal) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  auto plain = RandomBytes(n);
  std::vector<std::uint8_t> sealed(n + 16), out(n + 16);
  // Sealed by our code, not OpenSSL's, so the opening row also fails if the two disagree on the
  // cipher text or the tag.
  ChaCha20Poly1305Seal(kKey, kNonce, {}, plain, sealed.data());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  for (auto _ : state) {
    if (seal) {
      // Key and nonce are set anew on each pass: every pass is a message of its own, as in the
      // one-call functions of our row, and a context that was finalized needs it before it is used
      // again.
      EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, kKey, kNonce);
      EVP_EncryptUpdate(ctx, out.data(), &len, plain.data(), static_cast<int>(n));
      // Adds no bytes for this stream cipher, but it completes the tag, which can be read only
      // afterwards.
      EVP_EncryptFinal_ex(ctx, out.data() + n, &len);
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + n);
    } else {
      EVP_DecryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, kKey, kNonce);
      EVP_DecryptUpdate(ctx, out.data(), &len, sealed.data(), static_cast<int>(n));
      // The expected tag has to be in place before the final call, which compares it and returns 1
      // only on a match.
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16, sealed.data() + n);
      if (EVP_DecryptFinal_ex(ctx, out.data() + n, &len) != 1) {
        state.SkipWithError("the tag did not match");
        // Leaves the loop instead of returning, so that the context is still freed below.
        break;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  SetBytes(state, n);
}

// The two halves of the AEAD on their own, to see where its time goes.
void Ours_ChaCha20(benchmark::State& state) {
  auto data = RandomBytes(kChunk);
  state.SetLabel(ChaCha20Provider());
  for (auto _ : state) {
    // Starts at block 1, as the AEAD does for its text; block 0 supplies the Poly1305 key there.
    ChaCha20Xor(kKey, kNonce, 1, data.data(), data.data(), data.size());
    benchmark::DoNotOptimize(data.data());
  }
  SetBytes(state, kChunk);
}

void OpenSsl_ChaCha20(benchmark::State& state) {
  auto data = RandomBytes(kChunk);
  // OpenSSL puts the block counter in the first four bytes, low byte first, and the nonce in the
  // other twelve. This starts at counter 1, like the row of ours.
  std::uint8_t iv[16] = {1};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  for (auto _ : state) {
    // Takes the counter back to 1 on each pass, as our call does by being given its start.
    EVP_EncryptInit_ex(ctx, EVP_chacha20(), nullptr, kKey, iv);
    EVP_EncryptUpdate(ctx, data.data(), &len, data.data(), static_cast<int>(data.size()));
    benchmark::DoNotOptimize(data.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  SetBytes(state, kChunk);
}

void Ours_Poly1305(benchmark::State& state) {
  auto data = RandomBytes(kChunk);
  std::uint8_t tag[16];
  state.SetLabel(Poly1305::Provider());
  for (auto _ : state) {
    Poly1305Mac(kKey, data, tag);
    benchmark::DoNotOptimize(tag);
  }
  SetBytes(state, kChunk);
}

void OpenSsl_Poly1305(benchmark::State& state) {
  auto data = RandomBytes(kChunk);
  std::uint8_t tag[16];
  std::size_t len = 0;
  for (auto _ : state) {
    // This one call also looks up the algorithm by name and sets up its context, so that cost is
    // part of every pass.
    EVP_Q_mac(nullptr, "POLY1305", nullptr, nullptr, nullptr, kKey, 32, data.data(), data.size(), tag, 16, &len);
    benchmark::DoNotOptimize(tag);
  }
  SetBytes(state, kChunk);
}

void Ours_ChaCha20Poly1305Seal(benchmark::State& s) { Ours_ChaCha20Poly1305(s, true); }
void Ours_ChaCha20Poly1305Open(benchmark::State& s) { Ours_ChaCha20Poly1305(s, false); }
void OpenSsl_ChaCha20Poly1305Seal(benchmark::State& s) { OpenSsl_ChaCha20Poly1305(s, true); }
void OpenSsl_ChaCha20Poly1305Open(benchmark::State& s) { OpenSsl_ChaCha20Poly1305(s, false); }

// ---- scrypt ----

// logN 18, r 8, p 1: age's default work factor, 256 MiB. The peer, Python's
// hashlib.scrypt (OpenSSL's), is timed by scripts/bench.sh in the same run.
void Ours_Scrypt(benchmark::State& state) {
  const std::uint8_t password[] = "correct horse battery staple", salt[16] = {};
  std::uint8_t out[32];
  state.SetLabel(ScryptProvider());
  for (auto _ : state) {
    // The - 1 leaves out the string's terminating NUL, so both sides derive from the same 28
    // bytes. range(0) is the logarithm: 18 means N = 262,144, and 128 * 8 * N bytes make the 256
    // MiB.
    Scrypt({password, sizeof password - 1}, salt, static_cast<unsigned>(state.range(0)), 8, 1, out);
    benchmark::DoNotOptimize(out);
  }
}

void OpenSsl_Scrypt(benchmark::State& state) {
  const char password[] = "correct horse battery staple";
  const std::uint8_t salt[16] = {};
  std::uint8_t out[32];
  // OpenSSL takes N itself, not its logarithm.
  const std::uint64_t n = std::uint64_t{1} << state.range(0);
  for (auto _ : state) {
    // The 1 GiB is the memory limit. OpenSSL's default of 32 MiB would refuse these parameters,
    // which need about 256 MiB.
    EVP_PBE_scrypt(password, sizeof password - 1, salt, sizeof salt, n, 8, 1, 1ull << 30, out, sizeof out);
    benchmark::DoNotOptimize(out);
  }
}

// ---- Start-up ----

// What both programs spend before their first command.
void Ours_StartUpSelfTests(benchmark::State& state) {
  for (auto _ : state) CheckSelfTests();
}

}  // namespace

BENCHMARK(Ours_AesEcbBlock);
BENCHMARK(OpenSsl_AesEcbBlock);
// Each Arg makes a row of its own, with the size as a suffix: Ours_EncryptCBC/16384 and
// Ours_EncryptCBC/67108864. The function reads it as state.range(0), so one with no Arg must not
// ask for it.
BENCHMARK(Ours_EncryptCBC)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(OpenSsl_EncryptCBC)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(Ours_DecryptCBC)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(OpenSsl_DecryptCBC)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(Ours_Sha1);
BENCHMARK(OpenSsl_Sha1);
BENCHMARK(Ours_Sha256);
BENCHMARK(OpenSsl_Sha256);
BENCHMARK(Ours_Rc4);
BENCHMARK(OpenSsl_Rc4);
BENCHMARK(Ours_Base64Encode);
BENCHMARK(OpenSsl_Base64Encode);
BENCHMARK(Ours_Base64Decode);
BENCHMARK(OpenSsl_Base64Decode);
BENCHMARK(Ours_ChaCha20);
BENCHMARK(OpenSsl_ChaCha20);
BENCHMARK(Ours_Poly1305);
BENCHMARK(OpenSsl_Poly1305);
BENCHMARK(Ours_ChaCha20Poly1305Seal)->Arg(kSmall)->Arg(kChunk);
BENCHMARK(OpenSsl_ChaCha20Poly1305Seal)->Arg(kSmall)->Arg(kChunk);
BENCHMARK(Ours_ChaCha20Poly1305Open)->Arg(kSmall)->Arg(kChunk);
BENCHMARK(OpenSsl_ChaCha20Poly1305Open)->Arg(kSmall)->Arg(kChunk);
// Here the argument is scrypt's logN, not a size in bytes. These rows set no byte count, so their
// result is the time alone.
BENCHMARK(Ours_Scrypt)->Arg(18)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSsl_Scrypt)->Arg(18)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_StartUpSelfTests);

// Supplies main, which reads the library's own options, such as --benchmark_filter, and runs the
// rows registered above.
BENCHMARK_MAIN();
