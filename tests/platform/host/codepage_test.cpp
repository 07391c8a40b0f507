#include "platform/host/codepage.h"

#include <gtest/gtest.h>

namespace wl::host {
namespace {

CodePage Open(std::string_view name) {
  auto opened = CodePage::Open(name);
  EXPECT_TRUE(opened.ok()) << opened.error;
  return *opened.codePage;
}

struct Byte {
  unsigned char byte;
  const char* utf8;
};

TEST(CodePageTest, Windows1252IsTheDefaultAndMapsItsHighBytes) {
  auto opened = CodePage::Open();
  ASSERT_TRUE(opened.ok()) << opened.error;
  const CodePage& cp = *opened.codePage;
  const Byte cases[] = {
      {'A', "A"},       {0x00, std::string_view("\0", 1).data()},
      {0x80, "\u20AC"}, {0x85, "\u2026"},
      {0x92, "\u2019"}, {0x9F, "\u0178"},
      {0xA0, "\u00A0"}, {0xE9, "\u00E9"},
      {0xFF, "\u00FF"}, {0x81, "\u0081"},
      {0x8D, "\u008D"}, {0x8F, "\u008F"},
      {0x90, "\u0090"}, {0x9D, "\u009D"},
  };
  for (const auto& c : cases) {
    std::string in(1, static_cast<char>(c.byte));
    std::string expected = c.byte == 0 ? std::string(1, '\0') : std::string(c.utf8);
    EXPECT_EQ(cp.ToUtf8(in), expected) << "byte " << int(c.byte);
  }
}

TEST(CodePageTest, NoByteIsDroppedFromAText) {
  CodePage cp = Open("CP1252");
  std::string all;
  for (int b = 0; b < 256; ++b)
    all.push_back(static_cast<char>(b));
  std::string utf8 = cp.ToUtf8(all);
  int codePoints = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++codePoints;
  }
  EXPECT_EQ(codePoints, 256);
}

TEST(CodePageTest, AppendsToWhatTheBufferHolds) {
  CodePage cp = Open("CP1252");
  std::string out = "x=";
  cp.AppendUtf8("caf\xE9", out);
  cp.AppendUtf8("", out);
  cp.AppendUtf8(" \x80", out);
  EXPECT_EQ(out, "x=caf\u00E9 \u20AC");
}

// A single high byte anywhere in a longer text, in or after its first eight-byte stretches, is
// converted; the ASCII around it is kept.
TEST(CodePageTest, AHighByteAnywhereInALongTextIsConverted) {
  const CodePage cp = CodePage::Windows1252();
  for (std::size_t length = 1; length <= 24; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string text(length, 'a');
      text[at] = '\xE9';
      std::string expected(length - 1, 'a');
      expected.insert(at, "\u00E9");
      EXPECT_EQ(cp.ToUtf8(text), expected) << length << " bytes, high byte at " << at;
    }
    EXPECT_EQ(cp.ToUtf8(std::string(length, '\x7F')), std::string(length, '\x7F')) << length;
  }
}

// The UTF-8 view of a text is what converting it appends, whether the text is plain ASCII or
// not, in a page that keeps ASCII and in one that does not; a buffer's earlier contents never
// show through.
TEST(CodePageTest, AUtf8ViewIsTheConvertedText) {
  const std::string texts[] = {"", "plain text", "caf\xE9", std::string(17, 'a') + "\x80",
                               std::string("\x7F\0z", 3)};
  for (const char* name : {"CP1252", "IBM037"}) {
    const CodePage cp = Open(name);
    for (const std::string& text : texts) {
      std::string buffer = "left over from an earlier text";
      EXPECT_EQ(cp.Utf8(text, buffer), cp.ToUtf8(text)) << name << " \"" << text << '"';
    }
  }
}

TEST(CodePageTest, OtherCodePagesByName) {
  EXPECT_EQ(Open("CP437").ToUtf8("\x80\x81"), "\u00C7\u00FC");
  EXPECT_EQ(Open("CP850").ToUtf8("\x9B"), "\u00F8");
  EXPECT_EQ(Open("ISO-8859-1").ToUtf8("\x81\xE9"), "\u0081\u00E9");
  EXPECT_EQ(Open("windows-1252").Name(), "windows-1252");
  // EBCDIC: plain ASCII bytes are not their own characters there.
  EXPECT_EQ(Open("IBM037").ToUtf8("\xC1\xC2"), "AB");
  EXPECT_EQ(Open("IBM037").ToUtf8("A"), "\u00A0");
}

TEST(CodePageTest, UnknownOrMultiByteEncodingsAreErrors) {
  for (const char* name : {"NO-SUCH-PAGE", "", "UTF-16", "SHIFT_JIS"}) {
    auto opened = CodePage::Open(name);
    EXPECT_FALSE(opened.ok()) << name;
    EXPECT_FALSE(opened.error.empty()) << name;
  }
}

TEST(CodePageTest, BuiltInWindows1252MatchesIconv) {
  CodePage fromIconv = Open("CP1252");
  CodePage builtIn = CodePage::Windows1252();
  EXPECT_EQ(builtIn.Name(), "CP1252");
  for (int b = 0; b < 256; ++b) {
    std::string in(1, static_cast<char>(b));
    EXPECT_EQ(builtIn.ToUtf8(in), fromIconv.ToUtf8(in)) << "byte " << b;
  }
}

}  // namespace
}  // namespace wl::host
