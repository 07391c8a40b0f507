#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace wl::legacy {

// A text of exactly N characters, one byte per character (Windows-1252 by default). Storing a
// shorter text left-aligns it and pads it with blanks; a longer one is cut to N. The bytes are
// also the text's byte image for the record manager, followed by one zero byte, so handing it
// to the engine costs nothing. Starts as N zero bytes, like every other piece of the
// module-wide state.
template <std::size_t N>
class FixedText {
 public:
  static constexpr std::size_t kLength = N;

  std::string_view View() const { return {bytes_.data(), N}; }

  void Assign(std::string_view text) {
    const std::size_t kept = std::min(text.size(), N);
    if (kept > 0) std::memmove(bytes_.data(), text.data(), kept);  // may view this buffer
    std::fill(bytes_.begin() + kept, bytes_.begin() + N, ' ');
  }

  void Fill(char c) { std::fill(bytes_.begin(), bytes_.begin() + N, c); }

  // The byte image: N bytes, then the zero byte that ends it for the engine.
  char* Image() { return bytes_.data(); }
  const char* Image() const { return bytes_.data(); }

  // Puts back the zero byte after the N characters; the gateway does this after every call so
  // that an engine writing past the key length cannot unterminate the buffer.
  void Terminate() { bytes_[N] = '\0'; }

  friend bool operator==(const FixedText&, const FixedText&) = default;

 private:
  std::array<char, N + 1> bytes_{};
};

}  // namespace wl::legacy
