#pragma once

#include <array>
#include <cstddef>

#include "legacy/record_buffer.h"

// The three record types tied to maintenance events. Each begins with the owning vehicle's
// VehicleKey and the EventDate, which the conversion compares over their full width.

namespace wl::legacy {

// WL02.TBL: one maintenance event, 395 bytes.
struct MaintenanceLayout {
  static constexpr std::size_t kLength = 395;
  static constexpr std::size_t kVehicleKey = 0;
  static constexpr std::size_t kEventDate = 1;
  static constexpr std::size_t kEventNumber = 5;

  static constexpr std::array<FieldSpan, 9> kFields = {{
      {0, 24},   // VehicleKey
      {24, 10},  // EventDate
      {34, 8},
      {42, 40},
      {82, 24},
      {106, 16},  // EventNumber
      {122, 10},
      {132, 8},
      {140, 255},
  }};
};

// WL03.TBL: one part used in a maintenance event, 158 bytes. It has no EventNumber.
struct PartLayout {
  static constexpr std::size_t kLength = 158;
  static constexpr std::size_t kVehicleKey = 0;
  static constexpr std::size_t kEventDate = 1;

  static constexpr std::array<FieldSpan, 8> kFields = {{
      {0, 24},   // VehicleKey
      {24, 10},  // EventDate
      {34, 8},
      {42, 4},
      {46, 40},
      {86, 24},
      {110, 8},
      {118, 40},
  }};
};

// WL04.TBL: one picture reference attached to a maintenance event, 102 bytes.
struct ImageLayout {
  static constexpr std::size_t kLength = 102;
  static constexpr std::size_t kVehicleKey = 0;
  static constexpr std::size_t kEventDate = 1;
  static constexpr std::size_t kEventNumber = 2;

  static constexpr std::array<FieldSpan, 5> kFields = {{
      {0, 24},   // VehicleKey
      {24, 10},  // EventDate
      {34, 16},  // EventNumber
      {50, 12},
      {62, 40},
  }};
};

static_assert(FieldsTileRecord(MaintenanceLayout::kFields, 395));
static_assert(FieldsTileRecord(PartLayout::kFields, 158));
static_assert(FieldsTileRecord(ImageLayout::kFields, 102));
static_assert(MaintenanceLayout::kFields[MaintenanceLayout::kEventNumber].offset == 106);
static_assert(ImageLayout::kFields[ImageLayout::kEventNumber].offset == 34);

// Where the linking fields lie. VehicleKey and EventDate stand back to back at the head of all
// three records; the image record continues them with its EventNumber, which the maintenance
// record keeps further on. A part is thus matched by the first kPartLinkWidth bytes of its
// record, an image by the first kImageLinkWidth bytes of its.
inline constexpr FieldSpan kLinkVehicleKey =
    MaintenanceLayout::kFields[MaintenanceLayout::kVehicleKey];
inline constexpr FieldSpan kLinkEventDate =
    MaintenanceLayout::kFields[MaintenanceLayout::kEventDate];
inline constexpr FieldSpan kMaintenanceEventNumber =
    MaintenanceLayout::kFields[MaintenanceLayout::kEventNumber];
inline constexpr std::size_t kPartLinkWidth = kLinkEventDate.offset + kLinkEventDate.width;
inline constexpr std::size_t kImageLinkWidth = kPartLinkWidth + kMaintenanceEventNumber.width;

static_assert(kLinkVehicleKey.offset == 0 && kLinkEventDate.offset == kLinkVehicleKey.width);
static_assert(PartLayout::kFields[PartLayout::kVehicleKey] == kLinkVehicleKey &&
              PartLayout::kFields[PartLayout::kEventDate] == kLinkEventDate);
static_assert(ImageLayout::kFields[ImageLayout::kVehicleKey] == kLinkVehicleKey &&
              ImageLayout::kFields[ImageLayout::kEventDate] == kLinkEventDate);
static_assert(ImageLayout::kFields[ImageLayout::kEventNumber] ==
              FieldSpan{kPartLinkWidth, kMaintenanceEventNumber.width});

using MaintenanceBuffer = RecordBuffer<MaintenanceLayout>;
using PartBuffer = RecordBuffer<PartLayout>;
using ImageBuffer = RecordBuffer<ImageLayout>;

}  // namespace wl::legacy
