#include "util/counter_text.h"

namespace wl::util {

std::string_view CounterText(std::int64_t count, CounterTextBuffer& buffer) {
  // Negated in unsigned arithmetic so that the smallest count has a magnitude too.
  std::uint64_t magnitude =
      count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  // Written backwards from the end: at least seven digits, then the sign.
  std::size_t at = buffer.size();
  do {
    buffer[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (buffer.size() - at < 7)
    buffer[--at] = '0';
  if (count < 0) buffer[--at] = '-';
  return std::string_view(buffer.data() + at, buffer.size() - at);
}

std::string CounterText(std::int64_t count) {
  CounterTextBuffer buffer;
  return std::string(CounterText(count, buffer));
}

}  // namespace wl::util
