// A fresh, empty directory for one test, removed with everything in it
// (read-only files included) when the object goes.
#pragma once

#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of name inside the directory, as a string for the plug-in.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path path_;
};
