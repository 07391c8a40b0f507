#include "legacy/display_text.h"

#include <array>
#include <cstdint>

namespace wl::legacy {
namespace {

// Windows-1252 bytes 0x80 to 0x9F; the undefined ones keep their own number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendCodePoint(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

enum class Utf8Step { Complete, CutShort, Invalid };

// Looks at the sequence starting at s[0] (the well-formed ranges of Unicode's table 3-7).
// Complete: *length is the sequence's length. CutShort: the text ends inside a sequence that is
// well-formed so far.
Utf8Step NextSequence(std::string_view s, std::size_t* length) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t need = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead < 0x80) {
    need = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return Utf8Step::Invalid;
  }
  for (std::size_t i = 1; i < need; ++i) {
    if (i >= s.size()) return Utf8Step::CutShort;
    const std::uint8_t b = byte(i);
    const std::uint8_t lo = i == 1 ? low : 0x80;
    const std::uint8_t hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) return Utf8Step::Invalid;
  }
  *length = need;
  return Utf8Step::Complete;
}

// The length of the longest prefix made of whole characters, if the text is UTF-8 apart from
// a possible cut inside its last character; npos otherwise.
std::size_t WholeUtf8Length(std::string_view s) {
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t length = 0;
    switch (NextSequence(s.substr(at), &length)) {
      case Utf8Step::Complete:
        at += length;
        break;
      case Utf8Step::CutShort:
        return at;
      case Utf8Step::Invalid:
        return std::string_view::npos;
    }
  }
  return at;
}

}  // namespace

void AppendWindows1252AsUtf8(std::string_view bytes, std::string& out) {
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b >= 0x80 && b < 0xA0) {
      AppendCodePoint(kHighControls[b - 0x80], out);
    } else {
      AppendCodePoint(b, out);
    }
  }
}

std::string DisplayPrefix(std::string_view bytes, std::size_t limit) {
  const std::string_view cut = bytes.substr(0, limit);
  if (WholeUtf8Length(bytes) != std::string_view::npos) {
    return std::string(cut.substr(0, WholeUtf8Length(cut)));
  }
  std::string out;
  out.reserve(cut.size() * 2);
  AppendWindows1252AsUtf8(cut, out);
  return out;
}

}  // namespace wl::legacy
