#pragma once

// The Btrieve files' own word encodings, beside the plain little-endian words of util/bytes.h.

#include <bit>
#include <cstdint>
#include <cstring>

namespace wl::btrieve {

// "No page" / "no record" in every 32-bit pointer field.
inline constexpr std::uint32_t kNoPointer = 0xFFFFFFFFu;

// A 32-bit value stored high word first, each word little-endian (record addresses and page
// pointers).
// A walk reads one per record: on a little-endian processor it is one load and a rotation.
inline std::uint32_t ReadSwapped32(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return std::rotl(word, 16);
  } else {
    return (static_cast<std::uint32_t>(p[1]) << 24) | (static_cast<std::uint32_t>(p[0]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 8) | static_cast<std::uint32_t>(p[2]);
  }
}

inline void WriteSwapped32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 16);
  p[1] = static_cast<std::uint8_t>(v >> 24);
  p[2] = static_cast<std::uint8_t>(v);
  p[3] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace wl::btrieve
