/*
 * Claims a randomly named directory under the system's temporary path, and at the end makes its
 * contents writable before deleting them.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        const std::string name = "acereader-" + std::to_string(random()) + "-" + std::to_string(stamp % 1000000) +
                                 "-" + std::to_string(counter++);
        std::error_code error;
        // False covers both a name already taken and a failed creation, so an existing directory
        // is never adopted and the next name is tried.
        if (fs::create_directory(base / name, error)) {
            path_ = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory in " + base.string());
}

TempDir::~TempDir() {
    // Errors go into a code because an exception must not leave a destructor; the removal is
    // attempted even if the walk stops early.
    std::error_code error;
    // Read-only files and directories would stop the removal on Windows.
    for (fs::recursive_directory_iterator it(path_, error), end; !error && it != end; it.increment(error))
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, error);
    fs::remove_all(path_, error);
}

std::string TempDir::File(const std::string& name) const { return (path_ / name).string(); }
