#pragma once

// Small text helpers every layer shares: trimming, quoting a name in a message, comparing names
// without regard to letter case, and turning the old program's line breaks into the terminal's.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace wl::util {

// What a trim takes away: the blank alone (the padding of the old files' fixed-width fields), or
// blanks and tabs (text a person typed).
inline constexpr std::string_view kBlank = " ";
inline constexpr std::string_view kBlankOrTab = " \t";

// The length of `text` without the `blank`s at its end. The old files' fixed-width fields are
// mostly padding: it goes eight characters at a time.
inline std::size_t LengthWithoutTrailing(std::string_view text, char blank) {
  const std::uint64_t eight = 0x0101010101010101u * static_cast<unsigned char>(blank);
  std::size_t end = text.size();
  while (end >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + end - 8, sizeof word);
    if (word != eight) break;
    end -= 8;
  }
  while (end > 0 && text[end - 1] == blank)
    --end;
  return end;
}

// The text without any of `blanks` at its end; its start is kept as it is.
constexpr std::string_view TrimEnd(std::string_view text, std::string_view blanks = kBlank) {
  // One character to drop is by far the most common case, on the hot path of every field.
  if (blanks.size() == 1 && !std::is_constant_evaluated())
    return text.substr(0, LengthWithoutTrailing(text, blanks[0]));
  const auto last = text.find_last_not_of(blanks);
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// The text without any of `blanks` at either end; everything else stays, including blanks
// behind another character (a NUL, say) at an end.
constexpr std::string_view Trim(std::string_view text, std::string_view blanks = kBlank) {
  const std::string_view kept = TrimEnd(text, blanks);
  if (kept.empty()) return kept;
  const auto first =
      blanks.size() == 1 ? kept.find_first_not_of(blanks[0]) : kept.find_first_not_of(blanks);
  return kept.substr(first);
}

// The text between single quotes, as messages name a file, a table or a column: 'vehicle'.
// Nothing inside is escaped.
std::string Quoted(std::string_view text);

// Whether two names are the same when ASCII letters are compared without regard to case (as
// SQLite compares identifiers, and the old engine its object names); every other byte must be
// equal.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Appends the text with its line breaks as a terminal wants them: the old program's message
// texts break lines with a lone CR, which becomes LF; a CR LF pair is already a break and
// becomes one LF. A lone LF stays.
void AppendWithLineFeeds(std::string_view text, std::string& out);

}  // namespace wl::util
