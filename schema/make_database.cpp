// Places a fresh Wrenlog.DB made from the built-in schema at the path given, unless a file is
// already there: a database someone has used is never replaced by the build.

#include <cstdio>

#include "output/new_database.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
    return 2;
  }
  const wl::dao::Status status = wl::output::CreateEmptyOutputDatabase(argv[1]);
  if (status.number() == wl::dao::kDatabaseExists) return 0;
  if (!status.ok()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], status.ToString().c_str());
    return 1;
  }
  std::printf("created %s\n", argv[1]);
  return 0;
}
