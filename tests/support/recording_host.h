// An in-process host for the tests: provides the 15 services, records every
// call in order, and answers as each test sets. Services are plain functions
// without a context, so one RecordingHost is active at a time.
#pragma once

#include <acereader/plugin.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/service_table.h"

struct ServiceCall {
    std::string service; // "SelectEntry", "ReportError", ...
    std::vector<int64_t> numbers; // integer arguments in order
    std::string text;             // the string argument, if any ("" for null)
    bool nullText = false;
};

class RecordingHost {
public:
    RecordingHost();  // becomes the active host
    ~RecordingHost(); // no host is active afterwards

    // Calls Prepare with this host's table (and a fresh PluginInfo).
    void Install();
    // The table Install hands over; its services act on the active host.
    static HostServices Services();

    // Answers; the defaults select everything, allow every file, never abort
    // and go on to every next volume.
    std::function<bool(ExtractRequest*, const std::string& name)> select = [](ExtractRequest*, const std::string&) {
        return true;
    };
    std::function<int32_t(const std::string& name, uint32_t size, uint32_t time)> confirm =
        [](const std::string&, uint32_t, uint32_t) { return int32_t{'Y'}; };
    std::function<int32_t()> pollAbort = [] { return int32_t{0}; };
    std::function<int32_t(char* path)> nextVolume = [](char*) { return int32_t{1}; };

    // UpdateCrc calls are counted, not recorded, unless recordCrc is set.
    bool recordCrc = false;
    int64_t crcCalls = 0;

    std::vector<ServiceCall> calls;

    // Only the calls of one service.
    std::vector<ServiceCall> Calls(const std::string& service) const;
    // Compact trace, e.g. {"SelectEntry a.txt", "BeginEntry 0 a.txt", "ReportError 0 a.txt"}.
    std::vector<std::string> Trace() const;
    // The report codes given to ReportError, in order.
    std::vector<int32_t> Reports() const;
    void Clear() {
        calls.clear();
        crcCalls = 0;
    }
};
