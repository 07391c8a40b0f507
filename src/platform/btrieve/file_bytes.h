#pragma once

// A data file's bytes, read whole into memory of the process's own at open. Another program
// may shorten, extend or rewrite the file while it is open; a copy cannot be reached by that,
// where a mapping of the file would end the process with a bus error on the first touch of a
// page that is gone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "util/status.h"

namespace wl::btrieve {

class FileBytes {
 public:
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

  // Reads the first `size` bytes of the open file `fd` (the size its fstat gave). Never reads
  // more than `size`. Fails with status 2 and a reason when a read fails, memory for the copy
  // cannot be had, or the file ends before `size` bytes (it shrank after it was measured).
  static util::Result<FileBytes> Read(int fd, std::size_t size);

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

}  // namespace wl::btrieve
