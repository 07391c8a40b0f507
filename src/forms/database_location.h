#pragma once

#include <string>
#include <string_view>

#include "platform/dao/status.h"

namespace wl::host {
class Host;
}
namespace wl::output {
struct OutputConnection;
}

namespace wl::forms {

// The database the window converts into.
struct DatabaseChoice {
  // Empty: Wrenlog.DB in the program's directory, opened as OpenOutputDatabase opens it.
  std::string path;
  // The default in the user's data folder: made empty from the schema when it is missing.
  bool createWhenMissing = false;
};

// What the program's surroundings say about the default database.
struct DatabaseSurroundings {
  std::string programDirectory;
  bool programDirectoryWritable = true;
  std::string xdgDataHome;  // $XDG_DATA_HOME, empty when unset
  std::string home;         // $HOME, empty when unset
};

// The database to convert into: --db when given; else Wrenlog.DB in the program's directory
// when that directory can be written; else Wrenlog.DB in the user's data folder
// ($XDG_DATA_HOME/wrenlog, a relative $XDG_DATA_HOME counting as unset, else
// ~/.local/share/wrenlog). Without any of those the program's directory is kept, and its open
// fails with the usual note.
DatabaseChoice ChooseDatabase(std::string_view dbOption, const DatabaseSurroundings& around);

// The surroundings of this process (the program's directory, its write access, the
// environment).
DatabaseSurroundings CurrentSurroundings();

// The path a choice opens, for the messages.
std::string ChosenPath(const DatabaseChoice& choice, host::Host& host);

// Opens the chosen database into the connection, creating the user's default (with its
// folder) first when it is missing. A failure is in connection.lastFailure.
bool OpenChosenDatabase(const DatabaseChoice& choice, output::OutputConnection& connection,
                        host::Host& host);

// The note shown after "Unable to open output database.": which file could not be opened for
// writing, why, and that --db names another.
std::string OpenFailureNote(std::string_view path, const dao::Status& failure);

}  // namespace wl::forms
