/*
 * Tracks, for each old table, what became of every record the walk offered, in an open-addressed
 * map from record address to a bit word. The bit word holds whether the record was offered,
 * whether the reread after the walk met it, and a capped count of its rows in the database. During
 * the walk, Offer must come before the RowStored for the same row, because RowStored adds to the
 * slot that Offer remembered; RowLost and EventNumbered may come at any time. Close rereads in key
 * order only the files where the offered addresses might not cover every record, and fills each
 * table's outcome counts in the run. When an observer is set, Close also words a reason for each
 * record never offered, reading the maintenance file once more to explain unmatched parts and
 * pictures. Finally it tells, one entry per file, the records that were claimed but never reached
 * and those a stopped run left behind.
 */
#include "conversion/record_account.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "conversion/record_fields.h"
#include "conversion/value_rules.h"
#include "legacy/event_records.h"
#include "legacy/vehicle_record.h"
#include "util/counter_text.h"
#include "util/text.h"

namespace wl::conversion {
namespace {

// The top bit marks a record the walk offered and the next marks one the reread has met; the 30
// bits below hold how many of its rows are in the database, counted by RowStored up to kRows and
// no further.
constexpr std::uint32_t kOffered = 1u << 31;
constexpr std::uint32_t kFound = 1u << 30;  // met again after the walk
constexpr std::uint32_t kRows = kFound - 1;

constexpr std::size_t kKeyWidth = legacy::kLinkVehicleKey.width;
constexpr std::size_t kVehicleKeyAt =
    legacy::VehicleLayout::kFields[legacy::VehicleLayout::kVehicleKey].offset;
// Parts and pictures begin with VehicleKey then EventDate, so a Slice of this width at offset 0
// names the maintenance event they belong to.
constexpr std::size_t kLinkWidth = legacy::kPartLinkWidth;  // VehicleKey and EventDate
constexpr legacy::FieldSpan kEventDate = legacy::kLinkEventDate;
constexpr legacy::FieldSpan kMaintenanceNumber = legacy::kMaintenanceEventNumber;
constexpr legacy::FieldSpan kImageNumber =
    legacy::ImageLayout::kFields[legacy::ImageLayout::kEventNumber];

using Key = std::array<char, kKeyWidth>;
using Link = std::array<char, kLinkWidth>;
using Number = std::array<char, kMaintenanceNumber.width>;

// A record read after the walk that the walk never offered, kept to be told.
struct Kept {
  RecordAddress address;
  std::string bytes;
  // Filled only when an observer is set; it stays empty when Close returns after the counts.
  std::string reason;
};

// `width` bytes at `offset` of a record as read, blank where the record is shorter.
template <std::size_t N>
std::array<char, N> Slice(std::string_view record, std::size_t offset) {
  // Blank-filled first, so bytes past a short record read as spaces: for a 10-byte record, N of 4
  // at offset 8 copies 2 bytes and leaves the last 2 blank, and an offset at or past the end gives
  // all blanks.
  std::array<char, N> out;
  out.fill(' ');
  if (offset < record.size()) {
    const std::size_t n = std::min(N, record.size() - offset);
    std::memcpy(out.data(), record.data() + offset, n);
  }
  return out;
}

std::string_view View(const auto& array) {
  return {array.data(), array.size()};
}

// A field as the reasons quote it: trailing blanks removed, in UTF-8.
std::string Shown(const host::CodePage& codePage, std::string_view field) {
  std::string text;
  codePage.AppendUtf8(WithoutTrailingBlanks(field), text);
  return text;
}

bool Blank(std::string_view field) {
  return field.find_first_not_of(' ') == std::string_view::npos;
}

// A list of texts in words: "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += i + 1 == texts.size() ? " and " : ", ";
    out += texts[i];
  }
  return out;
}

// A maintenance event met again while reasons are found for parts and pictures.
struct EventSeen {
  Link link;
  Number number;  // as the walk filled it when it was blank
  bool offered;
  const std::string* reason;  // why it was itself not offered, when it was unmatched
};

}  // namespace

// Capacity must be a power of two: shift_ keeps the top log2(capacity) bits of Home's hash, and
// probes wrap with capacity - 1 as a mask. For 16 slots, countr_zero gives 4, so shift_ is 60 and
// Home's first slot lies in 0..15.
void RecordAccount::AddressMap::Rebuild(std::size_t capacity) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(capacity, Slot{kNoAddress, 0});
  shift_ = 64 - std::countr_zero(capacity);
  size_ = 0;
  // Reinsertion goes through Get with size_ at 0 and at least twice the old room, so it cannot
  // trigger another rebuild; bits are copied over the zero that Get writes.
  for (const Slot& slot : old) {
    if (slot.address == kNoAddress) continue;
    auto [made, index] = Get(slot.address);
    made->bits = slot.bits;
  }
}

// Twice the records plus two, at least 16, rounded up to a power of two: 1000 records give 2002,
// so 2048 slots, and Get's growth test (size + 1) * 2 > 2048 stays false through the 1000th
// insert.
void RecordAccount::AddressMap::Reserve(std::size_t records) {
  // At most half full: probes stay short.
  const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, records * 2 + 2));
  // Only grows; a smaller reservation leaves the map as it is.
  if (capacity > slots_.size()) Rebuild(capacity);
}

std::pair<RecordAccount::AddressMap::Slot*, std::size_t> RecordAccount::AddressMap::Get(
    RecordAddress address) {
  // Doubles the map before an insert would fill more than half of it, which also builds the first
  // 16 slots of an empty map. Keeping at least half the slots empty ensures the probe below meets
  // an empty slot and ends.
  if ((size_ + 1) * 2 > slots_.size()) Rebuild(std::max<std::size_t>(16, slots_.size() * 2));
  const std::size_t mask = slots_.size() - 1;
  // Linear probing from the record's home slot: a hit returns the existing slot, and the first
  // empty slot becomes the new one with bits 0. A later rebuild moves slots, so a returned index
  // holds only until the next growth.
  for (std::size_t i = Home(address);; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.address == address) return {&slot, i};
    if (slot.address == kNoAddress) {
      slot.address = address;
      slot.bits = 0;
      ++size_;
      return {&slot, i};
    }
  }
}

const RecordAccount::AddressMap::Slot* RecordAccount::AddressMap::Find(
    RecordAddress address) const {
  // Never inserts or grows, so it works on a const map. An empty map has no home slot to probe
  // from, and kNoAddress would match an empty slot, so both cases give null at once.
  if (slots_.empty() || address == kNoAddress) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Home(address);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.address == address) return &slot;
    if (slot.address == kNoAddress) return nullptr;
  }
}

void RecordAccount::Expect(Table table, std::size_t records) {
  // Reserving up front keeps Get from rebuilding mid-walk, which would also move the slot index
  // Offer keeps for RowStored.
  tables_[static_cast<std::size_t>(table)].map.Reserve(records);
}

void RecordAccount::Offer(Table table, RecordAddress address, std::string_view vehicleKey) {
  TableAccount& t = tables_[static_cast<std::size_t>(table)];
  // Only a key of full width is kept as the vehicle the walk is on; a Close after a stopped run
  // treats that vehicle as unfinished.
  if (table == Table::kVehicle && vehicleKey.size() == kKeyWidth) {
    std::memcpy(lastVehicle_.data(), vehicleKey.data(), kKeyWidth);
    anyVehicle_ = true;
  }
  // An offer without an address cannot be told apart from any other, so it is only counted, and
  // the next RowStored for this table goes to anonymousStored.
  if (address == kNoAddress) {
    ++t.anonymous;
    t.currentKnown = false;
    return;
  }
  // A record offered again keeps its slot, and the offered bit is set just once. The slot index is
  // kept so RowStored can add to it without probing again.
  auto [slot, index] = t.map.Get(address);
  slot->bits |= kOffered;
  t.current = index;
  t.currentKnown = true;
}

void RecordAccount::RowStored(Table table) {
  TableAccount& t = tables_[static_cast<std::size_t>(table)];
  if (!t.currentKnown) {
    ++t.anonymousStored;
    return;
  }
  AddressMap::Slot& slot = t.map.At(t.current);
  // Saturates at kRows so the count never carries into the kFound bit.
  if ((slot.bits & kRows) != kRows) ++slot.bits;
}

void RecordAccount::RowLost(Table table, RecordAddress address) {
  TableAccount& t = tables_[static_cast<std::size_t>(table)];
  // A row without an address cannot be matched to its record, so the loss comes off the table's
  // anonymous stored count, never below zero.
  if (address == kNoAddress) {
    if (t.anonymousStored > 0) --t.anonymousStored;
    return;
  }
  // Get makes a zero slot for an address never offered; the count only drops while above zero, so
  // the offered and found bits are never touched.
  auto [slot, index] = t.map.Get(address);
  if ((slot->bits & kRows) > 0) --slot->bits;
}

// Close sorts these pairs by address so the maintenance reread can look them up with lower_bound.
void RecordAccount::EventNumbered(RecordAddress address, std::int32_t number) {
  if (address != kNoAddress) numbered_.emplace_back(address, number);
}

void RecordAccount::Close(const Ending& e, ConversionRun& run) {
  legacy::Gateway& g = e.gateway;
  std::array<std::vector<Kept>, kTableCount> unmatched;
  std::array<std::int64_t, kTableCount> notConverted{};

  // A sound file whose every record the walk offered holds nothing more to find: the walk
  // reaches records in the very order the Test read them all.
  const auto mustRead = [&](int file) {
    // Without the Test's findings nothing shows that the walk reached everything, so every file is
    // read again.
    if (e.findings == nullptr) return true;
    const legacy::FileReach& found = (*e.findings)[static_cast<std::size_t>(file)];
    const TableAccount& t = tables_[static_cast<std::size_t>(file)];
    // A file is also read again when the Test or the run found it damaged, when some offers had no
    // address, or when its distinct addresses differ from how many records key order reached. With
    // 500 reached, 500 addresses offered and no damage, there is nothing more to find.
    return found.Damaged() || run.damage[static_cast<std::size_t>(file)].Damaged() ||
           t.anonymous > 0 || static_cast<std::int64_t>(t.map.Size()) != found.reached;
  };
  std::array<bool, kTableCount> reread{};
  for (int file = 0; file < kTableCount; ++file)
    reread[static_cast<std::size_t>(file)] = mustRead(file);
  // The vehicles' keys tell what the other records belong to.
  const bool othersReread = reread[1] || reread[2] || reread[3];
  // Forcing the vehicle reread whenever another file is reread keeps vehicleKeys and pending
  // complete: event reasons search vehicleKeys, and pending sorts a stopped run's records into not
  // converted.
  reread[0] = reread[0] || othersReread;

  // Reads one file in key order, each record once: `visit(address, record, offered)`. A record
  // without an address, or met a second time (a tree that loops), ends the read.
  const auto readAgain = [&](Table file, auto&& visit) {
    AddressMap& map = tables_[util::TableIndex(file)].map;
    g.ReadInKeyOrder(file, [&](std::span<const char> record) {
      const std::optional<std::uint32_t> address = g.GetPosition(file);
      if (!address || *address == kNoAddress) return false;
      // Get also makes a slot for a record the walk never offered, so after the read map.Size()
      // counts every distinct record met, offered or not, which the counts below take as found.
      auto [slot, index] = map.Get(*address);
      // A key order that loops back to a record already met ends the read here.
      if ((slot->bits & kFound) != 0) return false;
      slot->bits |= kFound;
      visit(*address, std::string_view(record.data(), record.size()), (slot->bits & kOffered) != 0);
      return true;
    });
  };

  std::vector<Key> vehicleKeys;  // of every vehicle read
  std::vector<Key> pending;      // of the vehicles a stopped run had not finished
  if (reread[0]) {
    readAgain(legacy::kVehicleFile,
              [&](RecordAddress address, std::string_view record, bool offered) {
                // Every vehicle's key is kept, offered or not, so an event's reason can later say
                // whether its vehicle exists.
                const Key key = Slice<kKeyWidth>(record, kVehicleKeyAt);
                vehicleKeys.push_back(key);
                if (offered) return;
                // After a stop, an unoffered vehicle is counted not converted and its key joins
                // pending, so its children are counted the same way instead of being told as
                // unmatched.
                if (e.stopped) {
                  ++notConverted[0];
                  pending.push_back(key);
                } else {
                  unmatched[0].push_back({address, std::string(record), {}});
                }
              });
  }
  // The vehicle the walk was on when it stopped may have children not yet offered; adding its key
  // counts those as not converted too.
  if (e.stopped && anyVehicle_) pending.push_back(lastVehicle_);
  // Both are sorted for binary_search; duplicate keys do no harm.
  std::sort(vehicleKeys.begin(), vehicleKeys.end());
  std::sort(pending.begin(), pending.end());

  for (int file = 1; file < kTableCount; ++file) {
    if (!reread[static_cast<std::size_t>(file)]) continue;
    readAgain(static_cast<Table>(file), [&](RecordAddress address, std::string_view record,
                                            bool offered) {
      if (offered) return;
      // These records begin with VehicleKey, so the key is read at offset 0.
      const Key key = Slice<kKeyWidth>(record, 0);
      if (e.stopped && std::binary_search(pending.begin(), pending.end(), key)) {
        ++notConverted[static_cast<std::size_t>(file)];
      } else {
        unmatched[static_cast<std::size_t>(file)].push_back({address, std::string(record), {}});
      }
    });
  }

  // The counts.
  for (int file = 0; file < kTableCount; ++file) {
    const auto index = static_cast<std::size_t>(file);
    const TableAccount& t = tables_[index];
    TableRun& table = run.tables[index];
    RecordOutcomes& o = table.account;
    o = RecordOutcomes{};
    // Slots the reread added for unoffered records lack kOffered and are skipped; those records
    // were counted as unmatched or not converted instead. An offered record with at least one row
    // left in the database counts as stored, any other as refused.
    t.map.ForEach([&](const AddressMap::Slot& slot) {
      if ((slot.bits & kOffered) == 0) return;
      ++((slot.bits & kRows) > 0 ? o.stored : o.refused);
    });
    // Anonymous offers cannot be tied to their rows, so stored is capped at the offers: 5 offers
    // with 7 rows stored give 5 stored and 0 refused, and with 3 rows stored, 3 stored and 2
    // refused.
    const std::int64_t anonymousStored = std::min(t.anonymousStored, t.anonymous);
    o.stored += anonymousStored;
    o.refused += t.anonymous - anonymousStored;
    o.unmatched = static_cast<std::int64_t>(unmatched[index].size());
    o.notConverted = notConverted[index];
    // With 1000 claimed and 990 found, notReached is 10 and oldRecords 1000; with 1005 found,
    // notReached is 0 and oldRecords 1005.
    const std::int64_t found = static_cast<std::int64_t>(t.map.Size()) + t.anonymous;
    const std::int64_t claimed =
        e.findings != nullptr ? std::max<std::int64_t>((*e.findings)[index].recordCount, 0) : 0;
    o.notReached = std::max<std::int64_t>(claimed - found, 0);
    table.oldRecords = std::max(claimed, found);
    // The tally is 32-bit, so the count is clamped at INT32_MAX.
    table.tally.notReached =
        static_cast<std::int32_t>(std::min<std::int64_t>(o.notReached, INT32_MAX));
  }
  run.accounted = true;
  // Without an observer the counts are all Close produces, and the reasons and the extra
  // maintenance read are skipped.
  if (e.observer == nullptr) return;

  // The reasons, in words.
  const host::CodePage& cp = e.codePage;
  const auto quoted = [&](std::string_view field) { return util::Quoted(Shown(cp, field)); };
  const auto onDate = [&](std::string_view date) {
    // A date of only spaces is named as blank instead of being quoted empty.
    return Blank(date) ? std::string("with a blank date") : "on " + Shown(cp, date);
  };
  const auto ofDate = [&](std::string_view date) {
    return Blank(date) ? std::string("with a blank date") : "of " + Shown(cp, date);
  };
  const auto damageNote = [&](int file) -> std::string {
    const auto index = static_cast<std::size_t>(file);
    const std::int64_t missing = run.tables[index].account.notReached;
    const bool damaged =
        run.damage[index].Damaged() || (e.findings != nullptr && (*e.findings)[index].Damaged());
    if (missing == 0 && !damaged) return {};
    return fmt::format(" ({} is damaged: {} of its records could not be read)",
                       legacy::LegacyFileName(file), missing);
  };

  // Unmatched vehicles exist only when the run did not stop, since a stopped run counts them not
  // converted.
  for (Kept& vehicle : unmatched[0])
    vehicle.reason = "the walk over the vehicles in key order did not meet it";
  for (Kept& event : unmatched[1]) {
    const Key key = Slice<kKeyWidth>(event.bytes, 0);
    // vehicleKeys is complete here: an unmatched event means the maintenance file was reread, and
    // that forced the vehicle reread.
    if (std::binary_search(vehicleKeys.begin(), vehicleKeys.end(), key)) {
      event.reason = fmt::format(
          "vehicle {} was read, but the walk over its maintenance events from its key did not "
          "meet this one",
          quoted(View(key)));
    } else {
      event.reason = fmt::format("no vehicle {}{}", quoted(View(key)), damageNote(0));
    }
  }

  // Runs only when some part or picture is unmatched; explaining them needs the maintenance events
  // with the same vehicle and date.
  if (!unmatched[2].empty() || !unmatched[3].empty()) {
    // One pass over the maintenance file for the events the unmatched parts and pictures look
    // for.
    std::vector<Link> wanted;
    for (const std::size_t index : {std::size_t{2}, std::size_t{3}}) {
      for (const Kept& record : unmatched[index])
        wanted.push_back(Slice<kLinkWidth>(record.bytes, 0));
    }
    std::sort(wanted.begin(), wanted.end());
    // Each link is looked for once, however many parts and pictures share it.
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    // Sorted by address so lower_bound can find an address's given number during the read below.
    std::sort(numbered_.begin(), numbered_.end());
    // These pointers into unmatched[1] stay valid because that vector gains no elements from here
    // on.
    std::vector<std::pair<RecordAddress, const std::string*>> eventReasons;
    for (const Kept& event : unmatched[1])
      eventReasons.emplace_back(event.address, &event.reason);
    std::sort(eventReasons.begin(), eventReasons.end());

    std::vector<EventSeen> events;
    const AddressMap& maintenance = tables_[1].map;
    // Reads the whole maintenance file, as the callback always returns true, and ignores kFound,
    // so records the reread already met are seen again.
    g.ReadInKeyOrder(legacy::kMaintenanceFile, [&](std::span<const char> bytes) {
      const std::string_view record(bytes.data(), bytes.size());
      const Link link = Slice<kLinkWidth>(record, 0);
      if (!std::binary_search(wanted.begin(), wanted.end(), link)) return true;
      EventSeen seen{link, Slice<kMaintenanceNumber.width>(record, kMaintenanceNumber.offset),
                     false, nullptr};
      // Without a position the event keeps offered false, its own number and no reason.
      if (const std::optional<std::uint32_t> address = g.GetPosition(legacy::kMaintenanceFile)) {
        // Find adds no slot, so this read leaves the map as the counts saw it.
        const AddressMap::Slot* slot = maintenance.Find(*address);
        seen.offered = slot != nullptr && (slot->bits & kOffered) != 0;
        const auto filled = std::lower_bound(numbered_.begin(), numbered_.end(),
                                             std::pair<RecordAddress, std::int32_t>{*address, 0});
        // An event the walk numbered because its number was blank shows the given number, as
        // CounterText writes it and blank-padded or cut to the field's width, so a picture
        // carrying that number can match it.
        if (filled != numbered_.end() && filled->first == *address) {
          seen.number.fill(' ');
          const std::string text = util::CounterText(filled->second);
          std::memcpy(seen.number.data(), text.data(), std::min(text.size(), seen.number.size()));
        }
        const auto reason =
            std::lower_bound(eventReasons.begin(), eventReasons.end(),
                             std::pair<RecordAddress, const std::string*>{*address, nullptr});
        if (reason != eventReasons.end() && reason->first == *address) seen.reason = reason->second;
      }
      events.push_back(seen);
      return true;
    });
    // Stable, so events with the same vehicle and date keep the order the file gave them, and
    // found.front() is the first of them.
    std::stable_sort(events.begin(), events.end(),
                     [](const EventSeen& a, const EventSeen& b) { return a.link < b.link; });

    const auto eventsOf = [&](const Link& link) {
      const auto range =
          std::equal_range(events.begin(), events.end(), EventSeen{link, {}, false, nullptr},
                           [](const EventSeen& a, const EventSeen& b) { return a.link < b.link; });
      return std::span<const EventSeen>(range.first, range.second);
    };
    // An event told as unmatched passes on its own reason; any other unoffered event gets the
    // plain words below.
    const auto notConvertedBecause = [](const EventSeen& event) {
      return event.reason != nullptr ? *event.reason : std::string("it was not offered either");
    };

    for (Kept& part : unmatched[2]) {
      const Link link = Slice<kLinkWidth>(part.bytes, 0);
      const std::string_view key(link.data(), kKeyWidth);
      const std::string_view date(link.data() + kEventDate.offset, kEventDate.width);
      const std::span<const EventSeen> found = eventsOf(link);
      // Three cases: no event with the part's vehicle and date; an offered event, so the walk
      // missed only the part; or only unoffered events, where the first one's reason is carried
      // over.
      if (found.empty()) {
        part.reason = fmt::format("no maintenance event of vehicle {} {}{}", quoted(key),
                                  onDate(date), damageNote(1));
      } else if (std::any_of(found.begin(), found.end(),
                             [](const EventSeen& event) { return event.offered; })) {
        part.reason = fmt::format(
            "vehicle {} has a maintenance event {}, but the scan of the part file from that "
            "vehicle's key did not meet this part",
            quoted(key), onDate(date));
      } else {
        part.reason = fmt::format("its maintenance event {} was not converted: {}", ofDate(date),
                                  notConvertedBecause(found.front()));
      }
    }

    for (Kept& image : unmatched[3]) {
      const Link link = Slice<kLinkWidth>(image.bytes, 0);
      const std::string_view key(link.data(), kKeyWidth);
      const std::string_view date(link.data() + kEventDate.offset, kEventDate.width);
      const auto number = Slice<kImageNumber.width>(image.bytes, kImageNumber.offset);
      const std::string_view own(number.data(), number.size());
      const std::span<const EventSeen> found = eventsOf(link);
      std::vector<std::string> numbers;
      const EventSeen* same = nullptr;
      bool anyOffered = false;
      // same is the first event with the picture's number, replaced later only by an offered one,
      // so an offered match wins. numbers collects the offered events' numbers for the message.
      for (const EventSeen& event : found) {
        if (View(event.number) == own && (same == nullptr || event.offered)) same = &event;
        anyOffered = anyOffered || event.offered;
        if (event.offered) numbers.push_back(Shown(cp, View(event.number)));
      }
      // With offered events numbered 1 and 2 this reads "that vehicle's events of D were numbered
      // 1 and 2"; it is built for every picture but used only by the last two cases.
      const std::string events = fmt::format("that vehicle's {} {} {} numbered {}",
                                             numbers.size() == 1 ? "event" : "events", ofDate(date),
                                             numbers.size() == 1 ? "was" : "were", Listed(numbers));
      if (found.empty()) {
        image.reason = fmt::format("no maintenance event of vehicle {} {}{}", quoted(key),
                                   onDate(date), damageNote(1));
      } else if (same != nullptr && same->offered) {
        image.reason = fmt::format(
            "vehicle {} has a maintenance event {} numbered {}, but the scan of the picture "
            "file from that vehicle's key did not meet this picture",
            quoted(key), onDate(date), quoted(own));
      } else if (same != nullptr || !anyOffered) {
        image.reason = fmt::format("its maintenance event {} was not converted: {}", ofDate(date),
                                   notConvertedBecause(same != nullptr ? *same : found.front()));
      } else if (Blank(own)) {
        image.reason = fmt::format("its event number is blank; {}", events);
      } else {
        image.reason = fmt::format("no maintenance event of vehicle {} {} is numbered {}; {}",
                                   quoted(key), onDate(date), quoted(own), events);
      }
    }
  }

  // Told in table order, each table's records in key order.
  for (int file = 0; file < kTableCount; ++file) {
    const auto table = static_cast<Table>(file);
    for (const Kept& record : unmatched[static_cast<std::size_t>(file)]) {
      // The record's fields are laid out and named for the observer; told.record refers to this
      // NamedFields, which lives until OnUnconverted has returned.
      NamedFields fields(cp);
      fields.AddRecord(table, record.bytes);
      std::string key, date, number;
      // A vehicle's key sits at its layout offset, while the other records begin with it.
      const std::size_t keyAt = table == Table::kVehicle ? kVehicleKeyAt : 0;
      cp.AppendUtf8(TrimmedText(View(Slice<kKeyWidth>(record.bytes, keyAt))), key);
      // Each unmatched record is told on its own, with a count of 1 and its address.
      Unconverted told{table, "unmatched", 1, record.reason, record.address};
      told.vehicleKey = key;
      if (table != Table::kVehicle) {
        cp.AppendUtf8(TrimmedText(View(Slice<kEventDate.width>(record.bytes, kEventDate.offset))),
                      date);
        told.eventDate = date;
      }
      // Only maintenance events and pictures carry an event number, each at its own offset.
      if (table == Table::kMaintenance || table == Table::kImages) {
        const std::size_t at =
            table == Table::kMaintenance ? kMaintenanceNumber.offset : kImageNumber.offset;
        cp.AppendUtf8(TrimmedText(View(Slice<kMaintenanceNumber.width>(record.bytes, at))), number);
        told.eventNumber = number;
      }
      told.record = fields.Views();
      e.observer->OnUnconverted(told);
    }
  }
  // Records the findings claim but neither the walk nor the reread met are told in one entry per
  // file.
  for (int file = 0; file < kTableCount; ++file) {
    const auto index = static_cast<std::size_t>(file);
    const std::int64_t missing = run.tables[index].account.notReached;
    if (missing == 0) continue;
    const legacy::FileReach* damage = nullptr;
    if (run.damage[index].Damaged()) damage = &run.damage[index];
    // The Test's damage, when there is any, takes the place of the run's.
    if (e.findings != nullptr && (*e.findings)[index].Damaged()) damage = &(*e.findings)[index];
    const std::int64_t claimed =
        e.findings != nullptr ? std::max<std::int64_t>((*e.findings)[index].recordCount, 0) : 0;
    // What the record manager met of the damage: the pages (those its reads found damaged and,
    // for a salvaged file, those salvage skipped) and in its words why.
    std::vector<std::uint32_t> pages;
    std::string engineReason;
    const std::optional<legacy::DamageFacts> facts = e.gateway.DamageOf(static_cast<Table>(file));
    if (facts.has_value()) {
      pages = facts->pages;
      pages.insert(pages.end(), facts->skippedPages.begin(), facts->skippedPages.end());
      std::sort(pages.begin(), pages.end());
      // Pages met both ways appear once, in ascending order.
      pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
      engineReason = facts->lastReason;
    }
    const std::string reason =
        fmt::format("{} claims {} records and {} of them were read; the other {} {}{}",
                    legacy::LegacyFileName(file), claimed, claimed - missing, missing,
                    damage != nullptr || !pages.empty() ? "lie where the file is damaged"
                                                        : "are in no index the conversion reads",
                    engineReason.empty() ? std::string() : fmt::format(" ({})", engineReason));
    Unconverted told{static_cast<Table>(file), "not_reached", missing, reason};
    told.file = legacy::LegacyFileName(file);
    if (damage != nullptr) {
      told.status = damage->endStatus;
      told.operation = damage->endOperation;
    }
    told.pages = pages;
    // pagesKnown tells an empty page list apart from having no damage facts at all.
    told.pagesKnown = facts.has_value();
    e.observer->OnUnconverted(told);
  }
  // A stopped run's unoffered records, counted during the reread, are told as one entry per table.
  for (int file = 0; file < kTableCount; ++file) {
    const std::int64_t count = notConverted[static_cast<std::size_t>(file)];
    if (count == 0) continue;
    e.observer->OnUnconverted(
        {static_cast<Table>(file), "not_converted", count, "the run stopped before offering them"});
  }
}

}  // namespace wl::conversion
