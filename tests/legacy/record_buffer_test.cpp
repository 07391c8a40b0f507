/*
 * Typed tests run the same checks on the four fixed-width record buffers. Split cuts the image
 * into consecutive field views, and LayOut writes texts back, padded with blanks or cut to each
 * field's width. Named accessors read the linking fields at fixed offsets.
 */
#include <gtest/gtest.h>

#include <string>

#include "legacy/event_records.h"
#include "legacy/vehicle_record.h"

namespace wl::legacy {
namespace {

template <typename Buffer>
class RecordBufferTest : public ::testing::Test {};

using Buffers = ::testing::Types<VehicleBuffer, MaintenanceBuffer, PartBuffer, ImageBuffer>;
TYPED_TEST_SUITE(RecordBufferTest, Buffers);

// Every byte value, non-ASCII and zero included, in an order that differs field by field.
template <typename Buffer>
void FillWithEveryByteValue(Buffer& buffer) {
  auto image = buffer.Image();
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<char>((i * 7 + 3) % 256);
}

TYPED_TEST(RecordBufferTest, SplitThenLayOutGivesBackEveryByte) {
  TypeParam buffer;
  FillWithEveryByteValue(buffer);
  const TypeParam before = buffer;

  const auto fields = buffer.Split();
  std::size_t total = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    total += fields[i].size();
    // Each view must start where the previous one ended, so the fields cover the image with no gap
    // or overlap, and their total is kLength.
    EXPECT_EQ(fields[i].data(), buffer.Image().data() + (total - fields[i].size()))
        << "field " << i << " does not follow the one before it";
  }
  EXPECT_EQ(total, TypeParam::kLength);

  // The views point into the same buffer, so equality after this shows that copying each field
  // onto itself changes no byte.
  buffer.LayOut(fields);  // the texts view the buffer they are laid out into
  EXPECT_EQ(buffer, before);
}

TYPED_TEST(RecordBufferTest, LayOutPadsShortTextsWithBlanksAndCutsLongOnes) {
  TypeParam buffer;
  typename TypeParam::FieldTexts texts{};
  // High bytes must be copied as they are, not re-encoded, and the 300-byte length makes every odd
  // field cut.
  const std::string longText(300, '\xE9');  // é in Windows-1252, wider than any field
  for (std::size_t i = 0; i < texts.size(); ++i)
    texts[i] = i % 2 == 0 ? std::string_view("ab") : std::string_view(longText);
  buffer.LayOut(texts);

  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string_view field = buffer.Field(i);
    if (i % 2 == 0) {
      EXPECT_EQ(field, "ab" + std::string(field.size() - 2, ' ')) << "field " << i;
    } else {
      EXPECT_EQ(field, longText.substr(0, field.size())) << "field " << i;
    }
  }
}

TEST(RecordBufferTest, AFullWidthFieldEndsWhereTheNextBegins) {
  VehicleBuffer vehicle;
  // Field 3 is 24 wide, so this text fills it with no terminator, and the image shows field 4
  // starting right after it at offset 76.
  vehicle.SetField(3, "ABCDEFGHIJKLMNOPQRSTUVWX");  // exactly 24
  vehicle.SetField(4, "next");
  EXPECT_EQ(vehicle.VehicleKey(), "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(vehicle.Field(4), "next            ");
  EXPECT_EQ(std::string_view(vehicle.Image().data() + 52, 28), "ABCDEFGHIJKLMNOPQRSTUVWXnext");
}

TEST(RecordBufferTest, LinkingFieldsAreAtHandByName) {
  MaintenanceBuffer maintenance;
  maintenance.SetField(0, "CAR-1");
  maintenance.SetField(1, "03/15/1998");
  maintenance.SetEventNumber("42");
  // The padding shows the widths: the maintenance vehicle key is 24 wide and the event number 16,
  // the number sitting at offset 106.
  EXPECT_EQ(maintenance.VehicleKey(), "CAR-1" + std::string(19, ' '));
  EXPECT_EQ(maintenance.EventDate(), "03/15/1998");
  EXPECT_EQ(maintenance.EventNumber(), "42" + std::string(14, ' '));
  EXPECT_EQ(std::string_view(maintenance.Image().data() + 106, 2), "42");

  ImageBuffer image;
  image.SetEventNumber("0000007");
  EXPECT_EQ(std::string_view(image.Image().data() + 34, 16), "0000007         ");

  PartBuffer part;
  part.SetField(1, "12/31/1999");
  EXPECT_EQ(part.EventDate(), "12/31/1999");
}

TEST(RecordBufferTest, AFieldNumberPastTheLastIsEmptyAndChangesNothing) {
  ImageBuffer image;
  FillWithEveryByteValue(image);
  const ImageBuffer before = image;
  // ImageBuffer has no field 5, so SetField leaves every byte as it was and Field gives an empty
  // view.
  image.SetField(5, "x");
  EXPECT_EQ(image, before);
  EXPECT_TRUE(image.Field(5).empty());
}

}  // namespace
}  // namespace wl::legacy
