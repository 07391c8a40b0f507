#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace wl::review {

// The lists a person reviews after a run: what did not become a row, and what the rules made
// up. Column 0 of every list is the table, by which a list is filtered.
enum class ReviewList : std::uint8_t {
  kRefused,     // rows the database refused
  kUnmatched,   // old records the walk never offered
  kNotReached,  // old files with records that could not be read (and runs stopped short)
  kSupplied,    // values the rules supplied to stored rows
};
inline constexpr int kReviewListCount = 4;

// The column headings of a list, as shown and as written in the first line of its CSV.
std::span<const std::string_view> ReviewColumns(ReviewList list);
// Whether a column holds numbers, sorted as numbers.
bool IsNumberColumn(ReviewList list, int column);

// One cell as added: nothing, a number or a text (UTF-8).
using ReviewCell = std::variant<std::monostate, std::int64_t, std::string>;

// Which part of a list to read: the rows of one table (empty: all), sorted by a column.
struct ReviewView {
  std::string table;
  int sortColumn = -1;  // -1: in the order the rows were added
  bool descending = false;
};

// What a run gave to review, kept in a private temporary database: its rows go to disk as its
// cache fills, no file of it is named or left behind, and they are read back a page at a time,
// so a run that supplies millions of values costs a few megabytes of memory. A failure (no
// room for the temporary file) is remembered and answered by status(); rows after it are
// dropped.
class ReviewStore {
 public:
  ReviewStore();
  ~ReviewStore();
  ReviewStore(const ReviewStore&) = delete;
  ReviewStore& operator=(const ReviewStore&) = delete;

  const util::Status& status() const { return status_; }

  // Adds a row to a list: one cell per column of the list.
  void Add(ReviewList list, std::span<const ReviewCell> cells);

  // How many rows of the list the view shows.
  std::int64_t Count(ReviewList list, const ReviewView& view);
  // At most `limit` rows of the view from `offset` on, each cell as text (nothing: empty).
  std::vector<std::vector<std::string>> Rows(ReviewList list, const ReviewView& view,
                                             std::int64_t offset, int limit);
  // Writes the rows of the view as CSV to `path`: a heading line, then a line per row, fields
  // quoted where they hold a comma, quote, CR or LF (quotes doubled), lines ended CR LF, in
  // UTF-8. The file is put in place whole, under a temporary name first.
  util::Status WriteCsv(ReviewList list, const ReviewView& view, const std::string& path);

 private:
  void Fail(std::string_view what);
  bool Execute(const char* sql);
  // Ends the open transaction, so that reads see every row added.
  void Settle();
  // The query of a view: its rows, or their count.
  std::string Query(ReviewList list, const ReviewView& view, bool count);

  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> inserts_;
  bool inTransaction_ = false;
  int rowsInTransaction_ = 0;
  util::Status status_;
};

// The text of a list's cells joined for one CSV line (without its line end).
std::string CsvLine(std::span<const std::string> fields);

}  // namespace wl::review
