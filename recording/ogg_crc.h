#pragma once
// The CRC of Ogg pages (polynomial 0x04C11DB7, no reflection, initial value 0, no final xor).

#include <cstddef>
#include <cstdint>

namespace qv::recording {

std::uint32_t oggCrcUpdate(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

//! The CRC register `crc` after `zeroBytes` zero bytes, in logarithmic time: the CRC is linear,
//! so the CRC of any range follows from two prefix values.
std::uint32_t oggCrcShift(std::uint32_t crc, std::uint64_t zeroBytes);

//! Sets a whole page's sequence number and its CRC to match.
void setOggPageSequence(std::uint8_t* page, std::size_t size, std::uint32_t sequence);

}  // namespace qv::recording
