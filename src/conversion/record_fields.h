#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/observers.h"
#include "legacy/record_buffer.h"
#include "platform/host/codepage.h"

namespace wl::conversion {

// The name a field of a table's old record goes by where a user reads it (the rejects): the
// linking fields by their own names (VehicleKey, EventDate, EventNumber), any other field by
// the first column of the table's own rows that it feeds (PART_NUMBER), and "field N" only
// where it feeds none. An index past the record's last field answers the empty text.
std::string_view RecordFieldName(Table table, std::size_t field);

// How many fields the table's old record has.
std::size_t RecordFieldCount(Table table);

// Named texts of old fields, as the rejects show them (RecordFieldName, trailing blanks removed,
// UTF-8): the texts are kept here, the views handed on point into them.
class NamedFields {
 public:
  explicit NamedFields(const host::CodePage& codePage) : codePage_(codePage) {}

  template <typename Layout>
  void AddAll(Table table, const legacy::RecordBuffer<Layout>& record) {
    for (std::size_t i = 0; i < legacy::RecordBuffer<Layout>::kFieldCount; ++i)
      Add(std::string(RecordFieldName(table, i)), record.Field(i));
  }
  // Every field of a record of `table` as read: split by the table's layout, blank where the
  // record is shorter.
  void AddRecord(Table table, std::string_view bytes);
  void Add(std::string name, std::string_view field);
  // Valid while this object lives and gets no more fields.
  std::span<const NamedText> Views();

 private:
  const host::CodePage& codePage_;
  std::vector<std::pair<std::string, std::string>> fields_;
  std::vector<NamedText> views_;
};

}  // namespace wl::conversion
