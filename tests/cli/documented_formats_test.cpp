// The files wrenlog-convert writes beside the database are read by scripts, which need every
// field described: each field real runs write must be in the README's description of the
// formats and in the manual page. A field added without its description fails here, by name.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace {

using wl::cli::testing::Lines;
using wl::cli::testing::ReadFile;
using wl::cli::testing::StartProgram;
using wl::cli::testing::TempDir;
using wl::cli::testing::WaitForProgram;

int RunProgram(const TempDir& dir, const std::string& program,
               const std::vector<std::string>& args) {
  return WaitForProgram(StartProgram(program, args, dir / "stdout.txt", dir / "stderr.txt"));
}

// The names of an object's fields and of the fields of the objects inside it, except where the
// names are data: an old record's fields, a key's columns, the changes' tables and columns.
void CollectFieldNames(const nlohmann::json& value, std::set<std::string>& names) {
  if (value.is_array()) {
    for (const auto& element : value)
      CollectFieldNames(element, names);
    return;
  }
  if (!value.is_object()) return;
  for (const auto& [name, inner] : value.items()) {
    names.insert(name);
    if (name == "record" || name == "event" || name == "key" || name == "changes") continue;
    CollectFieldNames(inner, names);
  }
}

// The values of one field wherever it appears.
void CollectValues(const nlohmann::json& value, const std::string& field,
                   std::set<std::string>& values) {
  if (value.is_array()) {
    for (const auto& element : value)
      CollectValues(element, field, values);
  } else if (value.is_object()) {
    for (const auto& [name, inner] : value.items()) {
      if (name == field && inner.is_string()) values.insert(inner.get<std::string>());
      CollectValues(inner, field, values);
    }
  }
}

// `name` as a word of its own: not part of a longer name such as not_reached in old_records.
bool HasWord(const std::string& text, const std::string& name) {
  const auto partOfName = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  };
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool startsWord = at == 0 || !partOfName(text[at - 1]);
    const std::size_t end = at + name.size();
    if (startsWord && (end == text.size() || !partOfName(text[end]))) return true;
  }
  return false;
}

std::string FormatsOfReadme() {
  const std::string readme = ReadFile(std::string(WL_SOURCE_DIR) + "/README.md");
  const std::size_t start = readme.find("\n## What it writes, field by field\n");
  if (start == std::string::npos) return {};
  return readme.substr(start, readme.find("\n## ", start + 1) - start);
}

struct Outputs {
  std::set<std::string> fields;
  std::set<std::string> outcomes;
  std::set<std::string> rules;
};

// An edge-case set with its parts file cut short, converted with every output asked for,
// resumed, and converted again as a batch: every kind of line and field a run can write short
// of a failing database.
Outputs WriteEveryOutput() {
  Outputs outputs;
  TempDir dir;
  const std::string old = dir / "old";
  if (RunProgram(dir, WL_SAMPLE_PROGRAM, {"--vehicles", "6", "--seed", "7", "--edge-cases", old}) !=
      0) {
    ADD_FAILURE() << "wrenlog-sample failed: " << ReadFile(dir / "stderr.txt");
    return outputs;
  }
  const std::filesystem::path parts = std::filesystem::path(old) / "WL03.TBL";
  const std::uintmax_t pages = std::filesystem::file_size(parts) / 4096;
  std::filesystem::resize_file(parts, pages / 2 * 4096);

  const std::string database = dir / "Wrenlog.DB";
  EXPECT_EQ(
      RunProgram(dir, WL_CONVERT_PROGRAM,
                 {"--new-db", database, "--salvage", "--report", dir / "report.json", "--rejects",
                  dir / "rejects.jsonl", "--changes", dir / "changes.jsonl", old}),
      1);
  EXPECT_EQ(RunProgram(dir, WL_CONVERT_PROGRAM,
                       {"--db", database, "--resume", "--report", dir / "resumed.json", old}),
            1);
  EXPECT_EQ(RunProgram(dir, WL_CONVERT_PROGRAM,
                       {"--out-dir", dir / "batch", "--with-changes", "--jobs", "1", old}),
            1);

  std::vector<std::string> texts = {ReadFile(dir / "report.json"), ReadFile(dir / "resumed.json"),
                                    ReadFile(dir / "batch/batch.json")};
  for (const char* lines : {"rejects.jsonl", "changes.jsonl"}) {
    for (const std::string& line : Lines(ReadFile(dir / lines)))
      texts.push_back(line);
  }
  for (const std::string& text : texts) {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << text;
    CollectFieldNames(json, outputs.fields);
    CollectValues(json, "outcome", outputs.outcomes);
    CollectValues(json, "rule", outputs.rules);
  }
  return outputs;
}

// Written once for all the tests of a run.
const Outputs& EveryOutput() {
  static const Outputs kOutputs = WriteEveryOutput();
  return kOutputs;
}

TEST(DocumentedFormats, TheRunsWroteEveryKindOfLine) {
  // Without these the tests below would pass on too little.
  for (const char* field : {"already_there", "salvaged_files", "damaged_files", "account",
                            "same_as_stored", "differs", "pages", "installations", "key"})
    EXPECT_EQ(EveryOutput().fields.count(field), 1u) << field;
  EXPECT_EQ(EveryOutput().outcomes, (std::set<std::string>{"refused", "unmatched", "not_reached"}));
  EXPECT_GE(EveryOutput().rules.size(), 3u);
}

TEST(DocumentedFormats, EveryFieldIsInTheReadme) {
  const std::string formats = FormatsOfReadme();
  ASSERT_FALSE(formats.empty()) << "README.md has no section \"What it writes, field by field\"";
  for (const std::string& field : EveryOutput().fields)
    EXPECT_NE(formats.find("`" + field + "`"), std::string::npos) << field;
  for (const std::string& value : EveryOutput().outcomes)
    EXPECT_NE(formats.find("\"" + value + "\""), std::string::npos) << value;
  for (const std::string& value : EveryOutput().rules)
    EXPECT_NE(formats.find("`" + value + "`"), std::string::npos) << value;
}

#ifdef WL_MAN_DIR
TEST(DocumentedFormats, EveryFieldIsInTheManualPage) {
  std::string page;
  std::FILE* pipe =
      ::popen(("gzip -dc " + std::string(WL_MAN_DIR) + "/wrenlog-convert.1.gz").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    page.append(buffer, got);
  ASSERT_EQ(::pclose(pipe), 0);
  const std::size_t start = page.find("\n.SH \"OUTPUT FORMATS\"\n");
  ASSERT_NE(start, std::string::npos);
  const std::string formats = page.substr(start, page.find("\n.SH ", start + 1) - start);
  for (const std::string& field : EveryOutput().fields)
    EXPECT_TRUE(HasWord(formats, field)) << field;
  for (const std::string& value : EveryOutput().outcomes)
    EXPECT_TRUE(HasWord(formats, value)) << value;
  // The page writes hyphens as \-.
  for (const std::string& value : EveryOutput().rules) {
    std::string escaped;
    for (const char c : value)
      escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_TRUE(HasWord(formats, escaped)) << value;
  }
}
#endif

}  // namespace
