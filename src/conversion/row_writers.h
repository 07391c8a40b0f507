#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/duplicate_check.h"
#include "conversion/mappings.h"
#include "conversion/observers.h"
#include "conversion/pending_rows.h"
#include "conversion/record_account.h"
#include "conversion/supplied_values.h"
#include "conversion/trap.h"
#include "conversion/walk.h"
#include "legacy/gateway.h"
#include "output/output_connection.h"
#include "platform/dao/recordset.h"
#include "platform/dao/value.h"
#include "platform/host/codepage.h"
#include "platform/host/host.h"
#include "util/counter_text.h"

namespace wl::conversion {

// The row writers of a run: one writer serves the four tables. Each row works on the
// gateway's record buffers as they stand, adds one row through its table's record set of the
// output connection (AddNew, one Value per ordinal of its mapping, Update), advances its
// table's counter and tells the run's events of it once. The maintenance row is the one special
// case: it is counted right after AddNew and may fill a blank EventNumber with that count. Every
// statement runs under the run's trap. Texts taken from the old records reach the database
// converted from the old files' code page to UTF-8.
//
// REQUIRES: everything passed in outlives the writers.
class RowWriters final : public RowSink {
 public:
  // `stopRequested` is asked after every row (after its event). `knownDamage`: the Test's
  // findings.
  RowWriters(legacy::Gateway& gateway, output::OutputConnection& output, host::Host& host,
             const host::CodePage& codePage, ConversionRun& run, Trap& trap, RunEvents& events,
             std::function<bool()> stopRequested, const legacy::FileSetReach& knownDamage);

  void OfferRecord(Table table, RecordAddress address) override;
  void WriteVehicleRow() override;
  void WriteMaintenanceRow() override;
  void WritePartRow() override;
  void WriteImageRow() override;
  // Also true once the database cannot be written any more.
  bool StopRequested() override;
  // Damage met in a file known damaged from the Test is counted by the run once, not here.
  void ReadFailed(int fileIndex, std::int16_t operation, std::int16_t status) override;

  // Asks the database whether it lost rows; if so (the first time), counts every row lost
  // as a failed "Commit" (Trap::CountLost), keeps the failure in the run's writeFailure and
  // answers true, as it does from then on. Rows reported stored are then rows in the file.
  bool NoteWriteFailure();

  // How a row refused as a duplicate is compared with the stored row of its key, and, for a
  // run that finishes an earlier one, found among the rows stored before the run began (see
  // DuplicateCheck). Null, the default: such a row is refused without a comparison.
  void SetDuplicateCheck(DuplicateCheck* duplicates) { duplicates_ = duplicates; }
  // Where each offered record's stored rows are counted; none until set.
  void SetRecordAccount(RecordAccount* account) { account_ = account; }
  // Who is told of the values the rules supply; none until set, and then the rules do no
  // more than they must.
  void SetSuppliedValueObserver(SuppliedValueObserver* observer) { suppliedObserver_ = observer; }
  // Tells the observer how far the rows are committed; for the end of a run, after its flush.
  void ReportCommitted();

 private:
  // After a duplicate refusal: how the pending row stands to the stored row of its key.
  // Columns made from today's date (TodayDate, a DateOrToday whose field is no date, and the
  // months read back from such a column) are not compared: the stored value stands.
  Duplicate CheckDuplicate(Table table);
  // The names of the columns DuplicateCheck found different, in differs_.
  void NameDiffering(dao::Recordset& rows);
  // After every stored row: a full ring of pending rows drops those committed meanwhile, and
  // makes the database commit when none were; a commit that fails loses rows.
  void KeepPending(Table table);
  void WriteRow(Table table);
  dao::Recordset* RowsOf(Table table) const;
  static std::span<const ColumnMapping> ColumnsOf(Table table);
  void AddNew(Table table, dao::Recordset* rows);
  void SetColumns(Table table, dao::Recordset* rows, std::span<const ColumnMapping> columns);
  dao::Status SetColumn(dao::Recordset* rows, const ColumnMapping& column);
  void Update(Table table, dao::Recordset* rows);

  std::string_view SourceField(const ColumnMapping& column) const;
  // The field's bytes in UTF-8: the bytes themselves when they already are, else converted in
  // a buffer reused from row to row. Valid until the next call or the next record read.
  std::string_view Utf8(std::string_view bytes);
  // The date a source field reads as. The parts of one event all read its date: the last
  // field read and its date are kept, so each event's date is parsed once.
  const std::optional<host::Date>& SourceDate(std::string_view field);

  // Keeps a value the rules supplied for the column being set, to be noted once the column
  // has taken it.
  void Propose(const ColumnMapping& column, Supply supply, std::string_view field,
               std::string_view text, double number);
  // After a column step: the proposed value joins the row's when the step succeeded.
  void NoteColumn(Table table, dao::Recordset* rows, const ColumnMapping& column, bool set);
  // After a successful Update: the row's supplied values go to the observer.
  void TellStored(Table table);
  // The current row's unique key as the supplied-value observer is told it (in key_).
  std::span<const std::string> RowKey(Table table);

  legacy::Gateway& g_;
  output::OutputConnection& output_;
  host::Host& host_;
  const host::CodePage& codePage_;
  ConversionRun& run_;
  Trap& trap_;
  RunEvents& events_;
  std::function<bool()> stopRequested_;
  const legacy::FileSetReach& knownDamage_;
  PendingRows pending_;
  std::uint64_t rowsStored_ = 0;  // the number of the last row stored, as the database counts
  std::string text_;
  util::CounterTextBuffer counterText_;
  std::string dateField_;
  std::optional<host::Date> date_;
  bool dateKnown_ = false;
  DuplicateCheck* duplicates_ = nullptr;
  RecordAccount* account_ = nullptr;
  std::array<RecordAddress, kTableCount> offered_{kNoAddress, kNoAddress, kNoAddress, kNoAddress};
  std::vector<int> notCompared_;           // reused from duplicate to duplicate
  std::vector<std::string_view> differs_;  // as well: names owned by the record set

  SuppliedValueObserver* suppliedObserver_ = nullptr;
  std::vector<SuppliedValue> supplied_;  // the current row's, until its Update
  SuppliedValue proposed_;
  bool hasProposal_ = false;
  bool eventNumberFilled_ = false;  // the current event's number came from SequenceIfBlank
  std::vector<std::string> key_;
  std::uint32_t storedSinceCommitCheck_ = 0;
};

}  // namespace wl::conversion
