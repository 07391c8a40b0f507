/*
 * Tests NormalizeDir on plain strings, and FileExists and ResolveOldFilePath on a temporary
 * directory. The directory holds WL01.TBL, a lowercase wl02.tbl, and a directory named WL03.TBL.
 * Files must match in any letter case, while directories, FIFOs, unreadable files, empty paths and
 * paths with an embedded zero are not files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "legacy/legacy_file_set.h"

namespace wl::legacy {
namespace {

namespace fs = std::filesystem;

TEST(NormalizeDirTest, TrimsBlanksAndOneTrailingSlashButKeepsCase) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Only one trailing slash goes, so "/old//" keeps one and "/" becomes empty; tabs are not
  // trimmed.
  const Case cases[] = {
      {"  /home/ann/Old Data/  ", "/home/ann/Old Data"},
      {"/", ""},
      {"/old//", "/old/"},
      {"", ""},
      {"    ", ""},
      {"\t/old \t", "\t/old \t"},  // only character 32 counts as a blank
      {"/a b/c", "/a b/c"},
      {"relative/", "relative"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NormalizeDir(c.in), c.out) << '"' << c.in << '"';
}

class FileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wl-legacy-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, hence the writable buffer; it answers null if no
    // directory was made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ / "WL01.TBL") << "x";
    std::ofstream(dir_ / "wl02.tbl") << "x";
    fs::create_directory(dir_ / "WL03.TBL");
  }
  // Removes the directory with whatever a test added to it, such as the FIFO.
  void TearDown() override { fs::remove_all(dir_); }

  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(FileExistsTest, AnswersWhetherTheFileCanBeOpenedForReading) {
  EXPECT_TRUE(FileExists(In("WL01.TBL")));
  EXPECT_TRUE(FileExists(In("wl01.tbl")));  // the last component matches in any case
  EXPECT_TRUE(FileExists(In("WL02.TBL")));
  EXPECT_FALSE(FileExists(In("WL03.TBL")));  // a directory
  EXPECT_FALSE(FileExists(In("WL04.TBL")));
  // The open paths end in a blank, but here the blank is part of the name, so it is not found.
  EXPECT_FALSE(FileExists(In("wl01.tbl ")));  // a blank is part of the name here
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(In("WL01.TBL") + std::string(1, '\0') + "x"));
}

TEST_F(FileExistsTest, FindsWhatTheRecordManagersOpenFinds) {
  // Upper-casing the directory's own name checks that earlier components also match in any case,
  // not just the last one.
  std::string changed = dir_.filename().string();
  for (char& c : changed)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (changed == dir_.filename().string()) GTEST_SKIP() << "the temporary name has no letters";
  EXPECT_TRUE(FileExists((dir_.parent_path() / changed / "wl01.tbl").string()));
}

TEST_F(FileExistsTest, ResolvingAnOldFilePathNamesTheFileFoundOrTheRecordManagersStatus) {
  // A backslash counts as a separator, and the found name is returned as spelled on disk.
  const util::Result<std::string> found = ResolveOldFilePath(dir_.string() + "\\wl02.TBL");
  ASSERT_TRUE(found.ok()) << found.status().ToString();
  EXPECT_EQ(*found, In("wl02.tbl"));  // backslashes separate, and case is matched in any form
  // Only the names that must be matched are: one that exists stays as written.
  EXPECT_EQ(ResolveOldFilePath(In("WL01.TBL")).value(), In("WL01.TBL"));
  const util::Result<std::string> missing = ResolveOldFilePath(In("WL04.TBL"));
  ASSERT_FALSE(missing.ok());
  // A missing file gives status 12 with the name in its message; an empty path gives 11.
  EXPECT_EQ(missing.status().number(), 12);
  EXPECT_NE(missing.status().message().find("WL04.TBL"), std::string::npos);
  EXPECT_EQ(ResolveOldFilePath("").status().number(), 11);
}

TEST_F(FileExistsTest, AFifoIsNotAFileAndDoesNotBlock) {
  // Opening a FIFO to read blocks until a writer comes, so FileExists must reject it without
  // opening it that way.
  ASSERT_EQ(::mkfifo(In("WL05.TBL").c_str(), 0600), 0);
  EXPECT_FALSE(FileExists(In("WL05.TBL")));
}

TEST_F(FileExistsTest, AFileWithoutReadPermissionDoesNotExistForUs) {
  // Root bypasses the permission bits, which would make the file readable anyway.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ASSERT_EQ(::chmod(In("WL01.TBL").c_str(), 0), 0);
  EXPECT_FALSE(FileExists(In("WL01.TBL")));
  EXPECT_FALSE(FileExists(In("wl01.tbl")));
}

}  // namespace
}  // namespace wl::legacy
