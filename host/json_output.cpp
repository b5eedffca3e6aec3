/*
 * Prints the run's one JSON document in pieces. JsonBegin opens the object and its entries array,
 * JsonEntry appends to that array, and JsonEnd closes it and adds the members known only at the
 * end. JsonArchive prints nothing: it parks its value in g_archive until JsonEnd, so it may come
 * before or after entries.
 */
#include "json_output.h"

#include "row_output.h"
#include "session.h"
#include "system.h"
#include "text.h"

#include <cstdio>

namespace acehost {
namespace {

nlohmann::json g_archive; // null until JsonArchive

const char* CommandName(Command command) {
    switch (command) {
    case Command::List: return "list";
    case Command::Test: return "test";
    case Command::Extract: return "extract";
    case Command::Comment: return "comment";
    }
    return "";
}

const char* LevelName(MessageLevel level) {
    switch (level) {
    case MessageLevel::Error: return "error";
    case MessageLevel::Warning: return "warning";
    case MessageLevel::Note: return "note";
    }
    return "";
}

// Invalid UTF-8 cannot reach here (every text comes through a code page
// table), but a replacement character beats an exception all the same.
std::string Dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

void JsonBegin() {
    std::printf("{\"schemaVersion\":%d,\"command\":\"%s\",\"entries\":[", kJsonSchemaVersion,
                CommandName(g_session.options.command));
}

void JsonEntry(const nlohmann::json& entry) {
    // The separator goes before the entry, so the last one leaves no trailing comma.
    WriteRow((g_session.jsonEntries++ > 0 ? ",\n" : "\n") + Dump(entry));
}

void JsonArchive(const nlohmann::json& archive) { g_archive = archive; }

// Counts, messages and status are taken at this moment; anything reported later is not in the
// document.
void JsonEnd() {
    const Counts& c = g_session.counts;
    nlohmann::json totals = {{"files", c.files},   {"directories", c.directories}, {"size", c.size},
                             {"failed", c.failed}, {"skipped", c.skipped}};
    if (g_session.options.command == Command::List) totals["packed"] = c.packed;
    nlohmann::json messages = nlohmann::json::array();
    for (const Message& m : g_session.messages)
        messages.push_back({{"level", LevelName(m.level)}, {"code", m.code}, {"text", m.text}});
    const std::string& missing = g_session.missingVolume;
    nlohmann::json tail = {{"archive", g_archive},
                           {"missingVolume", missing.empty() ? nlohmann::json(nullptr) : nlohmann::json(missing)},
                           {"totals", totals},
                           {"messages", messages},
                           {"errors", g_session.errors},
                           {"warnings", g_session.warnings},
                           {"interrupted", Interrupted()},
                           {"quit", g_session.quit},
                           {"status", ExitStatus()}};
    // The dump begins with the tail's own brace, which the print below drops; its last brace
    // closes the object JsonBegin opened.
    std::string text = Dump(tail);
    // The tail's members continue the document begun by JsonBegin.
    std::printf("],\n%s\n", text.substr(1).c_str());
    std::fflush(stdout);
}

std::string JsonName(const std::string& ansi) {
    std::string name = AnsiToUtf8(ansi);
    // Replaced after the conversion: in UTF-8 the backslash byte is never part of another
    // character, while in a double-byte code page it can be.
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

nlohmann::json JsonTime(uint64_t fileTime) {
    if (fileTime == 0) return nullptr;
    // A FILETIME counts 100 ns units; the fraction of a second is dropped.
    uint64_t seconds = fileTime / 10000000u;
    int64_t days = static_cast<int64_t>(seconds / 86400) - 134774; // 1601-01-01 to 1970-01-01
    uint32_t daySeconds = static_cast<uint32_t>(seconds % 86400);
    // Days since 1970-01-01 to a civil date (proleptic Gregorian).
    int64_t z = days + 719468;
    // An era is 400 years, 146097 days. Years start on 1 March here, so a leap day comes last. For
    // 2020-06-15, days is 18428 and z 737896, giving era 5, doe 7411, yoe 20, doy 106, mp 3, and
    // so day 15, month 6.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t day = doy - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the year begun the March before, so they add one.
    int64_t year = yoe + era * 400 + (month <= 2);
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02u:%02u:%02uZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), daySeconds / 3600, daySeconds / 60 % 60,
                  daySeconds % 60);
    return text;
}

} // namespace acehost
