#include "conversion/key_ordered_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_set>

namespace wl::conversion {
namespace {

std::uint64_t LinkHash(std::string_view link) {
  return std::hash<std::string_view>{}(link) & ~std::uint64_t{0xFFFFFFFFu};
}

}  // namespace

void KeyOrderedFile::Clear() {
  records_ = legacy::KeyOrderRecords();
  addresses_.clear();
  segments_.clear();
  byLink_.clear();
  directory_.clear();
  directoryBits_ = 0;
}

std::int16_t KeyOrderedFile::ReadWhole(legacy::Gateway& gateway, util::Table file) {
  if (std::optional<legacy::KeyOrderRecords> kept = gateway.TakeKeptWalk(file);
      kept && kept->RecordLength() == recordLength_) {
    records_ = std::move(*kept);
    // The kept walk read every record whole and ended at the end of the file.
    return legacy::kStatusEndOfFile;
  }
  records_ = legacy::KeyOrderRecords(recordLength_);
  return gateway.ReadInKeyOrder(file, [&](std::span<const char> record) {
    if (record.size() != recordLength_ || !records_.HasRoom()) return false;
    const std::optional<std::uint32_t> address = gateway.GetPosition(file);
    if (!address) return false;
    std::memcpy(records_.Append(*address), record.data(), recordLength_);
    return true;
  });
}

bool KeyOrderedFile::Load(legacy::Gateway& gateway, util::Table file, std::size_t linkLength) {
  Clear();
  const std::span<std::byte> buffer = gateway.RecordImage(file);
  if (buffer.empty() || linkLength == 0 || linkLength > buffer.size()) return false;
  recordLength_ = buffer.size();
  linkLength_ = linkLength;

  const std::int16_t status = ReadWhole(gateway, file);
  // A read the visit ended, or one that could not be made: the literal scan would not stop
  // there. Any other status ends the first run, as it ends the literal scan.
  if (status == legacy::kStatusOk || status == legacy::kStatusCallNotMade) {
    Clear();
    return false;
  }
  const std::size_t size = Size();
  Segment first;
  first.end = size;
  first.endStatus = status;
  // Neither end of file nor a failed read changes the record buffer: the last record stays.
  if (size > 0) {
    const std::span<const char> last = Record(size - 1);
    first.endImage.assign(last.begin(), last.end());
  }
  segments_.push_back(std::move(first));
  addresses_.reserve(size);
  for (std::size_t place = 0; place < size; ++place)
    addresses_.push_back(std::uint64_t{AddressAt(place)} << 32 | place);

  // A record met twice on one walk means the tree loops; where a Get Greater or Equal lands
  // would then not name one place.
  std::sort(addresses_.begin(), addresses_.end());
  const bool unique = std::adjacent_find(addresses_.begin(), addresses_.end(),
                                         [](std::uint64_t a, std::uint64_t b) {
                                           return a >> 32 == b >> 32;
                                         }) == addresses_.end();
  if (!unique) {
    Clear();
    return false;
  }
  BuildIndex();
  return true;
}

std::size_t KeyOrderedFile::ReadOnFrom(legacy::Gateway& gateway, util::Table file,
                                       std::uint32_t address) {
  // Each run rebuilds the index: a file that needs many is left to the literal scan.
  constexpr std::size_t kMostSegments = 64;
  const std::span<std::byte> buffer = gateway.RecordImage(file);
  if (segments_.empty() || segments_.size() >= kMostSegments || buffer.size() != recordLength_ ||
      PlaceOfAddress(address) != kNoPlace) {
    return kNoPlace;
  }
  const std::size_t begin = Size();
  const auto undo = [&] {
    records_.Truncate(begin);
    return kNoPlace;
  };
  // The literal scan's buffer, from the landing record on: a read fills it as it would fill the
  // record buffer, and a failed one leaves in it what it would leave there.
  std::vector<std::byte> scratch(buffer.begin(), buffer.end());
  legacy::FixedText<legacy::kKeyLength> key;
  key.Fill(' ');
  std::unordered_set<std::uint32_t> met;
  Segment run;
  run.begin = begin;
  std::uint32_t at = address;
  while (true) {
    if (!records_.HasRoom() || !met.insert(at).second) return undo();
    std::memcpy(records_.Append(at), scratch.data(), recordLength_);
    const std::int16_t status = gateway.ReadInto(legacy::kOpGetNext, file, scratch, key);
    if (status != legacy::kStatusOk) {
      if (status == legacy::kStatusCallNotMade) return undo();
      run.endStatus = status;
      run.endImage.resize(scratch.size());
      std::memcpy(run.endImage.data(), scratch.data(), scratch.size());
      break;
    }
    const std::optional<std::uint32_t> next = gateway.GetPosition(file);
    if (!next) return undo();
    if (const std::size_t known = PlaceOfAddress(*next); known != kNoPlace) {
      run.continuesAt = known;
      break;
    }
    at = *next;
  }
  run.end = Size();
  segments_.push_back(std::move(run));
  for (std::size_t place = begin; place < Size(); ++place)
    addresses_.push_back(std::uint64_t{AddressAt(place)} << 32 | place);
  std::sort(addresses_.begin(), addresses_.end());
  BuildIndex();
  return begin;
}

const KeyOrderedFile::Segment& KeyOrderedFile::SegmentOf(std::size_t place) const {
  const auto it =
      std::upper_bound(segments_.begin(), segments_.end(), place,
                       [](std::size_t p, const Segment& segment) { return p < segment.begin; });
  return *(it - 1);
}

void KeyOrderedFile::BuildIndex() {
  byLink_.clear();
  byLink_.reserve(Size());
  for (std::size_t place = 0; place < Size(); ++place) {
    const std::span<const char> record = Record(place);
    byLink_.push_back(LinkHash({record.data(), linkLength_}) | place);
  }
  std::sort(byLink_.begin(), byLink_.end());

  // About one or two entries per bucket.
  directoryBits_ = std::clamp(static_cast<int>(std::bit_width(Size())) - 1, 1, 24);
  directory_.assign((std::size_t{1} << directoryBits_) + 1, 0);
  std::size_t next = 0;
  for (std::size_t bucket = 0; bucket < directory_.size(); ++bucket) {
    while (next < byLink_.size() && Bucket(byLink_[next]) < bucket)
      ++next;
    directory_[bucket] = static_cast<std::uint32_t>(next);
  }
}

std::size_t KeyOrderedFile::PlaceOfAddress(std::uint32_t address) const {
  auto it = std::lower_bound(addresses_.begin(), addresses_.end(), std::uint64_t{address} << 32);
  if (it == addresses_.end() || *it >> 32 != address) return kNoPlace;
  return *it & 0xFFFFFFFFu;
}

std::size_t KeyOrderedFile::CurrentPlace(legacy::Gateway& gateway, util::Table file) const {
  const std::optional<std::uint32_t> address = gateway.GetPosition(file);
  return address ? PlaceOfAddress(*address) : kNoPlace;
}

std::span<const KeyOrderedFile::LinkEntry> KeyOrderedFile::Candidates(std::string_view link) const {
  if (directory_.empty()) return {};
  const std::uint64_t hash = LinkHash(link);
  const std::size_t bucket = Bucket(hash);
  const auto begin = byLink_.begin() + directory_[bucket];
  const auto end = byLink_.begin() + directory_[bucket + 1];
  auto first = std::lower_bound(begin, end, hash);
  auto last = std::upper_bound(first, end, hash | 0xFFFFFFFFu);
  return {first, last};
}

void KeyOrderedFile::PrefetchDirectory(std::string_view link) const {
  if (directory_.empty()) return;
  __builtin_prefetch(&directory_[Bucket(LinkHash(link))]);
}

void KeyOrderedFile::PrefetchEntries(std::string_view link) const {
  if (directory_.empty()) return;
  const std::size_t first = directory_[Bucket(LinkHash(link))];
  if (first < byLink_.size()) __builtin_prefetch(&byLink_[first]);
}

}  // namespace wl::conversion
