/*
 * Orders key values for an index. CompareKeys walks a key's segments back to back, looks up each
 * segment's collating table in the file facts, and stops at the first segment that differs.
 * CompareSegment negates a segment's ascending order when its descending flag is set.
 * CompareAscending chooses the comparison by segment type: text byte by byte after mapping,
 * little-endian numbers from the top byte down, floats by value, and packed or text decimals as a
 * sign plus a digit string. CanCollate rejects any key with a segment type above 15 other than 17.
 */
#include "platform/btrieve/collation.h"

#include <cmath>
#include <cstring>
#include <string>

namespace wl::btrieve {
namespace {

int Sign(int v) {
  // Collapses any difference to -1, 0 or 1: a difference of 37 gives 1 and -200 gives -1.
  return (v > 0) - (v < 0);
}

std::uint8_t MapByte(const SegmentDef& segment, const AcsTable* acs, std::uint8_t byte) {
  if (acs != nullptr) return acs->map[byte];
  // Without a table, the flag folds only ASCII a to z to upper case; every other byte compares as
  // it stands.
  if ((segment.flags & kKeyNamedAcsOrNoCase) && byte >= 'a' && byte <= 'z') {
    return static_cast<std::uint8_t>(byte - 'a' + 'A');
  }
  return byte;
}

int CompareText(const SegmentDef& segment, const AcsTable* acs, const std::uint8_t* a,
                std::size_t aLength, const std::uint8_t* b, std::size_t bLength) {
  // The mapped bytes of the shared prefix decide first; on a tie the shorter value sorts first, so
  // "AB" sorts before "ABC".
  std::size_t common = aLength < bLength ? aLength : bLength;
  if (acs == nullptr && !(segment.flags & kKeyNamedAcsOrNoCase)) {
    // Bytes that map to themselves: memcmp compares them unsigned, as the loop below would.
    int d = common > 0 ? std::memcmp(a, b, common) : 0;
    if (d != 0) return Sign(d);
    return Sign(static_cast<int>(aLength) - static_cast<int>(bLength));
  }
  for (std::size_t i = 0; i < common; ++i) {
    int d = MapByte(segment, acs, a[i]) - MapByte(segment, acs, b[i]);
    if (d != 0) return Sign(d);
  }
  return Sign(static_cast<int>(aLength) - static_cast<int>(bLength));
}

// Little-endian numbers: the last byte is the most significant.
int CompareLittleEndian(const std::uint8_t* a, const std::uint8_t* b, std::size_t length,
                        bool isSigned) {
  if (length == 0) return 0;
  if (isSigned) {
    // The top byte compares as int8_t, so 0xFF (-1) sorts below 0x00; the lower bytes then compare
    // unsigned. For example, -1 (FF FF) against 1 (01 00) gives -1 - 0, so it answers -1.
    int d = static_cast<std::int8_t>(a[length - 1]) - static_cast<std::int8_t>(b[length - 1]);
    if (d != 0) return Sign(d);
    --length;
  }
  for (std::size_t i = length; i-- > 0;) {
    int d = a[i] - b[i];
    if (d != 0) return Sign(d);
  }
  return 0;
}

double IeeeValue(const std::uint8_t* p, std::size_t length) {
  if (length == 4) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  double d;
  std::memcpy(&d, p, 8);
  return d;
}

// Microsoft binary format: exponent in the last byte, sign in the top bit of the byte
// before it, mantissa with a hidden leading one.
double MbfValue(const std::uint8_t* p, std::size_t length) {
  std::uint8_t exponent = p[length - 1];
  // An exponent of zero means 0.0, whatever the mantissa bytes hold.
  if (exponent == 0) return 0.0;
  bool negative = (p[length - 2] & 0x80) != 0;
  double mantissa = 0.0;
  for (std::size_t i = 0; i + 1 < length; ++i) {
    // The byte before the exponent carries the sign in its top bit; OR-ing 0x80 puts the hidden
    // leading one in its place.
    std::uint8_t byte = (i + 2 == length) ? static_cast<std::uint8_t>(p[i] | 0x80) : p[i];
    // Horner's rule from the least significant byte: each step shifts what was gathered down one
    // byte. For 1.0 stored as 00 00 00 81, the mantissa is 0x80 / 256 = 0.5, and ldexp(0.5, 129 -
    // 128) gives 1.0.
    mantissa = mantissa / 256.0 + byte;
  }
  mantissa /= 256.0;  // now in [0.5, 1)
  double value = std::ldexp(mantissa, static_cast<int>(exponent) - 128);
  return negative ? -value : value;
}

int CompareDoubles(double a, double b) {
  // A NaN sorts after every number, and two NaNs compare equal.
  if (std::isnan(a) || std::isnan(b)) return Sign(std::isnan(a) - std::isnan(b));
  return (a > b) - (a < b);
}

// A decimal number as a sign and its digits, most significant first.
struct Digits {
  bool negative = false;
  std::string digits;
};

Digits PackedDecimal(const std::uint8_t* p, std::size_t length) {
  Digits out;
  for (std::size_t i = 0; i < length; ++i) {
    // Each byte holds two digits, high nibble first. The last byte's low nibble is the sign, so it
    // is not taken as a digit. Nibbles above 9 wrap through % 10.
    out.digits.push_back(static_cast<char>('0' + ((p[i] >> 4) % 10)));
    if (i + 1 < length) out.digits.push_back(static_cast<char>('0' + ((p[i] & 0x0F) % 10)));
  }
  std::uint8_t sign = p[length - 1] & 0x0F;
  // A sign nibble of D or B is negative; any other value counts as positive.
  out.negative = sign == 0x0D || sign == 0x0B;
  return out;
}

Digits NumericText(const std::uint8_t* p, std::size_t length, bool separateSign) {
  Digits out;
  std::size_t digitCount = length;
  if (separateSign) {
    // With a separate sign, a trailing '-' marks a negative value and only the bytes before it are
    // digits.
    out.negative = p[length - 1] == '-';
    digitCount = length - 1;
  }
  for (std::size_t i = 0; i < digitCount; ++i) {
    std::uint8_t c = p[i];
    char digit = '0';
    // Bytes that are neither digits nor a recognised sign count as the digit 0.
    if (c >= '0' && c <= '9') {
      digit = static_cast<char>(c);
    } else if (!separateSign && i + 1 == digitCount) {
      // The sign is punched over the last digit.
      if (c == '{') digit = '0';
      // Overpunch: 'C' gives 3 positive and 'L' gives 3 negative.
      if (c >= 'A' && c <= 'I') digit = static_cast<char>('1' + (c - 'A'));
      if (c == '}') digit = '0', out.negative = true;
      if (c >= 'J' && c <= 'R') digit = static_cast<char>('1' + (c - 'J')), out.negative = true;
    } else if (c == '-') {
      out.negative = true;
    }
    out.digits.push_back(digit);
  }
  return out;
}

int CompareDigits(Digits a, Digits b) {
  // A value whose digits are all zero loses its sign, so -0 and +0 compare equal.
  if (a.digits.find_first_not_of('0') == std::string::npos) a.negative = false;
  if (b.digits.find_first_not_of('0') == std::string::npos) b.negative = false;
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  // Both digit strings come from the same segment length, so comparing them as text is the same as
  // comparing them as numbers. A negative sign reverses that order.
  int magnitude = Sign(a.digits.compare(b.digits));
  return a.negative ? -magnitude : magnitude;
}

int CompareAscending(const SegmentDef& segment, const AcsTable* acs, const std::uint8_t* a,
                     const std::uint8_t* b) {
  const std::size_t length = segment.length;
  switch (segment.type) {
    case KeyType::kString:
    case KeyType::kNote:
    case KeyType::kLvar:
      return CompareText(segment, acs, a, length, b, length);
    case KeyType::kZstring: {
      auto textLength = [length](const std::uint8_t* p) {
        const void* nul = std::memchr(p, 0, length);
        // The text ends at the first NUL, or fills the whole field when there is none.
        return nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - p) : length;
      };
      return CompareText(segment, acs, a, textLength(a), b, textLength(b));
    }
    case KeyType::kLstring: {
      // The first byte holds the length, capped at the bytes that follow it: with a segment of 10
      // bytes, a stored 200 becomes 9.
      std::size_t aLength = a[0] < length ? a[0] : length - 1;
      std::size_t bLength = b[0] < length ? b[0] : length - 1;
      return CompareText(segment, acs, a + 1, aLength, b + 1, bLength);
    }
    case KeyType::kInteger:
    case KeyType::kAutoIncrement:
      return CompareLittleEndian(a, b, length, true);
    case KeyType::kUnsignedBinary:
    case KeyType::kDate:
    case KeyType::kTime:
    case KeyType::kLogical:
      return CompareLittleEndian(a, b, length, false);
    case KeyType::kFloat:
      // Floats of any other width fall back to an unsigned comparison of their bytes.
      if (length != 4 && length != 8) return CompareLittleEndian(a, b, length, false);
      return CompareDoubles(IeeeValue(a, length), IeeeValue(b, length));
    case KeyType::kBfloat:
      if (length < 2) return CompareLittleEndian(a, b, length, false);
      return CompareDoubles(MbfValue(a, length), MbfValue(b, length));
    case KeyType::kDecimal:
    case KeyType::kMoney:
      return CompareDigits(PackedDecimal(a, length), PackedDecimal(b, length));
    case KeyType::kNumeric:
      return CompareDigits(NumericText(a, length, false), NumericText(b, length, false));
    case KeyType::kNumericSts:
      // With fewer than 2 bytes there is no room for both a sign and a digit, so the raw bytes
      // decide.
      if (length < 2) return CompareText(segment, nullptr, a, length, b, length);
      return CompareDigits(NumericText(a, length, true), NumericText(b, length, true));
  }
  // Any type the switch does not name compares as raw bytes.
  return CompareText(segment, nullptr, a, length, b, length);
}

}  // namespace

int CompareSegment(const SegmentDef& segment, const AcsTable* acs, const std::uint8_t* a,
                   const std::uint8_t* b) {
  int order = CompareAscending(segment, acs, a, b);
  return (segment.flags & kKeyDescending) ? -order : order;
}

int CompareKeys(const KeyDef& key, const FileFacts& facts, const std::uint8_t* a,
                const std::uint8_t* b) {
  std::size_t offset = 0;
  for (const SegmentDef& segment : key.segments) {
    const AcsTable* acs =
        segment.acs >= 0 ? &facts.acs[static_cast<std::size_t>(segment.acs)] : nullptr;
    int order = CompareSegment(segment, acs, a + offset, b + offset);
    if (order != 0) return order;
    // Segment values lie back to back in the key value, in the key's segment order.
    offset += segment.length;
  }
  return 0;
}

bool CanCollate(const KeyDef& key) {
  for (const SegmentDef& segment : key.segments) {
    std::uint8_t type = static_cast<std::uint8_t>(segment.type);
    if (type > 15 && type != 17) return false;
  }
  return true;
}

}  // namespace wl::btrieve
