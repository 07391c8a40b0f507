/*
 * Writes a string as a JSON literal byte by byte: ASCII is escaped where JSON needs it, and longer
 * UTF-8 sequences are checked by the util decoder and copied whole.
 */
#include "cli/json_text.h"

#include <fmt/format.h>

#include "util/text_encoding.h"

namespace wl::cli {

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\u{:04x}", c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const util::Utf8Step step = util::NextUtf8Sequence(text.substr(i));
    if (step.kind != util::Utf8Sequence::kComplete) {
      // A bad or cut-short sequence costs one byte and one U+FFFD, and the scan resumes at the
      // next byte, so each stray byte gets its own replacement.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, step.length));
      i += step.length;
    }
  }
  out += '"';
}

}  // namespace wl::cli
