#include "conversion/fast_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "conversion/key_ordered_file.h"
#include "conversion/walker.h"

namespace wl::conversion {
namespace {

using legacy::kImageFile;
using legacy::kMaintenanceFile;
using legacy::kOpGetGreaterOrEqual;
using legacy::kOpGetNext;
using legacy::kPartFile;
using legacy::kStatusEndOfFile;
using legacy::kStatusOk;

using legacy::kImageLinkWidth;
using legacy::kPartLinkWidth;

// The vehicle's key, which every scan of a part or image file starts from.
constexpr std::size_t kKeyWidth = legacy::kLinkVehicleKey.width;
static_assert(legacy::VehicleLayout::kFields[legacy::VehicleLayout::kVehicleKey].width ==
              kKeyWidth);
constexpr legacy::FieldSpan kEventNumber = legacy::kMaintenanceEventNumber;

constexpr std::size_t kToTheEnd = KeyOrderedFile::kNoPlace;

// A part or image file as the fast walk keeps it between scans.
struct ScannedFile {
  enum class Mode { kNotLoaded, kIndexed, kLiteral };

  ScannedFile(Table old, std::size_t width) : table(old), linkWidth(width) {}

  Table table;  // the old file, by the table made from it
  std::size_t linkWidth;
  Mode mode = Mode::kNotLoaded;
  KeyOrderedFile records;

  // Where the engine's Get Greater or Equal on `seekKey` landed.
  bool seekKnown = false;
  std::array<char, kKeyWidth> seekKey{};
  std::int16_t seekStatus = kStatusOk;
  std::size_t seekPlace = 0;

  // The engine stands where that Get Greater or Equal left it, while the literal walk would
  // have read on with `lagSteps` Get Next reads (kToTheEnd: up to the first that fails).
  bool lagging = false;
  std::size_t lagSteps = kToTheEnd;
};

// A part's link (VehicleKey and EventDate), continued by the EventNumber for an image.
std::array<char, kImageLinkWidth> LinksOf(std::span<const char> maintenance) {
  std::array<char, kImageLinkWidth> link;
  std::memcpy(link.data(), maintenance.data(), kPartLinkWidth);
  std::memcpy(link.data() + kPartLinkWidth, maintenance.data() + kEventNumber.offset,
              kEventNumber.width);
  return link;
}

class FastWalker : Walker {
 public:
  FastWalker(legacy::Gateway& gateway, ConversionRun& run, RowSink& sink)
      : Walker(gateway, run, sink) {}

  bool Vehicles() {
    const bool finished = WalkVehicles([this] { return MaintenanceOfVehicle(); });
    CatchUp(parts_);
    CatchUp(images_);
    return finished;
  }

 private:
  bool MaintenanceOfVehicle() {
    g_.SetFileKey(kMaintenanceFile, g_.VehicleRecord().VehicleKey());
    maintenanceStatus_ = Read(kOpGetGreaterOrEqual, kMaintenanceFile);
    while (maintenanceStatus_ == kStatusOk) {
      if (g_.MaintenanceRecord().VehicleKey() != g_.VehicleRecord().VehicleKey()) break;
      // The lookups of the two scans below miss the cache on a large file; started now, they
      // overlap with storing the row. Before the row the event number may still be blank.
      std::array<char, kImageLinkWidth> link = LinksOf(g_.MaintenanceRecord().Image());
      parts_.records.PrefetchDirectory({link.data(), kPartLinkWidth});
      images_.records.PrefetchDirectory({link.data(), kImageLinkWidth});
      OfferCurrent(Table::kMaintenance);
      sink_.WriteMaintenanceRow();
      if (sink_.StopRequested()) return false;

      // The links as WriteMaintenanceRow left the buffer; no writer changes it afterwards.
      link = LinksOf(g_.MaintenanceRecord().Image());
      parts_.records.PrefetchEntries({link.data(), kPartLinkWidth});
      images_.records.PrefetchEntries({link.data(), kImageLinkWidth});
      if (!Scan(parts_, {link.data(), kPartLinkWidth}, partStatus_, &RowSink::WritePartRow) ||
          !Scan(images_, {link.data(), kImageLinkWidth}, imageStatus_, &RowSink::WriteImageRow)) {
        return false;
      }
      maintenanceStatus_ = Read(kOpGetNext, kMaintenanceFile);
    }
    return true;
  }

  // One part or image scan: what the literal walk does from Get Greater or Equal on the
  // event's VehicleKey to the end of the file, writing the records whose link equals `link`.
  bool Scan(ScannedFile& file, std::string_view link, std::int16_t& status,
            void (RowSink::*write)()) {
    if (file.mode == ScannedFile::Mode::kNotLoaded) {
      file.mode = file.records.Load(g_, file.table, file.linkWidth) ? ScannedFile::Mode::kIndexed
                                                                    : ScannedFile::Mode::kLiteral;
    }
    const std::string_view key = link.substr(0, kKeyWidth);
    if (file.mode == ScannedFile::Mode::kLiteral) {
      status = Seek(file, key);
      return ScanLiterally(file, link, status, write);
    }

    if (!file.seekKnown || key != std::string_view(file.seekKey.data(), kKeyWidth)) {
      // The literal walk's own read, made once per key: the engine now stands where the
      // literal walk stands, and says where that is.
      status = Seek(file, key);
      file.seekKnown = false;
      if (status == kStatusOk) {
        const std::optional<std::uint32_t> address = g_.GetPosition(file.table);
        file.seekPlace = address ? file.records.PlaceOfAddress(*address) : KeyOrderedFile::kNoPlace;
        // Landed past a damage the first read in key order stopped at: what follows is read
        // once, from here.
        if (address && file.seekPlace == KeyOrderedFile::kNoPlace) {
          file.seekPlace = file.records.ReadOnFrom(g_, file.table, *address);
          if (file.seekPlace == KeyOrderedFile::kNoPlace) status = Seek(file, key);
        }
        if (file.seekPlace == KeyOrderedFile::kNoPlace) {
          file.mode = ScannedFile::Mode::kLiteral;
          return ScanLiterally(file, link, status, write);
        }
      }
      file.seekKnown = true;
      std::copy(key.begin(), key.end(), file.seekKey.begin());
      file.seekStatus = status;
    } else if (file.seekStatus != kStatusOk && file.seekStatus != kStatusEndOfFile) {
      // The literal walk's read would fail again, and be counted again.
      sink_.ReadFailed(static_cast<int>(util::TableIndex(file.table)), kOpGetGreaterOrEqual,
                       file.seekStatus);
    }
    status = file.seekStatus;
    // A Get Greater or Equal that found nothing changed no buffer, now as the first time.
    if (status != kStatusOk) return true;

    const std::span<std::byte> buffer = g_.RecordImage(file.table);
    const auto candidates = file.records.Candidates(link);
    // The literal scan reads on run after run (one, unless the file is damaged); `steps` is
    // how many Get Next reads it has made when it reaches place `from`.
    std::size_t from = file.seekPlace;
    std::size_t steps = 0;
    while (true) {
      const KeyOrderedFile::Segment& run = file.records.SegmentOf(from);
      auto it = std::lower_bound(candidates.begin(), candidates.end(), from,
                                 [](KeyOrderedFile::LinkEntry entry, std::size_t place) {
                                   return KeyOrderedFile::PlaceOf(entry) < place;
                                 });
      for (; it != candidates.end() && KeyOrderedFile::PlaceOf(*it) < run.end; ++it) {
        const std::size_t place = KeyOrderedFile::PlaceOf(*it);
        const std::span<const char> record = file.records.Record(place);
        if (std::memcmp(record.data(), link.data(), link.size()) != 0) continue;
        std::memcpy(buffer.data(), record.data(), record.size());
        status = kStatusOk;
        sink_.OfferRecord(file.table, file.records.AddressAt(place));
        (sink_.*write)();
        if (sink_.StopRequested()) {
          file.lagging = true;
          file.lagSteps = steps + (place - from);
          return false;
        }
      }
      if (run.continuesAt == KeyOrderedFile::kNoPlace) {
        // The literal scan read on to the run's last record, and then met the end of the file
        // or the damage.
        if (!run.endImage.empty())
          std::memcpy(buffer.data(), run.endImage.data(), run.endImage.size());
        status = run.endStatus;
        if (status != kStatusEndOfFile)
          sink_.ReadFailed(static_cast<int>(util::TableIndex(file.table)), kOpGetNext, status);
        break;
      }
      steps += run.end - from;
      from = run.continuesAt;
    }
    file.lagging = true;
    file.lagSteps = kToTheEnd;
    return true;
  }

  std::int16_t Seek(ScannedFile& file, std::string_view key) {
    file.lagging = false;
    g_.SetFileKey(file.table, key);
    return Read(kOpGetGreaterOrEqual, file.table);
  }

  // The literal scan from a Get Greater or Equal that answered `status`.
  bool ScanLiterally(ScannedFile& file, std::string_view link, std::int16_t& status,
                     void (RowSink::*write)()) {
    const std::span<std::byte> buffer = g_.RecordImage(file.table);
    while (status == kStatusOk) {
      if (std::memcmp(buffer.data(), link.data(), link.size()) == 0) {
        OfferCurrent(file.table);
        (sink_.*write)();
        if (sink_.StopRequested()) return false;
      }
      status = Read(kOpGetNext, file.table);
    }
    return true;
  }

  // Brings the engine, the key buffer and the record buffer of a file to where the literal
  // walk left them: its last Get Greater or Equal again, then Get Next up to the place it
  // reached. Runs once per file when the walk ends.
  void CatchUp(ScannedFile& file) {
    if (!file.lagging) return;
    file.lagging = false;
    g_.SetFileKey(file.table, {file.seekKey.data(), kKeyWidth});
    if (g_.Read(kOpGetGreaterOrEqual, file.table) != kStatusOk) return;
    if (file.lagSteps == kToTheEnd) {
      while (g_.Read(kOpGetNext, file.table) == kStatusOk) {
      }
      return;
    }
    for (std::size_t step = 0; step < file.lagSteps; ++step) {
      if (g_.Read(kOpGetNext, file.table) != kStatusOk) return;
    }
  }

  ScannedFile parts_{kPartFile, kPartLinkWidth};
  ScannedFile images_{kImageFile, kImageLinkWidth};
};

}  // namespace

bool FastWalk(legacy::Gateway& gateway, ConversionRun& run, RowSink& sink) {
  return FastWalker(gateway, run, sink).Vehicles();
}

void KeepWalksForFastWalk(legacy::Gateway& gateway) {
  gateway.KeepWalksOf(legacy::kPartFile, true);
  gateway.KeepWalksOf(legacy::kImageFile, true);
}

}  // namespace wl::conversion
