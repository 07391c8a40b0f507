#pragma once

#include <cstdint>

namespace wl::btrieve {

// Extended key data types, as stored in a key segment descriptor.
enum class KeyType : std::uint8_t {
  kString = 0,
  kInteger = 1,
  kFloat = 2,
  kDate = 3,
  kTime = 4,
  kDecimal = 5,
  kMoney = 6,
  kLogical = 7,
  kNumeric = 8,
  kBfloat = 9,
  kLstring = 10,
  kZstring = 11,
  kNote = 12,
  kLvar = 13,
  kUnsignedBinary = 14,
  kAutoIncrement = 15,
  kNumericSts = 17,
};

// Key flag bits of a segment descriptor.
inline constexpr std::uint16_t kKeyDuplicates = 0x0001;
inline constexpr std::uint16_t kKeyModifiable = 0x0002;
inline constexpr std::uint16_t kKeyOldBinary = 0x0004;  // only meaningful without kKeyExtendedType
inline constexpr std::uint16_t kKeyNullAll = 0x0008;
inline constexpr std::uint16_t kKeySegmented = 0x0010;
inline constexpr std::uint16_t kKeyAlternateCollation = 0x0020;
inline constexpr std::uint16_t kKeyDescending = 0x0040;
inline constexpr std::uint16_t kKeyRepeatingDuplicates = 0x0080;  // 6.x files only
inline constexpr std::uint16_t kKeyExtendedType = 0x0100;
inline constexpr std::uint16_t kKeyNullAny = 0x0200;
// With kKeyAlternateCollation: the segment names its own collating sequence.
// Without it: letters compare without regard to case.
inline constexpr std::uint16_t kKeyNamedAcsOrNoCase = 0x0400;

}  // namespace wl::btrieve
