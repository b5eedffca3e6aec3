// The state of one run of acehost. The host services are plain functions
// without a context, so they share this one record with the commands.
#pragma once

#include "options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace acehost {

// What became of an entry: ok, or why not.
enum class EntryStatus {
    Ok,
    Failed,     // an error while it was read, or before (encrypted, no memory, cannot be created)
    Refused,    // its name points outside the target directory
    Skipped,    // not overwritten
    Incomplete, // its data goes on in a volume that was not read
    Stopped,    // Ctrl-C or [q]uit came before it was complete (an extracted file is then removed)
};

// The entry the plug-in is at: from SelectEntry to the next SelectEntry or
// the end of the call. Reports are put on it only when their own text (or,
// for reports without one, the stage it is at) says they are about it.
struct EntryOutcome {
    std::string storedName;     // ANSI, as SelectEntry gave it
    std::string name;           // the output name (ANSI), once AnnounceOutput or BeginEntry told it
    bool selected = false;      // the patterns chose it; otherwise it is passed or decoded for a solid archive only
    bool begun = false;         // BeginEntry mode 0 or 1: its data is read for us
    int32_t mode = 0;
    uint64_t bytes = 0;         // read so far
    bool dataComplete = false;  // ReportProgress said all of its bytes are read
    bool crossedVolume = false; // its data went on in a next volume
    EntryStatus status = EntryStatus::Ok;
    std::string problem;        // the first error or warning put on it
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
    int volumeNumber = 0;                 // its number, from its archive header
    std::string missingVolume;            // ANSI: the next volume that was not found or declined; the set ends there
    std::string volumeBeforeMissing;      // the last volume read before it
    int errors = 0;
    int warnings = 0;
    uint64_t entriesSkipped = 0; // existing files kept on request (-k, --overwrite none, an answer): no warning
    // The entry being read, and counts of those done: nothing grows with
    // the number of entries (with --json each entry is written when done).
    EntryOutcome entry;
    bool entryOpen = false;     // entry is the plug-in's current one
    uint64_t entriesBegun = 0;  // BeginEntry with mode 0 or 1
    std::string lastStoredName; // of the file header read last: a damaged header is told as the one after it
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
