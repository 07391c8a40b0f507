/*
 * Builds the report's Reject records from the conversion's two kinds of loss: a refused statement,
 * and records that became no row. Each borrowed text is copied into owned strings. Optional parts
 * are set only when the source has them, and the column name is looked up by ordinal through
 * ColumnName.
 */
#include "review/rejects.h"

#include <span>
#include <string_view>

#include "review/changes.h"

namespace wl::review {
namespace {

std::vector<std::pair<std::string, std::string>> Fields(
    std::span<const conversion::NamedText> fields) {
  // One (name, text) pair per field, in the source's order.
  std::vector<std::pair<std::string, std::string>> copied;
  for (const conversion::NamedText& field : fields)
    copied.emplace_back(field.name, field.text);
  return copied;
}

}  // namespace

Reject RejectOf(const conversion::Failure& failure) {
  Reject reject;
  // A failure without a table, such as the run's final commit, keeps `table` empty.
  if (failure.table) reject.table = std::string(conversion::TableName(*failure.table));
  reject.vehicleKey = std::string(failure.vehicleKey);
  if (failure.eventDate) reject.eventDate = std::string(*failure.eventDate);
  if (failure.eventNumber) reject.eventNumber = std::string(*failure.eventNumber);
  reject.ordinal = failure.ordinal;
  // Needs both table and ordinal; an ordinal the table lacks still gives an empty name.
  if (failure.table && failure.ordinal)
    reject.column = std::string(ColumnName(*failure.table, *failure.ordinal));
  reject.statement = std::string(failure.statement);
  // The status's own text becomes the message shown in the report.
  reject.message = failure.status.ToString();
  reject.record = Fields(failure.record);
  reject.event = Fields(failure.event);
  reject.sameAsStored = failure.sameAsStored;
  reject.differs.assign(failure.differs.begin(), failure.differs.end());
  reject.position = failure.position;
  return reject;
}

Reject RejectOf(const conversion::Unconverted& records) {
  Reject reject;
  reject.table = std::string(conversion::TableName(records.table));
  // Replaces the default "refused" with the source's outcome.
  reject.outcome = std::string(records.outcome);
  reject.vehicleKey = std::string(records.vehicleKey);
  if (records.eventDate) reject.eventDate = std::string(*records.eventDate);
  if (records.eventNumber) reject.eventNumber = std::string(*records.eventNumber);
  reject.record = Fields(records.record);
  reject.position = records.position;
  // The count is set only for a line with no record fields, which stands for several records; a
  // line with one record's fields has none.
  if (records.record.empty()) reject.count = records.count;
  reject.reason = std::string(records.reason);
  reject.file = std::string(records.file);
  reject.status = records.status;
  reject.operation = records.operation;
  // Unknown pages stay none; a known but empty list becomes an empty vector, which the report can
  // tell apart from unknown.
  if (records.pagesKnown) reject.pages.emplace(records.pages.begin(), records.pages.end());
  return reject;
}

}  // namespace wl::review
