// The lookup-table AES, for the benchmarks only (see mcrijndael_ttables.cpp), over the
// round keys of TMC_rijndael's schedule.
#pragma once

#include <cstdint>

namespace ttables {

void EncryptBlock(const std::uint32_t rk[15][8], unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]);
void DecryptBlock(const std::uint32_t dk[15][8], unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]);

}  // namespace ttables
