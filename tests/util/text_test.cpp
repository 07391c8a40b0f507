/*
 * Tests the small text helpers. Trim and TrimEnd cut a given set of characters from the ends of a
 * string_view and answer a view into it. EqualsIgnoringCase folds only ASCII letters, Quoted wraps
 * text in single quotes, and AppendWithLineFeeds appends text with every line break made a line
 * feed.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace wl::util {
namespace {

using namespace std::string_view_literals;

TEST(TrimTest, TakesOnlyTheGivenCharactersAndOnlyAtTheEnds) {
  const struct {
    std::string_view text;
    std::string_view blanks;
    std::string_view trimmed;
    std::string_view endTrimmed;
  } cases[] = {
      {"  a b  ", kBlank, "a b", "  a b"},
      {"", kBlank, "", ""},
      {"    ", kBlank, "", ""},
      {"\ta\t", kBlank, "\ta\t", "\ta\t"},
      {" \ta\t ", kBlankOrTab, "a", " \ta"},
      {" \t \t", kBlankOrTab, "", ""},
      // A NUL is text: the blanks before it stay, only those after it go.
      {" a \0 "sv, kBlank, "a \0"sv, " a \0"sv},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + "|" + std::string(c.blanks));
    EXPECT_EQ(Trim(c.text, c.blanks), c.trimmed);
    EXPECT_EQ(TrimEnd(c.text, c.blanks), c.endTrimmed);
  }
}

// Trim answers a view into its argument, so the view is only good while `field` lives; here the
// trimmed view starts two characters in.
TEST(TrimTest, AnswersAViewIntoTheTextItWasGiven) {
  const std::string field = "  KEY  ";
  EXPECT_EQ(Trim(field).data(), field.data() + 2);
  EXPECT_EQ(TrimEnd(field).data(), field.data());
}

TEST(EqualsIgnoringCaseTest, FoldsAsciiLettersAndNothingElse) {
  const struct {
    std::string_view a;
    std::string_view b;
    bool same;
  } cases[] = {
      {"vehicle", "VEHICLE", true},
      {"Dt_Year", "dT_yEAR", true},
      {"", "", true},
      {"parts", "parts ", false},
      {"part", "parts", false},
      // Characters 32 apart that are not letters stay apart.
      {"[", "{", false},
      {"@", "`", false},
      // Letters outside ASCII are compared byte for byte.
      {"\xe9", "\xc9", false},
      {"\xe9", "\xe9", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    // Each pair is also tried the other way round, which checks that the comparison is symmetric.
    EXPECT_EQ(EqualsIgnoringCase(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(QuotedTest, PutsTheTextBetweenSingleQuotesAsItIs) {
  EXPECT_EQ(Quoted("vehicle"), "'vehicle'");
  EXPECT_EQ(Quoted(""), "''");
  // A quote inside the text is neither doubled nor escaped.
  EXPECT_EQ(Quoted("it's"), "'it's'");
}

TEST(AppendWithLineFeedsTest, EveryBreakBecomesOneLineFeed) {
  const struct {
    std::string_view text;
    std::string_view appended;
  } cases[] = {
      {"a\rb", "a\nb"}, {"a\r\nb", "a\nb"}, {"a\nb", "a\nb"},   {"a\r", "a\n"},
      {"\r\r", "\n\n"}, {"\r\n\r", "\n\n"}, {"\n\r\n", "\n\n"}, {"", ""},
  };
  for (const auto& c : cases) {
    // Starting from non-empty text shows the function appends to `out` rather than replacing it.
    // The case CR LF CR gives two line feeds, since a CR LF pair is one break.
    std::string out = "Title: ";
    AppendWithLineFeeds(c.text, out);
    EXPECT_EQ(out, "Title: " + std::string(c.appended)) << c.text;
  }
}

}  // namespace
}  // namespace wl::util
