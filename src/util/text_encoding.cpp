/*
 * Converts between code points, UTF-8 bytes and Windows-1252 bytes. EncodeUtf8 writes one code
 * point and AppendUtf8 appends it through a four-byte buffer; NextUtf8Sequence classifies the
 * character at a text's start, and WholeUtf8Length walks a text with it; Windows-1252 bytes go
 * through a 32-entry table for 0x80 to 0x9F and then to UTF-8.
 */
#include "util/text_encoding.h"

#include <array>
#include <cstdint>

namespace wl::util {
namespace {

// Windows-1252 at 0x80 to 0x9F; the undefined ones keep their own number. Every other byte is
// the character of the same number.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// Picks the form by range (below 0x80 one byte, below 0x800 two, below 0x10000 three, else four):
// U+20AC takes three bytes, E2 82 AC.
std::size_t EncodeUtf8(char32_t codePoint, char* out) {
  const auto put = [&](std::size_t i, char32_t bits) { out[i] = static_cast<char>(bits); };
  if (codePoint < 0x80) {
    put(0, codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    put(0, 0xC0 | (codePoint >> 6));
    put(1, 0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    put(0, 0xE0 | (codePoint >> 12));
    put(1, 0x80 | ((codePoint >> 6) & 0x3F));
    put(2, 0x80 | (codePoint & 0x3F));
    return 3;
  }
  put(0, 0xF0 | (codePoint >> 18));
  put(1, 0x80 | ((codePoint >> 12) & 0x3F));
  put(2, 0x80 | ((codePoint >> 6) & 0x3F));
  put(3, 0x80 | (codePoint & 0x3F));
  return 4;
}

void AppendUtf8(char32_t codePoint, std::string& out) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(codePoint, bytes));
}

Utf8Step NextUtf8Sequence(std::string_view text) {
  if (text.empty()) return {Utf8Sequence::kCutShort, 0};
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t need = 0;
  // The second byte's range narrows after four lead bytes: the rest of the ranges are 80..BF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  // C0 and C1 could only start overlong two-byte forms, so they fall to kInvalid with F5..FF and
  // stray continuation bytes 80..BF.
  if (lead < 0x80) {
    need = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return {Utf8Sequence::kInvalid, 0};
  }
  // Only the second byte has the narrowed range; a text ending early is kCutShort only if every
  // byte so far is in range: E0 A0 is kCutShort, E0 80 is kInvalid.
  for (std::size_t i = 1; i < need; ++i) {
    if (i >= text.size()) return {Utf8Sequence::kCutShort, 0};
    const std::uint8_t b = byte(i);
    const std::uint8_t lo = i == 1 ? low : 0x80;
    const std::uint8_t hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) return {Utf8Sequence::kInvalid, 0};
  }
  return {Utf8Sequence::kComplete, need};
}

// Stops before a character that is cut short, so a text ending in E2 82 answers the length without
// those two bytes; any invalid character makes the answer npos.
std::size_t WholeUtf8Length(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Step step = NextUtf8Sequence(text.substr(at));
    switch (step.kind) {
      case Utf8Sequence::kComplete:
        at += step.length;
        break;
      case Utf8Sequence::kCutShort:
        return at;
      case Utf8Sequence::kInvalid:
        return std::string_view::npos;
    }
  }
  return at;
}

// Only 0x80..0x9F go through the table, which is indexed from zero at 0x80.
char32_t Windows1252CodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char32_t{byte};
}

void AppendWindows1252AsUtf8(std::string_view bytes, std::string& out) {
  for (const char ch : bytes)
    AppendUtf8(Windows1252CodePoint(static_cast<unsigned char>(ch)), out);
}

}  // namespace wl::util
