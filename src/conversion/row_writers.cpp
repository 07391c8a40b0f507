#include "conversion/row_writers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <variant>

#include "conversion/value_rules.h"
#include "legacy/status_report.h"
#include "platform/host/date_parser.h"
#include "util/counter_text.h"

namespace wl::conversion {
namespace {

constexpr std::string_view kAddNew = "AddNew";
constexpr std::string_view kUpdate = "Update";
constexpr std::string_view kValue = "Value";

// A record set the open never filled: every statement on it fails, as on an object never set.
dao::Status NoRecordset() {
  return dao::Status::Error(dao::kObjectInvalid, "Object invalid or no longer set.");
}

// MonthKey or MonthName of a value read back from the pending row: a date, or a text the date
// parser reads. Anything else (a null, a number) gives the empty text.
std::string MonthOf(const dao::Value& value, Rule rule) {
  if (const auto* date = std::get_if<host::Date>(&value)) {
    return rule == Rule::kMonthKey ? MonthKey(*date) : MonthName(*date);
  }
  if (const auto* text = std::get_if<std::string>(&value)) {
    return rule == Rule::kMonthKey ? MonthKey(*text) : MonthName(*text);
  }
  return {};
}

// The table whose rows a file's records become; a file index out of range is the vehicles'.
Table TableOfFile(int fileIndex) {
  if (fileIndex < 0 || fileIndex >= kTableCount) return Table::kVehicle;
  return static_cast<Table>(fileIndex);
}

std::string_view OperationName(std::int16_t operation) {
  switch (operation) {
    case legacy::kOpGetFirst:
      return "Get First";
    case legacy::kOpGetNext:
      return "Get Next";
    case legacy::kOpGetGreaterOrEqual:
      return "Get Greater or Equal";
    default:
      return "BTRCALL";
  }
}

// A number as sqlite3 shows a REAL: 15 significant digits, and always a decimal point in the
// digits before any exponent ("73.0", "1.0e+20").
std::string SqliteText(double number) {
  if (number == 0) return "0.0";
  std::string text = fmt::format("{:.15g}", number);
  if (!std::isfinite(number)) return text;
  const std::size_t exponent = text.find('e');
  const std::string_view digits = std::string_view(text).substr(0, exponent);
  if (digits.find('.') == std::string_view::npos)
    text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
  return text;
}

// A value as the database keeps it, in the text sqlite3 shows for it; none for NULL.
std::optional<std::string> StoredText(const dao::Value& value) {
  struct Visitor {
    std::optional<std::string> operator()(dao::Null) const { return std::nullopt; }
    std::optional<std::string> operator()(const std::string& text) const { return text; }
    std::optional<std::string> operator()(double number) const { return SqliteText(number); }
    std::optional<std::string> operator()(std::int16_t number) const {
      return std::to_string(number);
    }
    std::optional<std::string> operator()(std::int32_t number) const {
      return std::to_string(number);
    }
    std::optional<std::string> operator()(bool truth) const { return truth ? "1" : "0"; }
    // A date column keeps ISO text with the time of day; the rules give dates at midnight.
    std::optional<std::string> operator()(const host::Date& date) const {
      return fmt::format("{:04}-{:02}-{:02} 00:00:00", date.year, date.month, date.day);
    }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace

RowWriters::RowWriters(legacy::Gateway& gateway, output::OutputConnection& output, host::Host& host,
                       const host::CodePage& codePage, ConversionRun& run, Trap& trap,
                       RunEvents& events, std::function<bool()> stopRequested,
                       const legacy::FileSetReach& knownDamage)
    : g_(gateway),
      output_(output),
      host_(host),
      codePage_(codePage),
      run_(run),
      trap_(trap),
      events_(events),
      stopRequested_(std::move(stopRequested)),
      knownDamage_(knownDamage),
      rowsStored_(output::OutputWriteProgress(output).stored) {}

void RowWriters::OfferRecord(Table table, RecordAddress address) {
  offered_[static_cast<std::size_t>(table)] = address;
  trap_.SetPosition(table, address);
  if (account_ != nullptr) {
    account_->Offer(
        table, address,
        table == Table::kVehicle ? g_.VehicleRecord().VehicleKey() : std::string_view());
  }
}

void RowWriters::WriteVehicleRow() {
  WriteRow(Table::kVehicle);
}

void RowWriters::WriteMaintenanceRow() {
  WriteRow(Table::kMaintenance);
}

void RowWriters::WritePartRow() {
  WriteRow(Table::kParts);
}

void RowWriters::WriteImageRow() {
  WriteRow(Table::kImages);
}

void RowWriters::WriteRow(Table table) {
  dao::Recordset* rows = RowsOf(table);
  std::span<const ColumnMapping> columns = ColumnsOf(table);
  std::int32_t& attempted = run_.At(table).attempted;
  if (suppliedObserver_ != nullptr) supplied_.clear();
  AddNew(table, rows);
  if (table == Table::kMaintenance) {
    // An event is counted as soon as its row is started: a blank EventNumber takes the new
    // count, after the event date and before the number is written.
    Bump(attempted);
    SetColumns(table, rows, columns.first(1));
    constexpr legacy::FieldSpan kNumber = legacy::kMaintenanceEventNumber;
    const bool blank = TrimmedText(g_.MaintenanceRecord().EventNumber()).empty();
    if (suppliedObserver_ != nullptr) eventNumberFilled_ = blank;
    SequenceIfBlank(g_.MaintenanceRecord().Image().subspan(kNumber.offset, kNumber.width),
                    attempted);
    // The pictures that look for this event by the number it was given are told it.
    if (blank && account_ != nullptr)
      account_->EventNumbered(offered_[static_cast<std::size_t>(table)], attempted);
    columns = columns.subspan(1);
  }
  SetColumns(table, rows, columns);
  Update(table, rows);
  if (table != Table::kMaintenance) Bump(attempted);
  events_.RowWritten(table, attempted, util::CounterText(attempted, counterText_));
}

dao::Recordset* RowWriters::RowsOf(Table table) const {
  return output_.recordsets[table].get();
}

std::span<const ColumnMapping> RowWriters::ColumnsOf(Table table) {
  switch (table) {
    case Table::kVehicle:
      return VehicleColumns();
    case Table::kMaintenance:
      return MaintenanceColumns();
    case Table::kParts:
      return PartColumns();
    case Table::kImages:
      return ImageColumns();
  }
  return {};
}

bool RowWriters::StopRequested() {
  return !run_.writeFailure.ok() || (stopRequested_ && stopRequested_());
}

bool RowWriters::NoteWriteFailure() {
  if (!run_.writeFailure.ok()) return true;
  const dao::WriteProgress progress = output::OutputWriteProgress(output_);
  if (progress.failure.ok()) return false;
  run_.writeFailure = progress.failure;
  if (suppliedObserver_ != nullptr) suppliedObserver_->OnLost(progress.committed);
  pending_.DropThrough(progress.committed);
  pending_.ForEach([&](const PendingRows::Row& row) {
    if (row.number > progress.stored) return;
    trap_.CountLost(row.table, row.VehicleKey(), row.EventDate(), row.EventNumber(), row.address,
                    progress.failure);
    if (account_ != nullptr) account_->RowLost(row.table, row.address);
  });
  pending_.Clear();
  return true;
}

void RowWriters::KeepPending(Table table) {
  PendingRows::Row& row =
      pending_.Push(rowsStored_, table, offered_[static_cast<std::size_t>(table)]);
  if (table == Table::kVehicle) {
    std::memcpy(row.link.data(), g_.VehicleRecord().VehicleKey().data(), PendingRows::kKeyWidth);
  } else {
    // VehicleKey and EventDate lie back to back at the head of the maintenance record.
    const char* m = g_.MaintenanceRecord().Image().data();
    static_assert(legacy::kPartLinkWidth == PendingRows::kKeyWidth + PendingRows::kDateWidth);
    std::memcpy(row.link.data(), m, legacy::kPartLinkWidth);
    std::memcpy(row.link.data() + legacy::kPartLinkWidth,
                m + legacy::kMaintenanceEventNumber.offset, PendingRows::kNumberWidth);
  }
  if (!pending_.Full()) return;

  pending_.DropThrough(output::OutputWriteProgress(output_).committed);
  if (!pending_.Full()) return;
  // Nothing was committed since the oldest row kept: commit now rather than keep more.
  const dao::Status flushed = output::FlushOutput(output_);
  if (!flushed.ok() && !NoteWriteFailure()) {
    // A failed checkpoint: the rows are safe in the log, but the failure is counted.
    trap_.Count(std::nullopt, "Flush", std::nullopt, flushed);
  }
  pending_.DropThrough(output::OutputWriteProgress(output_).committed);
  // A database that answers a commit as made without counting it committed breaks its word;
  // the ring must still not grow, so the oldest row goes unnamed.
  if (pending_.Full()) pending_.DropOldest();
}

void RowWriters::ReadFailed(int fileIndex, std::int16_t operation, std::int16_t status) {
  if (status != legacy::kStatusCallNotMade) {
    if (fileIndex < 0 || fileIndex >= legacy::kFileCount) return;
    const auto file = static_cast<std::size_t>(fileIndex);
    if (knownDamage_[file].Damaged()) return;
    legacy::FileReach& damage = run_.damage[file];
    if (!damage.Damaged()) {
      damage = legacy::FileReach{};
      damage.fileIndex = fileIndex;
      damage.endOperation = operation;
      damage.endStatus = status;
      damage.counted = false;
    }
  }
  trap_.Count(TableOfFile(fileIndex), OperationName(operation), std::nullopt,
              dao::Status::Error(status, std::string(legacy::StatusExplanation(status))));
}

void RowWriters::AddNew(Table table, dao::Recordset* rows) {
  trap_.Attempt(table, kAddNew, std::nullopt,
                [&] { return rows != nullptr ? rows->AddNew() : NoRecordset(); });
}

void RowWriters::SetColumns(Table table, dao::Recordset* rows,
                            std::span<const ColumnMapping> columns) {
  for (const ColumnMapping& column : columns) {
    const bool set =
        trap_.Attempt(table, kValue, column.ordinal, [&] { return SetColumn(rows, column); });
    if (suppliedObserver_ != nullptr) NoteColumn(table, rows, column, set);
  }
}

void RowWriters::Update(Table table, dao::Recordset* rows) {
  const dao::Status status = rows != nullptr ? rows->Update() : NoRecordset();
  TableTally& tally = run_.At(table).tally;
  if (status.ok()) {
    if (account_ != nullptr) account_->RowStored(table);
    Bump(tally.stored);
    ++rowsStored_;
    if (suppliedObserver_ != nullptr) TellStored(table);
    KeepPending(table);
    return;
  }
  // Only a refused row pays for the comparison: tens of thousands of duplicates from a second
  // conversion are told apart from the few that really clash with what is stored.
  const Duplicate duplicate = status.number() == dao::kDuplicateKey && duplicates_ != nullptr
                                  ? CheckDuplicate(table)
                                  : Duplicate::kUnknown;
  switch (duplicate) {
    case Duplicate::kAlreadyThere:
      // The record has its row in the database, stored by the run this one finishes.
      if (account_ != nullptr) account_->RowStored(table);
      rows->CancelUpdate();
      Bump(tally.alreadyThere);
      if (suppliedObserver_ != nullptr && !supplied_.empty()) {
        suppliedObserver_->OnRowFound({table, 0, RowKey(table), supplied_});
        supplied_.clear();
      }
      return;
    case Duplicate::kCopy:
      Bump(tally.refused.copies);
      trap_.Count(table, kUpdate, std::nullopt, status, /*onRow=*/true, /*sameAsStored=*/true);
      break;
    case Duplicate::kConflict:
      Bump(tally.refused.conflicts);
      NameDiffering(*rows);
      trap_.Count(table, kUpdate, std::nullopt, status, /*onRow=*/true, /*sameAsStored=*/false,
                  differs_);
      break;
    case Duplicate::kUnknown:
      Bump(tally.refused.other);
      trap_.Count(table, kUpdate, std::nullopt, status, /*onRow=*/true);
      break;
  }
  // A refused row (a duplicate key) loses nothing else; a database that can no longer be
  // written has lost the rows not yet committed.
  NoteWriteFailure();
}

Duplicate RowWriters::CheckDuplicate(Table table) {
  notCompared_.clear();
  const auto left = [&](int ordinal) {
    return std::find(notCompared_.begin(), notCompared_.end(), ordinal) != notCompared_.end();
  };
  for (const ColumnMapping& column : ColumnsOf(table)) {
    bool fromToday = false;
    switch (column.rule) {
      case Rule::kTodayDate:
        fromToday = true;
        break;
      case Rule::kDateOrToday:
        fromToday = !host::ParseDate(SourceField(column)).has_value();
        break;
      case Rule::kMonthKey:
      case Rule::kMonthName:
        // The mappings read a column back only after writing it.
        fromToday = column.source == Source::kPendingRow && left(column.field);
        break;
      default:
        break;
    }
    if (fromToday) notCompared_.push_back(column.ordinal);
  }
  return duplicates_->Check(table, notCompared_);
}

void RowWriters::NameDiffering(dao::Recordset& rows) {
  differs_.clear();
  for (const int ordinal : duplicates_->Differing()) {
    auto field = rows.Fields().Item(ordinal);
    differs_.emplace_back(field.ok() ? std::string_view(field->Name()) : std::string_view());
  }
}

dao::Status RowWriters::SetColumn(dao::Recordset* rows, const ColumnMapping& column) {
  if (rows == nullptr) return NoRecordset();
  dao::Field* const target = rows->Fields().At(column.ordinal);
  auto set = [&](dao::ValueView value) -> dao::Status {
    if (target == nullptr) return rows->Fields().Item(column.ordinal).status();
    return target->SetValue(value);
  };
  switch (column.rule) {
    case Rule::kTrimmedText:
      return set(Utf8(TrimmedText(SourceField(column))));
    case Rule::kFullWidthText:
      return set(Utf8(FullWidthText(SourceField(column))));
    case Rule::kLeadingNumber: {
      const std::string_view field = SourceField(column);
      if (suppliedObserver_ == nullptr) return set(LeadingNumber(field));
      bool readWhole = false;
      const double number = LeadingNumber(field, readWhole);
      if (!readWhole) Propose(column, Supply::kNumber, field, {}, number);
      return set(number);
    }
    case Rule::kDateOrToday: {
      // DateOrToday, with the date kept as a date: a date column takes the date itself, as its
      // text would only be read back to the date.
      const std::string_view field = SourceField(column);
      bool today = false;
      const host::Date date = DateOrTodayDate(field, host_, today);
      if (today && suppliedObserver_ != nullptr)
        Propose(column, Supply::kDate, field, host::FormatDate(date), 0);
      if (target != nullptr && target->Type() == dao::FieldType::kDateTime) return set(date);
      return set(host::FormatDate(date));
    }
    case Rule::kTodayDate:
      return set(TodayDate(host_));
    case Rule::kFixedText:
      return set(FixedText(column.text));
    case Rule::kFixedNumber:
      return set(FixedNumber(column.number));
    case Rule::kMonthKey:
    case Rule::kMonthName:
      if (column.source == Source::kPendingRow) {
        // The column is read back first; a failed read leaves this column as it was.
        auto read = rows->Fields().Item(column.field);
        if (!read.ok()) return read.status();
        auto value = read->GetValue();
        if (!value.ok()) return value.status();
        std::string month = MonthOf(*value, column.rule);
        // The date column holds no date: the event's own date text is what was read.
        if (month.empty() && suppliedObserver_ != nullptr)
          Propose(column, Supply::kMonth, g_.MaintenanceRecord().EventDate(), {}, 0);
        return set(month);
      }
      if (const auto& date = SourceDate(SourceField(column)); date) {
        return set(column.rule == Rule::kMonthKey ? MonthKey(*date) : MonthName(*date));
      }
      if (suppliedObserver_ != nullptr) Propose(column, Supply::kMonth, SourceField(column), {}, 0);
      return set(std::string_view());
  }
  return dao::Status::Error(dao::kInvalidArgument, "unknown rule");
}

void RowWriters::Propose(const ColumnMapping& column, Supply supply, std::string_view field,
                         std::string_view text, double number) {
  proposed_.ordinal = column.ordinal;
  proposed_.supply = supply;
  proposed_.old.clear();
  codePage_.AppendUtf8(WithoutTrailingBlanks(field), proposed_.old);
  proposed_.text.assign(text.data(), text.size());
  proposed_.number = number;
  hasProposal_ = true;
}

void RowWriters::NoteColumn(Table table, dao::Recordset* rows, const ColumnMapping& column,
                            bool set) {
  if (set && hasProposal_) {
    supplied_.push_back(proposed_);
  } else if (set && eventNumberFilled_ && table == Table::kMaintenance &&
             column.source == Source::kMaintenance &&
             column.field == legacy::MaintenanceLayout::kEventNumber) {
    // The number the event was given is listed once, for the row that received it.
    SuppliedValue value;
    value.ordinal = column.ordinal;
    value.supply = Supply::kEventNumber;
    value.text = Utf8(TrimmedText(g_.MaintenanceRecord().EventNumber()));
    supplied_.push_back(std::move(value));
  } else {
    hasProposal_ = false;
    return;
  }
  hasProposal_ = false;
  // What the column took, read back: the database's type decides how the value is kept.
  SuppliedValue& noted = supplied_.back();
  noted.stored = noted.supply == Supply::kNumber ? SqliteText(noted.number) : noted.text;
  if (rows == nullptr) return;
  auto field = rows->Fields().Item(column.ordinal);
  if (!field.ok()) return;
  auto value = field->GetValue();
  if (value.ok()) noted.stored = StoredText(*value);
}

std::span<const std::string> RowWriters::RowKey(Table table) {
  const std::span<const ColumnMapping> columns = ColumnsOf(table);
  key_.clear();
  for (const std::int16_t ordinal : UniqueKeyOrdinals(table)) {
    const auto column = std::find_if(columns.begin(), columns.end(),
                                     [&](const ColumnMapping& c) { return c.ordinal == ordinal; });
    key_.emplace_back(column == columns.end() ? std::string_view()
                                              : Utf8(TrimmedText(SourceField(*column))));
  }
  return key_;
}

void RowWriters::TellStored(Table table) {
  if (!supplied_.empty()) {
    suppliedObserver_->OnRowStored({table, rowsStored_, RowKey(table), supplied_});
    supplied_.clear();
  }
  // Rows are held by the observer until committed: tell it now and then how far that is.
  constexpr std::uint32_t kCommitCheckRows = 256;
  if (++storedSinceCommitCheck_ >= kCommitCheckRows) {
    storedSinceCommitCheck_ = 0;
    suppliedObserver_->OnCommitted(output::OutputWriteProgress(output_).committed);
  }
}

void RowWriters::ReportCommitted() {
  if (suppliedObserver_ == nullptr || !run_.writeFailure.ok()) return;
  suppliedObserver_->OnCommitted(output::OutputWriteProgress(output_).committed);
}

std::string_view RowWriters::SourceField(const ColumnMapping& column) const {
  switch (column.source) {
    case Source::kVehicle:
      return g_.VehicleRecord().Field(column.field);
    case Source::kMaintenance:
      return g_.MaintenanceRecord().Field(column.field);
    case Source::kPart:
      return g_.PartRecord().Field(column.field);
    case Source::kImage:
      return g_.ImageRecord().Field(column.field);
    case Source::kNone:
    case Source::kPendingRow:
      break;
  }
  return {};
}

const std::optional<host::Date>& RowWriters::SourceDate(std::string_view field) {
  if (!dateKnown_ || field != dateField_) {
    dateField_.assign(field.data(), field.size());
    date_ = host::ParseDate(field);
    dateKnown_ = true;
  }
  return date_;
}

std::string_view RowWriters::Utf8(std::string_view bytes) {
  return codePage_.Utf8(bytes, text_);
}

}  // namespace wl::conversion
