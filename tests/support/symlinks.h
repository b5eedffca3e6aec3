// Symbolic links for the tests, in both builds. Under wine, whose own
// CreateSymbolicLink makes nothing and whose deletion follows a link, the
// links are made and removed by the system's ln and rm (wine starts a Unix
// program like any other) in the Unix directory beneath the drive.
#pragma once

#include <filesystem>

// Makes link name target (a directory link when target is a directory);
// target need not exist. False when this system cannot make links.
bool MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& link);

// Removes the link itself, never what it leads to.
void RemoveSymlink(const std::filesystem::path& link);

// Whether a symbolic link exists at path (whatever it leads to).
bool IsSymlink(const std::filesystem::path& path);

// Whether the platform's attributes tell a link to a file as a reparse
// point: the POSIX layer and Windows do, wine does only for links to
// directories.
bool FileLinksAreSeen();
