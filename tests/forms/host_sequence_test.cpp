// Everything the window asks of its host in one session on a small set with one damaged file:
// Test, the question whether to recover that file, Convert; each box, question, pointer change
// and yield, in order. What the person sees and when must not change with the code behind it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "conversion/converter.h"
#include "forms/converter_step.h"
#include "forms/host_presentation.h"
#include "forms/main_window.h"
#include "forms_test_support.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "output/new_database.h"
#include "output/output_connection.h"
#include "platform/host/recording_host.h"
#include "sample_set.h"

namespace wl::forms {
namespace {

using host::RecordingHost;
using testing::TempDir;

// Maps each host icon to the word used in transcript lines. A value outside the four cases leaves
// the switch and gives "?", so the transcript still builds and the comparison shows the odd icon.
std::string IconName(host::Icon icon) {
  switch (icon) {
    case host::Icon::kInformation:
      return "information";
    case host::Icon::kCritical:
      return "critical";
    case host::Icon::kExclamation:
      return "exclamation";
    case host::Icon::kQuestion:
      return "question";
  }
  return "?";
}

// One line per call; a run of yields as one line with its length, and a carriage return as
// "|", so that a difference reads at a glance.
std::vector<std::string> Transcript(const std::vector<RecordingHost::Call>& calls) {
  // Consecutive yields are only counted here and become one line when a call of another kind, or
  // the end of the list, breaks the run. For example, the calls yield, yield, pointer give "yield
  // x2" and then "pointer ...".
  std::vector<std::string> lines;
  int yields = 0;
  auto endYields = [&] {
    if (yields > 0) lines.push_back("yield x" + std::to_string(yields));
    yields = 0;
  };
  for (const RecordingHost::Call& call : calls) {
    if (call.kind == RecordingHost::Kind::kYield) {
      ++yields;
      continue;
    }
    // Flushes the pending run first, so a yield line always sits between the calls that bracketed
    // it.
    endYields();
    // Works on a copy, so the recorded calls keep their original text.
    std::string text = call.text;
    for (char& c : text)
      if (c == '\r') c = '|';
    switch (call.kind) {
      case RecordingHost::Kind::kPointer:
        // Any pointer other than the hourglass prints as default.
        lines.push_back(call.pointer == host::Pointer::kHourglass ? "pointer hourglass"
                                                                  : "pointer default");
        break;
      case RecordingHost::Kind::kMessage:
        lines.push_back("box [" + call.title + "] " + IconName(call.icon) + ": " + text);
        break;
      case RecordingHost::Kind::kQuestion:
        lines.push_back("ask [" + call.title + "] " + IconName(call.icon) + ": " + text);
        break;
      // Yields never reach this switch because of the continue above; the case keeps every kind
      // covered.
      case RecordingHost::Kind::kYield:
        break;
    }
  }
  // Without this final flush, a run of yields at the end of the session would be lost.
  endYields();
  return lines;
}

// Uses the real gateway, legacy file set, converter, step and output connection over files on
// disk. Only the host is recorded, so the transcript is everything the window asks of it.
class HostSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sample::SampleOptions options;
    // The counts in the expected transcripts depend on these options: 94 maintenance records, 2
    // rows reached without recovery and 408 with it. Changing the vehicles or the seed changes
    // them.
    options.vehicles = 2;
    options.seed = 3;
    const sample::SampleSet set = sample::GenerateSampleSet(options);
    ASSERT_TRUE(sample::WriteSampleSet(oldFiles_.Path(), set).ok);
    {
      // Key 0's root reference of the maintenance file now names the header page.
      std::fstream file(oldFiles_.Path() + "/WL02.TBL",
                        std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(0x110);
      file.write("\0\0\0\0", 4);
      // Checks that both the seek and the write succeeded; otherwise the damage would silently be
      // absent.
      ASSERT_TRUE(file.good());
    }
    // The third test deletes this database to make the output open fail during Convert.
    ASSERT_TRUE(output::CreateEmptyOutputDatabase(programDir_.Path() + "/Wrenlog.DB").ok());
    host_.programDirectory = programDir_.Path();
    window_ = std::make_unique<MainWindow>(host_, files_, step_);
    // Sets the source directory and enables Test directly, bypassing Browse and its chooser. The
    // transcript therefore starts with the window's own load.
    files_.sourceDir = oldFiles_.Path();
    window_->ui.cmdTest->setEnabled(true);
  }

  void TearDown() override {
    // Runs the window's unload in every test that did not already close it.
    if (window_ && !window_->Unloaded()) window_->close();
  }

  TempDir oldFiles_;
  TempDir programDir_;
  RecordingHost host_;
  // Members are built in declaration order, and each of these takes references to members declared
  // above it. Moving one of them up would hand it an unbuilt object.
  HostFileSetReports reports_{host_};
  legacy::Gateway gateway_;
  legacy::LegacyFileSet files_{gateway_, reports_};
  output::OutputConnection output_;
  conversion::Converter converter_{gateway_, output_, host_};
  ConverterStep step_{converter_, output_, host_};
  // Declared last, so the window is destroyed first, while everything it refers to still exists.
  std::unique_ptr<MainWindow> window_;
};

// Ends every line with a newline, matching the expected strings, which each end in "\n".
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

constexpr const char* kTestDamage =
    "box [Database Information] exclamation: DBRC:  2 during OPCODE:  12 on FILE NO:  2|FILE: "
    "WL02.TBL|RECORDS:  94  READ IN KEY ORDER:  0||EXPLANATION: Critical File I/O Error||The file "
    "is damaged: reading it in key order stopped after 0 of its 94 records. The conversion reads "
    "what it can reach past the damage; the records it cannot read are not converted and are "
    "counted as not reached.\n";
constexpr const char* kQuestion =
    "ask [Database Information] question: WL02.TBL is damaged: reading it in key order reached 0 "
    "of its 94 records.||Recover the file's records from its data pages instead of its index? "
    "Records on pages that are damaged too cannot be recovered; they are counted as not "
    "reached.||Yes recovers them; No converts what the index reaches.\n";
// Shown after a run that did not recover: all 94 records counted as not reached.
constexpr const char* kRunDamage =
    "box [Database Information] exclamation: DBRC:  2 during OPCODE:  12 on FILE NO:  2|FILE: "
    "WL02.TBL|RECORDS:  94  NOT REACHED:  94||EXPLANATION: Critical File I/O Error||The file is "
    "damaged: 94 of its records could not be read and were not converted; the report counts "
    "them as not reached.\n";
// Begins with a space and ends the summary line, so it follows the summary sentence, or kSkipped,
// directly.
constexpr const char* kReview =
    " Be sure to review your imported data for accuracy. If source data was invalid or missing, "
    "this process will have supplied default values.\n";
constexpr const char* kSkipped =
    " Duplicate values which would corrupt the database relationships were skipped.";

TEST_F(HostSequenceTest, TestThenNoToRecoveryShowsTheDamageAgainAtEveryRun) {
  host_.answers = {false};
  window_->ui.cmdTest->click();
  window_->ui.cmdConvert->click();
  window_->ui.cmdConvert->click();  // No is not remembered: the next run asks again
  // One Convert answered No. The three yields are one before the rows and one after each of the 2
  // rows the index reaches.
  const std::string run = std::string(kQuestion) +
                          "pointer hourglass\n"
                          "yield x3\n"
                          "pointer default\n" +
                          kRunDamage;
  // The first summary counts the 94 records not reached. The second counts 96: the same 94 plus
  // the 2 rows refused because they are already there.
  EXPECT_EQ(Joined(Transcript(host_.calls)),
            std::string("yield x1\n"  // the window centres itself
                        "pointer hourglass\n"
                        "pointer default\n") +
                kTestDamage + run +
                "box [Information] information:  94 errors were encountered during the "
                "conversion process." +
                kSkipped + kReview + "pointer default\n" + run +
                "box [Information] information:  96 errors were encountered during the "
                "conversion process." +
                kSkipped + kReview + "pointer default\n");
}

TEST_F(HostSequenceTest, TestThenYesToRecoveryConvertsEveryRecordAndAsksOnce) {
  host_.answers = {true};
  // Answered Yes, so the question appears only before the first Convert; the second run neither
  // asks nor shows damage.
  window_->ui.cmdTest->click();
  window_->ui.cmdConvert->click();
  window_->ui.cmdConvert->click();  // the same rows again: each refused
  // 409 yields are one before the rows plus one after each of the 408 recovered rows. The second
  // run refuses all 408, so its summary counts 408 errors and adds kSkipped.
  EXPECT_EQ(Joined(Transcript(host_.calls)),
            std::string("yield x1\n"
                        "pointer hourglass\n"
                        "pointer default\n") +
                kTestDamage + kQuestion +
                "pointer hourglass\n"  // the recovery
                "pointer default\n"
                "pointer hourglass\n"  // the run: one yield before the rows, one after each
                "yield x409\n"
                "pointer default\n"
                "box [Information] information:  0 errors were encountered during the "
                "conversion process." +
                kReview +
                "pointer default\n"
                "pointer hourglass\n"
                "yield x409\n"
                "pointer default\n"
                "box [Information] information:  408 errors were encountered during the "
                "conversion process." +
                kSkipped + kReview + "pointer default\n");
}

TEST_F(HostSequenceTest, FilesThatDoNotOpenAndADatabaseThatDoesNotOpen) {
  // With the file at index 3 absent, the first Test fails to open it and reports DBRC 12 on FILE
  // NO 3 with its path as the key.
  std::filesystem::rename(oldFiles_.Path() + "/WL03.TBL", oldFiles_.Path() + "/moved");
  window_->ui.cmdTest->click();
  // Restores the file so the second Test reaches the damaged file, then removes the output
  // database so Convert fails opening it after the question.
  std::filesystem::rename(oldFiles_.Path() + "/moved", oldFiles_.Path() + "/WL03.TBL");
  std::filesystem::remove(programDir_.Path() + "/Wrenlog.DB");
  host_.answers = {false};
  window_->ui.cmdTest->click();
  window_->ui.cmdConvert->click();
  std::string key = oldFiles_.Path() + "/WL03.TBL";
  // Truncates a path longer than 80 characters as well.
  key.resize(80, ' ');  // the open key buffer's blanks, as far as the report shows them
  EXPECT_EQ(Joined(Transcript(host_.calls)),
            "yield x1\n"
            "pointer hourglass\n"
            "yield x1\n"  // the report lets waiting events run first
            "pointer default\n"
            "box [Database Information] information: DBRC:  12 during OPCODE:  0 on FILE NO:  "
            "3|KEYVAL: " +
                key +
                "||EXPLANATION: Database File Not Found\n"
                "pointer default\n"
                "box [Critical Error] critical: Unable to open database.\n"
                "pointer hourglass\n"
                "pointer default\n" +
                kTestDamage + kQuestion +
                "pointer hourglass\n"
                "yield x1\n"
                "box [Critical Error] question: Unable to open output database.\n"
                "pointer default\n");
}

}  // namespace
}  // namespace wl::forms
