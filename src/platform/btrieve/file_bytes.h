#pragma once

// A data file's bytes, read on demand into memory of the process's own. Nothing is read at
// open: each run of the file (an extent) is read with pread the first time a page in it is
// needed and kept for as long as the file is open, so a walk reads each extent once whatever
// its order. Another program may shorten, extend or rewrite the file while it is open: what
// was read stays as it was, and bytes the file no longer holds when they are first needed
// are not there (Load answers false), where a mapping of the file would end the process with a
// bus error on the first touch of a page that is gone.
//
// Not for concurrent use: the record manager reaches each open file under its one lock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/status.h"
#include "util/unique_fd.h"

namespace wl::btrieve {

// Gives back the address space a file's bytes took (nothing for bytes handed over).
struct UnmapBytes {
  std::size_t length = 0;
  void operator()(std::uint8_t* address) const;
};

class FileBytes {
 public:
  // Bytes read at a time: large enough that a walk in file order pays few reads and a
  // scattered one reads each run once, small enough that a file's header costs little.
  static constexpr std::size_t kExtentShift = 18;
  static constexpr std::size_t kExtentSize = std::size_t{1} << kExtentShift;

  FileBytes() = default;

  // The file's bytes as far as they were loaded; a byte may be used only after a Load that
  // covers it answered true.
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

  // Makes bytes [offset, offset + length) of the file (as measured at open) present, reading
  // the extents that hold them the first time. False when they lie past the size measured
  // at open, or the file no longer holds them or a read failed when they were first needed
  // (an extent is read once: what was missing then stays missing, LoadFailure says why).
  bool Load(std::size_t offset, std::size_t length) const {
    if (offset > size_ || length > size_ - offset) return false;
    if (complete_ || length == 0) return true;
    const std::size_t extent = offset >> kExtentShift;
    const std::size_t end = offset + length;
    if (((end - 1) >> kExtentShift) == extent && filled_[extent] != kUnread &&
        end <= (extent << kExtentShift) + filled_[extent]) {
      return true;
    }
    return LoadSlow(offset, length);
  }
  // Why bytes could not be loaded; empty while every load succeeded.
  const std::string& LoadFailure() const { return failure_; }

  // Takes the open file `fd` whose fstat gave `size`; reads nothing yet. Fails with status 2
  // when memory for the file's bytes cannot be reserved.
  static util::Result<FileBytes> Open(util::UniqueFd fd, std::size_t size);
  // Bytes already in memory, all present.
  static FileBytes Of(std::vector<std::uint8_t> bytes);

 private:
  static constexpr std::uint32_t kUnread = 0xFFFFFFFFu;

  bool LoadSlow(std::size_t offset, std::size_t length) const;
  void ReadExtent(std::size_t extent) const;

  util::UniqueFd fd_;
  std::unique_ptr<std::uint8_t, UnmapBytes> data_;
  std::size_t size_ = 0;
  bool complete_ = false;
  // Per extent: how many of its bytes were read, kUnread before the first read.
  mutable std::vector<std::uint32_t> filled_;
  mutable std::string failure_;
  std::vector<std::uint8_t> owned_;
};

}  // namespace wl::btrieve
