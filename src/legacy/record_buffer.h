#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace wl::legacy {

// Where one fixed-width text field sits in a record's byte image.
struct FieldSpan {
  std::uint16_t offset;
  std::uint16_t width;

  friend constexpr bool operator==(FieldSpan, FieldSpan) = default;
};

// True when the fields follow one another from offset 0 with nothing between them and end
// exactly at the record length: the only shape the old records have.
template <std::size_t N>
constexpr bool FieldsTileRecord(const std::array<FieldSpan, N>& fields, std::size_t length) {
  std::size_t next = 0;
  for (const FieldSpan& field : fields) {
    if (field.offset != next || field.width == 0) return false;
    next += field.width;
  }
  return next == length;
}

// A record buffer that keeps its byte image: a field is read as a view of its bytes (no
// allocation) and written by placing the text at its offset, cut or padded with blanks. The
// gateway hands the image itself to the engine, so a read that delivers fewer bytes than the
// record length leaves the rest exactly as the fields laid it out before the call.
//
// Layout provides kLength, kFields (a table of FieldSpan) and the indexes of the linking
// fields it has: kVehicleKey, kEventDate, kEventNumber.
template <typename Layout>
class RecordBuffer {
 public:
  static constexpr std::size_t kLength = Layout::kLength;
  static constexpr std::size_t kFieldCount = Layout::kFields.size();
  static_assert(FieldsTileRecord(Layout::kFields, Layout::kLength));

  using FieldTexts = std::array<std::string_view, kFieldCount>;

  // The field's text, exactly its width, blanks kept. An index past the last field is a fault
  // of the caller and answers the empty text.
  std::string_view Field(std::size_t index) const {
    if (index >= kFieldCount) return {};
    const FieldSpan span = Layout::kFields[index];
    return {bytes_.data() + span.offset, span.width};
  }

  // Lays out one field: the text is placed at the field's offset, cut or padded with blanks to
  // its width. An index past the last field changes nothing.
  void SetField(std::size_t index, std::string_view text) {
    if (index >= kFieldCount) return;
    Place(bytes_.data(), Layout::kFields[index], text);
  }

  // Split: every field's text, as views of this buffer (valid until the buffer changes).
  FieldTexts Split() const {
    FieldTexts texts;
    for (std::size_t i = 0; i < kFieldCount; ++i)
      texts[i] = Field(i);
    return texts;
  }

  // Lay out: the texts become the whole image again, each cut or padded to its width. The
  // texts may be views of this very buffer.
  void LayOut(const FieldTexts& texts) {
    std::array<char, kLength> image;
    for (std::size_t i = 0; i < kFieldCount; ++i)
      Place(image.data(), Layout::kFields[i], texts[i]);
    bytes_ = image;
  }

  std::span<char, kLength> Image() { return bytes_; }
  std::span<const char, kLength> Image() const { return bytes_; }

  // The linking fields, by name, for the layouts that have them.
  std::string_view VehicleKey() const { return Field(Layout::kVehicleKey); }
  std::string_view EventDate() const requires requires { Layout::kEventDate; }
  { return Field(Layout::kEventDate); }
  std::string_view EventNumber() const requires requires { Layout::kEventNumber; }
  { return Field(Layout::kEventNumber); }
  void SetEventNumber(std::string_view text) requires requires { Layout::kEventNumber; }
  { SetField(Layout::kEventNumber, text); }

  friend bool operator==(const RecordBuffer&, const RecordBuffer&) = default;

 private:
  static void Place(char* image, FieldSpan span, std::string_view text) {
    const std::size_t kept = std::min<std::size_t>(text.size(), span.width);
    if (kept > 0) std::memmove(image + span.offset, text.data(), kept);  // may view this image
    std::fill_n(image + span.offset + kept, span.width - kept, ' ');
  }

  std::array<char, kLength> bytes_{};
};

}  // namespace wl::legacy
