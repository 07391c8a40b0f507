/*
 * Opens a Btrieve 5.x or 6.x data file read-only, checks its file control record, and builds what
 * later reads need: the key definitions, the record slot layout and, for 6.x, the map from logical
 * to physical pages taken from the page allocation tables. Open and FromBytes both go through
 * Parsed, which runs Parse, then ParseV5 or ParseV6, then ParseKeys with its checks, and ends with
 * PrepareDataPages. Later calls ask for pages through PageOf, IndexPage and DataPage, read records
 * with ReadRecord, and learn of damage through ScanDataPages and CutOff. Whether a page holds data
 * is worked out lazily and stored in isDataPage_; the eviction hook clears that verdict when the
 * page's bytes leave memory.
 */
#include "platform/btrieve/btrieve_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/btrieve/bytes.h"
#include "platform/btrieve/file_layout.h"
#include "platform/btrieve/path_lookup.h"
#include "platform/btrieve/status.h"
#include "util/bytes.h"
#include "util/status.h"
#include "util/text.h"
#include "util/unique_fd.h"

namespace wl::btrieve {

using util::ReadU16;
using util::ReadU32;
using namespace layout;

namespace {

// Record addresses are 32-bit file offsets (v5) or logical offsets (v6).
constexpr std::uint64_t kMaxFileSize = 0x100000000ull;

// Only the low 16 bits are printed, so the text always fits the buffer: 0x10605 prints as
// "0x0605".
std::string Hex16(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", value & 0xFFFFu);
  return text;
}

// Only the low byte is printed. "0x" plus two digits plus the terminator fits in 8 bytes.
std::string Hex8(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", value & 0xFFu);
  return text;
}

// Where a header field lies, as the reasons name it: "0x4a", "0x106".
std::string Offset(std::size_t offset) {
  // 24 bytes hold "0x", all 16 hex digits of a 64-bit size and the terminator. At least two digits
  // are printed, so 6 shows as "0x06".
  char text[24];
  std::snprintf(text, sizeof text, "0x%02zx", offset);
  return text;
}

// Reads exactly four bytes from p, so the caller must have four readable. The output looks like
// "46 43 00 00".
std::string Bytes4(const std::uint8_t* p) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x %02x %02x %02x", p[0], p[1], p[2], p[3]);
  return text;
}

std::string Num(std::uint64_t value) {
  return std::to_string(value);
}

// "key 2" or, for a key of several segments, "key 2 segment 1": where a reason points.
std::string SegmentName(unsigned key, std::size_t segment) {
  // Segments are counted from 0, and segment 0 is left unnamed: the second segment of key 2 reads
  // "key 2 segment 1".
  return "key " + Num(key) + (segment > 0 ? " segment " + Num(segment) : "");
}

// A 6.x header has 'F', 'C' and two zero bytes where a 5.x header has four zero bytes, so the two
// tests in Parse can never both pass.
bool IsV6ControlRecord(const std::uint8_t* page) {
  const std::uint8_t* signature = page + kFcrSignature;
  return signature[0] == 'F' && signature[1] == 'C' && signature[2] == 0 && signature[3] == 0;
}

// A table copy without "PP" is treated as unusable. ParseV6 fails only when neither copy carries
// it.
bool IsPatPage(const std::uint8_t* page) {
  return page[kPatSignature] == 'P' && page[kPatSignature + 1] == 'P';
}

// A result with no file, carrying the status the open answers and the reason as text.
BtrieveFile::OpenResult Failure(std::int16_t status, std::string reason) {
  BtrieveFile::OpenResult result;
  result.status = status;
  result.reason = std::move(reason);
  return result;
}

// A failure's number is the status the open answers.
BtrieveFile::OpenResult Failure(const util::Status& failure) {
  // The number is narrowed to 16 bits because the Status objects built here carry record-manager
  // statuses.
  return Failure(static_cast<std::int16_t>(failure.number()), failure.message());
}

}  // namespace

// Resolves the path, opens it read-only, refuses anything that is not a regular file below 4 GiB,
// and hands the descriptor and residentLimit to FileBytes::Open. It then parses the file as
// FromBytes does.
BtrieveFile::OpenResult BtrieveFile::Open(const std::string& path, std::size_t residentLimit) {
  std::string resolved;
  std::int16_t status = ResolvePath(path, &resolved);
  // A lookup failure is answered with ResolvePath's own status, not one mapped from errno.
  if (status != kStatusOk) return Failure(status, "cannot find \"" + path + "\"");

  // Non-blocking, so that a path naming a pipe answers a status instead of waiting forever.
  util::UniqueFd fd(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    // errno is saved at once, because building the failure strings can overwrite it.
    int error = errno;
    if (error == EACCES || error == EPERM) {
      return Failure(kStatusAccessDenied, "no permission to read \"" + resolved + "\"");
    }
    if (error == ENOENT || error == ENOTDIR) {
      return Failure(kStatusFileNotFound, "no file \"" + resolved + "\"");
    }
    if (error == ENAMETOOLONG) return Failure(kStatusInvalidFileName, "file name too long");
    return Failure(kStatusIoError, "cannot open \"" + resolved + "\": " + std::strerror(error));
  }
  struct stat info {};
  // fstat runs on the open descriptor, not the path, so the checks below apply to the very file
  // that was opened.
  if (::fstat(fd.Get(), &info) != 0) {
    return Failure(kStatusIoError, std::string("cannot examine the file: ") + std::strerror(errno));
  }
  // A FIFO opened without blocking lands here, so a path naming a pipe answers FileNotFound
  // instead of waiting.
  if (!S_ISREG(info.st_mode)) {
    return Failure(kStatusFileNotFound, "\"" + resolved + "\" is not a regular file");
  }
  // The comparison is >=, so a file of exactly 4 GiB is refused too.
  if (static_cast<std::uint64_t>(info.st_size) >= kMaxFileSize) {
    return Failure(kStatusNotBtrieveFile, "file larger than 4 GiB");
  }

  std::size_t size = static_cast<std::size_t>(info.st_size);
  // An empty file goes through FromBytes, so it gets the same "the file is empty" reason as empty
  // bytes passed in directly.
  if (size == 0) return FromBytes({});
  std::unique_ptr<BtrieveFile> file(new BtrieveFile());
  // The descriptor moves into FileBytes. From here on, reads go through bytes_.
  util::Result<FileBytes> bytes = FileBytes::Open(std::move(fd), size, residentLimit);
  if (!bytes.ok()) return Failure(bytes.status());
  file->bytes_ = std::move(bytes).value();
  file->size_ = file->bytes_.size();
  return Parsed(std::move(file));
}

// Wraps a buffer already in memory and parses it the same way Open does.
BtrieveFile::OpenResult BtrieveFile::FromBytes(std::vector<std::uint8_t> bytes) {
  std::unique_ptr<BtrieveFile> file(new BtrieveFile());
  file->bytes_ = FileBytes::Of(std::move(bytes));
  file->size_ = file->bytes_.size();
  return Parsed(std::move(file));
}

// control_ is cleared whether the parse passes or fails, so the copy of the header pages does not
// outlive parsing; later reads use facts_ and the page tables instead. On failure the half-built
// file is destroyed together with the unique_ptr.
BtrieveFile::OpenResult BtrieveFile::Parsed(std::unique_ptr<BtrieveFile> file) {
  util::Status status = file->Parse();
  file->control_ = {};
  if (!status.ok()) return Failure(status);
  OpenResult result;
  result.file = std::move(file);
  return result;
}

util::Status BtrieveFile::Parse() {
  // Parse can be reached with size 0 only from FromBytes.
  if (size_ == 0) {
    return util::Status::Error(kStatusNotBtrieveFile, "the file is empty");
  }
  if (size_ < kMinPageSize) {
    return util::Status::Error(
        kStatusNotBtrieveFile,
        "the file is " + Num(size_) + " bytes long, shorter than the smallest page (512)");
  }
  // Both control records of a 6.x file, whatever its page size.
  control_.resize(std::min<std::size_t>(size_, 2 * kMaxPageSize));
  if (!bytes_.Read(0, control_.size(), control_.data())) {
    return util::Status::Error(kStatusIoError, bytes_.LoadFailure());
  }
  const std::uint8_t* fcr = control_.data();
  // The page size is read before the version is known, because both layouts keep it at
  // kFcrPageSize.
  std::uint16_t pageSize = ReadU16(fcr + kFcrPageSize);
  bool v5 = ReadU32(fcr + kFcrSignature) == 0;
  bool v6 = IsV6ControlRecord(fcr);
  if (!v5 && !v6) {
    return util::Status::Error(
        kStatusNotBtrieveFile,
        "the file begins with bytes " + Bytes4(fcr) +
            "; a 5.x data file begins with 00 00 00 00, a 6.x one with 46 43 00 00 (\"FC\")");
  }
  // Only the high byte is tested: 0x0600 to 0x06ff pass, and 0x0700 is refused as not a data file.
  if (v6 && (ReadU16(fcr + kFcrVersionV6) >> 8) != 6) {
    return util::Status::Error(
        kStatusNotBtrieveFile,
        "format version word at " + Offset(kFcrVersionV6) + " is " +
            Hex16(ReadU16(fcr + kFcrVersionV6)) +
            "; a 6.x file holds 0x0600 to 0x06ff (later versions are not read)");
  }
  // Three conditions must all hold. A size of 1000 fails the multiple-of-512 test, and 1536 passes
  // all three.
  if (pageSize < kMinPageSize || pageSize > kMaxPageSize || pageSize % kMinPageSize != 0) {
    return util::Status::Error(kStatusNotBtrieveFile,
                               "page size at " + Offset(kFcrPageSize) + " is " + Num(pageSize) +
                                   "; expected a multiple of 512 from 512 to 4096");
  }
  facts_.pageSize = pageSize;
  // A partial last page is not counted: 5000 bytes with 1024-byte pages gives 4. CheckLength later
  // treats the remainder as a missing page.
  facts_.physicalPageCount = static_cast<std::uint32_t>(size_ / pageSize);
  bytes_.SetPageSize(pageSize);
  // The hook must be set before any page is classified, so that a data-page verdict never outlives
  // the bytes it was drawn from (see Evicted).
  bytes_.SetEvictHook(&BtrieveFile::Evicted, this);
  return v5 ? ParseV5() : ParseV6();
}

util::Status BtrieveFile::ParseV5() {
  const std::uint8_t* fcr = control_.data();
  facts_.version = FormatVersion::kV5;
  facts_.versionWord = ReadU16(fcr + kFcrVersionV5);
  // Major versions 3 to 5 are accepted. For example, 0x0500 passes and 0x0600 is refused.
  unsigned major = facts_.versionWord >> 8;
  if (major < 3 || major > 5) {
    return util::Status::Error(kStatusNotBtrieveFile, "format version word at " +
                                                          Offset(kFcrVersionV5) + " is " +
                                                          Hex16(facts_.versionWord) +
                                                          "; a 5.x file holds 0x0300 to 0x05ff");
  }
  if (ReadU16(fcr + kFcrLayout) != 0) {
    return util::Status::Error(
        kStatusNotBtrieveFile,
        "header word at " + Offset(kFcrLayout) + " is " + Hex16(ReadU16(fcr + kFcrLayout)) +
            "; expected 0 (other values mark a layout this engine does not read)");
  }
  // A file marked inconsistent answers IoError rather than NotBtrieveFile, because the header
  // itself is otherwise valid.
  if (ReadU16(fcr + kFcrConsistency) == kInconsistent) {
    return util::Status::Error(kStatusIoError,
                               "header word at " + Offset(kFcrConsistency) + " is " +
                                   Hex16(kInconsistent) +
                                   ": the file is marked inconsistent (it needs the "
                                   "engine's recovery)");
  }
  // In 5.x, logical pages are physical pages, so no page table is built and physicalOfLogical_
  // stays empty.
  facts_.pageCount = facts_.physicalPageCount;
  facts_.slotPrefix = 0;
  // A copy that stopped early holds fewer pages than the header counts. A count no file of
  // this page size could hold says nothing about the file's length.
  const std::uint32_t named = ReadSwapped32(fcr + kFcrPageCount);
  // A count that is too large for any file is passed as 0. Then only a ragged last page can mark
  // the file as cut short.
  CheckLength(named <= kMaxFileSize / facts_.pageSize ? named : 0);
  // When the file is cut, at least one page counts as lost. If the header names 10 pages and the
  // file holds 8, the result is 10. If the count was discarded and only the tail is ragged, the
  // result is 9.
  facts_.namedPageCount =
      cutReason_.empty() ? facts_.pageCount : std::max(named, facts_.pageCount + 1);
  return ParseKeys(fcr);
}

util::Status BtrieveFile::ParseV6() {
  const std::uint32_t ps = facts_.pageSize;
  // Four pages are the two control-record copies plus one table pair. This also guarantees that
  // control_ holds the second copy read just below.
  if (facts_.physicalPageCount < 4) {
    return util::Status::Error(
        kStatusNotBtrieveFile,
        "the file holds " + Num(facts_.physicalPageCount) + " pages of " + Num(ps) +
            " bytes; a 6.x file needs at least 4 (two control records, one allocation table)");
  }
  // Two copies of the control record; the one written last carries the larger counter.
  const std::uint8_t* fcr = control_.data();
  const std::uint8_t* second = fcr + ps;
  // The second copy wins only if it is a valid control record whose usage counter is strictly
  // larger. On a tie, page 0 is used.
  if (IsV6ControlRecord(second) &&
      ReadU32(second + kFcrUsageCount) > ReadU32(fcr + kFcrUsageCount)) {
    // A newer copy that disagrees is damage, so these checks answer IoError, not NotBtrieveFile.
    if (ReadU16(second + kFcrPageSize) != ps) {
      return util::Status::Error(kStatusIoError, "page size at " + Offset(kFcrPageSize) +
                                                     " of the newer control record (page 1) is " +
                                                     Num(ReadU16(second + kFcrPageSize)) +
                                                     "; the first copy says " + Num(ps));
    }
    if ((ReadU16(second + kFcrVersionV6) >> 8) != 6) {
      return util::Status::Error(kStatusIoError,
                                 "format version word at " + Offset(kFcrVersionV6) +
                                     " of the newer control record (page 1) is " +
                                     Hex16(ReadU16(second + kFcrVersionV6)) +
                                     "; expected 0x0600 to 0x06ff like the first copy");
    }
    fcr = second;
  }
  facts_.version = FormatVersion::kV6;
  facts_.versionWord = ReadU16(fcr + kFcrVersionV6);
  // Every 6.x slot begins with a 2-byte prefix. ParseSegment and ReadRecord skip it.
  facts_.slotPrefix = kV6SlotPrefix;
  if (ReadU16(fcr + kFcrLayout) != 0) {
    return util::Status::Error(
        kStatusNotBtrieveFile,
        "header word at " + Offset(kFcrLayout) + " is " + Hex16(ReadU16(fcr + kFcrLayout)) +
            "; expected 0 (other values mark a layout this engine does not read)");
  }
  // The byte is compared with the whole 16-bit word, so a word above 255 can never match.
  if (fcr[kFcrKeyCountByte] != ReadU16(fcr + kFcrKeyCount)) {
    return util::Status::Error(
        kStatusIoError, "key count at " + Offset(kFcrKeyCount) + " is " +
                            Num(ReadU16(fcr + kFcrKeyCount)) + " but the key count byte at " +
                            Offset(kFcrKeyCountByte) + " is " + Num(fcr[kFcrKeyCountByte]) +
                            "; the two must agree");
  }
  // The name stops at the first 0 or 0xFF, or at kAcsNameLength bytes. Trailing characters are
  // then trimmed by TrimEnd.
  for (std::size_t i = kFcrDefaultAcs;
       i < kFcrDefaultAcs + kAcsNameLength && fcr[i] != 0 && fcr[i] != 0xFF; ++i) {
    facts_.defaultAcsName.push_back(static_cast<char>(fcr[i]));
  }
  facts_.defaultAcsName.resize(util::TrimEnd(facts_.defaultAcsName).size());

  // The page allocation table maps logical pages to physical ones, in groups of
  // ps/4 pages: two copies of a table page, then the pages the table describes.
  // A count beyond this file may be a copy that stopped early; one beyond any file of this
  // page size is damage.
  const std::uint32_t logicalCount = ReadSwapped32(fcr + kFcrPageCount);
  // A count no file could hold is damage. For example, with 4096-byte pages the limit is 1048576
  // logical pages.
  if (logicalCount > kMaxFileSize / ps) {
    return util::Status::Error(kStatusIoError, "logical page count at " + Offset(kFcrPageCount) +
                                                   " is " + Num(logicalCount) + "; a file of " +
                                                   Num(ps) + "-byte pages holds at most " +
                                                   Num(kMaxFileSize / ps));
  }
  // Each table page holds ps / kPatEntrySize entries. The first kPatHeaderEntries of them are the
  // page's own header, not page mappings.
  const std::uint32_t perTable = ps / kPatEntrySize - kPatHeaderEntries;
  // The logical pages whose table the file holds: where a copy stopped early, the table pages
  // past its end went with the pages they describe. The tables built here are sized by what
  // the file holds, not by what the header claims.
  std::uint32_t described = logicalCount;
  std::uint64_t needed = 0;  // physical pages the table names
  // Finds the first group whose table pair does not lie wholly in the file. The logical pages kept
  // are then the ones before that group, page 0 included: for group 3, that is logical pages 0 to
  // 3 * perTable. needed records that the pair itself was due in the file.
  for (std::uint32_t group = 0; std::uint64_t{group} * perTable + 1 < logicalCount; ++group) {
    std::uint64_t first = kPatFirstPair + static_cast<std::uint64_t>(group) * (ps / kPatEntrySize);
    if (first + 1 >= facts_.physicalPageCount) {
      described = group * perTable + 1;
      needed = first + 2;
      break;
    }
  }
  // kNoPointer with type 0 means "no page". PageOf refuses such a page because its type never
  // matches.
  physicalOfLogical_.assign(described, kNoPointer);
  typeOfLogical_.assign(described, 0);
  for (std::uint32_t group = 0; std::uint64_t{group} * perTable + 1 < described; ++group) {
    const auto first = static_cast<std::uint32_t>(
        kPatFirstPair + static_cast<std::uint64_t>(group) * (ps / kPatEntrySize));
    // Both copies at once: the first is held while the second is read.
    const std::uint8_t* a = PhysicalPage(first);
    if (a != nullptr) bytes_.Pin(first);
    // The second copy is read only if the first was loaded. A failure of either one reaches the
    // check below as a null b.
    const std::uint8_t* b = a != nullptr ? PhysicalPage(first + 1) : nullptr;
    if (a != nullptr) bytes_.Unpin(first);
    if (b == nullptr) {
      return util::Status::Error(
          kStatusIoError, "page allocation table " + Num(group) + ": " + bytes_.LoadFailure());
    }
    bool aOk = IsPatPage(a);
    bool bOk = IsPatPage(b);
    if (!aOk && !bOk) {
      return util::Status::Error(kStatusIoError, "page allocation table " + Num(group) +
                                                     ": neither page " + Num(first) + " nor page " +
                                                     Num(first + 1) + " begins with \"PP\"");
    }
    // b is used when it alone is valid or its usage count is strictly larger. On equal counts, a
    // is used.
    const std::uint8_t* table =
        (bOk && (!aOk || ReadU32(b + kPatUsageCount) > ReadU32(a + kPatUsageCount))) ? b : a;
    // Table entry j + 1 maps logical page group * perTable + j, so logical page 0, the control
    // record, is never in a table.
    for (std::uint32_t j = 1; j <= perTable; ++j) {
      std::uint64_t logical = static_cast<std::uint64_t>(group) * perTable + j;
      if (logical >= described) break;
      const std::uint8_t* entry = table + kPatEntrySize * (j + 1);
      const std::uint8_t type = entry[kPatEntryType];
      // Type 0 marks an unused logical page, which keeps its "no page" entry.
      if (type == 0) continue;
      // A page past the end keeps its type: it is known to be lost (PageOf answers nothing).
      const std::uint32_t physical = PatEntryPage(entry);
      // needed grows to cover the highest physical page any entry names, so a table that points
      // past the file's end marks it as cut.
      needed = std::max<std::uint64_t>(needed, std::uint64_t{physical} + 1);
      physicalOfLogical_[logical] = physical;
      typeOfLogical_[logical] = type;
    }
  }
  // pageCount may be smaller than the header's count. ScanDataPages counts the gap up to
  // namedPageCount as lost pages.
  facts_.pageCount = described;
  facts_.namedPageCount = logicalCount;
  CheckLength(needed);
  return ParseKeys(fcr);
}

// Order matters here. Record facts come first because ParseSegment checks segments against
// recordLength. The slot check needs every key and the number of linked keys. PrepareDataPages
// comes last, so it only runs once a slot length of at least one byte has been checked.
util::Status BtrieveFile::ParseKeys(const std::uint8_t* fcr) {
  if (util::Status status = ParseRecordFacts(fcr); !status.ok()) return status;
  const std::uint16_t keyCount = ReadU16(fcr + kFcrKeyCount);
  std::size_t nextSegment = kFcrFirstSegment;
  std::uint32_t linkedKeys = 0;
  for (std::uint16_t k = 0; k < keyCount; ++k) {
    // 5.x keys follow one another; a 6.x file says where each begins.
    std::size_t offset = nextSegment;
    if (facts_.version == FormatVersion::kV6) {
      if (util::Status status = FindKey(fcr, k, &offset); !status.ok()) {
        return status;
      }
    }
    KeyDef key;
    if (util::Status status = ParseKey(fcr, k, &offset, &key); !status.ok()) {
      return status;
    }
    nextSegment = offset;
    if (util::Status status = CheckKeyEntries(k, &key); !status.ok()) {
      return status;
    }
    if (key.linkedDuplicates) ++linkedKeys;
    facts_.keys.push_back(std::move(key));
  }
  if (util::Status status = CheckSlotLayout(linkedKeys); !status.ok()) {
    return status;
  }
  PrepareDataPages();
  return util::Status::Ok();
}

// Reads the record-level header fields into facts_. It refuses files whose records are stored in a
// form this reader does not decode. A record length of 0 is treated as damage.
util::Status BtrieveFile::ParseRecordFacts(const std::uint8_t* fcr) {
  facts_.recordLength = ReadU16(fcr + kFcrRecordLength);
  facts_.physicalRecordLength = ReadU16(fcr + kFcrPhysicalLength);
  facts_.recordCount = ReadSwapped32(fcr + kFcrRecordCount);
  facts_.fileFlags = ReadU16(fcr + kFcrFileFlags);
  facts_.freeSlotHead = ReadSwapped32(fcr + kFcrFreeSlotHead);
  facts_.lastDataPage = ReadSwapped32(fcr + kFcrLastDataPage);
  facts_.lastPageFree = ReadU16(fcr + kFcrLastPageFree);
  facts_.variableLength = (facts_.fileFlags & kFileVariable) != 0;
  if (facts_.fileFlags & kFileCompressed) {
    return util::Status::Error(kStatusNotBtrieveFile,
                               "file flags at " + Offset(kFcrFileFlags) + " are " +
                                   Hex16(facts_.fileFlags) + ": the records are compressed (" +
                                   Hex16(kFileCompressed) + "), which this engine does not read");
  }
  if (facts_.fileFlags & kFileBlankTruncation) {
    return util::Status::Error(kStatusNotBtrieveFile, "file flags at " + Offset(kFcrFileFlags) +
                                                          " are " + Hex16(facts_.fileFlags) +
                                                          ": the records use blank truncation (" +
                                                          Hex16(kFileBlankTruncation) +
                                                          "), which this engine does not read");
  }
  if (facts_.fileFlags & kFileVariableTailTables) {
    return util::Status::Error(
        kStatusNotBtrieveFile,
        "file flags at " + Offset(kFcrFileFlags) + " are " + Hex16(facts_.fileFlags) +
            ": variable-length tails in allocation tables (" + Hex16(kFileVariableTailTables) +
            ", 7.x), which this engine "
            "does not read");
  }
  if (facts_.recordLength == 0) {
    return util::Status::Error(kStatusIoError, "record length at " + Offset(kFcrRecordLength) +
                                                   " is 0; a record needs at least one byte");
  }
  return util::Status::Ok();
}

// The key table's position comes from kFcrKeyTable. Only the table entry is checked against the
// page here; ParseSegment checks the offset it yields.
util::Status BtrieveFile::FindKey(const std::uint8_t* fcr, std::uint16_t k,
                                  std::size_t* offset) const {
  const std::uint32_t ps = facts_.pageSize;
  const std::size_t table = ReadU16(fcr + kFcrKeyTable);
  const std::size_t entry = table + kKeyTableEntrySize * k;
  if (entry + kKeyTableEntrySize > ps) {
    return util::Status::Error(
        kStatusIoError, "key " + Num(k) + ": its entry in the key table (table at " +
                            Offset(kFcrKeyTable) + " = " + Hex16(table) +
                            ") lies past the end of the " + Num(ps) + "-byte control record");
  }
  *offset = ReadU16(fcr + entry);
  return util::Status::Ok();
}

// Keeps reading segment descriptors while the last one read carries kKeySegmented. It leaves
// *offset just past the final segment, where the next 5.x key begins. The kMaxSegments cap stops a
// flag that never clears.
util::Status BtrieveFile::ParseKey(const std::uint8_t* fcr, std::uint16_t k, std::size_t* offset,
                                   KeyDef* key) {
  for (;;) {
    if (key->segments.size() >= kMaxSegments) {
      return util::Status::Error(
          kStatusIoError,
          "key " + Num(k) +
              " has more than 119 segments (the flag 0x10, another segment follows, never "
              "ends)");
    }
    if (util::Status status = ParseSegment(fcr, k, *offset, key); !status.ok()) {
      return status;
    }
    *offset += kSegmentSize;
    if (!(key->segments.back().flags & kKeySegmented)) return util::Status::Ok();
  }
}

util::Status BtrieveFile::ParseSegment(const std::uint8_t* fcr, std::uint16_t k, std::size_t offset,
                                       KeyDef* key) {
  const std::uint32_t ps = facts_.pageSize;
  const std::string name = SegmentName(k, key->segments.size());
  // The descriptor must lie whole between kFcrFirstSegment and the end of the control-record page.
  if (offset < kFcrFirstSegment || offset + kSegmentSize > ps) {
    return util::Status::Error(
        kStatusIoError, name + ": its descriptor at " + Hex16(static_cast<unsigned>(offset)) +
                            " lies outside the control record's descriptor area, " +
                            Hex16(kFcrFirstSegment) + " to the page end " + Hex16(ps) +
                            " (page size " + Num(ps) + ")");
  }
  const std::uint8_t* s = fcr + offset;
  SegmentDef segment;
  segment.flags = ReadU16(s + kSegmentFlags);
  const std::uint16_t position = ReadU16(s + kSegmentPosition);
  // In 6.x, positions count the slot prefix, so they are stored relative to the record: a stored
  // 10 becomes 8. In 5.x the prefix is 0 and positions stay unchanged.
  if (position < facts_.slotPrefix) {
    return util::Status::Error(
        kStatusIoError,
        name + ": position " + Num(position) +
            " lies in the 2-byte record prefix of a 6.x file; positions start at 2");
  }
  segment.position = static_cast<std::uint16_t>(position - facts_.slotPrefix);
  segment.length = ReadU16(s + kSegmentLength);
  segment.rawType = s[kSegmentType];
  segment.nullValue = s[kSegmentNullValue];
  // With the extended-type flag, the raw byte is the type. Otherwise, the old binary flag selects
  // unsigned binary and anything else is a string, and rawType is rewritten so later code sees a
  // single form.
  if (segment.flags & kKeyExtendedType) {
    segment.type = static_cast<KeyType>(segment.rawType);
  } else {
    segment.type = (segment.flags & kKeyOldBinary) ? KeyType::kUnsignedBinary : KeyType::kString;
    segment.rawType = static_cast<std::uint8_t>(segment.type);
  }
  if (segment.length == 0) {
    return util::Status::Error(kStatusIoError, name + ": segment length is 0");
  }
  // The sum is taken in 32 bits so a large position cannot wrap. For example, position 8 with
  // length 4 needs a record of at least 12 bytes.
  if (static_cast<std::uint32_t>(segment.position) + segment.length > facts_.recordLength) {
    return util::Status::Error(kStatusIoError, name + ": bytes " + Num(segment.position) + " to " +
                                                   Num(segment.position + segment.length - 1u) +
                                                   " reach past the record length " +
                                                   Num(facts_.recordLength));
  }
  if (segment.flags & kKeyAlternateCollation) {
    // The sequence's page number is 24 bits: the high byte shifted by 16, joined with the low
    // word.
    std::uint32_t page = (static_cast<std::uint32_t>(s[kSegmentAcsPageHigh]) << 16) |
                         ReadU16(s + kSegmentAcsPageLow);
    if (facts_.version == FormatVersion::kV5 && page == 0) {
      page = 1;  // 5.x keeps its one sequence on page 1
    }
    if (util::Status status = LoadAcs(page, &segment.acs); !status.ok()) {
      // The number from LoadAcs is kept and only the text gains the segment's name.
      return util::Status::Error(status.number(), name + ": " + status.message());
    }
  }
  // Key-wide fields are taken from the first segment only. Later segments add just their own
  // SegmentDef.
  if (key->segments.empty()) {
    key->root = ReadSwapped32(s + kSegmentRoot);
    key->entryCount = ReadSwapped32(s + kSegmentEntryCount);
    key->flags = segment.flags;
    key->length = ReadU16(s + kSegmentKeyLength);
    key->entrySize = ReadU16(s + kSegmentEntrySize);
    key->dupOffset = ReadU16(s + kSegmentDupOffset);
  }
  key->segments.push_back(segment);
  return util::Status::Ok();
}

// Checks that the segments add up to the key length, that the key is at most kMaxKeyLength, and
// that the index entry size matches one of the two entry layouts and fits a page.
util::Status BtrieveFile::CheckKeyEntries(std::uint16_t k, KeyDef* key) const {
  const std::uint32_t ps = facts_.pageSize;
  std::uint32_t sum = 0;
  for (const SegmentDef& segment : key->segments)
    sum += segment.length;
  if (sum != key->length) {
    return util::Status::Error(kStatusIoError,
                               "key " + Num(k) + ": key length " + Num(key->length) +
                                   " differs from the sum of its segment lengths, " + Num(sum));
  }
  if (key->length > kMaxKeyLength) {
    return util::Status::Error(
        kStatusIoError, "key " + Num(k) + ": key length " + Num(key->length) + " exceeds 255");
  }
  // The entry size tells the kinds of key apart: linked duplicates carry two record addresses.
  const bool duplicates = (key->flags & kKeyDuplicates) != 0;
  // A key with the duplicates flag but the non-linked entry size passes the next test and is read
  // as non-linked.
  if (duplicates && key->entrySize == key->length + kLinkedEntryExtra) {
    key->linkedDuplicates = true;
  } else if (key->entrySize != key->length + kUniqueEntryExtra) {
    return util::Status::Error(
        kStatusNotBtrieveFile,
        "key " + Num(k) + ": index entry size " + Num(key->entrySize) + "; expected " +
            Num(key->length + kUniqueEntryExtra) + " (key length " + Num(key->length) + " + 8)" +
            (duplicates ? " or " + Num(key->length + kLinkedEntryExtra) + " with linked duplicates"
                        : ""));
  }
  if (kIndexEntries + key->entrySize > ps) {
    return util::Status::Error(kStatusIoError, "key " + Num(k) + ": index entry size " +
                                                   Num(key->entrySize) +
                                                   " does not fit a page of " + Num(ps) +
                                                   " bytes with its 16-byte header");
  }
  return util::Status::Ok();
}

util::Status BtrieveFile::CheckSlotLayout(std::uint32_t linkedKeys) const {
  const std::uint32_t ps = facts_.pageSize;
  // For example, a 6.x variable-length file with 100-byte records and one linked key needs 2 + 100
  // + 4 + 8 = 114 bytes.
  const std::uint32_t expected = facts_.slotPrefix + facts_.recordLength +
                                 (facts_.variableLength ? kVariablePointerSize : 0u) +
                                 kDuplicatePairSize * linkedKeys;
  if (expected != facts_.physicalRecordLength) {
    return util::Status::Error(
        kStatusNotBtrieveFile,
        "physical record length at " + Offset(kFcrPhysicalLength) + " is " +
            Num(facts_.physicalRecordLength) + "; the record layout needs " + Num(expected) + " (" +
            (facts_.slotPrefix ? "2-byte prefix + " : "") + "record length " +
            Num(facts_.recordLength) + (facts_.variableLength ? " + 4-byte variable pointer" : "") +
            " + " + Num(linkedKeys) + " linked-duplicate keys x 8)");
  }
  // At least one slot must fit after the data-page header, so slotsPerPage_ is never 0.
  if (expected + kDataPageHeader > ps) {
    return util::Status::Error(kStatusNotBtrieveFile,
                               "page size at " + Offset(kFcrPageSize) + " is " + Num(ps) +
                                   ", too small for one record slot of " + Num(expected) +
                                   " bytes and the " + Num(kDataPageHeader) +
                                   "-byte page header; expected at least " +
                                   Num(expected + kDataPageHeader));
  }
  // Each linked-duplicate key's [previous][next] pair lies after the record, inside the slot.
  const std::uint32_t pairsStart = facts_.slotPrefix + facts_.recordLength;
  // Each pair must lie wholly after the record inside the slot. With a 114-byte slot, pairsStart
  // is 102 and offsets 102 to 106 pass. Offset 107 fails, because 107 + 8 > 114.
  for (const KeyDef& key : facts_.keys) {
    if (key.linkedDuplicates && (key.dupOffset < pairsStart || key.dupOffset + kDuplicatePairSize >
                                                                   facts_.physicalRecordLength)) {
      return util::Status::Error(
          kStatusIoError,
          "key " + Num(static_cast<std::size_t>(&key - facts_.keys.data())) +
              ": duplicate pointer offset " + Num(key.dupOffset) + "; expected " + Num(pairsStart) +
              " to " + Num(facts_.physicalRecordLength - kDuplicatePairSize) +
              ", after the record in its " + Num(facts_.physicalRecordLength) + "-byte slot");
    }
  }
  return util::Status::Ok();
}

void BtrieveFile::PrepareDataPages() {
  const std::uint32_t ps = facts_.pageSize;
  const std::uint32_t physlen = facts_.physicalRecordLength;
  pageShift_ = 0;
  // pageShift_ is set to the base-2 log of a power-of-two page size from 512 to 4096. It stays 0
  // for sizes such as 1536.
  for (std::uint32_t shift = 9; shift <= 12; ++shift) {
    if (ps == (1u << shift)) pageShift_ = shift;
  }
  // Maps an offset within a data page to the 1-based number of the slot starting there, and to 0
  // anywhere else. The offset kDataPageHeader maps to 1, and kDataPageHeader + physlen maps to 2.
  slotAt_.assign(ps, 0);
  std::uint16_t slot = 0;
  for (std::uint32_t offset = kDataPageHeader; offset + physlen <= ps; offset += physlen) {
    slotAt_[offset] = ++slot;
  }
  // Every page starts unclassified except page 0, which holds the control record and never holds
  // data.
  isDataPage_.assign(facts_.pageCount, kPageUnknown);
  if (!isDataPage_.empty()) isDataPage_[0] = kPageOther;
  slotsPerPage_ = (ps - kDataPageHeader) / physlen;
  // Counted over the pages the header names, not only those the file holds.
  pageCapacity_ = std::uint64_t{facts_.namedPageCount} * slotsPerPage_;
}

// A page is data when PageOf finds it under the data type and it names itself. In 6.x, the table
// type already decides this; in 5.x, the usage word's data bit must also be set. The verdict is
// stored in isDataPage_.
std::uint8_t BtrieveFile::ClassifyPage(std::uint32_t page) const {
  const std::uint8_t* bytes = PageOf(page, kPageTypeData);
  const bool data = bytes != nullptr && (facts_.version == FormatVersion::kV6 ||
                                         (ReadU16(bytes + kPageUsage) & kPageDataBit) != 0);
  isDataPage_[page] = data ? kPageData : kPageOther;
  return isDataPage_[page];
}

// Runs once per file and is started by any of the three accessors below. It classifies pages 1 to
// pageCount - 1 and counts the data pages. It also counts as damaged each page that could have
// held records but failed its check, and every page lost past pageCount.
void BtrieveFile::ScanDataPages() const {
  if (scanned_) return;
  scanned_ = true;
  std::uint64_t dataPages = 0;
  const bool v6 = facts_.version == FormatVersion::kV6;
  for (std::uint32_t page = 1; page < facts_.pageCount; ++page) {
    std::uint8_t kind = isDataPage_[page];
    if (kind == kPageUnknown) kind = ClassifyPage(page);
    if (kind == kPageData) {
      ++dataPages;
      continue;
    }
    // 6.x says which pages hold data; a 5.x page that does not name itself could have, and
    // so could one the file no longer holds.
    bool damaged = false;
    if (v6) {
      damaged = typeOfLogical_[page] == kPageTypeData;
    } else {
      const std::uint8_t* bytes = PhysicalPage(page);
      // A 5.x page that names itself but lacks the data bit is an index or other page, not damage.
      damaged = bytes == nullptr || ReadSwapped32(bytes + kPageReference) != page;
    }
    if (damaged) CountDamagedPage(page);
  }
  // The pages a copy that stopped early has lost could each have held records (which of them
  // did is not known; 6.x pages whose table is in the file were counted above by their type).
  // Counted without a step per page: a damaged count may name millions.
  if (facts_.namedPageCount > facts_.pageCount) {
    const std::uint32_t lost = facts_.namedPageCount - facts_.pageCount;
    // The list stops at DamageFacts::kMaxPages, but the count below adds every lost page.
    for (std::uint32_t page = facts_.pageCount;
         page < facts_.namedPageCount && damagedPageList_.size() < DamageFacts::kMaxPages; ++page)
      damagedPageList_.push_back(page);
    damagedPages_ += lost;
  }
  // Only slots of checked data pages can be read, so no more records than these exist.
  slotCapacity_ = dataPages * slotsPerPage_;
}

std::uint64_t BtrieveFile::SlotCapacity() const {
  ScanDataPages();
  return slotCapacity_;
}

std::uint64_t BtrieveFile::DamagedPages() const {
  ScanDataPages();
  return damagedPages_;
}

const std::vector<std::uint32_t>& BtrieveFile::DamagedPageList() const {
  ScanDataPages();
  return damagedPageList_;
}

// Pages of a partial last page are never handed out. bytes_.Page may still answer null if the load
// fails.
const std::uint8_t* BtrieveFile::PhysicalPage(std::uint32_t physical) const {
  if (physical >= facts_.physicalPageCount) return nullptr;
  return bytes_.Page(physical);
}

// Called by FileBytes for a run of pages whose bytes are being released. A page's data verdict is
// cleared only when these bytes are the ones that verdict rests on, so the next DataPage call or
// scan checks the page again.
void BtrieveFile::Evicted(void* self, std::size_t firstPage, const std::uint8_t* bytes,
                          std::size_t pages) {
  auto* file = static_cast<BtrieveFile*>(self);
  const std::uint32_t ps = file->facts_.pageSize;
  const bool v6 = file->facts_.version == FormatVersion::kV6;
  for (std::size_t i = 0; i < pages; ++i) {
    // A checked data page names itself: the page its bytes name is the only one that can be
    // marked as a data page on their strength.
    const std::uint32_t page = file->PageNumberOf(ReadSwapped32(bytes + i * ps + kPageReference));
    const std::size_t physical = firstPage + i;
    if (page >= file->isDataPage_.size() || file->isDataPage_[page] != kPageData) continue;
    // isDataPage_ and physicalOfLogical_ both have pageCount entries in 6.x, so the bound check
    // above also covers this index.
    if (v6 && file->physicalOfLogical_[page] != physical) continue;
    if (!v6 && page != physical) continue;
    file->isDataPage_[page] = kPageUnknown;
  }
}

void BtrieveFile::CountDamagedPage(std::uint32_t page) const {
  // The count always grows, but the list keeps at most kMaxPages entries.
  ++damagedPages_;
  if (damagedPageList_.size() < DamageFacts::kMaxPages) damagedPageList_.push_back(page);
}

void BtrieveFile::CheckLength(std::uint64_t needed) {
  const std::uint64_t held = facts_.physicalPageCount;
  // A last page cut off part way is a page the file no longer holds.
  if (size_ % facts_.pageSize != 0) needed = std::max(needed, held + 1);
  if (needed <= held) return;
  cutReason_ = "cut short: the header names " + Num(needed) + " pages, the file holds " + Num(held);
}

// Tells whether a page the header names is missing because the file ends early or could not be
// read again. A page at or past namedPageCount is never cut, it simply does not exist.
bool BtrieveFile::CutOff(std::uint32_t page) const {
  if (page >= facts_.namedPageCount) return false;
  // This test is reached only after some load has failed, so a fully readable file skips the extra
  // page read.
  if (page < facts_.pageCount && !bytes_.LoadFailure().empty()) {
    // Read since open, the file may have lost the page.
    const std::uint32_t physical =
        facts_.version == FormatVersion::kV5 ? page : physicalOfLogical_[page];
    if (physical < facts_.physicalPageCount && PhysicalPage(physical) == nullptr) return true;
  }
  if (cutReason_.empty()) return false;
  if (facts_.version == FormatVersion::kV5) return page >= facts_.physicalPageCount;
  // 6.x: a page whose table went with the end of the file, or that the table puts past it.
  return page >= physicalOfLogical_.size() ||
         (typeOfLogical_[page] != 0 && physicalOfLogical_[page] >= facts_.physicalPageCount);
}

// A 6.x reference carries the page type in its top byte, as PageOf builds it. The mask leaves the
// logical page number.
std::uint32_t BtrieveFile::PageNumberOf(std::uint32_t reference) const {
  return facts_.version == FormatVersion::kV6 ? reference & kPageNumberMask : reference;
}

// Each collating sequence page is loaded once. Segments that name the same page share one index
// into facts_.acs.
util::Status BtrieveFile::LoadAcs(std::uint32_t reference, int* index) {
  for (std::size_t i = 0; i < acsPages_.size(); ++i) {
    if (acsPages_[i] == reference) {
      *index = static_cast<int>(i);
      return util::Status::Ok();
    }
  }
  // In 6.x, the page is found through the allocation table under the collating type. In 5.x, the
  // number is a physical page.
  const std::uint8_t* page = facts_.version == FormatVersion::kV6 ? PageOf(reference, kPageTypeAcs)
                                                                  : PhysicalPage(reference);
  if (page == nullptr) {
    return util::Status::Error(
        kStatusIoError,
        "its alternate collating sequence page " + Num(reference) +
            (facts_.version == FormatVersion::kV6
                 ? " is not a collating sequence page ('A') of the page allocation table"
                 : " lies outside the file (" + Num(facts_.physicalPageCount) + " pages)"));
  }
  if (page[kAcsMarker] != kAcsMarkerValue) {
    return util::Status::Error(kStatusIoError, "its alternate collating sequence page " +
                                                   Num(reference) +
                                                   " has byte 6 = " + Hex8(page[kAcsMarker]) +
                                                   "; expected " + Hex8(kAcsMarkerValue));
  }
  AcsTable table;
  // The name stops at the first 0 and then has trailing characters trimmed. The map is copied
  // whole from kAcsTable.
  for (std::size_t i = kAcsName; i < kAcsName + kAcsNameLength && page[i] != 0; ++i)
    table.name.push_back(static_cast<char>(page[i]));
  table.name.resize(util::TrimEnd(table.name).size());
  static_assert(sizeof table.map == kAcsTableSize);
  std::memcpy(table.map.data(), page + kAcsTable, kAcsTableSize);
  facts_.acs.push_back(std::move(table));
  acsPages_.push_back(reference);
  *index = static_cast<int>(facts_.acs.size() - 1);
  return util::Status::Ok();
}

// Answers a page's bytes only when the page is found and names itself. In 5.x, page 0 is refused
// and the page must hold its own number at kPageReference. In 6.x, the logical page must be in the
// table with the expected type, mapped inside the file, and must hold type << 24 | page.
const std::uint8_t* BtrieveFile::PageOf(std::uint32_t page, std::uint8_t type) const {
  if (facts_.version == FormatVersion::kV5) {
    if (page == 0) return nullptr;
    const std::uint8_t* bytes = PhysicalPage(page);
    return bytes != nullptr && ReadSwapped32(bytes + kPageReference) == page ? bytes : nullptr;
  }
  if (page == 0 || page >= physicalOfLogical_.size() || typeOfLogical_[page] != type ||
      physicalOfLogical_[page] >= facts_.physicalPageCount) {
    return nullptr;
  }
  const std::uint8_t* bytes = PhysicalPage(physicalOfLogical_[page]);
  if (bytes == nullptr) return nullptr;
  std::uint32_t own = (static_cast<std::uint32_t>(type) << 24) | page;
  return ReadSwapped32(bytes + kPageReference) == own ? bytes : nullptr;
}

// In 5.x, an index page is any page that names itself and lacks the data bit. In 6.x, each key has
// its own page type, kPageTypeIndex + key, which the reference's top byte must carry.
const std::uint8_t* BtrieveFile::IndexPage(std::uint32_t reference, int key) const {
  if (facts_.version == FormatVersion::kV5) {
    const std::uint8_t* page = PageOf(reference, 0);
    return page != nullptr && !(ReadU16(page + kPageUsage) & kPageDataBit) ? page : nullptr;
  }
  std::uint8_t type = static_cast<std::uint8_t>(kPageTypeIndex + key);
  if ((reference >> 24) != type) return nullptr;
  return PageOf(reference & kPageNumberMask, type);
}

// Classifies the page on first use and answers null for pages past the table or not holding data.
const std::uint8_t* BtrieveFile::DataPage(std::uint32_t page) const {
  if (page >= isDataPage_.size()) return nullptr;
  const std::uint8_t kind =
      isDataPage_[page] == kPageUnknown ? ClassifyPage(page) : isDataPage_[page];
  if (kind != kPageData) return nullptr;
  return bytes_.Page(PhysicalOf(page));
}

// For callers that need only the slot's bytes: the page and slot number are worked out and
// discarded.
const std::uint8_t* BtrieveFile::Slot(std::uint32_t address) const {
  std::uint32_t page = 0;
  std::uint32_t index = 0;
  return Slot(address, &page, &index);
}

// Appends the fixed part, without the slot prefix, to out. For a variable-length file, it then
// follows the chain of fragments through variable pages and appends each one's bytes. On damage,
// it answers IoError and, if note is given, fills in the page to blame and the reason.
std::int16_t BtrieveFile::ReadRecord(const std::uint8_t* slot, std::vector<std::uint8_t>* out,
                                     DamageNote* note) const {
  const std::uint8_t* fixed = slot + facts_.slotPrefix;
  out->insert(out->end(), fixed, fixed + facts_.recordLength);
  if (!facts_.variableLength) return kStatusOk;

  const std::uint32_t ps = facts_.pageSize;
  const bool v6 = facts_.version == FormatVersion::kV6;
  const std::uint8_t* pointer = fixed + facts_.recordLength;
  std::uint32_t pageNumber = 0;
  std::uint32_t fragment = 0;
  // The page holding the pointer followed: the record's own page (every checked page carries
  // its own number or reference first), then each variable page the chain leaves.
  std::uint32_t holder = PageNumberOf(ReadSwapped32(bytes_.PageStartOf(slot) + kPageReference));
  auto damage = [&](std::uint32_t at, std::string why) {
    if (note != nullptr) {
      note->page = at;
      note->reason = std::move(why);
    }
    return kStatusIoError;
  };
  auto unsound = [&] {
    return damage(pageNumber, "variable page " + Num(pageNumber) + ": fragment " + Num(fragment) +
                                  " of a record's variable part is not a sound fragment");
  };
  // Every fragment that points on takes at least four bytes of some page, so a chain longer
  // than this goes round in a circle.
  std::size_t stepsLeft = size_ / kVariablePointerSize + 1;
  while (ReadU32(pointer) != kNoPointer) {
    pageNumber = VariablePointerPage(pointer);
    fragment = pointer[kVariablePointerFragment];
    // The test comes after the decrement, so exactly stepsLeft fragments can be followed before
    // the chain is called circular.
    if (stepsLeft-- == 0) {
      return damage(
          holder, "page " + Num(holder) + ": a record's chain of fragments goes round in a circle");
    }
    const std::uint8_t* page = PageOf(pageNumber, kPageTypeVariable);
    // A pointer into pages lost at the file's end reports the cut reason rather than a bad
    // pointer.
    if (page == nullptr && CutOff(pageNumber)) return damage(pageNumber, cutReason_);
    if (page == nullptr || (ReadU16(page + kPageUsage) & kPageDataBit)) {
      return damage(holder, "page " + Num(holder) + ": a record's variable part points to page " +
                                Num(pageNumber) + ", which is not a variable page");
    }
    std::uint32_t count = ReadU16(page + kVariableFragmentCount);
    // The fragment table grows backward from the page's end. Entry f lies at ps -
    // kFragmentEntrySize * (f + 1), and count + 1 entries are held, so tableStart is where the
    // table begins.
    std::uint32_t tableStart = ps - kFragmentEntrySize * (count + 1);
    // The table must leave the variable page's header clear, and the fragment index must name one
    // of its count fragments.
    if (kFragmentEntrySize * (count + 1) > ps - kVariableData || fragment >= count) {
      return unsound();
    }
    auto entry = [&](std::uint32_t f) { return ReadU16(page + ps - kFragmentEntrySize * (f + 1)); };
    std::uint16_t startEntry = entry(fragment);
    if (startEntry == kFragmentDeleted) return unsound();
    std::uint32_t start = startEntry & kFragmentOffsetMask;
    std::uint32_t end = tableStart;
    // A fragment ends where the next fragment that is not deleted begins, or at the table if none
    // follows.
    for (std::uint32_t g = fragment + 1; g <= count; ++g) {
      if (entry(g) != kFragmentDeleted) {
        end = entry(g) & kFragmentOffsetMask;
        break;
      }
    }
    if (start < kVariableData || end < start || end > tableStart) return unsound();
    // In 6.x every fragment starts with the next pointer, while in 5.x only flagged ones do. The
    // pointer moves into this page, and the fragment's data starts after it.
    bool chained = v6 || (startEntry & kFragmentChained);
    if (chained) {
      if (end - start < kVariablePointerSize) return unsound();
      pointer = page + start;
      holder = pageNumber;
      start += kVariablePointerSize;
    }
    // The record can never exceed the file's length plus its fixed part, so a loop of unusual
    // shape still stops here.
    if (out->size() + (end - start) > size_ + facts_.recordLength) {
      return damage(pageNumber, "variable page " + Num(pageNumber) +
                                    ": a record's variable part is longer than the file");
    }
    out->insert(out->end(), page + start, page + end);
    // An unchained 5.x fragment holds the rest of the record.
    if (!chained) break;
  }
  return kStatusOk;
}

}  // namespace wl::btrieve
