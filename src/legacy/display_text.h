#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wl::legacy {

// Up to the first `limit` bytes of a byte text, as UTF-8 for the host. A text that is UTF-8
// (allowing an end cut inside a character, as a fixed-width buffer may cut it) is taken as
// it is, and a character the limit would split is left out whole; any other text is read as
// Windows-1252, one character per byte.
std::string DisplayPrefix(std::string_view bytes, std::size_t limit);

}  // namespace wl::legacy
