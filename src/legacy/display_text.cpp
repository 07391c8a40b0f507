/*
 * Cuts a byte text to a display prefix, keeping UTF-8 whole when the entire text validates, else
 * converting each byte from Windows-1252.
 */
#include "legacy/display_text.h"

#include "util/text_encoding.h"

namespace wl::legacy {

std::string DisplayPrefix(std::string_view bytes, std::size_t limit) {
  const std::string_view cut = bytes.substr(0, limit);
  if (util::WholeUtf8Length(bytes) != std::string_view::npos) {
    return std::string(cut.substr(0, util::WholeUtf8Length(cut)));
  }
  std::string out;
  out.reserve(cut.size() * 2);
  util::AppendWindows1252AsUtf8(cut, out);
  return out;
}

}  // namespace wl::legacy
