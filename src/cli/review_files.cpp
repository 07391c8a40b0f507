/*
 * Carries the lines an interrupted run left in its rejects or changes file into the new run's
 * file, then filters the new run's lines against them. Carry reads the old file in 64 KiB chunks,
 * splits it at line breaks and hands each line to Identify; each accepted line's identity hash is
 * counted in lines_ and the line is passed to `write` with its break. Fresh later looks up each
 * new line's identity in that same map, so Carry has to run first: with an empty map every line is
 * fresh.
 */
#include "cli/review_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>

#include "output/output_connection.h"
#include "util/table.h"

namespace wl::cli {
namespace {

using Json = nlohmann::json;

// Far beyond the longest line a run writes (a refused row with all its old fields, every
// character escaped); a longer one is no line of ours.
constexpr std::size_t kMaxLineBytes = 1 << 20;

std::string Text(const Json& object, const char* field) {
  const auto found = object.find(field);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// A rejects line's identity is its whole text and needs a non-empty string "outcome". A changes
// line's identity is its table, column and dumped key joined by line breaks, and it counts only
// when the table and column are written columns and the rule is one of the four supply names.
bool CarriedLines::Identify(std::string_view line, bool earlier, std::string& identity,
                            CarriedValue& value) const {
  // Parsing without exceptions turns bad JSON into a discarded value, which is no object, so a
  // malformed line is simply not identified.
  const Json json = Json::parse(line, nullptr, false);
  if (!json.is_object()) return false;
  if (kind_ == ReviewFile::kRejects) {
    const std::string outcome = Text(json, "outcome");
    if (outcome.empty()) return false;
    if (earlier && (outcome == "not_converted" || Text(json, "statement") == "Commit"))
      return false;
    identity.assign(line);
    return true;
  }
  const std::string table = Text(json, "table"), column = Text(json, "column");
  const std::string rule = Text(json, "rule");
  const auto key = json.find("key");
  if (key == json.end() || !key->is_object()) return false;
  bool known = false;
  for (const util::Table each : util::kTables) {
    if (util::TableName(each) != table) continue;
    const auto columns = output::WrittenColumns(each);
    // The value's ordinal is the column's position in the table's written columns; the loop does
    // not stop at a match, so a later equal name would win.
    for (std::size_t ordinal = 0; ordinal < columns.size(); ++ordinal) {
      if (columns[ordinal] != column) continue;
      value.table = each;
      value.ordinal = static_cast<std::int16_t>(ordinal);
      known = true;
    }
  }
  if (!known) return false;
  known = false;
  for (const conversion::Supply supply :
       {conversion::Supply::kDate, conversion::Supply::kEventNumber, conversion::Supply::kMonth,
        conversion::Supply::kNumber}) {
    if (conversion::SupplyName(supply) != rule) continue;
    value.supply = supply;
    known = true;
  }
  if (!known) return false;
  // nlohmann::json keeps object members sorted, so one key written with its fields in any order
  // dumps to the same text and gives the same identity.
  identity = table + '\n' + column + '\n' + key->dump();
  return true;
}

bool CarriedLines::Carry(const std::string& path,
                         const std::function<void(std::string_view)>& write, std::string& error) {
  struct stat info {};
  // lstat does not follow a link; a missing path, a link or a device returns true with nothing
  // carried and nothing counted.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  std::string line, identity;
  bool tooLong = false;
  // Runs once per complete line. A line that grew too long or is not identified only raises
  // leftOut_; any other line raises the count for its identity's hash and is written with its
  // break restored.
  const auto take = [&] {
    CarriedValue value{};
    if (tooLong || !Identify(line, /*earlier=*/true, identity, value)) {
      ++leftOut_;
      return;
    }
    ++lines_[std::hash<std::string>{}(identity)];
    if (kind_ == ReviewFile::kChanges) values_.push_back(value);
    ++carried_;
    line += '\n';
    write(line);
  };
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    // A line that spans two chunks builds up in `line`. Once adding the next piece would pass
    // kMaxLineBytes, the text is dropped and the rest is skipped up to the next break, where take
    // counts it as left out.
    for (std::size_t at = 0; at < got;) {
      const char* end = static_cast<const char*>(std::memchr(buffer + at, '\n', got - at));
      const std::size_t stop = end != nullptr ? static_cast<std::size_t>(end - buffer) : got;
      if (!tooLong) {
        if (line.size() + (stop - at) > kMaxLineBytes) {
          tooLong = true;
          line.clear();
        } else {
          line.append(buffer + at, stop - at);
        }
      }
      at = stop;
      if (end == nullptr) break;
      ++at;
      take();
      line.clear();
      tooLong = false;
    }
  }
  if (std::ferror(file.get()) != 0) {
    error = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  // A last line without its break was cut short by the run that wrote it.
  if (!line.empty() || tooLong) ++leftOut_;
  return true;
}

bool CarriedLines::Fresh(std::string_view line) {
  if (lines_.empty()) return true;
  // Carried identities were taken without the break, so one trailing break is dropped before
  // comparing.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // A rejects line is its own identity: only a changes line is read.
  std::string identity;
  CarriedValue value{};
  if (kind_ == ReviewFile::kRejects) {
    identity.assign(line);
  } else if (!Identify(line, /*earlier=*/false, identity, value)) {
    return true;
  }
  const auto found = lines_.find(std::hash<std::string>{}(identity));
  if (found == lines_.end() || found->second == 0) return true;
  // Only a rejects match uses up its carried line: two equal carried lines hide the first two
  // equal new lines, and a third is written. A changes row stays hidden however often it recurs.
  if (kind_ == ReviewFile::kRejects) --found->second;
  return false;
}

}  // namespace wl::cli
