/*
 * Moves test data between memory and disk: archives and raw bytes are written under a TempDir, and
 * files are read back whole or cut to their head.
 */
#include "support/archive_files.h"

#include <fstream>
#include <iterator>

std::string WriteArchiveFile(const TempDir& dir, const std::string& name, const acewrite::Archive& archive) {
    return acewrite::WriteArchive(dir.File(name), archive).front();
}

std::string WriteFile(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.File(name);
    acewrite::WriteBytes(path, bytes);
    return path;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    // Binary mode keeps Windows from translating line ends. A file that cannot be opened yields an
    // empty vector.
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> HeadBytes(const std::string& path, size_t count) {
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    // Only ever shrinks: an unconditional resize would pad a shorter file with zeros.
    if (bytes.size() > count) bytes.resize(count);
    return bytes;
}
