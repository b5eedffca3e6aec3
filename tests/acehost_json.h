// acehost's --json document, parsed and checked against its schema
// (docs/json.md, schema version 1): every member there with its type, in
// every command.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "acehost_run.h"

// Checks a run's --json output against tables of member names and types. HostJson parses what the
// program wrote to run.out, passes the document and its nested objects through ExpectMembers with
// the tables below, and returns the document so that a test can go on to compare values.
// ExpectMembers leaves the judgement of a member's type to HasType. JsonEntryNames goes through
// HostJson, so it makes the same checks.
enum class JsonType { String, OptionalString, Number, OptionalNumber, Bool, Array, Object, OptionalObject };

using JsonMembers = std::vector<std::pair<const char*, JsonType>>;

inline bool HasType(const nlohmann::json& value, JsonType type) {
    switch (type) {
    case JsonType::String: return value.is_string();
    // An optional member may be null but not absent, since ExpectMembers asks for its presence
    // before its type.
    case JsonType::OptionalString: return value.is_string() || value.is_null();
    // Whole numbers only: 1.5 and even 1.0 are parsed as floating point and refused, while a
    // negative number passes.
    case JsonType::Number: return value.is_number_unsigned() || value.is_number_integer();
    case JsonType::OptionalNumber: return value.is_number_unsigned() || value.is_number_integer() || value.is_null();
    case JsonType::Bool: return value.is_boolean();
    case JsonType::Array: return value.is_array();
    case JsonType::Object: return value.is_object();
    case JsonType::OptionalObject: return value.is_object() || value.is_null();
    }
    return false;
}

// Each member present with its type; no member the schema does not name.
inline void ExpectMembers(const nlohmann::json& object, const JsonMembers& members, const std::string& where) {
    // A failed ASSERT leaves only this function, so the caller goes on and has to check the shape
    // itself before it relies on it.
    ASSERT_TRUE(object.is_object()) << where << ": " << object.dump();
    std::set<std::string> known;
    for (const auto& [name, type] : members) {
        known.insert(name);
        // This has to come before object[name]: the object is const, and indexing a const json
        // with an absent key is undefined behaviour.
        ASSERT_TRUE(object.contains(name)) << where << " lacks " << name << ": " << object.dump();
        EXPECT_TRUE(HasType(object[name], type)) << where << "." << name << ": " << object[name].dump();
    }
    // Reached only when no member was missing, as the assertion above returns at the first gap.
    for (const auto& [name, value] : object.items())
        EXPECT_TRUE(known.count(name)) << where << " has " << name << ", which the schema does not name";
}

// Used for entries when the command is "list". A member added to the program's output fails the
// checks until it is named here.
inline const JsonMembers kListEntry = {
    {"name", JsonType::String},          {"directory", JsonType::Bool},
    {"size", JsonType::Number},          {"packed", JsonType::Number},
    {"time", JsonType::OptionalString},  {"localTime", JsonType::OptionalString},
    {"attributes", JsonType::Number},    {"attributeFlags", JsonType::String},
    {"encrypted", JsonType::Bool},       {"hostSystem", JsonType::OptionalString},
    {"versionNeeded", JsonType::String}, {"continuedFromPrevious", JsonType::Bool},
    {"continuesInNext", JsonType::Bool},    {"crc32", JsonType::OptionalString},
    {"method", JsonType::OptionalString},   {"dictionary", JsonType::OptionalNumber},
    {"firstVolume", JsonType::Number},      {"lastVolume", JsonType::Number},
};
// Used for entries of every command but list. Here name may be null, which kListEntry does not
// allow.
inline const JsonMembers kOutcomeEntry = {
    {"name", JsonType::OptionalString}, {"directory", JsonType::Bool},   {"size", JsonType::Number},
    {"status", JsonType::String}, {"problem", JsonType::OptionalString},
};
// Only the outer shape is covered: volumes has to be an array, but its elements are not checked.
inline const JsonMembers kArchive = {
    {"path", JsonType::String},           {"volumes", JsonType::Array},      {"sfxOffset", JsonType::Number},
    {"solid", JsonType::Bool},            {"multiVolume", JsonType::Bool},   {"locked", JsonType::Bool},
    {"recoveryRecord", JsonType::Bool},   {"authenticity", JsonType::Bool},  {"hostSystem", JsonType::OptionalString},
    {"versionNeeded", JsonType::OptionalString}, {"comment", JsonType::OptionalString},
    {"commentCut", JsonType::Bool},
};
inline const JsonMembers kMessage = {{"level", JsonType::String}, {"code", JsonType::Number}, {"text", JsonType::String}};

// The document of one run, checked; null (with a failure) when it is none.
inline nlohmann::json HostJson(const HostRun& run) {
    // The last argument turns exceptions off, so bad input gives a discarded value. Text after the
    // end of the document counts as bad input too.
    nlohmann::json doc = nlohmann::json::parse(run.out, nullptr, false);
    if (doc.is_discarded()) {
        ADD_FAILURE() << "not one JSON document\n" << Said(run);
        return nullptr;
    }
    ExpectMembers(doc, {{"schemaVersion", JsonType::Number}, {"command", JsonType::String}, {"entries", JsonType::Array},
                        {"archive", JsonType::OptionalObject}, {"missingVolume", JsonType::OptionalString},
                        {"totals", JsonType::Object},
                        {"messages", JsonType::Array}, {"errors", JsonType::Number}, {"warnings", JsonType::Number},
                        {"interrupted", JsonType::Bool}, {"quit", JsonType::Bool}, {"status", JsonType::Number}},
                  "document");
    // The checks above may have failed without stopping this function, and indexing an array or a
    // string by a member name would throw.
    if (!doc.is_object() || !doc["command"].is_string()) return doc;
    EXPECT_EQ(doc["schemaVersion"], 1);
    EXPECT_EQ(doc["status"], run.status) << "the document's status is the exit status";
    const bool list = doc["command"] == "list";
    for (const nlohmann::json& entry : doc["entries"]) ExpectMembers(entry, list ? kListEntry : kOutcomeEntry, "entry");
    if (doc["archive"].is_object()) ExpectMembers(doc["archive"], kArchive, "archive");
    JsonMembers totals = {{"files", JsonType::Number},  {"directories", JsonType::Number}, {"size", JsonType::Number},
                          {"failed", JsonType::Number}, {"skipped", JsonType::Number}};
    // packed is demanded of list and, because ExpectMembers refuses unknown members, forbidden to
    // the other commands.
    if (list) totals.push_back({"packed", JsonType::Number});
    ExpectMembers(doc["totals"], totals, "totals");
    for (const nlohmann::json& message : doc["messages"]) {
        ExpectMembers(message, kMessage, "message");
        EXPECT_TRUE(message["level"] == "error" || message["level"] == "warning" || message["level"] == "note") << message;
    }
    return doc;
}

// Order and duplicates are lost in the set: two entries with one name count once. Without a valid
// document the set is empty and the failure is already recorded.
inline std::set<std::string> JsonEntryNames(const HostRun& run) {
    std::set<std::string> names;
    nlohmann::json doc = HostJson(run);
    if (doc.is_object() && doc["entries"].is_array())
        for (const nlohmann::json& entry : doc["entries"]) names.insert(entry.value("name", ""));
    return names;
}

// A stored name as --json gives it: '/' between its parts, in both builds.
inline std::string Slashed(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}
