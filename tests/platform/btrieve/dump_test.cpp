// btrieve-dump, run as users run it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "btrieve_test_support.h"

namespace wl::btrieve {
namespace {

using fixture::FileSpec;
using fixture::KeySpec;
using fixture::SegmentSpec;
using testing::TempDir;

// Result of one run of the tool. `exitCode` stays -1 when the pipe cannot be opened or the process
// does not exit normally, so neither case looks like exit 0 or 1.
struct DumpRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the built tool through the shell with `arguments` pasted in as they are, so callers wrap
// paths in single quotes themselves. Only stdout comes back through the pipe, so stderr is sent to
// a file in `dir` that each call overwrites.
DumpRun Dump(const TempDir& dir, const std::string& arguments) {
  std::string errPath = dir.File("stderr.txt");
  std::string command = std::string(WL_BTRIEVE_DUMP) + " " + arguments + " 2>" + errPath;
  DumpRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got = 0;
  // Reads stdout until `fread` returns 0, at end of file or on error, in chunks of up to 4096
  // bytes.
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.out.append(buffer, got);
  int status = ::pclose(pipe);
  // A process ended by a signal has no exit status, so it is reported as -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after `pclose` has waited for the process, so the file holds everything the tool
  // wrote to stderr.
  std::ifstream err(errPath);
  run.err.assign(std::istreambuf_iterator<char>(err), {});
  return run;
}

// Builds a 40-byte-record file on 512-byte pages and fills `records` in the order the records were
// given. Key 0 is the text at bytes 0–23. Key 1 is the integer at bytes 24–27.
std::string MakeFile(const TempDir& dir, std::vector<std::string>* records) {
  FileSpec spec;
  spec.pageSize = 512;
  spec.recordLength = 40;
  spec.keys.push_back(KeySpec{{SegmentSpec{0, 24, KeyType::kString}}, true, false, false});
  KeySpec optional{{SegmentSpec{24, 4, KeyType::kInteger}}, true, false, true};
  spec.keys.push_back(optional);
  for (int i = 0; i < 50; ++i) {
    std::string record(40, ' ');
    // Names fall as i rises and come in pairs: i=0 gives 100+49/2 = "KEY124", and i=48 and i=49
    // both give "KEY100".
    record.replace(0, 6, "KEY" + std::to_string(100 + (49 - i) / 2));
    for (int b = 0; b < 4; ++b)
      record[24 + b] = static_cast<char>(i % 5 == 0 ? 0 : (i >> (8 * b)) & 0xFF);
    records->push_back(record);
  }
  return testing::WriteFixtureFile(dir, "WL03.TBL", spec, *records,
                                   {fixture::PhysicalOrder::kShuffled, 2});
}

// Checks the plain report. Key 0 reaches all 50 records; key 1 misses the ten with a zero integer.
TEST(DumpTest, PrintsTheFactsAndHowManyRecordsEachKeyMisses) {
  TempDir dir;
  std::vector<std::string> records;
  std::string path = MakeFile(dir, &records);
  DumpRun run = Dump(dir, "'" + path + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* line :
       {"Format: 5.x (version word 0x0400)\n", "Page size: 512\n", "Record length: 40\n",
        "Physical record length: 56\n", "Records: 50\n", "Keys: 2\n",
        "Key 0 records not reached: 0\n", "Key 1 records not reached: 10\n"}) {
    // On failure, shows the line that is missing followed by the whole output.
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in\n" << run.out;
  }
  EXPECT_NE(run.out.find("Key 1 segment 0: position 24, length 4, type integer"), std::string::npos)
      << run.out;
}

// The stable sort on the first 24 bytes gives the expected key 0 order. Each equal pair, such as
// "KEY100" for i=48 and i=49, keeps the order the records were given in, even though the file
// stores them shuffled.
TEST(DumpTest, HexPrintsEveryRecordInKeyZeroOrder) {
  TempDir dir;
  std::vector<std::string> records;
  std::string path = MakeFile(dir, &records);
  std::stable_sort(records.begin(), records.end(), [](const std::string& a, const std::string& b) {
    return a.compare(0, 24, b, 0, 24) < 0;
  });
  std::string expected;
  for (const std::string& record : records) {
    expected += testing::HexLine(std::vector<std::uint8_t>(record.begin(), record.end())) + "\n";
  }
  // The comparison is exact, so `--hex` must print only one hex line per record on stdout.
  DumpRun run = Dump(dir, "--hex '" + path + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, expected);
}

// Overwrites page `page` of the file at `path` with zeros.
void ZeroPage(const std::string& path, std::uint32_t page) {
  // Opened for reading and writing so the file is not truncated. The 512 below matches the page
  // size set in `MakeFile`, so page 1 starts at byte 512.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(page) * 512);
  const std::string zeros(512, '\0');
  file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

TEST(DumpTest, SalvageReadsTheDataPagesOfAFileWhoseIndexIsGone) {
  TempDir dir;
  std::vector<std::string> records;
  std::string path = MakeFile(dir, &records);
  // The hex output of the undamaged file, which salvage must reproduce byte for byte.
  const std::string clean = Dump(dir, "--hex '" + path + "'").out;
  ZeroPage(path, 1);  // key 0's root
  DumpRun broken = Dump(dir, "--hex '" + path + "'");
  // With key 0's root gone, a normal walk fails and exits 1.
  EXPECT_EQ(broken.exitCode, 1);

  // In hex mode the salvage counts go to stderr, which leaves stdout equal to the clean dump.
  DumpRun hex = Dump(dir, "--salvage --hex '" + path + "'");
  EXPECT_EQ(hex.exitCode, 0) << hex.err;
  EXPECT_EQ(hex.out, clean);
  for (const char* line : {"Salvage records claimed: 50\n", "Salvage records recovered: 50\n",
                           "Salvage pages skipped as damaged: 1\n", "Salvage damaged pages: 1\n",
                           "Salvage free slots left out: 0\n"}) {
    EXPECT_NE(hex.err.find(line), std::string::npos) << line << "in\n" << hex.err;
  }

  // Without `--hex` the same counts go to stdout with the facts. Key 1's index is untouched and
  // still reaches its 40 records.
  DumpRun facts = Dump(dir, "--salvage '" + path + "'");
  EXPECT_EQ(facts.exitCode, 0) << facts.err;
  for (const char* line : {"Records: 50\n",
                           "Key 0 walk: status 2 (I/O error or damaged file) after 0 records: "
                           "key 0: page 0 points to 0x00000001, which is not an index page",
                           "Key 1 records reached: 40\n", "Salvage records recovered: 50\n",
                           "Salvage records without their damaged variable part: 0\n",
                           "Salvage free-slot chain: intact\n"}) {
    EXPECT_NE(facts.out.find(line), std::string::npos) << line << "in\n" << facts.out;
  }

  // A lost data page loses its records: the salvage says so and does not exit 0.
  ZeroPage(path, 3);
  // With page 3 zeroed too, both pages are listed and fewer than 50 records come back, so the exit
  // code is 1.
  DumpRun lost = Dump(dir, "--salvage --hex '" + path + "'");
  EXPECT_EQ(lost.exitCode, 1);
  EXPECT_NE(lost.err.find("Salvage pages skipped as damaged: 2\n"), std::string::npos) << lost.err;
  EXPECT_NE(lost.err.find("Salvage damaged pages: 1 3\n"), std::string::npos) << lost.err;
  EXPECT_EQ(lost.err.find("Salvage records recovered: 50\n"), std::string::npos) << lost.err;
}

TEST(DumpTest, AFileCutShortSaysSoAndItsWalksStopWhereThePagesEnd) {
  TempDir dir;
  std::vector<std::string> records;
  std::string path = MakeFile(dir, &records);
  // Page count from the file size, with 512-byte pages. If the file had 9 pages, it is cut to 9/2
  // = 4 pages, and the message reads "names 9 pages, the file holds 4".
  const auto pages = static_cast<std::uint32_t>(std::filesystem::file_size(path) / 512);
  std::filesystem::resize_file(path, std::uintmax_t{pages / 2} * 512);
  const std::string cut = "cut short: the header names " + std::to_string(pages) +
                          " pages, the file holds " + std::to_string(pages / 2);

  DumpRun facts = Dump(dir, "'" + path + "'");
  EXPECT_EQ(facts.exitCode, 1);
  // The Damage line must come straight after the record count.
  EXPECT_NE(facts.out.find("Records: 50\nDamage: " + cut + "\n"), std::string::npos) << facts.out;
  // The same reason must also appear after a colon elsewhere in the report.
  EXPECT_NE(facts.out.find(": " + cut + "\n"), std::string::npos) << facts.out;
  DumpRun hex = Dump(dir, "--hex '" + path + "'");
  EXPECT_EQ(hex.exitCode, 1);
  // In hex mode the failure goes to stderr and names the key being walked.
  EXPECT_NE(hex.err.find("while walking key 0: " + cut + "\n"), std::string::npos) << hex.err;
  DumpRun salvage = Dump(dir, "--salvage --hex '" + path + "'");
  EXPECT_EQ(salvage.exitCode, 1);
  // Every page past the cut is skipped: 9 − 4 = 5 in the example above.
  EXPECT_NE(
      salvage.err.find("Salvage pages skipped as damaged: " + std::to_string(pages - pages / 2)),
      std::string::npos)
      << salvage.err;
}

TEST(DumpTest, FailuresGiveTheStatusOnStderrAndExitOne) {
  TempDir dir;
  // A 2048-byte text file that is not a data file.
  std::ofstream(dir.File("NOTES.TXT")) << std::string(2048, 'n');
  DumpRun missing = Dump(dir, "'" + dir.File("NONE.DAT") + "'");
  EXPECT_EQ(missing.exitCode, 1);
  // Each failure names its status number on stderr and exits 1. A file that does not exist also
  // leaves stdout empty.
  EXPECT_NE(missing.err.find("status 12"), std::string::npos) << missing.err;
  EXPECT_TRUE(missing.out.empty());
  DumpRun foreign = Dump(dir, "--hex '" + dir.File("NOTES.TXT") + "'");
  EXPECT_EQ(foreign.exitCode, 1);
  EXPECT_NE(foreign.err.find("status 30"), std::string::npos) << foreign.err;
}

}  // namespace
}  // namespace wl::btrieve
