#include "platform/dao/nocase_collation.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace wl::dao {
namespace {

constexpr unsigned char Lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// Whether any of the eight bytes is zero.
constexpr bool HasZeroByte(std::uint64_t word) {
  return ((word - kOnes) & ~word & kHighs) != 0;
}

// The comparison itself, inline in both the collation SQLite calls and CompareNoCase: SQLite
// calls it several times for every row it indexes.
inline int Compare(int length1, const void* text1, int length2, const void* text2) {
  const auto* a = static_cast<const unsigned char*>(text1);
  const auto* b = static_cast<const unsigned char*>(text2);
  // SQLite orders a text without bytes before one with, lengths aside.
  if (a == nullptr) return b != nullptr ? -1 : length1 - length2;
  if (b == nullptr) return 1;
  const int shorter = length1 < length2 ? length1 : length2;
  int i = 0;
  // Equal words without a NUL compare equal either way; anything else is left to the bytes.
  bool differ = false;
  for (; i + 8 <= shorter; i += 8) {
    std::uint64_t wordA;
    std::memcpy(&wordA, a + i, sizeof wordA);
    if (HasZeroByte(wordA)) break;
    std::uint64_t wordB;
    std::memcpy(&wordB, b + i, sizeof wordB);
    if (wordA != wordB) {
      // The bytes before the first that differs are equal and no NUL: the bytes compare on
      // from there. (The lowest address is the lowest byte of a word on this machine.)
      if constexpr (std::endian::native == std::endian::little)
        i += std::countr_zero(wordA ^ wordB) / 8;
      differ = true;
      break;
    }
  }
  if (!differ && i < shorter && shorter - i < 8 && shorter >= 8) {
    // Fewer than eight bytes are left after equal words: the word that ends the shorter text
    // takes them with bytes already found equal and without a NUL. Keys met in an index are
    // mostly equal to their neighbours' up to their last bytes.
    std::uint64_t wordA;
    std::uint64_t wordB;
    std::memcpy(&wordA, a + shorter - 8, sizeof wordA);
    std::memcpy(&wordB, b + shorter - 8, sizeof wordB);
    if (wordA == wordB && !HasZeroByte(wordA)) return length1 - length2;
  }
  for (; i < shorter; ++i) {
    const unsigned char x = a[i];
    const unsigned char y = b[i];
    // Equal bytes, the usual case, need no folding; a NUL in the first text ends the
    // comparison, whatever follows in either.
    if (x == y) {
      if (x == 0) break;
      continue;
    }
    if (x == 0) return -static_cast<int>(Lower(y));
    const int difference = static_cast<int>(Lower(x)) - static_cast<int>(Lower(y));
    if (difference != 0) return difference;
  }
  return length1 - length2;
}

int Collate(void*, int length1, const void* text1, int length2, const void* text2) {
  return Compare(length1, text1, length2, text2);
}

}  // namespace

int CompareNoCase(int length1, const void* text1, int length2, const void* text2) {
  return Compare(length1, text1, length2, text2);
}

int InstallNoCase(sqlite3* db) {
  return sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, &Collate, nullptr);
}

}  // namespace wl::dao
