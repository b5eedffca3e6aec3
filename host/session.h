// The state of one run of acehost. The host services are plain functions
// without a context, so they share this one record with the commands.
#pragma once

#include "options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace acehost {

// One entry whose data the plug-in read for us (BeginEntry mode 0 or 1).
struct EntryOutcome {
    std::string name; // the output name (ANSI), as BeginEntry gave it
    int32_t mode = 0;
    uint64_t bytes = 0;
    bool failed = false;
    bool stopped = false; // Ctrl-C or [q]uit came before it was complete (an extracted file is then removed)
    std::string problem;  // the first error reported while it was current
};

// A message as a script sees it in --json.
enum class MessageLevel { Error, Warning, Note };
struct Message {
    MessageLevel level = MessageLevel::Error;
    int32_t code = -1; // the plug-in's report code, -1 for the host's own messages
    std::string text;  // UTF-8
};

struct HostSession {
    // Fixed before the first plug-in call.
    Options options;
    bool interactive = false;  // a terminal and not --json: prompts and the progress bar
    std::string startDirectory; // where acehost started (command-line text form), before -C
    std::string archivePath;   // the archive's absolute name (command-line text form), for acehost's own reads
    std::string archiveAnsi;   // the same as the plug-in gets it
    std::string volumesAnsi;   // --volumes in ANSI; empty: none
    std::vector<std::string> patternsAnsi; // the patterns in ANSI, as the plug-in's names are

    // True while acehost lists an archive only to plan the progress bar:
    // the plug-in's reports then are not the user's business yet.
    bool planning = false;

    // Changed by the services during a call.
    Overwrite overwrite = Overwrite::Ask; // [A]ll and [N]one at a prompt change it for the run
    bool quit = false;                    // [q]uit at a prompt: PollAbort says stop from now on
    std::string currentVolume;            // the volume being read: the archive, then each next one
    int errors = 0;
    int warnings = 0;
    uint64_t entriesSkipped = 0; // existing files kept on request (-k, --overwrite none, an answer): no warning
    // The entry being read, and counts of those done: nothing grows with
    // the number of entries (with --json each entry is written when done).
    EntryOutcome entry;
    bool entryOpen = false;     // entry is still being read
    uint64_t entriesBegun = 0;  // BeginEntry with mode 0 or 1
    uint64_t entriesWhole = 0;  // of those, neither failed nor stopped
    uint64_t bytesWhole = 0;    // their bytes
    uint64_t jsonEntries = 0;   // entries written to --json's list so far
    std::vector<Message> messages;
    std::vector<bool> patternUsed; // per pattern: it selected an entry
};

extern HostSession g_session;

// Exit status (exit_codes.h): Ctrl-C, then [q]uit, then errors, then warnings.
int ExitStatus();

} // namespace acehost
