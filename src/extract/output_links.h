// Links below the extraction directory: an output file or directory is
// never made or written through a symbolic link, junction or any other
// reparse point (the extraction directory itself may be one).
#pragma once

// Whether one of the directories on the way to the output name (the parts
// before its last separator, "." parts aside) is a reparse point.
bool ParentIsLink(const char* name);

// Whether the output name itself is a reparse point; *directory tells
// whether it leads to a directory.
bool IsLink(const char* name, bool* directory);
