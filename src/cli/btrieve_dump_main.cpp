// btrieve-dump: shows what the record manager sees in an old data file, so that users can
// check their files before converting them.
//
//   btrieve-dump FILE        the file's facts, one "Name: value" per line
//   btrieve-dump --hex FILE  every record in key-0 order as lower-case hex, one per line
//   btrieve-dump --salvage [--hex] FILE
//                            as above, the records read from the data pages instead of the
//                            index, with what the salvage found (on stderr with --hex); exits 1
//                            unless every record the header counts was recovered whole

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/cursor.h"
#include "platform/btrieve/salvage.h"
#include "platform/btrieve/status.h"

namespace {

using wl::btrieve::BtrieveFile;
using wl::btrieve::Cursor;
using wl::btrieve::FileFacts;
using wl::btrieve::KeyDef;
using wl::btrieve::SegmentDef;

const char* TypeName(std::uint8_t type) {
  static const char* const kNames[] = {
      "string", "integer", "float",           "date",          "time",    "decimal",
      "money",  "logical", "numeric",         "bfloat",        "lstring", "zstring",
      "note",   "lvar",    "unsigned binary", "autoincrement", "type 16", "numericsts"};
  return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : "unknown type";
}

std::string FlagNames(std::uint16_t flags) {
  static const struct {
    std::uint16_t bit;
    const char* name;
  } kFlags[] = {
      {0x0001, "duplicates"},   {0x0002, "modifiable"},          {0x0004, "binary"},
      {0x0008, "null key"},     {0x0010, "segmented"},           {0x0020, "alternate collation"},
      {0x0040, "descending"},   {0x0080, "repeating"},           {0x0100, "extended type"},
      {0x0200, "null segment"}, {0x0400, "named ACS or no case"}};
  std::string out;
  for (const auto& flag : kFlags) {
    if (flags & flag.bit) out += (out.empty() ? "" : ", ") + std::string(flag.name);
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04x", flags);
  return out.empty() ? std::string(hex) : std::string(hex) + " (" + out + ")";
}

int Fail(std::int16_t status, const std::string& detail) {
  std::fprintf(stderr, "btrieve-dump: status %d: %s%s%s\n", status, wl::btrieve::StatusText(status),
               detail.empty() ? "" : ": ", detail.c_str());
  return 1;
}

// Walks one key to its end; answers the walk's closing status and counts the records met.
// `why` receives the reason of a walk that met damage.
std::int16_t CountKey(const BtrieveFile& file, int key, std::uint64_t* reached, std::string* why) {
  Cursor cursor(file, key);
  *reached = 0;
  std::int16_t status = cursor.First();
  while (status == wl::btrieve::kStatusOk) {
    ++*reached;
    status = cursor.Next();
  }
  if (status == wl::btrieve::kStatusIoError) *why = cursor.Damage().reason;
  return status == wl::btrieve::kStatusEndOfFile ? wl::btrieve::kStatusOk : status;
}

int PrintFacts(const BtrieveFile& file) {
  const FileFacts& facts = file.Facts();
  bool v6 = facts.version == wl::btrieve::FormatVersion::kV6;
  std::printf("Format: %s (version word 0x%04x)\n", v6 ? "6.x" : "5.x", facts.versionWord);
  std::printf("Page size: %u\n", facts.pageSize);
  std::printf("Pages: %u\n", facts.physicalPageCount);
  if (v6) std::printf("Logical pages: %u\n", facts.pageCount);
  std::printf("Record length: %u\n", facts.recordLength);
  std::printf("Physical record length: %u\n", facts.physicalRecordLength);
  std::printf("Variable length: %s\n", facts.variableLength ? "yes" : "no");
  std::printf("File flags: 0x%04x\n", facts.fileFlags);
  std::printf("Records: %u\n", facts.recordCount);
  if (!file.CutReason().empty()) std::printf("Damage: %s\n", file.CutReason().c_str());
  if (!facts.defaultAcsName.empty()) {
    std::printf("Default ACS: %s\n", facts.defaultAcsName.c_str());
  }
  for (const auto& acs : facts.acs)
    std::printf("ACS: %s\n", acs.name.c_str());
  std::printf("Keys: %zu\n", facts.keys.size());
  int worst = 0;
  for (std::size_t k = 0; k < facts.keys.size(); ++k) {
    const KeyDef& key = facts.keys[k];
    std::printf("Key %zu: length %u, %zu segment%s, flags %s, index entries %u%s\n", k, key.length,
                key.segments.size(), key.segments.size() == 1 ? "" : "s",
                FlagNames(key.flags).c_str(), key.entryCount,
                key.linkedDuplicates ? ", linked duplicates" : "");
    for (std::size_t s = 0; s < key.segments.size(); ++s) {
      const SegmentDef& segment = key.segments[s];
      std::printf(
          "Key %zu segment %zu: position %u, length %u, type %s, flags %s, null 0x%02x%s%s\n", k, s,
          segment.position, segment.length, TypeName(segment.rawType),
          FlagNames(segment.flags).c_str(), segment.nullValue, segment.acs >= 0 ? ", ACS " : "",
          segment.acs >= 0 ? facts.acs[static_cast<std::size_t>(segment.acs)].name.c_str() : "");
    }
    std::uint64_t reached = 0;
    std::string why;
    std::int16_t status = CountKey(file, static_cast<int>(k), &reached, &why);
    if (status != wl::btrieve::kStatusOk) {
      std::printf("Key %zu walk: status %d (%s) after %llu records%s%s\n", k, status,
                  wl::btrieve::StatusText(status), static_cast<unsigned long long>(reached),
                  why.empty() ? "" : ": ", why.c_str());
      worst = 1;
      continue;
    }
    std::printf("Key %zu records reached: %llu\n", k, static_cast<unsigned long long>(reached));
    std::uint64_t missing = facts.recordCount > reached ? facts.recordCount - reached : 0;
    std::printf("Key %zu records not reached: %llu\n", k, static_cast<unsigned long long>(missing));
  }
  return worst;
}

void PrintHexLine(const std::vector<std::uint8_t>& record, std::string* line) {
  static const char kDigits[] = "0123456789abcdef";
  line->clear();
  for (std::uint8_t byte : record) {
    line->push_back(kDigits[byte >> 4]);
    line->push_back(kDigits[byte & 0x0F]);
  }
  line->push_back('\n');
  std::fwrite(line->data(), 1, line->size(), stdout);
}

int PrintHex(const BtrieveFile& file) {
  if (file.Facts().keys.empty()) return Fail(wl::btrieve::kStatusInvalidKeyNumber, "no key 0");
  Cursor cursor(file, 0);
  std::vector<std::uint8_t> record;
  std::string line;
  wl::btrieve::DamageNote note;
  std::int16_t status = cursor.First();
  while (status == wl::btrieve::kStatusOk) {
    record.clear();
    status = file.ReadRecord(cursor.Slot(), &record, &note);
    if (status != wl::btrieve::kStatusOk) break;
    PrintHexLine(record, &line);
    status = cursor.Next();
  }
  if (status != wl::btrieve::kStatusEndOfFile) {
    // A record's own damage is noted by its read; the walk's by the cursor.
    if (note.reason.empty()) note = cursor.Damage();
    return Fail(status, "while walking key 0" + (note.reason.empty() ? "" : ": " + note.reason));
  }
  return 0;
}

// The facts (or with `hex` the records) of the salvage; 0 only when every record the header
// counts was recovered whole.
int PrintSalvage(const BtrieveFile& file, bool hex) {
  const wl::btrieve::SalvagedFile salvaged(file);
  std::FILE* counts = stdout;
  if (hex) {
    std::vector<std::uint8_t> record;
    std::string line;
    for (std::size_t place = 0; place < salvaged.Size(); ++place) {
      salvaged.ReadRecord(place, &record);
      PrintHexLine(record, &line);
    }
    counts = stderr;
  } else {
    PrintFacts(file);  // its key walks show the damage; the salvage is what answers here
  }
  const wl::btrieve::SalvageCounts& c = salvaged.Counts();
  std::fprintf(counts, "Salvage records claimed: %u\n", c.claimedRecords);
  std::fprintf(counts, "Salvage records recovered: %llu\n",
               static_cast<unsigned long long>(c.salvagedRecords));
  std::fprintf(counts, "Salvage records without their damaged variable part: %llu\n",
               static_cast<unsigned long long>(c.damagedRecords));
  std::fprintf(counts, "Salvage pages skipped as damaged: %llu\n",
               static_cast<unsigned long long>(c.damagedPages));
  if (!file.DamagedPageList().empty()) {
    std::string pages;
    for (std::uint32_t page : file.DamagedPageList())
      pages += (pages.empty() ? "" : " ") + std::to_string(page);
    std::fprintf(counts, "Salvage damaged pages: %s%s\n", pages.c_str(),
                 c.damagedPages > file.DamagedPageList().size() ? " ..." : "");
  }
  std::fprintf(counts, "Salvage free slots left out: %llu\n",
               static_cast<unsigned long long>(c.freeSlotsSkipped));
  if (file.Facts().version == wl::btrieve::FormatVersion::kV5) {
    std::fprintf(counts, "Salvage free-slot chain: %s\n", c.freeChainBroken ? "broken" : "intact");
  }
  return c.salvagedRecords == c.claimedRecords && c.damagedRecords == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Its output may go to a file under a size limit: a failed write is then reported as one.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"Shows the facts and records of a Btrieve 5.x/6.x data file."};
  app.name("btrieve-dump");
  app.set_version_flag("--version", "btrieve-dump " WL_VERSION);
  bool hex = false;
  bool salvage = false;
  std::string path;
  app.add_flag("--hex", hex, "print every record in key-0 order as lower-case hex");
  app.add_flag("--salvage", salvage,
               "read the records from the data pages instead of the index, for a file whose "
               "index is damaged, and say what was recovered");
  app.add_option("FILE", path, "the data file")->required();
  app.footer(
      "Exit status:\n"
      "  0  the facts or records were printed, and every key was walked to its end (with "
      "--salvage: every record the header counts was recovered whole)\n"
      "  1  the file could not be opened, a walk met damage (its status is shown), salvage "
      "recovered less than the header counts, or the output could not be written\n"
      "  2  the command line could not be understood");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version answer 0; a usage error answers 2, as in the other programs.
    return app.exit(error) == 0 ? 0 : 2;
  }

  BtrieveFile::OpenResult opened = BtrieveFile::Open(path);
  if (opened.status != wl::btrieve::kStatusOk) return Fail(opened.status, opened.reason);
  int result = salvage ? PrintSalvage(*opened.file, hex)
                       : (hex ? PrintHex(*opened.file) : PrintFacts(*opened.file));
  if (std::fflush(stdout) != 0) return 1;
  return result;
}
