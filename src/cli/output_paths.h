#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace wl::cli {

// Which file a path names, whatever its spelling: the device and inode of a file that exists
// (symbolic links followed, so hard links and links are the same file), or the device and inode
// of the folder a missing file would be made in, and its name there.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // empty for a file that exists

  bool operator==(const FileIdentity&) const = default;
};

// The identity of `path`, or none when neither it nor its folder exists (such a path cannot
// be written, so it cannot harm another file). A dangling link names the file it points to.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

// A file the command line asks to write, by the option that names it.
struct OutputRequest {
  std::string option;  // "--report", "--rejects", ...
  std::string path;
};

// What a run must never write through its report and rejects files: the output database with
// the files SQLite keeps beside it, and the four old files of the source directory.
struct ProtectedFiles {
  std::string databaseOption;  // "--db", "--new-db", or empty for the default database
  std::string database;        // the database the run opens or creates
  std::string sourceDir;       // as given; empty when the run reads no old files
};

// Answers the first clash among the files to write (each other, the database and its -wal,
// -shm and -journal, an old file found as the record manager finds it), as a message for the
// user, or none. The database is also checked against the old files. Opens nothing.
std::optional<std::string> FindOutputClash(const ProtectedFiles& protectedFiles,
                                           const std::vector<OutputRequest>& outputs);
// The same for many runs at once (a batch): every output is checked against every run's
// database and old files and against every other output, and every database named by an option
// against every run's old files and the databases before it.
std::optional<std::string> FindOutputClash(const std::vector<ProtectedFiles>& protectedFiles,
                                           const std::vector<OutputRequest>& outputs);

}  // namespace wl::cli
