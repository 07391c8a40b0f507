#pragma once

#include <string>
#include <string_view>

namespace wl::cli {

// Appends `text` as a JSON string literal, quotes included. Control characters are escaped;
// bytes that are not valid UTF-8 become U+FFFD so that the output always parses.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace wl::cli
