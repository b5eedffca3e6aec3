// --json: one document per run, the same in every command (docs/json.md).
// Entries are written as they come, the rest at the end, so that nothing
// grows with the number of entries.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace acehost {

// Raised whenever a field's meaning changes or one goes away.
constexpr int kJsonSchemaVersion = 1;

// The head: schema version, command, the start of the entries.
void JsonBegin();
void JsonEntry(const nlohmann::json& entry);
// The archive's description, when it was opened (else it stays null).
void JsonArchive(const nlohmann::json& archive);
// The tail: archive, totals, messages, counts and the exit status.
void JsonEnd();

// A FILETIME (UTC) as ISO 8601 UTC ("2020-06-15T12:30:00Z"), computed
// alike in both builds; null for 0, the time of an entry whose stored time
// is no valid date.
nlohmann::json JsonTime(uint64_t fileTime);
// A stored (ANSI) name as UTF-8 with '/' between its parts, in both builds.
std::string JsonName(const std::string& ansi);

} // namespace acehost
