#pragma once

// Little readers for the on-disk encodings of Btrieve files.

#include <cstdint>

namespace wl::btrieve {

// "No page" / "no record" in every 32-bit pointer field.
inline constexpr std::uint32_t kNoPointer = 0xFFFFFFFFu;

inline std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A 32-bit value stored high word first, each word little-endian.
inline std::uint32_t ReadSwapped32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[1]) << 24) | (static_cast<std::uint32_t>(p[0]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 8) | static_cast<std::uint32_t>(p[2]);
}

inline void WriteU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void WriteU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void WriteSwapped32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 16);
  p[1] = static_cast<std::uint8_t>(v >> 24);
  p[2] = static_cast<std::uint8_t>(v);
  p[3] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace wl::btrieve
