#pragma once

#include "cli/convert_command.h"
#include "cli/options.h"

namespace wl::cli {

// wrenlog-convert --out-dir DIR [--jobs N] SOURCE_DIR...: each installation converted by a
// process of its own running the same program (the record manager's open files and the output
// connection belong to a whole process), N at a time, into a new database DIR/<name>.DB with
// its report and rejects beside it. A line on `io.err` as each installation starts, one on
// `io.out` as it ends, a table of all at the close, and DIR/batch.json, rewritten whole as each
// starts and ends and kept over batches: one entry per installation. A database already there
// is refused, unless --resume finishes it (or skips it when batch.json says it finished). A
// stop signal stops every running installation as it stops one, and starts no more. Answers
// the most severe exit status of the installations.
int RunBatchCommand(const Options& options, const CommandIo& io);

}  // namespace wl::cli
