#include "cli/output_paths.h"

#include <fmt/format.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

#include "legacy/file_reach.h"
#include "legacy/legacy_file_set.h"
#include "util/output_file.h"

namespace wl::cli {
namespace {

namespace fs = std::filesystem;

std::optional<FileIdentity> StatIdentity(const std::string& path, std::string name) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, std::move(name)};
}

// The folder a path's file is (or would be) in, with the file's name there.
std::optional<FileIdentity> FolderAndName(const std::string& path) {
  const fs::path p(path);
  const std::string name = p.filename().string();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const std::string folder = p.parent_path().empty() ? "." : p.parent_path().string();
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, name};
}

// One file the outputs must not be, and how to say so.
struct Guarded {
  FileIdentity identity;
  std::string what;
};

// The old files as the record manager's Open finds them, and the source folder itself for
// names the lookup would match once such a file is made.
struct OldFiles {
  std::vector<Guarded> files;
  std::optional<FileIdentity> folder;
  std::string folderPath;
};

OldFiles FindOldFiles(const std::string& sourceDir) {
  OldFiles old;
  if (sourceDir.empty()) return old;
  const std::string dir = legacy::NormalizeDir(sourceDir);
  if (const auto folder = legacy::ResolveOldFilePath(dir.empty() ? "/" : dir); folder.ok()) {
    old.folder = StatIdentity(*folder, "");
    old.folderPath = *folder;
  }
  for (int index = 0; index < legacy::kFileCount; ++index) {
    const std::string path = dir + "/" + std::string(legacy::LegacyFileName(index));
    const auto resolved = legacy::ResolveOldFilePath(path);
    if (!resolved.ok()) continue;
    if (auto identity = StatIdentity(*resolved, ""))
      old.files.push_back({*identity, fmt::format("the old file {}", *resolved)});
  }
  return old;
}

// The clash of one output with the old files, or empty. `place` is the folder and name a
// write to the output would make, its links followed.
std::string OldFileClash(const OldFiles& old, const std::optional<FileIdentity>& identity,
                         const std::optional<FileIdentity>& place) {
  if (identity) {
    for (const auto& file : old.files)
      if (file.identity == *identity) return file.what;
  }
  // A file of that name in the source folder, in any letter case, is one the record manager
  // would open as an old file, even when it is not there yet.
  if (!old.folder || !place || place->device != old.folder->device ||
      place->inode != old.folder->inode)
    return {};
  for (int index = 0; index < legacy::kFileCount; ++index) {
    if (::strcasecmp(place->name.c_str(), std::string(legacy::LegacyFileName(index)).c_str()) == 0)
      return fmt::format("the old file {}/{}", old.folderPath, place->name);
  }
  return {};
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (auto identity = StatIdentity(path, "")) return identity;
  return FolderAndName(util::FollowLinks(path).path);
}

std::optional<std::string> FindOutputClash(const ProtectedFiles& protectedFiles,
                                           const std::vector<OutputRequest>& outputs) {
  return FindOutputClash(std::vector<ProtectedFiles>{protectedFiles}, outputs);
}

std::optional<std::string> FindOutputClash(const std::vector<ProtectedFiles>& protectedFiles,
                                           const std::vector<OutputRequest>& outputs) {
  std::vector<OldFiles> old;
  for (const auto& files : protectedFiles) {
    if (!files.sourceDir.empty()) old.push_back(FindOldFiles(files.sourceDir));
  }
  // Where each path lands: the file itself, and the folder and name a write would make.
  const auto oldFileClash = [&old](const std::string& path,
                                   const std::optional<FileIdentity>& identity) {
    const auto place = FolderAndName(util::FollowLinks(path).path);
    for (const auto& set : old) {
      if (std::string clash = OldFileClash(set, identity, place); !clash.empty()) return clash;
    }
    return std::string();
  };
  const std::string nothing = "; nothing was opened or changed";

  // SQLite keeps its journal and log beside the database as it names it, and beside the file
  // a link points to: both spellings are guarded.
  std::vector<Guarded> databases;
  for (const auto& files : protectedFiles) {
    if (files.database.empty()) continue;
    const std::string& db = files.database;
    const auto identity = IdentifyFile(db);
    if (!files.databaseOption.empty()) {
      const std::string clash = oldFileClash(db, identity);
      if (!clash.empty())
        return fmt::format("{} {} is {}; the old files are never written{}", files.databaseOption,
                           db, clash, nothing);
      // SQLite opens its log and journal by name, following a link planted there.
      for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string beside = db + suffix;
        const std::string besideClash = oldFileClash(beside, IdentifyFile(beside));
        if (!besideClash.empty())
          return fmt::format("{} {}: {} is {}; the old files are never written{}",
                             files.databaseOption, db, beside, besideClash, nothing);
      }
      for (const auto& other : databases) {
        if (identity && other.identity == *identity)
          return fmt::format("{} {} is {}{}", files.databaseOption, db, other.what, nothing);
      }
    }
    std::vector<std::string> bases = {db};
    std::error_code ec;
    const fs::path real = fs::canonical(db, ec);
    if (!ec && real.string() != db) bases.push_back(real.string());
    for (const auto& base : bases) {
      for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string path = base + suffix;
        if (auto file = IdentifyFile(path)) {
          databases.push_back(
              {*file, *suffix == '\0' ? fmt::format("the output database {}", path)
                                      : fmt::format("{}, a file of the output database", path)});
        }
      }
    }
  }

  std::vector<std::pair<const OutputRequest*, std::optional<FileIdentity>>> seen;
  for (const auto& output : outputs) {
    if (output.path.empty()) continue;
    const auto identity = IdentifyFile(output.path);
    if (identity) {
      for (const auto& file : databases) {
        if (file.identity == *identity)
          return fmt::format("{} {} is {}{}", output.option, output.path, file.what, nothing);
      }
      for (const auto& [other, otherIdentity] : seen) {
        if (otherIdentity == identity)
          return fmt::format("{} {} and {} {} are the same file{}", other->option, other->path,
                             output.option, output.path, nothing);
      }
    }
    const std::string clash = oldFileClash(output.path, identity);
    if (!clash.empty())
      return fmt::format("{} {} is {}; the old files are never written{}", output.option,
                         output.path, clash, nothing);
    seen.emplace_back(&output, identity);
  }
  return std::nullopt;
}

}  // namespace wl::cli
