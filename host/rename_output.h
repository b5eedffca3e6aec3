// [r]ename at the overwrite prompt: the entry is written under another
// name and the existing file stays. The plug-in writes to the name it
// derived, so the existing file steps aside while the entry is written;
// then the new file takes the chosen name and the existing one returns.
#pragma once

#include <string>

namespace acehost {

// Asks for the new name (relative to the output directory) and moves the
// existing file aside; false when nothing was chosen or it cannot be done
// (said on the terminal).
bool StartRename(const std::string& ansiName);
// After the entry (whatever became of it): the new file to its chosen
// name, the existing one back. Nothing when no rename is pending.
void FinishRename();

} // namespace acehost
