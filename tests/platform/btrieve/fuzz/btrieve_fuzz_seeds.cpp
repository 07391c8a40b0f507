// Writes the fuzz target's seed corpus: small files of every shape the fixture writer makes.
//
//   btrieve_fuzz_seeds DIRECTORY

#include <cstdio>
#include <string>
#include <vector>

#include "tools/btrieve-fixture/btrieve_fixture.h"

namespace {

using namespace wl::btrieve;
using namespace wl::btrieve::fixture;

// Builds count records of length bytes each: a text value "K" plus (1000 + (i*7) % distinct)
// written over the start, and i as four little-endian bytes at offset 12. For example, i = 3 and
// distinct = 30 give "K1021". When distinct is below count, values repeat, giving duplicate key
// values.
std::vector<std::string> Records(int count, std::size_t length, int distinct, bool variable) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string record(length, ' ');
    std::string value = "K" + std::to_string(1000 + (i * 7) % distinct);
    record.replace(0, value.size(), value);
    // Bytes 12..15 hold i low byte first, so i = 300 writes 0x2C, 0x01, 0x00, 0x00.
    for (int b = 0; b < 4; ++b)
      record[12 + b] = static_cast<char>((i >> (8 * b)) & 0xFF);
    // Only variable records grow past length, by (i*37) % 700 bytes of one letter; i = 20 adds 40
    // bytes of 'u'.
    if (variable)
      record.append(static_cast<std::size_t>((i * 37) % 700), static_cast<char>('a' + i % 26));
    out.push_back(record);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: btrieve_fuzz_seeds DIRECTORY\n");
    return 1;
  }
  const std::string dir = argv[1];
  KeySpec textDups{{SegmentSpec{0, 10, KeyType::kString}}, true, false, false};
  KeySpec number{{SegmentSpec{12, 4, KeyType::kInteger}}, false, false, false};
  // Two segments over the same bytes Records fills: the first six bytes of the text and the
  // four-byte number at 12.
  KeySpec segmented{{SegmentSpec{0, 6, KeyType::kZstring, false, false, true},
                     SegmentSpec{12, 4, KeyType::kUnsignedBinary, true}},
                    true,
                    false,
                    true};
  AcsSpec upper{"UPPER", {}};
  // Maps 'a'..'z' to their capitals and leaves every other byte as it is, so 'q' (113) becomes 'Q'
  // (81).
  for (int i = 0; i < 256; ++i)
    upper.table[i] = static_cast<std::uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);

  struct Seed {
    const char* name;
    FileSpec spec;
    std::vector<std::string> records;
    PhysicalOrder order;
    std::vector<std::uint32_t> deleted = {};  // left behind as free slots
  };
  std::vector<Seed> seeds = {
      {"empty", FileSpec{512, 20, {textDups}, false, {}}, {}, PhysicalOrder::kInsertion},
      {"unique", FileSpec{512, 20, {number}, false, {}}, Records(30, 20, 30, false),
       PhysicalOrder::kShuffled},
      {"two-level",
       FileSpec{512, 20, {textDups, number}, false, {}},
       Records(300, 20, 40, false),
       PhysicalOrder::kShuffled,
       {3, 4, 120, 299}},
      {"variable", FileSpec{512, 20, {number}, true, {}}, Records(40, 20, 40, true),
       PhysicalOrder::kReversed},
      {"acs-segmented", FileSpec{1024, 20, {textDups, segmented}, false, upper},
       Records(120, 20, 17, false), PhysicalOrder::kShuffled},
  };
  int failures = 0;
  for (const Seed& seed : seeds) {
    // Each seed is written once per format, so "unique" yields DIRECTORY/unique.dat and
    // DIRECTORY/unique-v6.dat.
    for (FileFormat format : {FileFormat::kV5, FileFormat::kV6}) {
      std::string path = dir + "/" + seed.name + (format == FileFormat::kV6 ? "-v6" : "") + ".dat";
      FixtureStatus status =
          WriteFixture(path, seed.spec, seed.records, {seed.order, 11, format, seed.deleted});
      // A failed file is reported and the loop goes on with the rest; any failure makes the exit
      // status 1.
      if (!status.ok) {
        std::fprintf(stderr, "btrieve_fuzz_seeds: %s: %s\n", path.c_str(), status.message.c_str());
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
