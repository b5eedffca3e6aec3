// Errors and warnings: to standard error for people, kept for --json.
#pragma once

#include <cstdint>
#include <string>

namespace acehost {

void ReportFailure(const std::string& text, int32_t code = -1);
void ReportWarning(const std::string& text);
// Said, and kept for --json, but neither a warning nor an error.
void ReportNote(const std::string& text);
// Ctrl-C ended the run: said once; the exit status follows from Interrupted().
void ReportInterrupted();
// An output name that the plug-in refuses before creating anything: absolute, or with a ".." part.
bool LeavesTarget(const std::string& name);
// The plug-in's report code and its text (an ANSI name or path, or null) as a sentence.
std::string DescribeReport(int32_t code, const char* text);

} // namespace acehost
