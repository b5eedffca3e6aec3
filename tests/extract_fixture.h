// What the extraction tests share: a directory layout in which the target
// directory is the current directory (output names are relative to it), a
// recording host, requests, and the files found on disk afterwards.
//
//   root/            archives are written here; nothing else may appear
//   root/out/        the current directory while Extract runs
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/archive_files.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace extract_test {

namespace fs = std::filesystem;
using acewrite::Bytes;

// Bytes that compress well and differ from entry to entry (seeded).
inline Bytes Text(size_t size, unsigned seed = 1) {
    static const char* const kWords[] = {"alpha ", "beta ", "gamma ", "delta ", "epsilon ", "zeta ", "eta ", "theta\n"};
    Bytes out;
    unsigned state = seed * 2654435761u + 1;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        const char* word = kWords[(state >> 16) % 8];
        out.insert(out.end(), word, word + std::strlen(word));
    }
    out.resize(size);
    return out;
}

inline Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Names of everything below dir, relative, with '/' separators, sorted.
inline std::vector<std::string> Tree(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().lexically_relative(dir).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// A request item naming an entry or a pattern.
inline ListItem Item(const std::string& name, uint32_t attributes = 0) {
    ListItem item;
    std::memset(&item, 0, sizeof item);
    std::snprintf(item.itemName, sizeof item.itemName, "%s", name.c_str());
    item.itemAttributes = attributes;
    return item;
}

// Names parameterised cases by their label field.
struct CaseLabel {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
        return param.param.label;
    }
};

class ExtractTest : public ::testing::Test {
public:
    static acewrite::Archive Plain(std::vector<acewrite::Entry> entries) {
        acewrite::Archive archive;
        archive.entries = std::move(entries);
        return archive;
    }
    static acewrite::Archive Solid(std::vector<acewrite::Entry> entries) {
        acewrite::Archive archive = Plain(std::move(entries));
        archive.header.flags |= acewrite::kArchiveSolid;
        return archive;
    }

protected:
    ExtractTest() : out_(root_.Path() / "out"), saved_(fs::current_path()) {
        fs::create_directory(out_);
        fs::current_path(out_);
        host_.Install();
    }
    ~ExtractTest() override {
        // The directory can only be removed once it is no longer current.
        fs::current_path(saved_);
    }

    // Writes the archive into root and returns the path of its first volume.
    std::string Write(const acewrite::Archive& archive, const std::string& name = "test.ace") {
        return WriteArchiveFile(root_, name, archive);
    }

    // Runs Extract on the archive at path; items become the request's items.
    void Extract(const std::string& path, bool keepPaths = true, bool testOnly = false,
                 const std::vector<ListItem>& items = {}) {
        std::memset(&request_, 0, sizeof request_);
        std::snprintf(request_.archiveName, sizeof request_.archiveName, "%s", path.c_str());
        items_ = items;
        request_.items = items_.empty() ? nullptr : items_.data();
        request_.itemCount = static_cast<int32_t>(items_.size());
        request_.keepPaths = keepPaths ? 1 : 0;
        request_.testOnly = testOnly ? 1 : 0;
        ::Extract(&request_);
    }

    // The host selects exactly these stored names.
    void SelectOnly(std::vector<std::string> names) {
        host_.select = [names](ExtractRequest*, const std::string& name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
    }

    // The trace without the calls a test does not look at.
    std::vector<std::string> TraceOf(std::vector<std::string> services) const {
        std::vector<std::string> out;
        std::vector<std::string> all = host_.Trace();
        for (size_t i = 0; i < all.size(); ++i)
            if (std::find(services.begin(), services.end(), host_.calls[i].service) != services.end())
                out.push_back(all[i]);
        return out;
    }

    // The BeginEntry calls as "mode name".
    std::vector<std::string> Begins() const {
        std::vector<std::string> out;
        for (const ServiceCall& call : host_.Calls("BeginEntry"))
            out.push_back(std::to_string(call.numbers[0]) + " " + call.text);
        return out;
    }

    Bytes Contents(const std::string& name) const { return ReadFileBytes((out_ / name).string()); }
    bool Exists(const std::string& name) const { return fs::exists(out_ / name); }
    std::vector<std::string> Output() const { return Tree(out_); }

    TempDir root_;
    fs::path out_;
    fs::path saved_;
    RecordingHost host_;
    ExtractRequest request_;
    std::vector<ListItem> items_;
};

} // namespace extract_test
