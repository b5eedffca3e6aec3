// The archive path and the names of following volumes.
#include <cstring>

#include "archive/archive_file.h"

// A name that does not fit is refused rather than cut: a cut name would
// open some other file.
bool StoreArchivePath(char* path, const char* name) {
    const size_t length = strnlen(name, kArchivePathSize);
    if (length >= kArchivePathSize) return false;
    std::memcpy(path, name, length + 1);
    return true;
}

namespace {

// Where a name's volume number stands: the file name's last '.' (length
// when it has none; a '.' in a directory name does not count), the
// characters after it, and the number they read as.
struct VolumeSuffix {
    size_t length;
    size_t dot;
    size_t after;
    int number;
};

VolumeSuffix ReadSuffix(const char* path) {
    VolumeSuffix suffix{std::strlen(path), 0, 0, -1};
    suffix.dot = suffix.length;
    for (size_t i = 0; i < suffix.length; ++i) {
        if (path[i] == '\\' || path[i] == '/') suffix.dot = suffix.length;
        else if (path[i] == '.') suffix.dot = i;
    }
    if (suffix.dot < suffix.length) {
        suffix.after = suffix.length - suffix.dot - 1;
        const char* e = path + suffix.dot + 1;
        int v = -1;
        // Only when e1 and e2 both lie before the end of the name.
        if (suffix.after >= 3) {
            v = 10 * (static_cast<int8_t>(e[1]) - 48) + (static_cast<int8_t>(e[2]) - 48);
            if (v < 0 || v > 99) v = -1;
        }
        if (suffix.after >= 1 && e[0] >= '0' && e[0] <= '9') v += 100 * (e[0] - 48);
        suffix.number = v;
    }
    return suffix;
}

} // namespace

int VolumeNumber(const char* path) { return ReadSuffix(path).number; }

// The three characters after the file name's last '.' become the number of
// the following volume: C00..C99, then 100 on.
//
// A file name without '.' (a '.' in a directory name does not count) gets
// ".C00" appended; one ending in '.' gets "C00" after it. When the new
// characters and the terminator would not fit the path's storage, the name
// is cut so that ".Cnn" ends at its last byte: the result is always a
// terminated name within the 512 bytes.
void NextVolumeName(char* path) {
    path[kArchivePathSize - 1] = 0;
    VolumeSuffix suffix = ReadSuffix(path);
    const int n = suffix.number + 1;

    constexpr size_t kLastDot = kArchivePathSize - 5; // ".Cnn" and the terminator end the storage
    if (suffix.after < 3 && suffix.dot > kLastDot) {
        suffix.dot = kLastDot;
        suffix.after = 0;
    }
    path[suffix.dot] = '.';
    char* e = path + suffix.dot + 1;
    e[0] = n < 100 ? 'C' : static_cast<char>(48 + n / 100);
    e[1] = static_cast<char>(48 + (n / 10) % 10);
    e[2] = static_cast<char>(48 + n % 10);
    if (suffix.after < 3) e[3] = 0;
}
