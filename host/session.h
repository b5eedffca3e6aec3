// The state of one run of acehost. The host services are plain functions
// without a context, so they share this one record with the commands.
#pragma once

#include "options.h"

#include <cstdint>
#include <map>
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

// What a run counted, meaning the same in every command: list counts the
// entries it shows; test and extract those that came through whole, apart
// from those that failed (refused and incomplete ones too) or were skipped.
struct Counts {
    uint64_t files = 0;
    uint64_t directories = 0;
    uint64_t size = 0;   // bytes of the counted files
    uint64_t packed = 0; // list: their packed bytes
    uint64_t failed = 0;
    uint64_t skipped = 0; // existing files kept, on request (-k, --overwrite none, an answer) or not
};

// A selected directory entry of the archive, from the listing before test
// or extract: so that it is counted as one, and its time set at the end.
struct DirectoryEntry {
    uint64_t time = 0;      // FILETIME, UTC; 0: none
    bool announced = false; // extract announced it
    bool failed = false;    // its entry failed (refused, or not created), and its row said so
};

struct HostSession {
    // Fixed before the first plug-in call.
    Options options;
    bool interactive = false;  // a terminal and not --json: prompts and the progress bar
    std::string startDirectory; // where acehost started (command-line text form), before -C
    std::string archivePath;   // the archive's absolute name (command-line text form), for acehost's own reads
    std::string archiveAnsi;   // its name for the plug-in (plugin_names.h)
    std::string volumesPath;   // --volumes, absolute; empty: none
    std::vector<std::string> patterns; // as given (UTF-8), matched against the names the plug-in gives

    // True while acehost lists an archive only to plan the progress bar:
    // the plug-in's reports then are not the user's business yet.
    bool planning = false;

    // Changed by the services during a call.
    Overwrite overwrite = Overwrite::Ask; // [A]ll and [N]one at a prompt change it for the run
    bool quit = false;                    // [q]uit at a prompt: PollAbort says stop from now on
    bool writeFailed = false;             // an output file could not be written: PollAbort says stop
    std::string currentVolume;            // the volume being read, as the plug-in names it: the archive, then each next one
    int volumeNumber = 0;                 // its number, from its archive header
    std::string missingVolume;            // the path of the next volume that was not found or declined; the set ends there
    std::string volumeBeforeMissing;      // the path of the last volume read before it
    int errors = 0;
    int warnings = 0;
    // The entry being read, and counts of those done: nothing grows with
    // the number of entries (with --json each entry is written when done).
    EntryOutcome entry;
    bool entryOpen = false;     // entry is the plug-in's current one
    uint64_t entriesBegun = 0;  // BeginEntry with mode 0 or 1
    std::string lastStoredName; // of the file header read last: a damaged header is told as the one after it
    Counts counts;
    std::map<std::string, DirectoryEntry> directories; // test and extract: by stored (ANSI) name
    // The directories on the way to an earlier output name of the run (ANSI,
    // up to a separator), each one found or made as a directory and no link:
    // AnnounceOutput need not look at them again. The run is one Extract
    // call, and nothing acehost or the plug-in does to an entry turns a
    // directory into a link.
    std::string outputDirectories;
    std::vector<std::string> volumesRead;              // ANSI: the archive, then each further volume taken
    uint64_t jsonEntries = 0;   // entries written to --json's list so far
    std::vector<Message> messages;
    std::vector<bool> patternUsed; // per pattern: it selected an entry
};

extern HostSession g_session;

// Exit status (exit_codes.h): Ctrl-C, then [q]uit, then errors, then warnings.
int ExitStatus();

} // namespace acehost
