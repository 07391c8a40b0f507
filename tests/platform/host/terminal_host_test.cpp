/*
 * Checks that TerminalHost writes each message to the stream it was given as "title: text" on its
 * own line, with lone carriage returns turned into line breaks. A question is printed and then
 * answered No, with a second line saying so. The tests hand the host a temporary file and read
 * back what was written.
 */
#include "platform/host/terminal_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace wl::host {
namespace {

// Returns exactly what one critical message put into a fresh temporary file.
std::string Shown(std::string_view text, std::string_view title) {
  std::FILE* f = std::tmpfile();
  TerminalHost host(f);
  host.ShowMessage(text, title, Icon::kCritical);
  // Writing left the file position at the end, so it must go back to the start before reading.
  std::rewind(f);
  std::string out;
  char buf[256];
  std::size_t n;
  // Reads in 256-byte chunks until fread returns 0 at end of file.
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    out.append(buf, n);
  std::fclose(f);
  return out;
}

TEST(TerminalHostTest, MessageIsTitleColonTextOnTheErrorStream) {
  EXPECT_EQ(Shown("Unable to open database.", "Critical Error"),
            "Critical Error: Unable to open database.\n");
}

TEST(TerminalHostTest, LoneCarriageReturnsBecomeLineBreaks) {
  EXPECT_EQ(Shown("DBRC:  12\rKEYVAL: /x\r\rEXPLANATION: y", "Database Information"),
            "Database Information: DBRC:  12\nKEYVAL: /x\n\nEXPLANATION: y\n");
  // A CR LF pair becomes one line break, not two.
  EXPECT_EQ(Shown("a\r\nb", "T"), "T: a\nb\n");
}

// Nothing is asked on the command line: a question is shown, answered No, and says so.
TEST(TerminalHostTest, AQuestionIsShownAndAnsweredNo) {
  std::FILE* f = std::tmpfile();
  TerminalHost host(f);
  EXPECT_FALSE(host.AskYesNo("Recover?\rYes or No", "Database Information", Icon::kQuestion));
  std::rewind(f);
  // Reading at most 255 bytes into a zeroed buffer keeps room for a trailing NUL.
  char buf[256] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n),
            "Database Information: Recover?\nYes or No\n"
            "Database Information: No (the command line asks nothing; its options decide)\n");
}

TEST(TerminalHostTest, ProcessFactsAreSane) {
  TerminalHost host;
  auto today = host.Today();
  // Depends on the system clock, so it only checks a lower bound on the year.
  EXPECT_GE(today.year, 2024);
  EXPECT_FALSE(host.ProgramDirectory().empty());
  // The directory is given without a trailing slash.
  EXPECT_NE(host.ProgramDirectory().back(), '/');
  EXPECT_EQ(host.ProgramVersion().major, 1);
}

}  // namespace
}  // namespace wl::host
