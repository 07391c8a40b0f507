#include "conversion/key_ordered_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_set>

namespace wl::conversion {
namespace {

std::uint64_t LinkHash(std::string_view link) {
  return std::hash<std::string_view>{}(link) & ~std::uint64_t{0xFFFFFFFFu};
}

}  // namespace

void KeyOrderedFile::Clear() {
  size_ = 0;
  chunks_.clear();
  addresses_.clear();
  placeAddresses_.clear();
  segments_.clear();
  byLink_.clear();
  directory_.clear();
  directoryBits_ = 0;
}

char* KeyOrderedFile::Append() {
  const std::size_t slot = size_ % recordsPerChunk_;
  if (slot == 0) {
    // Every byte is written before it is read: no need to clear the chunk first.
    chunks_.emplace_back(static_cast<char*>(util::AllocateLarge(recordsPerChunk_ * recordLength_)));
  }
  ++size_;
  return chunks_.back().get() + slot * recordLength_;
}

std::span<const char> KeyOrderedFile::Record(std::size_t place) const {
  return {chunks_[place / recordsPerChunk_].get() + (place % recordsPerChunk_) * recordLength_,
          recordLength_};
}

bool KeyOrderedFile::Load(legacy::Gateway& gateway, util::Table file, std::size_t linkLength) {
  Clear();
  const std::span<std::byte> buffer = gateway.RecordImage(file);
  if (buffer.empty() || linkLength == 0 || linkLength > buffer.size()) return false;
  recordLength_ = buffer.size();
  recordsPerChunk_ = std::max<std::size_t>(1, kChunkBytes / recordLength_);
  linkLength_ = linkLength;

  const std::int16_t status = gateway.ReadInKeyOrder(file, [&](std::span<const char> record) {
    if (record.size() != recordLength_ || size_ >= std::numeric_limits<std::uint32_t>::max())
      return false;
    std::memcpy(Append(), record.data(), recordLength_);
    const std::optional<std::uint32_t> address = gateway.GetPosition(file);
    if (!address) return false;
    addresses_.push_back(std::uint64_t{*address} << 32 | (size_ - 1));
    placeAddresses_.push_back(*address);
    return true;
  });
  // A read the visit ended, or one that could not be made: the literal scan would not stop
  // there. Any other status ends the first run, as it ends the literal scan.
  if (status == legacy::kStatusOk || status == legacy::kStatusCallNotMade) {
    Clear();
    return false;
  }
  Segment first;
  first.end = size_;
  first.endStatus = status;
  // Neither end of file nor a failed read changes the record buffer: the last record stays.
  if (size_ > 0) {
    const std::span<const char> last = Record(size_ - 1);
    first.endImage.assign(last.begin(), last.end());
  }
  segments_.push_back(std::move(first));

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
  const std::size_t begin = size_;
  const std::size_t chunks = chunks_.size();
  const auto undo = [&] {
    size_ = begin;
    chunks_.resize(chunks);
    placeAddresses_.resize(begin);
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
    if (size_ >= std::numeric_limits<std::uint32_t>::max() || !met.insert(at).second) return undo();
    std::memcpy(Append(), scratch.data(), recordLength_);
    placeAddresses_.push_back(at);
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
  run.end = size_;
  segments_.push_back(std::move(run));
  for (std::size_t place = begin; place < size_; ++place)
    addresses_.push_back(std::uint64_t{placeAddresses_[place]} << 32 | place);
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
  byLink_.reserve(size_);
  for (std::size_t place = 0; place < size_; ++place) {
    const std::span<const char> record = Record(place);
    byLink_.push_back(LinkHash({record.data(), linkLength_}) | place);
  }
  std::sort(byLink_.begin(), byLink_.end());

  // About one or two entries per bucket.
  directoryBits_ = std::clamp(static_cast<int>(std::bit_width(size_)) - 1, 1, 24);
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
