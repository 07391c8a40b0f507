#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace wl::cli {

// One JSON value on a line of its own, as the report and the rejects are written: compact,
// keys in the order they were set, and bytes that are not UTF-8 (an old text in another code
// page) replaced by U+FFFD instead of failing, so that the file always parses.
inline std::string JsonLine(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

// A text that is absent when empty.
inline nlohmann::ordered_json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
}

}  // namespace wl::cli
