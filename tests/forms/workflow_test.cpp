// The whole workflow from the window: Browse to a generated set of old files, Test, Convert,
// with the real record manager, conversion and output database; a close during a run; and every
// call the window makes to its host in one session with a damaged file.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../cli/cli_test_support.h"
#include "conversion/converter.h"
#include "forms/converter_step.h"
#include "forms/directory_list.h"
#include "forms/host_presentation.h"
#include "forms/main_window.h"
#include "forms/path_dialog.h"
#include "forms_test_support.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "output/new_database.h"
#include "output/output_connection.h"
#include "platform/host/qt/qt_host.h"
#include "platform/host/recording_host.h"
#include "review/review_collector.h"
#include "sample_set.h"
#include "util/counter_text.h"

namespace wl::forms {
namespace {

using host::Icon;
using host::RecordingHost;
using testing::TempDir;
using testing::WhenModal;

long long CountRows(const std::string& database, const char* table) {
  return wl::testing::SqliteReader(database).Number(std::string("select count(*) from ") + table);
}

class WorkflowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sample::SampleOptions options;
    options.vehicles = vehicles_;
    options.seed = seed_;
    options.edgeCases = edgeCases_;
    set_ = sample::GenerateSampleSet(options);
    ASSERT_TRUE(sample::WriteSampleSet(oldFiles_.Path(), set_).ok);
    database_ = programDir_.Path() + "/Wrenlog.DB";
    ASSERT_TRUE(output::CreateEmptyOutputDatabase(database_).ok());
    host_.programDirectory = programDir_.Path();
    window_ = std::make_unique<MainWindow>(host_, files_, step_);
  }

  void TearDown() override {
    if (!window_->Unloaded()) window_->close();
  }

  void BrowseAndTest() {
    WhenModal([this](QWidget* modal) {
      auto* chooser = qobject_cast<PathDialog*>(modal);
      if (chooser == nullptr) {  // never leave a modal window waiting: the test would hang
        ADD_FAILURE() << "the modal window is not the chooser";
        modal->close();
        return;
      }
      EXPECT_TRUE(chooser->ui.Dir1->SetPath(QString::fromStdString(oldFiles_.Path())));
      chooser->ui.cmdOK->click();
    });
    window_->ui.cmdBrowse->click();
    ASSERT_TRUE(window_->ui.cmdTest->isEnabled());
    window_->ui.cmdTest->click();
    ASSERT_TRUE(window_->ui.cmdConvert->isEnabled());
  }

  std::string Counter(int i) const { return window_->ui.lblNumRecs[i]->text().toStdString(); }

  int vehicles_ = 3;
  std::uint64_t seed_ = 7;
  bool edgeCases_ = false;
  TempDir oldFiles_;
  TempDir programDir_;
  sample::SampleSet set_;
  std::string database_;
  RecordingHost host_;
  HostFileSetReports reports_{host_};
  legacy::Gateway gateway_;
  legacy::LegacyFileSet files_{gateway_, reports_};
  output::OutputConnection output_;
  conversion::Converter converter_{gateway_, output_, host_};
  ConverterStep step_{converter_, output_, host_};
  std::unique_ptr<MainWindow> window_;
};

TEST_F(WorkflowTest, BrowseTestAndConvertFillTheCountersAndTheDatabase) {
  BrowseAndTest();
  EXPECT_EQ(Counter(0), util::CounterText(static_cast<std::int64_t>(set_.vehicles.size())));
  EXPECT_EQ(Counter(1), util::CounterText(static_cast<std::int64_t>(set_.maintenance.size())));
  EXPECT_EQ(Counter(2), util::CounterText(static_cast<std::int64_t>(set_.parts.size())));
  EXPECT_EQ(Counter(3), util::CounterText(static_cast<std::int64_t>(set_.images.size())));

  window_->ui.cmdConvert->click();
  ASSERT_FALSE(host_.Messages().empty());
  const RecordingHost::Call summary = host_.Messages().back();
  EXPECT_EQ(summary.title, "Information");
  EXPECT_EQ(summary.text.rfind(" 0 errors were encountered during the conversion process.", 0), 0u);
  // Every row was attempted once and stored: the lower counters agree with the tables.
  const char* tables[] = {"vehicle", "maintenance", "parts", "images"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Counter(4 + i), util::CounterText(CountRows(database_, tables[i]))) << tables[i];
    EXPECT_EQ(Counter(4 + i), Counter(i)) << tables[i];
  }
  EXPECT_EQ(CountRows(database_, "fuel"), 0);

  window_->ui.cmdClose->click();
  EXPECT_TRUE(window_->Unloaded());
  EXPECT_EQ(output_.database, nullptr);
  EXPECT_EQ(gateway_.lastStatus(), 0);  // the stop succeeded
}

TEST_F(WorkflowTest, TheTitleNamesTheDatabaseAfterTheWindowsOwnTitle) {
  EXPECT_EQ(window_->windowTitle(), "Wrenlog Database Converter");
  window_->ShowDatabase(database_);
  EXPECT_EQ(window_->windowTitle().toStdString(), "Wrenlog Database Converter - " + database_);
}

TEST_F(WorkflowTest, ConvertingTheSameFilesAgainAsksWhatToDo) {
  step_.SetDatabasePath([this] { return database_; });
  BrowseAndTest();
  window_->ui.cmdConvert->click();  // an empty database: nothing to ask
  EXPECT_TRUE(host_.Questions().empty());
  const long long parts = CountRows(database_, "parts");
  ASSERT_GT(parts, 0);

  const auto convertAnswering = [this, parts](host::Answer answer) {
    host_.calls.clear();
    host_.choices = {answer};
    window_->ui.cmdConvert->click();
    EXPECT_TRUE(host_.choices.empty());
    const std::vector<RecordingHost::Call> questions = host_.Questions();
    EXPECT_EQ(questions.size(), 1u);
    if (!questions.empty()) {
      EXPECT_EQ(
          questions[0].text.rfind(database_ + " already holds a conversion of these old files", 0),
          0u)
          << questions[0].text;
      EXPECT_NE(questions[0].text.find(std::to_string(parts) + " parts"), std::string::npos);
      EXPECT_EQ(questions[0].title, "Wrenlog Database Converter");
      EXPECT_EQ(questions[0].icon, Icon::kQuestion);
    }
    const std::vector<RecordingHost::Call> messages = host_.Messages();
    return messages.empty() ? std::string() : messages.back().text;
  };
  // Cancel (and Escape, which the box turns into Cancel) converts nothing and shows nothing.
  EXPECT_EQ(convertAnswering(host::Answer::kCancel), "");
  EXPECT_EQ(CountRows(database_, "parts"), parts);
  // No converts everything again, as a first run does: every row is refused and counted.
  const std::string again = convertAnswering(host::Answer::kNo);
  EXPECT_EQ(again.rfind(" 0 errors", 0), std::string::npos) << again;
  EXPECT_NE(again.find("errors were encountered"), std::string::npos) << again;
  // Yes finishes the earlier conversion: the rows already there are no errors.
  EXPECT_EQ(convertAnswering(host::Answer::kYes)
                .rfind(" 0 errors were encountered during the conversion process.", 0),
            0u);
  EXPECT_EQ(CountRows(database_, "parts"), parts);
}

// After the summary, the review is offered when an old record was not stored or a value was
// supplied, never when every record was stored as it was: Yes hands the run's lists over.
TEST_F(WorkflowTest, TheReviewIsOfferedAfterTheSummaryWhenThereIsSomethingToReview) {
  std::vector<review::RunReview> reviews;
  step_.SetReviewer([&reviews](review::RunReview review) { reviews.push_back(std::move(review)); });
  BrowseAndTest();
  const auto convertAnswering = [this](std::deque<bool> answers) {
    host_.calls.clear();
    host_.answers = std::move(answers);
    window_->ui.cmdConvert->click();
    return host_.Questions();
  };

  // Every record stored, with values the rules supplied (the vehicles' blank dates): offered.
  std::vector<RecordingHost::Call> questions = convertAnswering({false});
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text.rfind("Old records not stored: 0. Values supplied by the rules: ", 0),
            0u)
      << questions[0].text;

  // The same files again: every row refused, nothing supplied. No does nothing more.
  const std::size_t records =
      set_.vehicles.size() + set_.maintenance.size() + set_.parts.size() + set_.images.size();
  const std::string question = "Old records not stored: " + std::to_string(records) +
                               ". Values supplied by the rules: 0.\r\rReview them now? The "
                               "review lists each one with its key and its old fields, and saves "
                               "each list as a CSV file.";
  questions = convertAnswering({false});
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0],
            RecordingHost::QuestionCall(question, "Wrenlog Database Converter", Icon::kQuestion));
  EXPECT_TRUE(reviews.empty());
  // It comes after the summary, the last thing the run shows.
  std::vector<RecordingHost::Call> calls = host_.CallsWithoutYields();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.back().kind, RecordingHost::Kind::kQuestion);
  calls.pop_back();
  while (calls.back().kind == RecordingHost::Kind::kPointer)
    calls.pop_back();
  EXPECT_EQ(calls.back().title, "Information");

  // Yes: the review holds the run's refused rows and its account.
  questions = convertAnswering({true});
  ASSERT_EQ(questions.size(), 1u);
  ASSERT_EQ(reviews.size(), 1u);
  review::RunReview& review = reviews[0];
  ASSERT_NE(review.store, nullptr);
  EXPECT_TRUE(review.accounted);
  EXPECT_EQ(review.store->Count(review::ReviewList::kRefused, {}),
            static_cast<std::int64_t>(records));
  EXPECT_EQ(review.store->Count(review::ReviewList::kSupplied, {}), 0);
  EXPECT_EQ(review.tables[2].account.refused, static_cast<std::int64_t>(set_.parts.size()));
}

// Old files without a record: every record (none) stored, nothing supplied, nothing offered.
class EmptySetWorkflowTest : public WorkflowTest {
 protected:
  void SetUp() override {
    vehicles_ = 0;
    WorkflowTest::SetUp();
  }
};

TEST_F(EmptySetWorkflowTest, NothingToReviewOffersNothing) {
  int reviews = 0;
  step_.SetReviewer([&reviews](review::RunReview) { ++reviews; });
  BrowseAndTest();
  host_.answers = {true};
  window_->ui.cmdConvert->click();
  EXPECT_EQ(host_.Messages().back().title, "Information");
  EXPECT_TRUE(host_.Questions().empty());
  EXPECT_EQ(reviews, 0);
}

class EdgeCaseWorkflowTest : public WorkflowTest {
 protected:
  void SetUp() override {
    edgeCases_ = true;
    WorkflowTest::SetUp();
  }
};

// A first run of old data with blank and unusable fields: the values the rules supplied are
// offered for review, counted in the question as the review lists them.
TEST_F(EdgeCaseWorkflowTest, TheValuesTheRulesSuppliedAreOfferedForReview) {
  std::vector<review::RunReview> reviews;
  step_.SetReviewer([&reviews](review::RunReview review) { reviews.push_back(std::move(review)); });
  step_.SetDatabasePath([this] { return database_; });
  BrowseAndTest();
  host_.answers = {true};
  window_->ui.cmdConvert->click();
  ASSERT_EQ(host_.Questions().size(), 1u);
  ASSERT_EQ(reviews.size(), 1u);
  const std::int64_t supplied = reviews[0].store->Count(review::ReviewList::kSupplied, {});
  EXPECT_GT(supplied, 0);
  EXPECT_NE(host_.Questions()[0].text.find(
                "Values supplied by the rules: " + std::to_string(supplied) + "."),
            std::string::npos)
      << host_.Questions()[0].text;
  EXPECT_EQ(reviews[0].database, database_);
}

// The three-way box: Enter takes Yes, the default; Escape is Cancel, never No.
TEST(QtHostTest, AThreeWayQuestionTakesYesOnEnterAndCancelOnEscape) {
  host::QtHost host;
  for (const auto& [key, expected] : {std::pair{Qt::Key_Return, host::Answer::kYes},
                                      std::pair{Qt::Key_Escape, host::Answer::kCancel}}) {
    WhenModal([key = key](QWidget* modal) { QTest::keyClick(modal, key); });
    EXPECT_EQ(host.AskYesNoCancel("Finish?", "Wrenlog Database Converter", Icon::kQuestion),
              expected);
  }
}

TEST_F(WorkflowTest, ADamagedFileIsShownAfterTheTestAndAgainBeforeTheSummary) {
  {
    // The maintenance file's key 0 root (the first word of its descriptor at 0x110) now names
    // the header page.
    std::fstream file(oldFiles_.Path() + "/WL02.TBL",
                      std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(0x110);
    const char zero[4] = {};
    file.write(zero, sizeof zero);
    ASSERT_TRUE(file.good());
  }
  BrowseAndTest();
  const auto maintenance = static_cast<long long>(set_.maintenance.size());
  std::vector<RecordingHost::Call> messages = host_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const RecordingHost::Call damage = messages[0];
  EXPECT_EQ(damage.title, "Database Information");
  EXPECT_EQ(damage.icon, Icon::kExclamation);
  EXPECT_NE(damage.text.find("WL02.TBL"), std::string::npos);
  EXPECT_NE(damage.text.find("READ IN KEY ORDER:  0"), std::string::npos);

  host_.calls.clear();
  window_->ui.cmdConvert->click();
  messages = host_.Messages();
  ASSERT_EQ(messages.size(), 2u);
  // Again, with the records the conversion itself could not read.
  EXPECT_EQ(messages[0].title, damage.title);
  EXPECT_NE(messages[0].text.find("NOT REACHED: " + fmt::format("{: d}", maintenance)),
            std::string::npos)
      << messages[0].text;
  EXPECT_EQ(messages[1].title, "Information");
  EXPECT_EQ(messages[1].text.rfind(fmt::format("{: d} errors were", maintenance), 0), 0u);
  EXPECT_EQ(CountRows(database_, "maintenance"), 0);
  EXPECT_EQ(Counter(4), util::CounterText(static_cast<std::int64_t>(set_.vehicles.size())));
}

// The maintenance and part files lost key 0's root. Convert first asks, file by file, whether
// to recover the records from the data pages: Yes gives the undamaged set's database row for
// row; No converts as before, without those files' rows.
TEST_F(WorkflowTest, ConvertAsksToRecoverADamagedFileFromItsDataPages) {
  BrowseAndTest();
  window_->ui.cmdConvert->click();  // the undamaged set, for reference
  const std::string undamaged = database_;
  for (const char* name : {"/WL02.TBL", "/WL03.TBL"}) {
    std::fstream file(oldFiles_.Path() + name, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(0x110);  // key 0's root reference now names the header page
    file.write("\0\0\0\0", 4);
    ASSERT_TRUE(file.good());
  }
  TempDir runDirs[2];
  const char* const tables[] = {"vehicle", "maintenance", "parts", "images", "fuel"};
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    host_.programDirectory = runDirs[yes ? 0 : 1].Path();
    database_ = host_.programDirectory + "/Wrenlog.DB";
    ASSERT_TRUE(output::CreateEmptyOutputDatabase(database_).ok());
    window_->ui.cmdTest->click();
    host_.calls.clear();
    host_.choices = {yes ? host::Answer::kYes : host::Answer::kNo,
                     yes ? host::Answer::kYes : host::Answer::kNo};
    window_->ui.cmdConvert->click();

    const std::vector<RecordingHost::Call> questions = host_.Questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].title, "Database Information");
    EXPECT_EQ(questions[0].icon, Icon::kQuestion);
    EXPECT_EQ(questions[0].text.rfind("WL02.TBL is damaged: reading it in key order reached 0 of "
                                      "its " +
                                          std::to_string(set_.maintenance.size()) + " records.",
                                      0),
              0u)
        << questions[0].text;
    EXPECT_EQ(questions[1].text.rfind("WL03.TBL is damaged", 0), 0u) << questions[1].text;
    // Both are asked before the conversion shows anything.
    const std::vector<RecordingHost::Call> calls = host_.CallsWithoutYields();
    const auto firstBox = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
      return call.kind == RecordingHost::Kind::kMessage;
    });
    EXPECT_EQ(std::count(calls.begin(), firstBox, questions[1]), 1);
    const std::vector<RecordingHost::Call> messages = host_.Messages();
    ASSERT_FALSE(messages.empty());
    if (yes) {
      // One box on what the recovery gave, file by file, then the summary.
      ASSERT_EQ(messages.size(), 2u);
      EXPECT_EQ(messages[0].title, "Database Information");
      EXPECT_EQ(messages[0].icon, Icon::kInformation);
      EXPECT_EQ(messages[0].text,
                fmt::format("WL02.TBL: read from its data pages (salvage): the header claims {0} "
                            "records; {0} salvaged, 0 of them without their variable part; 0 "
                            "pages skipped as damaged\r\rWL03.TBL: read from its data pages "
                            "(salvage): the header claims {1} records; {1} salvaged, 0 of them "
                            "without their variable part; 0 pages skipped as damaged",
                            set_.maintenance.size(), set_.parts.size()));
      EXPECT_EQ(messages.back().text.rfind(" 0 errors were", 0), 0u) << messages.back().text;
      for (const char* table : tables)
        EXPECT_EQ(cli::testing::TableRows(database_, table),
                  cli::testing::TableRows(undamaged, table))
            << table;
    } else {
      EXPECT_EQ(messages.size(), 3u);  // the two damages again, then the summary
      EXPECT_EQ(CountRows(database_, "maintenance"), 0);
      EXPECT_EQ(CountRows(database_, "parts"), 0);
      EXPECT_EQ(CountRows(database_, "vehicle"), CountRows(undamaged, "vehicle"));
    }
  }
  EXPECT_GT(CountRows(undamaged, "parts"), 0);
}

TEST_F(WorkflowTest, ClosingDuringAConversionEndsItWithoutASummaryAndUnloads) {
  BrowseAndTest();
  const std::size_t boxesBefore = host_.Messages().size();
  window_->show();
  int rows = 0;
  host_.onYield = [this, &rows] {
    if (++rows == 5) window_->close();
  };
  window_->ui.cmdConvert->click();
  host_.onYield = nullptr;
  EXPECT_EQ(host_.Messages().size(), boxesBefore);  // no summary
  EXPECT_TRUE(window_->Unloaded());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(output_.database, nullptr);
  // The run stopped after the row it was writing; what was stored stays.
  long long stored = CountRows(database_, "vehicle") + CountRows(database_, "maintenance") +
                     CountRows(database_, "parts") + CountRows(database_, "images");
  EXPECT_GE(stored, 3);
  EXPECT_LE(stored, 5);
}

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
    endYields();
    std::string text = call.text;
    for (char& c : text)
      if (c == '\r') c = '|';
    switch (call.kind) {
      case RecordingHost::Kind::kPointer:
        lines.push_back(call.pointer == host::Pointer::kHourglass ? "pointer hourglass"
                                                                  : "pointer default");
        break;
      case RecordingHost::Kind::kMessage:
        lines.push_back("box [" + call.title + "] " + IconName(call.icon) + ": " + text);
        break;
      case RecordingHost::Kind::kQuestion:
        lines.push_back("ask [" + call.title + "] " + IconName(call.icon) + ": " + text);
        break;
      case RecordingHost::Kind::kYield:
        break;
    }
  }
  endYields();
  return lines;
}

// Everything the window asks of its host in one session on a small set with one damaged file:
// Test, the question whether to recover that file, Convert; each box, question, pointer change
// and yield, in order. What the person sees and when must not change with the code behind it.
class HostSequenceTest : public WorkflowTest {
 protected:
  void SetUp() override {
    vehicles_ = 2;
    seed_ = 3;
    WorkflowTest::SetUp();
    if (HasFatalFailure()) return;
    // Key 0's root reference of the maintenance file now names the header page.
    std::fstream file(oldFiles_.Path() + "/WL02.TBL",
                      std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(0x110);
    file.write("\0\0\0\0", 4);
    ASSERT_TRUE(file.good());
    files_.sourceDir = oldFiles_.Path();
    window_->ui.cmdTest->setEnabled(true);
  }
};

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
    "reached.||Yes recovers them; No converts what the index reaches; Cancel converts nothing.\n";
constexpr const char* kRunDamage =
    "box [Database Information] exclamation: DBRC:  2 during OPCODE:  12 on FILE NO:  2|FILE: "
    "WL02.TBL|RECORDS:  94  NOT REACHED:  94||EXPLANATION: Critical File I/O Error||The file is "
    "damaged: 94 of its records could not be read and were not converted; the report counts "
    "them as not reached.\n";
constexpr const char* kReview =
    " Be sure to review your imported data for accuracy. If source data was invalid or missing, "
    "this process will have supplied default values.\n";
constexpr const char* kSkipped =
    " Duplicate values which would corrupt the database relationships were skipped.";

TEST_F(HostSequenceTest, TestThenNoToRecoveryShowsTheDamageAgainAtEveryRun) {
  host_.choices = {host::Answer::kNo};
  window_->ui.cmdTest->click();
  window_->ui.cmdConvert->click();
  window_->ui.cmdConvert->click();  // No is not remembered: the next run asks again
  const std::string run = std::string(kQuestion) +
                          "pointer hourglass\n"
                          "yield x3\n"
                          "pointer default\n" +
                          kRunDamage;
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
  host_.choices = {host::Answer::kYes};
  window_->ui.cmdTest->click();
  window_->ui.cmdConvert->click();
  window_->ui.cmdConvert->click();  // the same rows again: each refused
  EXPECT_EQ(Joined(Transcript(host_.calls)),
            std::string("yield x1\n"
                        "pointer hourglass\n"
                        "pointer default\n") +
                kTestDamage + kQuestion +
                "pointer hourglass\n"  // the recovery
                "pointer default\n"
                "box [Database Information] information: WL02.TBL: read from its data pages "
                "(salvage): the header claims 94 records; 94 salvaged, 0 of them without their "
                "variable part; 0 pages skipped as damaged\n"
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

TEST_F(HostSequenceTest, CancelInTheRecoveryQuestionConvertsNothing) {
  host_.choices = {host::Answer::kCancel};
  window_->ui.cmdTest->click();
  window_->ui.cmdConvert->click();
  EXPECT_EQ(Joined(Transcript(host_.calls)), std::string("yield x1\n"
                                                         "pointer hourglass\n"
                                                         "pointer default\n") +
                                                 kTestDamage + kQuestion);
  EXPECT_EQ(CountRows(database_, "vehicle"), 0);
  // Nothing is remembered: the next Convert asks again.
  host_.calls.clear();
  host_.choices = {host::Answer::kNo};
  window_->ui.cmdConvert->click();
  EXPECT_EQ(host_.Questions().size(), 1u);
  EXPECT_GT(CountRows(database_, "vehicle"), 0);
}

TEST_F(HostSequenceTest, FilesThatDoNotOpenAndADatabaseThatDoesNotOpen) {
  std::filesystem::rename(oldFiles_.Path() + "/WL03.TBL", oldFiles_.Path() + "/moved");
  window_->ui.cmdTest->click();
  std::filesystem::rename(oldFiles_.Path() + "/moved", oldFiles_.Path() + "/WL03.TBL");
  std::filesystem::remove(programDir_.Path() + "/Wrenlog.DB");
  host_.choices = {host::Answer::kNo};
  window_->ui.cmdTest->click();
  window_->ui.cmdConvert->click();
  std::string key = oldFiles_.Path() + "/WL03.TBL";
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
