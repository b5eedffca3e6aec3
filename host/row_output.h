// The rows of test and extract on standard output: a line for each entry,
// or an element of --json's list. On a terminal each row goes out at once.
// To a file or a pipe a flush a row cost a system call each (under wine
// most of the time of an archive of small files), so there they go out
// once a row has waited 100 ms (looked at with each row and while an
// entry's data comes), before anything goes to standard error (the two
// keep their order where they are one stream), and at the end of the run.
#pragma once

#include <string>

namespace acehost {

// Writes text (UTF-8) to standard output as a row.
void WriteRow(const std::string& text);
// Flushes the rows when one has waited long enough; cheap to call often.
void FlushRowsWhenDue();
// Flushes the rows that wait.
void FlushRows();

} // namespace acehost
