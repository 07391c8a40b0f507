/*
 * Decides which output database the window converts into and opens it. ChooseDatabase turns the
 * --db option and the surroundings read by CurrentSurroundings into a DatabaseChoice. ChosenPath
 * names the file that choice means, and OpenChosenDatabase opens it, first creating a missing
 * database in the user's data folder. An empty choice path stands for the program's directory in
 * each of these steps, and OpenFailureNote words the failure the connection keeps.
 */
#include "forms/database_location.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "output/new_database.h"
#include "output/output_connection.h"
#include "platform/host/host.h"

namespace wl::forms {
namespace {

// An unset variable gives an empty string, which ChooseDatabase treats as absent.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

DatabaseChoice ChooseDatabase(std::string_view dbOption, const DatabaseSurroundings& around) {
  // --db wins outright, and it is never marked for creation when missing.
  if (!dbOption.empty()) return {std::string(dbOption), false};
  if (around.programDirectoryWritable) return {};
  std::string dataHome;
  // Example: HOME=/home/a with XDG_DATA_HOME unset or relative gives /home/a/.local/share/wrenlog/
  // followed by kOutputFileName, marked for creation.
  if (!around.xdgDataHome.empty() && around.xdgDataHome.front() == '/') {
    dataHome = around.xdgDataHome;
  } else if (!around.home.empty()) {
    dataHome = around.home + "/.local/share";
  } else {
    // With nothing to fall back on, the empty choice keeps the unwritable program directory.
    return {};
  }
  return {dataHome + "/wrenlog/" + std::string(output::kOutputFileName), true};
}

DatabaseSurroundings CurrentSurroundings() {
  DatabaseSurroundings around;
  around.programDirectory = host::ExecutableDirectory();
  // access checks the real user's write permission on the directory itself, not on any file in it.
  around.programDirectoryWritable = ::access(around.programDirectory.c_str(), W_OK) == 0;
  around.xdgDataHome = Env("XDG_DATA_HOME");
  around.home = Env("HOME");
  return around;
}

std::string ChosenPath(const DatabaseChoice& choice, host::Host& host) {
  if (!choice.path.empty()) return choice.path;
  return host.ProgramDirectory() + "/" + std::string(output::kOutputFileName);
}

bool OpenChosenDatabase(const DatabaseChoice& choice, output::OutputConnection& connection,
                        host::Host& host) {
  if (choice.path.empty()) return output::OpenOutputDatabase(connection, host);
  std::error_code ec;
  // A failed existence check counts as missing, so the folder and file are still made.
  if (choice.createWhenMissing && !std::filesystem::exists(choice.path, ec)) {
    const std::filesystem::path folder = std::filesystem::path(choice.path).parent_path();
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      connection.lastFailure = dao::Status::Error(
          dao::kCannotOpenFile,
          fmt::format("cannot create the folder {}: {}", folder.string(), ec.message()));
      return false;
    }
    const dao::Status created = output::CreateEmptyOutputDatabase(choice.path);
    // Another copy of the program may have made it a moment ago; the open below decides.
    if (!created.ok() && created.number() != dao::kDatabaseExists) {
      connection.lastFailure = created;
      return false;
    }
  }
  return output::OpenOutputDatabaseAt(connection, choice.path);
}

std::string OpenFailureNote(std::string_view path, const dao::Status& failure) {
  std::string note = fmt::format("The database {} could not be opened for writing", path);
  if (!failure.ok() && !failure.message().empty()) note += ": " + failure.message();
  // Ends the first sentence with a period unless the failure's message already ends with one.
  if (note.back() != '.') note += '.';
  note +=
      "\n\nTo convert into another database, start the program with --db PATH (see "
      "wrenlog-converter --help).";
  return note;
}

}  // namespace wl::forms
