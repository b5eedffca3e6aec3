// Archives written by acewrite into a test's directory, and the bytes of
// files for the host's head buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acewrite/writer.h"
#include "support/temp_dir.h"

// Writes the archive's volumes into dir (the first as name, the others by
// the volume naming rule) and returns the path of the first.
std::string WriteArchiveFile(const TempDir& dir, const std::string& name, const acewrite::Archive& archive);
// Writes bytes as dir/name and returns its path.
std::string WriteFile(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
// The first count bytes of a file (fewer when it is shorter), as a host
// reads them before Open.
std::vector<uint8_t> HeadBytes(const std::string& path, size_t count = 4096);
