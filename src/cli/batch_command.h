#pragma once

#include "cli/convert_command.h"
#include "cli/options.h"

namespace wl::cli {

// wrenlog-convert --out-dir DIR [--jobs N] SOURCE_DIR...: each installation converted by a
// process of its own running the same program (the record manager's open files and the output
// connection belong to a whole process), N at a time, into a new database DIR/<name>.DB with
// its report and rejects beside it. One line per installation on `io.out` as it ends, a table
// of all at the close, and DIR/batch.json. An interrupt stops every running installation as
// Ctrl-C stops one and starts no more. Answers the largest exit status of the installations.
int RunBatchCommand(const Options& options, const CommandIo& io);

}  // namespace wl::cli
