#pragma once

// How an index orders key values: segment by segment, each with its own type, collating
// sequence, case rule and direction.

#include <cstdint>

#include "platform/btrieve/btrieve_file.h"

namespace wl::btrieve {

// Compares two values of one segment (`length` bytes each). Negative, zero or positive as
// `a` sorts before, with or after `b`. `acs` is the segment's collating sequence or nullptr.
int CompareSegment(const SegmentDef& segment, const AcsTable* acs, const std::uint8_t* a,
                   const std::uint8_t* b);

// Compares two whole key values (the segments back to back).
int CompareKeys(const KeyDef& key, const FileFacts& facts, const std::uint8_t* a,
                const std::uint8_t* b);

// Whether every segment of `key` has a type this engine can collate.
bool CanCollate(const KeyDef& key);

}  // namespace wl::btrieve
