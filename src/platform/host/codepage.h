#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wl::host {

// Turns the single-byte texts of the old files into UTF-8. The table of 256 byte meanings is
// built once, when the code page is opened (from iconv, one byte at a time); converting is a
// table lookup per byte with no allocation beyond growing the caller's buffer.
//
// No byte is ever dropped and no text ever fails: a byte the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90 and 0x9D in Windows-1252) becomes the control character of the
// same number (U+0081 and so on), as the original Windows platform reads it.
struct OpenedCodePage;

class CodePage {
 public:
  static constexpr std::string_view kDefaultName = "CP1252";

  // Any name iconv knows for a single-byte code page ("CP1252", "WINDOWS-1252", "CP437",
  // "ISO-8859-1"). An unknown name, or an encoding that needs more than one byte for some
  // characters (UTF-16, Shift-JIS), gives an error.
  static OpenedCodePage Open(std::string_view name = kDefaultName);

  // Windows-1252 from a table of its own, the same as Open("CP1252") gives: the default that
  // needs nothing from iconv and so cannot fail.
  static CodePage Windows1252();

  // Appends the UTF-8 form of `bytes` to `out`.
  void AppendUtf8(std::string_view bytes, std::string& out) const;
  // The UTF-8 form of `bytes`: the bytes themselves when they already are (plain ASCII in a
  // page that keeps ASCII as it is), else their conversion, made in `buffer` (its contents
  // replaced). Valid while both the bytes and the buffer are unchanged.
  std::string_view Utf8(std::string_view bytes, std::string& buffer) const;
  std::string ToUtf8(std::string_view bytes) const;

  const std::string& Name() const { return name_; }

 private:
  struct Entry {
    std::array<char, 7> bytes{};
    std::uint8_t length = 0;
  };

  CodePage() = default;
  void SetEntry(unsigned char byte, char32_t codePoint);
  // Whether the bytes are their own UTF-8 in this page.
  bool AsIs(std::string_view bytes) const;
  void FinishTable();

  std::string name_;
  std::array<Entry, 256> table_{};
  std::size_t longest_ = 1;  // the longest entry, to size the buffer once per text
  bool asciiAsIs_ = false;   // bytes below 0x80 are their own UTF-8 (nearly every code page)
};

// Either a code page or the reason there is none.
struct OpenedCodePage {
  std::optional<CodePage> codePage;
  std::string error;
  bool ok() const { return codePage.has_value(); }
};

}  // namespace wl::host
