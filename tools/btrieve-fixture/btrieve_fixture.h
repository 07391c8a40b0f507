#pragma once

// Writes small (or very large) Btrieve data files for tests, seeds and sample data: 5.x
// format by default, 6.x on request (WriteOptions::format).
// The files carry a real B-tree per key (multi-level when the keys do not fit one page), linked
// duplicate chains in insertion order, and optionally records placed physically in another
// order than key order, so a reader cannot pass by scanning pages.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/btrieve/key_types.h"

namespace wl::btrieve::fixture {

struct SegmentSpec {
  std::uint16_t offset = 0;  // 0-based position in the record
  std::uint16_t length = 0;
  KeyType type = KeyType::kString;
  bool descending = false;
  bool caseInsensitive = false;  // letters compare without regard to case
  bool useAcs = false;           // collate through FileSpec::acs
  std::uint8_t nullValue = 0;    // the byte a null key is filled with (see KeySpec::nullKey)
};

struct KeySpec {
  std::vector<SegmentSpec> segments;
  bool duplicates = false;  // linked duplicates; otherwise every value must be unique
  bool modifiable = false;
  // Records whose whole key consists of the segments' null values are left out of this
  // key's index, as the engine does for null keys.
  bool nullKey = false;
};

// An alternate collating sequence: every byte of a key is mapped through `table` before
// comparing.
struct AcsSpec {
  std::string name;  // up to 8 characters
  std::array<std::uint8_t, 256> table{};
};

struct FileSpec {
  std::uint16_t pageSize = 4096;   // 512, 1024, ..., 4096
  std::uint16_t recordLength = 0;  // the fixed part of every record
  std::vector<KeySpec> keys;       // at least one
  // Records may be longer than recordLength; the rest goes to variable-record pages.
  bool variableLength = false;
  std::optional<AcsSpec> acs;
};

enum class PhysicalOrder {
  kInsertion,  // data pages hold the records in list order
  kShuffled,   // a fixed pseudo-random permutation (WriteOptions::seed)
  kReversed,   // last record first
};

enum class FileFormat {
  kV5,  // one control record, physical page numbers (the layout every reader agrees on)
  kV6,  // "FC" control record in two copies, page allocation table, logical pages
};

struct WriteOptions {
  PhysicalOrder order = PhysicalOrder::kInsertion;
  std::uint32_t seed = 1;
  FileFormat format = FileFormat::kV5;
  // List positions of records that are placed and then deleted: their slots stay behind as
  // free slots (5.x: on the free-slot chain, in this order, zero after the chain pointer; 6.x:
  // all zero, so a zero usage prefix), no index or duplicate chain names them and the record
  // count leaves them out. Their variable parts are not written.
  std::vector<std::uint32_t> deleted = {};
};

// The outcome of building or writing a fixture: ok, or a message saying what was wrong.
struct FixtureStatus {
  bool ok = true;
  std::string message;

  static FixtureStatus Ok() { return {}; }
  static FixtureStatus Error(std::string text) { return {false, std::move(text)}; }
};

// Builds the bytes of a file holding `records` (each a byte string of exactly
// spec.recordLength bytes, or at least that many for a variable-length file), inserted in
// list order. Duplicate chains follow list order. REQUIRES: out != nullptr. On failure `out`
// is left empty.
FixtureStatus BuildFixture(const FileSpec& spec, const std::vector<std::string>& records,
                           const WriteOptions& options, std::vector<std::uint8_t>* out);

// As BuildFixture, then writes the bytes to `path` (replacing any file there).
FixtureStatus WriteFixture(const std::string& path, const FileSpec& spec,
                           const std::vector<std::string>& records,
                           const WriteOptions& options = {});

}  // namespace wl::btrieve::fixture
