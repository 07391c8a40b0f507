#pragma once

#include <cstdint>
#include <string>

namespace wl::btrieve {

// Finds the file an Open names. The path is used as given when it exists. Otherwise
// backslashes count as separators too (paths typed for the old system) and every component
// that does not exist as written is matched without regard to letter case in its directory
// (files copied from old disks often change case; old directory names were upper case).
// Answers 0 with the path found, 11 for an empty name, 12 when nothing matches.
std::int16_t ResolvePath(const std::string& path, std::string* resolved);

}  // namespace wl::btrieve
