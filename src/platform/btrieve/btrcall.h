#pragma once

#include <cstdint>

#include "platform/btrieve/damage_facts.h"
#include "platform/btrieve/salvage_counts.h"

namespace wl::btrieve {

// Operation codes the engine answers.
inline constexpr std::int16_t kOpOpen = 0;
inline constexpr std::int16_t kOpGetNext = 6;
inline constexpr std::int16_t kOpGetGreaterOrEqual = 9;
inline constexpr std::int16_t kOpGetFirst = 12;
inline constexpr std::int16_t kOpStat = 15;
// Get Position: the current record's 4-byte address into the data buffer; moves nothing.
inline constexpr std::int16_t kOpGetPosition = 22;
inline constexpr std::int16_t kOpStop = 25;

inline constexpr int kPositionBlockSize = 128;

// Open modes, passed as the key number of Open, as Btrieve's Open takes them. The engine only
// reads, so every mode but kOpenSalvage opens as kOpenNormal does.
inline constexpr std::int16_t kOpenNormal = 0;
// For a file whose index is damaged: Get First, Get Next, Get Greater or Equal and Get Position
// on key 0 answer from the live records found in the data pages, in key-0 order (salvage.h),
// and Stat counts those records. Other keys answer from their index as before. Opening again
// into the same position block switches an open file to or from this mode.
inline constexpr std::int16_t kOpenSalvage = -99;

// The record manager's single entry point, shaped like the classic client library's.
// The 128-byte position block belongs to the caller; the engine finds its per-open state
// through it. The engine only reads data files; it never writes them. Answers a status:
// 0 for success, otherwise a record-manager status number.
std::int16_t BTRCALL(std::int16_t operation, void* positionBlock, void* dataBuffer,
                     std::int16_t* dataLength, void* keyBuffer, std::int16_t keyLength,
                     std::int16_t keyNumber);

// The salvage counts of the file opened with kOpenSalvage into `positionBlock`: false, and
// `counts` untouched, when the block names no file or one opened in another mode.
bool SalvageCountsOf(const void* positionBlock, SalvageCounts* counts);

// What the reads of the file open in `positionBlock` met of damage since it was opened, and
// for a file opened with kOpenSalvage the pages its salvage skipped: false, and `facts`
// untouched, when the block names no open file.
bool DamageFactsOf(const void* positionBlock, DamageFacts* facts);

// Gives back the memory of the pages of the file open in `positionBlock` that no position
// stands on, for the next file's reads; they are read again when next needed. For a caller done
// with the file for a while. False when the block names no open file or one opened with
// kOpenSalvage (whose salvage comes back to its pages).
bool LetGoOfPages(const void* positionBlock);

// The entry point's type, so that callers can bind it the way they bind a library's export.
using BtrCallFn = std::int16_t (*)(std::int16_t, void*, void*, std::int16_t*, void*, std::int16_t,
                                   std::int16_t);

}  // namespace wl::btrieve
