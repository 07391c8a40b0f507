/*
 * Turns the conversion's observer callbacks into rows of a ReviewStore's lists. Each callback
 * reads the event, converting failures and unconverted records to a Reject. It flattens the event
 * into a fixed array of cells in the order of the list's columns and passes it to Keep. Keep adds
 * the row to the store and counts it per list. Supplied values arrive through OnRowCommitted, one
 * review row per value.
 */
#include "review/review_collector.h"

#include <string>
#include <string_view>

#include "review/changes.h"
#include "review/rejects.h"

namespace wl::review {
namespace {

// The old record's linking fields, as one text: "KEY / DATE / NUMBER".
std::string KeyText(const Reject& reject) {
  // Absent parts are skipped rather than left empty. Example: key "K1", date "D", no number gives
  // "K1 / D".
  std::string key = reject.vehicleKey;
  for (const std::optional<std::string>& part : {reject.eventDate, reject.eventNumber}) {
    if (part) key += " / " + *part;
  }
  return key;
}

// A record's fields one to a line, "Name: text"; the event's linking fields a part or picture
// took follow, marked as the event's.
std::string FieldsText(const Reject& reject) {
  std::string text;
  const auto add = [&text](std::string_view prefix, const std::string& name,
                           const std::string& value) {
    // A newline goes only between entries, so the text has no trailing newline; a reject with no
    // fields gives empty text, stored as NULL.
    if (!text.empty()) text += '\n';
    text.append(prefix).append(name).append(": ").append(value);
  };
  for (const auto& [name, value] : reject.record)
    add("", name, value);
  for (const auto& [name, value] : reject.event)
    add("event's ", name, value);
  return text;
}

// Empty texts become NULL cells, which the store reads back as empty text.
ReviewCell TextOrNothing(std::string text) {
  if (text.empty()) return std::monostate{};
  return ReviewCell(std::move(text));
}

// Takes any optional-like value; absent gives NULL, present is widened to int64, the only number
// type a cell holds.
ReviewCell NumberOrNothing(const auto& number) {
  if (!number) return std::monostate{};
  return static_cast<std::int64_t>(*number);
}

}  // namespace

bool ReviewCollector::AnyKept() const {
  for (const std::int64_t kept : kept_)
    if (kept > 0) return true;
  return false;
}

void ReviewCollector::Keep(ReviewList list, std::span<const ReviewCell> cells) {
  store_.Add(list, cells);
  // Counted even when the store has failed and silently dropped the row, so Kept counts rows
  // offered to the store.
  ++kept_[static_cast<std::size_t>(list)];
}

void ReviewCollector::OnFailure(const conversion::Failure& failure) {
  const Reject reject = RejectOf(failure);
  std::string copy;
  // sameAsStored has three states: absent leaves the cell NULL, true marks an exact copy, false
  // names the differing columns. Example: differs {"Date", "Km"} gives "differs in Date, Km".
  if (reject.sameAsStored) {
    if (*reject.sameAsStored) {
      copy = "a copy of the stored row";
    } else {
      copy = "differs in";
      for (std::size_t i = 0; i < reject.differs.size(); ++i)
        copy += (i == 0 ? " " : ", ") + reject.differs[i];
    }
  }
  // The order must match kRefusedColumns; position sits at column 2, the list's one number column.
  const std::array<ReviewCell, 8> cells = {
      TextOrNothing(reject.table),      TextOrNothing(KeyText(reject)),
      NumberOrNothing(reject.position), TextOrNothing(reject.statement),
      TextOrNothing(reject.column),     TextOrNothing(reject.message),
      TextOrNothing(std::move(copy)),   TextOrNothing(FieldsText(reject)),
  };
  Keep(ReviewList::kRefused, cells);
}

void ReviewCollector::OnUnconverted(const conversion::Unconverted& records) {
  const Reject reject = RejectOf(records);
  // Unmatched records get their own list; everything else told here goes to the not-reached list.
  if (reject.outcome == "unmatched") {
    const std::array<ReviewCell, 5> cells = {
        TextOrNothing(reject.table),       TextOrNothing(KeyText(reject)),
        NumberOrNothing(reject.position),  TextOrNothing(reject.reason),
        TextOrNothing(FieldsText(reject)),
    };
    Keep(ReviewList::kUnmatched, cells);
    return;
  }
  std::string pages;
  if (reject.pages) {
    // Example: pages {3, 7, 12} gives "3, 7, 12"; an absent or empty list becomes NULL.
    for (const std::uint32_t page : *reject.pages)
      pages += (pages.empty() ? "" : ", ") + std::to_string(page);
  }
  // Records, status and operation sit at columns 2, 4 and 5, the not-reached list's number
  // columns.
  const std::array<ReviewCell, 7> cells = {
      TextOrNothing(reject.table),    TextOrNothing(reject.file),
      NumberOrNothing(reject.count),  TextOrNothing(std::move(pages)),
      NumberOrNothing(reject.status), NumberOrNothing(reject.operation),
      TextOrNothing(reject.reason),
  };
  Keep(ReviewList::kNotReached, cells);
}

void ReviewCollector::OnRowCommitted(const conversion::SuppliedRow& row) {
  std::string key;
  // Key parts are joined with " / " as in KeyText. Example: {"K1", "5"} gives "K1 / 5".
  for (const std::string& part : row.key) {
    if (!key.empty()) key += " / ";
    key += part;
  }
  const std::string_view table = conversion::TableName(row.table);
  for (const conversion::SuppliedValue& value : row.values) {
    // Table, column, key and rule are always text, even when empty. Only the old and the stored
    // value may be NULL.
    const std::array<ReviewCell, 6> cells = {
        std::string(table),
        std::string(ColumnName(row.table, value.ordinal)),
        key,
        std::string(conversion::SupplyName(value.supply)),
        TextOrNothing(value.old),
        value.stored ? ReviewCell(*value.stored) : ReviewCell(std::monostate{}),
    };
    Keep(ReviewList::kSupplied, cells);
  }
}

}  // namespace wl::review
