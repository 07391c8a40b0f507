#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/observers.h"
#include "legacy/file_reach.h"
#include "legacy/gateway.h"
#include "platform/host/codepage.h"

namespace wl::conversion {

// Where every old record went. During the walk each table keeps, by record address, whether
// the record was offered and how many of its rows are in the database; once the walk has
// ended, the old files are read again in key order where that can find records the walk did
// not offer, and each record is given one outcome (RecordOutcomes). Records the walk never
// offered are told to the observer with the reason in words.
//
// Memory grows with the records of the old files, never with the rows; nothing is allocated
// per row once a table's expected size is known.
class RecordAccount {
 public:
  // Sizes a table's map for the records its old file claims, so that offering them never
  // grows it.
  void Expect(Table table, std::size_t records);

  // The walk is about to write a row of `table` from the record at `address`.
  // `vehicleKey`: for a vehicle, its key (the vehicle the walk is on).
  void Offer(Table table, RecordAddress address, std::string_view vehicleKey = {});
  // The row last offered for `table` is in the database (stored, or found there by a resumed
  // run).
  void RowStored(Table table);
  // A row counted stored was lost with a failed commit.
  void RowLost(Table table, RecordAddress address);
  // The maintenance record at `address` had a blank EventNumber and was given `number`.
  void EventNumbered(RecordAddress address, std::int32_t number);

  struct Ending {
    legacy::Gateway& gateway;
    const host::CodePage& codePage;
    // The Test's findings on the four files (Stat's counts, how far key order reached), or
    // null when the run was not told them: then nothing is known to be claimed.
    const legacy::FileSetReach* findings;
    // The run stopped (interrupted, or the database could no longer be written).
    bool stopped;
    FailureObserver* observer;  // may be null
  };

  // After the walk: fills every table's oldRecords and account in `run`, sets each table's
  // notReached tally to the account's, and tells the observer of the records that became no
  // row without a failed statement. Reads the old files (never their record or key buffers).
  void Close(const Ending& ending, ConversionRun& run);

 private:
  // Open addressing from a record's address to its bits: kOffered, kFound, and the count of
  // its rows stored below them.
  class AddressMap {
   public:
    struct Slot {
      RecordAddress address;
      std::uint32_t bits;
    };

    void Reserve(std::size_t records);
    // The slot of `address` (made, its bits 0, when new) and its index.
    std::pair<Slot*, std::size_t> Get(RecordAddress address);
    const Slot* Find(RecordAddress address) const;
    Slot& At(std::size_t index) { return slots_[index]; }
    std::size_t Size() const { return size_; }
    template <typename F>
    void ForEach(F&& f) const {
      for (const Slot& slot : slots_) {
        if (slot.address != kNoAddress) f(slot);
      }
    }

   private:
    // Records that lie in the same 4 KiB of their file get slots near each other, in the order
    // of their addresses, and the stretches of those 4 KiB are spread over the map: a walk
    // offers records mostly in file order, and each record's slot then lies in memory just
    // used instead of anywhere in a map of many megabytes.
    std::size_t Home(RecordAddress address) const {
      const std::uint64_t stretch = std::uint64_t{address} >> 12;
      const auto first = static_cast<std::size_t>((stretch * 0x9E3779B97F4A7C15ull) >> shift_);
      return (first + ((address & 0xFFFu) >> 4)) & (slots_.size() - 1);
    }
    void Rebuild(std::size_t capacity);

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    int shift_ = 64;
  };

  static constexpr std::size_t kKeyWidth = legacy::kLinkVehicleKey.width;
  using VehicleKey = std::array<char, kKeyWidth>;

  struct TableAccount {
    AddressMap map;
    std::size_t current = 0;  // the slot of the record last offered
    bool currentKnown = false;
    // Records offered without an address: each offer is a record of its own.
    std::int64_t anonymous = 0;
    std::int64_t anonymousStored = 0;
  };

  std::array<TableAccount, kTableCount> tables_;
  VehicleKey lastVehicle_{};
  bool anyVehicle_ = false;
  std::vector<std::pair<RecordAddress, std::int32_t>> numbered_;
};

}  // namespace wl::conversion
