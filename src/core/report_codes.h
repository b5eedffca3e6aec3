// What the layers below plugin/ tell the host: the report codes passed to
// ReportError, the answers of ConfirmOutput that give an entry no output,
// and the modes told to BeginEntry. The values are the host interface's;
// core/host_calls.cpp ties each to the public header's name.
#pragma once

#include <cstdint>

inline constexpr int32_t kReportCrcMismatch = 0;
inline constexpr int32_t kReportOpenFailed = 1;
inline constexpr int32_t kReportBadArchive = 4;
inline constexpr int32_t kReportDictionaryTooLarge = 5;
inline constexpr int32_t kReportReadFailed = 6;
inline constexpr int32_t kReportWriteFailed = 7;
inline constexpr int32_t kReportUnsupportedMethod = 8;
inline constexpr int32_t kReportEntryEncrypted = 9;
inline constexpr int32_t kReportCreateFailed = 10;

// Compared as whole 32-bit values: any other answer allows the file.
inline constexpr int32_t kConfirmCancel = 67;
inline constexpr int32_t kConfirmNo = 78;

inline constexpr int32_t kModeExtract = 0;
inline constexpr int32_t kModeTest = 1;
inline constexpr int32_t kModeSolidSkip = 2;
