/*
 * Gives the byte layout of the vehicle record so that RecordBuffer can read and write its fields
 * in place; VehicleBuffer is that buffer. The field table must cover the record exactly, with no
 * gaps. RecordBuffer's own static_assert and the two below check this at compile time.
 */
#pragma once

#include <array>
#include <cstddef>

#include "legacy/record_buffer.h"

namespace wl::legacy {

// The vehicle record of WL01.TBL: 73 fixed-width text fields, 2069 bytes. Fields without a
// name of their own are known by their number.
struct VehicleLayout {
  static constexpr std::size_t kLength = 2069;
  // An index into kFields, not a byte offset. Field 3 starts at byte 52 and is 24 wide.
  static constexpr std::size_t kVehicleKey = 3;

  // clang-format off
  static constexpr std::array<FieldSpan, 73> kFields = {{
      {0, 4},      {4, 24},     {28, 24},    {52, 24},    {76, 16},    // 0-4
      {92, 24},    {116, 24},   {140, 24},   {164, 10},   {174, 10},   // 5-9
      {184, 10},   {194, 40},   {234, 40},   {274, 40},   {314, 12},   // 10-14
      {326, 10},   {336, 10},   {346, 16},   {362, 24},   {386, 16},   // 15-19
      {402, 24},   {426, 24},   {450, 24},   {474, 2},    {476, 24},   // 20-24
      {500, 16},   {516, 4},    {520, 4},    {524, 16},   {540, 16},   // 25-29
      {556, 24},   {580, 24},   {604, 24},   {628, 8},    {636, 24},   // 30-34
      {660, 8},    {668, 8},    {676, 24},   {700, 24},   {724, 8},    // 35-39
      {732, 8},    {740, 24},   {764, 24},   {788, 8},    {796, 8},    // 40-44
      {804, 8},    {812, 24},   {836, 16},   {852, 24},   {876, 16},   // 45-49
      {892, 24},   {916, 40},   {956, 40},   {996, 40},   {1036, 40},  // 50-54
      {1076, 12},  {1088, 8},   {1096, 16},  {1112, 16},  {1128, 16},  // 55-59
      {1144, 16},  {1160, 16},  {1176, 16},  {1192, 16},  {1208, 16},  // 60-64
      {1224, 16},  {1240, 16},  {1256, 16},  {1272, 16},  {1288, 16},  // 65-69
      {1304, 255}, {1559, 255}, {1814, 255},                           // 70-72
  }};
  // clang-format on
};

// Repeats the tiling check against the literal length, so changing kLength alone also fails to
// compile. The last field, at 1814 with width 255, ends at 2069.
static_assert(FieldsTileRecord(VehicleLayout::kFields, 2069));
// Pins where the key field sits. Changing kVehicleKey or reshaping field 3 then stops the build
// instead of quietly reading another field as the vehicle key.
static_assert(VehicleLayout::kFields[VehicleLayout::kVehicleKey].offset == 52 &&
              VehicleLayout::kFields[VehicleLayout::kVehicleKey].width == 24);

using VehicleBuffer = RecordBuffer<VehicleLayout>;

}  // namespace wl::legacy
