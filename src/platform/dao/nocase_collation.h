#pragma once

#include <sqlite3.h>

namespace wl::dao {

// SQLite's NOCASE comparison (ASCII letters folded to lower case, compared byte by byte up to
// the shorter length, a NUL in the first text ending the comparison, then the shorter first),
// with the same sign for every pair of texts, but skipping equal stretches eight bytes at a
// time: keys stored in order share long beginnings with the keys beside them in the index.
int CompareNoCase(int length1, const void* text1, int length2, const void* text2);

// Puts CompareNoCase in place of SQLite's own NOCASE for `db`; SQLite's result code.
int InstallNoCase(sqlite3* db);

}  // namespace wl::dao
