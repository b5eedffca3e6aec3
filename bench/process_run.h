// Runs a program as a whole process, as a person would: the wall-clock
// time from spawn to exit, and its peak resident memory as /usr/bin/time -v
// reports it.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ProcessRun {
    bool started = false;
    int exitStatus = -1;    // the program's own status (not time's)
    double seconds = 0;
    long peakKiB = -1;      // maximum resident set size
    std::string output;     // its standard output
    std::string errorTail;  // the last lines of its standard error when it failed
};

// argv[0] is the program's path.
ProcessRun RunProcess(const std::vector<std::string>& argv);

} // namespace bench
