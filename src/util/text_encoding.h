#pragma once

// UTF-8 and Windows-1252: writing code points as UTF-8, checking that bytes are UTF-8, and the
// single-byte page the old files' texts are in unless told otherwise.

#include <cstddef>
#include <string>
#include <string_view>

namespace wl::util {

// Writes the UTF-8 form of `codePoint` (at most U+10FFFF) to out[0..3]; answers its length.
std::size_t EncodeUtf8(char32_t codePoint, char* out);
void AppendUtf8(char32_t codePoint, std::string& out);

enum class Utf8Sequence {
  kComplete,  // a well-formed character of `length` bytes
  kCutShort,  // the text ends inside a character that is well-formed so far
  kInvalid,   // not UTF-8
};

struct Utf8Step {
  Utf8Sequence kind;
  std::size_t length;  // set for kComplete only
};

// Looks at the character that starts at text[0], by the well-formed ranges of Unicode's table
// 3-7 (no overlong forms, no surrogates, nothing beyond U+10FFFF). An empty text is kCutShort.
Utf8Step NextUtf8Sequence(std::string_view text);

// The length of the longest prefix made of whole characters when the text is UTF-8 apart from a
// possible cut inside its last character; npos otherwise.
std::size_t WholeUtf8Length(std::string_view text);

// The character a Windows-1252 byte stands for. The five bytes the page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same number, as Windows' own
// conversion reads them, so that no byte is lost.
char32_t Windows1252CodePoint(unsigned char byte);

// The bytes read as Windows-1252, appended to out as UTF-8.
void AppendWindows1252AsUtf8(std::string_view bytes, std::string& out);

}  // namespace wl::util
