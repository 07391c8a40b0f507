#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace wl::util {

// The file a write to `path` lands on: symbolic links of the last component followed (at most
// 40, then the path as it stands). A link into /proc or /dev/fd (/dev/stdout, a shell's
// process substitution) names an open descriptor rather than a file in a folder; `descriptor`
// then says so, `path` stops at that link, and `number` is the descriptor of this process it
// names (-1 when it names another process's or none).
struct LinkTarget {
  std::string path;
  bool descriptor = false;
  int number = -1;
};
LinkTarget FollowLinks(const std::string& path);

// A file the program writes (the report, the rejects, a list saved as CSV), written so that the
// name never shows half a file. A regular file, or a name not yet taken, is written under a
// temporary name in the same folder and renamed into place by Commit once complete and synced;
// until then an existing file keeps its old contents, and a run that ends without Commit leaves
// nothing behind. A symbolic link is never written through: it is replaced the same way, as a
// name, and what it points to stays as it was. Only a link to one of this process's own
// descriptors (/dev/stdout, /dev/fd/N) and a device or a pipe named as itself (/dev/full) are
// written in place. The first failed write is remembered; Commit then answers it.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file of an uncommitted output.
  ~OutputFile();

  // Prepares the file for writing; nothing is put at `path` itself before Commit (except for
  // a file written in place). On failure answers false and `error` says why.
  bool Open(const std::string& path, std::string& error);
  // Writes to a stream the caller owns and keeps open (standard output for "-"), in place.
  void OpenStream(std::FILE* stream);
  bool IsOpen() const { return file_ != nullptr || borrowed_ != nullptr; }

  void Write(std::string_view text);

  // Flushes, syncs and puts the file in place. Answers false, with the reason, when any part
  // of the file could not be written; the temporary file is then removed and an existing file
  // at the path is left as it was.
  bool Commit(std::string& error);

  // Drops what was written: the temporary file is removed. A file written in place keeps
  // what it received.
  void Discard();

 private:
  struct StreamCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
  };
  std::FILE* Stream() const { return borrowed_ != nullptr ? borrowed_ : file_.get(); }

  std::unique_ptr<std::FILE, StreamCloser> file_;
  std::FILE* borrowed_ = nullptr;  // see OpenStream
  std::string target_;             // where the file goes
  std::string temporary_;          // empty when written in place
  int writeErrno_ = 0;
};

}  // namespace wl::util
