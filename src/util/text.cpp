#include "util/text.h"

namespace wl::util {

std::string Quoted(std::string_view text) {
  // Built by appending: GCC 12 at -O3 reports a false -Wrestrict for "'" + std::string(...).
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}

void AppendWithLineFeeds(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 == text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
}

}  // namespace wl::util
