// Where the window's database is: --db, the program's directory, or the user's data folder.
#include "forms/database_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "output/output_connection.h"
#include "platform/host/recording_host.h"

namespace wl::forms {
namespace {

// The cases give the order: a --db path is used as given and never created; otherwise a writable
// program folder yields an empty path; otherwise an absolute XDG_DATA_HOME, then HOME's
// .local/share, each with wrenlog/Wrenlog.DB and created when missing; with neither, an empty
// path.
TEST(DatabaseLocationTest, TheChoiceFollowsTheOptionTheProgramFolderAndTheEnvironment) {
  struct Case {
    const char* name;
    const char* dbOption;
    DatabaseSurroundings around;
    DatabaseChoice expected;
  };
  const Case cases[] = {
      {"--db wins", "/data/my.db", {"/opt/w", false, "/x", "/home/a"}, {"/data/my.db", false}},
      {"writable program folder", "", {"/opt/w", true, "/x", "/home/a"}, {"", false}},
      {"XDG_DATA_HOME",
       "",
       {"/usr/bin", false, "/x/share", "/home/a"},
       {"/x/share/wrenlog/Wrenlog.DB", true}},
      {"HOME",
       "",
       {"/usr/bin", false, "", "/home/a"},
       {"/home/a/.local/share/wrenlog/Wrenlog.DB", true}},
      {"relative XDG_DATA_HOME",
       "",
       {"/usr/bin", false, "share", "/home/a"},
       {"/home/a/.local/share/wrenlog/Wrenlog.DB", true}},
      {"nowhere else", "", {"/usr/bin", false, "", ""}, {"", false}},
  };
  for (const Case& c : cases) {
    const DatabaseChoice chosen = ChooseDatabase(c.dbOption, c.around);
    EXPECT_EQ(chosen.path, c.expected.path) << c.name;
    EXPECT_EQ(chosen.createWhenMissing, c.expected.createWhenMissing) << c.name;
  }
}

// Each test gets a root under the temporary folder named by the process id, emptied before and
// removed after.
class DatabaseOpenTest : public ::testing::Test {
 protected:
  DatabaseOpenTest() {
    root_ = std::filesystem::temp_directory_path() / ("wl-dbloc-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~DatabaseOpenTest() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
  host::RecordingHost host_;
  output::OutputConnection connection_;
};

// Creating when missing makes the missing folders and the file; a second open of the file now
// present must also succeed.
TEST_F(DatabaseOpenTest, TheUsersDefaultIsMadeEmptyWithItsFolderWhenMissing) {
  const std::string path = (root_ / "share" / "wrenlog" / "Wrenlog.DB").string();
  ASSERT_TRUE(OpenChosenDatabase({path, true}, connection_, host_))
      << connection_.lastFailure.ToString();
  EXPECT_TRUE(std::filesystem::exists(path));
  // Released before reopening so the second open starts from a closed connection.
  output::ReleaseOutputDatabase(connection_);
  // The second start opens what the first made.
  ASSERT_TRUE(OpenChosenDatabase({path, true}, connection_, host_));
  output::ReleaseOutputDatabase(connection_);
}

// A path not marked for creation must fail without being made, and the failure note must carry the
// path, the phrase "opened for writing" and the --db option.
TEST_F(DatabaseOpenTest, ANamedDatabaseIsNeverMadeAndAFailureNamesTheFileAndDb) {
  const std::string path = (root_ / "missing.db").string();
  EXPECT_FALSE(OpenChosenDatabase({path, false}, connection_, host_));
  EXPECT_FALSE(std::filesystem::exists(path));
  const std::string note = OpenFailureNote(path, connection_.lastFailure);
  EXPECT_NE(note.find(path), std::string::npos) << note;
  EXPECT_NE(note.find("opened for writing"), std::string::npos) << note;
  EXPECT_NE(note.find("--db"), std::string::npos) << note;
}

// A plain file named share stands where a folder is needed, so the open must return false with a
// failure recorded rather than throw.
TEST_F(DatabaseOpenTest, AFolderThatCannotBeMadeIsAFailureNotACrash) {
  // A file where the folder should be stops even root.
  std::FILE* blocker = std::fopen((root_ / "share").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  const std::string path = (root_ / "share" / "wrenlog" / "Wrenlog.DB").string();
  EXPECT_FALSE(OpenChosenDatabase({path, true}, connection_, host_));
  EXPECT_FALSE(connection_.lastFailure.ok());
}

}  // namespace
}  // namespace wl::forms
