/*
 * Computes the Ogg page CRC with a 256-entry byte table built at compile time. oggCrcShift
 * advances a CRC register over a run of zero bytes by multiplying in GF(2) modulo the polynomial,
 * using precomputed repeated squares of x^8. That lets a caller combine prefix CRCs instead of
 * scanning the bytes again. setOggPageSequence stamps a new page number and then recomputes the
 * page's checksum.
 */
#include "ogg_crc.h"

#include <array>

namespace qv::recording {
namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7u;

constexpr std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i << 24;
    for (int bit = 0; bit < 8; ++bit) {
      // Shifts MSB first, with no reflection, reducing by the polynomial whenever bit 31 falls
      // out.
      value = (value & 0x80000000u) ? (value << 1) ^ kPolynomial : value << 1;
    }
    table[i] = value;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

// a·b modulo the polynomial, bit 31 being x^31.
std::uint32_t multiply(std::uint32_t a, std::uint32_t b) {
  std::uint32_t result = 0;
  for (int bit = 31; bit >= 0; --bit) {
    result = (result & 0x80000000u) ? (result << 1) ^ kPolynomial : result << 1;
    if ((b >> bit) & 1u) {
      result ^= a;
    }
  }
  return result;
}

// x^(8·2^j) modulo the polynomial.
std::array<std::uint32_t, 64> makePowers() {
  std::array<std::uint32_t, 64> powers{};
  // 0x100 is x^8, the effect of one zero byte; each square doubles the byte count, so powers[j]
  // stands for 2^j zero bytes.
  powers[0] = 0x100u;
  for (std::size_t j = 1; j < powers.size(); ++j) {
    powers[j] = multiply(powers[j - 1], powers[j - 1]);
  }
  return powers;
}

}  // namespace

std::uint32_t oggCrcUpdate(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    crc = (crc << 8) ^ kTable[((crc >> 24) ^ data[i]) & 0xFFu];
  }
  return crc;
}

std::uint32_t oggCrcShift(std::uint32_t crc, std::uint64_t zeroBytes) {
  static const std::array<std::uint32_t, 64> powers = makePowers();
  // Splits the count into binary: 5 zero bytes multiplies by powers[0] and then powers[2].
  for (std::size_t j = 0; zeroBytes != 0; ++j, zeroBytes >>= 1) {
    if (zeroBytes & 1u) {
      crc = multiply(crc, powers[j]);
    }
  }
  return crc;
}

void setOggPageSequence(std::uint8_t* page, std::size_t size, std::uint32_t sequence) {
  for (int i = 0; i < 4; ++i) {
    page[18 + i] = static_cast<std::uint8_t>(sequence >> (8 * i));
    // The CRC field must be zero while the checksum over the page is computed, then it is filled
    // in.
    page[22 + i] = 0;
  }
  const std::uint32_t crc = oggCrcUpdate(0, page, size);
  for (int i = 0; i < 4; ++i) {
    page[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
}

}  // namespace qv::recording
