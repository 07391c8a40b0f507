#pragma once

// The data buffer the Stat operation answers: a 16-byte file specification followed by one
// 16-byte specification per key segment, in the engine's own layout.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/btrieve/btrieve_file.h"

namespace wl::btrieve {

inline constexpr std::size_t kStatFileSpecSize = 16;
inline constexpr std::size_t kStatSegmentSpecSize = 16;
inline constexpr std::size_t kStatRecordCount = 6;  // u32 in the file specification

// Bytes 0-1 record length, 2-3 page size, 4-5 number of keys, 6-9 record count (u32
// little-endian), 10-11 file flags, 12-15 zero. Per segment: 0-1 position (1-based), 2-3
// length, 4-5 key flags, 6-9 index entries, 10 extended type, 11 null value, 12-15 zero.
std::vector<std::uint8_t> BuildStatBlock(const FileFacts& facts);

}  // namespace wl::btrieve
