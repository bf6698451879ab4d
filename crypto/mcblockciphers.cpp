/*
 * Runs the CBC, CFB, OFB and CTR modes over a cipher's single-block EncryptECB and DecryptECB, for
 * blocks of 8 and 16 bytes. Init keys the cipher and sets StartVector, Reset copies that into
 * ChainVector, and each mode then advances ChainVector as it goes. A message can therefore be
 * passed in several calls, but outside the 8-bit CFB mode every piece except the last must be a
 * multiple of B. The modes throw until the cipher is initialized.
 */
#include "crypto/mcblockciphers.h"

#include <cstring>

#include "crypto/mcconst.h"
#include "crypto/wipe.h"

namespace {

// The block starts uninitialised. Wiping in the destructor covers every way out of a mode, an
// exception included.
template <std::uint32_t B>
struct Block {
  std::uint8_t b[B];
  ~Block() { SecureWipe(b, B); }  // scratch blocks hold key stream
};

inline const std::uint8_t* Bytes(const void* p) { return static_cast<const std::uint8_t*>(p); }
inline std::uint8_t* Bytes(void* p) { return static_cast<std::uint8_t*>(p); }

}  // namespace

template <std::uint32_t B>
TMC_blockcipherN<B>::TMC_blockcipherN(TComponent* owner) : TMC_blockcipher(owner) {
  // Gives both vectors a defined content before the first Init. Called from a constructor or
  // destructor, Burn runs this class's version and no override, so a derived class has to clear
  // its own key material.
  Burn();
}

template <std::uint32_t B>
TMC_blockcipherN<B>::~TMC_blockcipherN() {
  if (Initialized()) Burn();
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::CheckInitialized() const {
  if (!Initialized()) throw EMC_blockcipher(kCipherNotInitialized);
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::Init(const void* key, std::uint32_t size, const void* iv) {
  TMC_cipher::Init(key, size, iv);
  InitKey(key, size);
  if (iv) {
    std::memcpy(StartVector, iv, B);
  } else {
    // Without an IV the start vector is E(0), so InitKey must already have run. EncryptECB has to
    // accept one buffer as both input and output, here and in the modes below.
    std::memset(StartVector, 0, B);
    EncryptECB(StartVector, StartVector);
  }
  Reset();
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::Burn() {
  SecureWipe(StartVector, B, 0xFF);
  SecureWipe(ChainVector, B, 0xFF);
  TMC_blockcipher::Burn();
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::Reset() {
  CheckInitialized();
  std::memcpy(ChainVector, StartVector, B);
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::SetIV(const void* value) {
  CheckInitialized();
  // Replaces the start vector too, so a later Reset returns to this value and not to the one given
  // to Init.
  std::memcpy(StartVector, value, B);
  Reset();
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::GetIV(void* value) {
  CheckInitialized();
  // Hands out the current chain state, not the start vector: after whole blocks, passing it to
  // SetIV under the same key continues the stream.
  std::memcpy(value, ChainVector, B);
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::IncCounter() noexcept {
  // The counter may start from the key (the encrypted zero block): the carry runs
  // through every byte without a branch.
  std::uint32_t carry = 1;
  // The last byte is the least significant: a counter ending in 00 FF gives 255 + 1 = 256, stores
  // 00 and carries 1, so it ends in 01 00. All FF wraps to zero.
  for (std::uint32_t j = B; j-- > 0;) {
    carry += ChainVector[j];
    ChainVector[j] = static_cast<std::uint8_t>(carry);
    carry >>= 8;
  }
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::XorTail(const std::uint8_t* in, std::uint8_t* out, std::uint32_t t) {
  // Overwrites the chain vector with key stream, of which bytes t to B - 1 are dropped. A partial
  // block therefore has to end the message.
  EncryptECB(ChainVector, ChainVector);
  for (std::uint32_t i = 0; i < t; ++i) out[i] = in[i] ^ ChainVector[i];
}

// In every mode a whole block is read completely before its output is written, so
// in and out may be the same buffer.

template <std::uint32_t B>
void TMC_blockcipherN<B>::EncryptCBC(const void* inp, void* outp, std::uint32_t size) {
  CheckInitialized();
  const std::uint8_t* in = Bytes(inp);
  std::uint8_t* out = Bytes(outp);
  const std::uint32_t blocks = size / B;
  // A bulk routine returning true must leave ChainVector as the loop would, because the tail
  // depends on it. On false the loop starts again at block 0, so nothing may have been changed.
  if (!BulkEncryptCBC(in, out, blocks)) {
    Block<B> x;
    for (std::uint32_t k = 0; k < blocks; ++k) {
      for (std::uint32_t i = 0; i < B; ++i) x.b[i] = in[k * B + i] ^ ChainVector[i];
      EncryptECB(x.b, ChainVector);
      std::memcpy(out + k * B, ChainVector, B);
    }
  }
  in += blocks * B;
  out += blocks * B;
  // A last partial block is XORed with E(last cipher block), or E(IV) if there is none.
  if (size % B) XorTail(in, out, size % B);
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::DecryptCBC(const void* inp, void* outp, std::uint32_t size) {
  CheckInitialized();
  const std::uint8_t* in = Bytes(inp);
  std::uint8_t* out = Bytes(outp);
  const std::uint32_t blocks = size / B;
  if (!BulkDecryptCBC(in, out, blocks)) {
    Block<B> q, x;
    for (std::uint32_t k = 0; k < blocks; ++k) {
      // With in and out the same, writing the plain text destroys the cipher block, so q keeps it
      // as the next chain value.
      std::memcpy(q.b, in + k * B, B);
      DecryptECB(q.b, x.b);
      for (std::uint32_t i = 0; i < B; ++i) out[k * B + i] = x.b[i] ^ ChainVector[i];
      std::memcpy(ChainVector, q.b, B);
    }
  }
  in += blocks * B;
  out += blocks * B;
  // Both directions reach the tail with the same chain vector, so it is its own inverse.
  if (size % B) XorTail(in, out, size % B);
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::EncryptCFB8bit(const void* inp, void* outp, std::uint32_t size) {
  CheckInitialized();
  const std::uint8_t* in = Bytes(inp);
  std::uint8_t* out = Bytes(outp);
  Block<B> k;
  // Each byte costs one block encryption, of which only the first byte is used. The register then
  // drops its oldest byte and takes in the cipher byte, so there is no tail and calls may split
  // anywhere.
  for (std::uint32_t n = 0; n < size; ++n) {
    EncryptECB(ChainVector, k.b);
    const std::uint8_t y = in[n] ^ k.b[0];
    out[n] = y;
    std::memmove(ChainVector, ChainVector + 1, B - 1);
    ChainVector[B - 1] = y;
  }
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::DecryptCFB8bit(const void* inp, void* outp, std::uint32_t size) {
  CheckInitialized();
  const std::uint8_t* in = Bytes(inp);
  std::uint8_t* out = Bytes(outp);
  Block<B> k;
  for (std::uint32_t n = 0; n < size; ++n) {
    // Saved before out is written, since the register needs the cipher byte in both directions.
    // Decryption also runs the cipher forwards.
    const std::uint8_t y = in[n];
    EncryptECB(ChainVector, k.b);
    out[n] = y ^ k.b[0];
    std::memmove(ChainVector, ChainVector + 1, B - 1);
    ChainVector[B - 1] = y;
  }
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::EncryptCFBblock(const void* inp, void* outp, std::uint32_t size) {
  CheckInitialized();
  const std::uint8_t* in = Bytes(inp);
  std::uint8_t* out = Bytes(outp);
  for (std::uint32_t k = size / B; k > 0; --k, in += B, out += B) {
    EncryptECB(ChainVector, ChainVector);
    // After the XOR the chain vector is itself the cipher block, ready to be encrypted for the
    // next one.
    for (std::uint32_t i = 0; i < B; ++i) ChainVector[i] ^= in[i];
    std::memcpy(out, ChainVector, B);
  }
  if (size % B) XorTail(in, out, size % B);
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::DecryptCFBblock(const void* inp, void* outp, std::uint32_t size) {
  CheckInitialized();
  const std::uint8_t* in = Bytes(inp);
  std::uint8_t* out = Bytes(outp);
  Block<B> q;
  for (std::uint32_t k = size / B; k > 0; --k, in += B, out += B) {
    std::memcpy(q.b, in, B);
    EncryptECB(ChainVector, ChainVector);
    for (std::uint32_t i = 0; i < B; ++i) out[i] = q.b[i] ^ ChainVector[i];
    std::memcpy(ChainVector, q.b, B);
  }
  if (size % B) XorTail(in, out, size % B);
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::EncryptOFB(const void* inp, void* outp, std::uint32_t size) {
  CheckInitialized();
  const std::uint8_t* in = Bytes(inp);
  std::uint8_t* out = Bytes(outp);
  for (std::uint32_t k = size / B; k > 0; --k, in += B, out += B) {
    EncryptECB(ChainVector, ChainVector);
    // The chain vector stays pure key stream and never takes in data, which is why decryption is
    // the same operation.
    for (std::uint32_t i = 0; i < B; ++i) out[i] = in[i] ^ ChainVector[i];
  }
  if (size % B) XorTail(in, out, size % B);
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::DecryptOFB(const void* in, void* out, std::uint32_t size) {
  EncryptOFB(in, out, size);
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::EncryptCTR(const void* inp, void* outp, std::uint32_t size) {
  CheckInitialized();
  const std::uint8_t* in = Bytes(inp);
  std::uint8_t* out = Bytes(outp);
  Block<B> k;
  // The counter advances after every block used, a partial last block included.
  const std::uint32_t blocks = size / B;
  if (!BulkCTR(in, out, blocks)) {
    for (std::uint32_t n = 0; n < blocks; ++n) {
      EncryptECB(ChainVector, k.b);
      IncCounter();
      for (std::uint32_t i = 0; i < B; ++i) out[n * B + i] = in[n * B + i] ^ k.b[i];
    }
  }
  in += blocks * B;
  out += blocks * B;
  if (const std::uint32_t t = size % B) {
    // XorTail would overwrite the counter, so the key stream goes to k. With B = 16, 20 bytes use
    // two counter values, and the next call starts on a fresh block, not at the 12 unused bytes.
    EncryptECB(ChainVector, k.b);
    IncCounter();
    for (std::uint32_t i = 0; i < t; ++i) out[i] = in[i] ^ k.b[i];
  }
}

template <std::uint32_t B>
void TMC_blockcipherN<B>::DecryptCTR(const void* in, void* out, std::uint32_t size) {
  EncryptCTR(in, out, size);
}

// The member bodies are visible only here, so a cipher with another block size needs its own line.
template class TMC_blockcipherN<8>;
template class TMC_blockcipherN<16>;
