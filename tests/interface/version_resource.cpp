// Reads a Windows binary's version resource back through Windows' own
// GetFileVersionInfo, as Explorer and installers do, and checks it against
// the project's version: the fixed numbers, the version strings and the
// file's original name.
// Usage: version_resource FILE VERSION ORIGINAL-FILENAME
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The cast through unsigned char keeps a byte such as 0xE9 at U+00E9; a plain signed char would be
// sign-extended to 0xFFE9. An empty string gives an empty result.
std::wstring Wide(const char* text) {
    std::wstring out;
    for (const char* p = text; *p; ++p) out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

// Whatever lies outside ASCII turns into '?', so a resource string can be compared and printed as
// plain chars.
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t ch : text) out += ch < 128 ? static_cast<char>(ch) : '?';
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: version_resource FILE VERSION ORIGINAL-FILENAME\n");
        return 2;
    }
    const std::wstring file = Wide(argv[1]);
    const std::string version = argv[2];
    unsigned major = 0, minor = 0, patch = 0;
    // All three numbers must convert: "1.2" gives 2 conversions and ends with exit code 2, the
    // code for bad usage, while 1 stands for a failed check.
    if (std::sscanf(argv[2], "%u.%u.%u", &major, &minor, &patch) != 3) return 2;

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) {
        std::printf("FAIL: %s has no version resource (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) {
        std::printf("FAIL: GetFileVersionInfo failed on %s\n", argv[1]);
        return 1;
    }
    int status = 0;
    // VerQueryValueW sets this to point into data, so data has to outlive every use of it.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed ||
        fixed->dwSignature != 0xFEEF04BD) {
        std::printf("FAIL: %s has no fixed version information\n", argv[1]);
        return 1;
    }
    // Each DWORD packs two 16-bit numbers, the first in the high half: 1.2.3 gives wantMs
    // 0x00010002 and wantLs 0x00030000, whose low half demands a fourth number of 0.
    const DWORD wantMs = major << 16 | minor, wantLs = patch << 16;
    if (fixed->dwFileVersionMS != wantMs || fixed->dwFileVersionLS != wantLs ||
        fixed->dwProductVersionMS != wantMs || fixed->dwProductVersionLS != wantLs) {
        std::printf("FAIL: %s: fixed version %lu.%lu.%lu.%lu, not %s.0\n", argv[1], fixed->dwFileVersionMS >> 16,
                    fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF,
                    argv[2]);
        // Recorded rather than returned, so that the strings below are still checked and one run
        // reports every mismatch.
        status = 1;
    }

    const struct {
        const wchar_t* name;
        std::string expected;
    } strings[] = {{L"FileVersion", version}, {L"ProductVersion", version}, {L"OriginalFilename", argv[3]}};
    for (const auto& string : strings) {
        // The key in the path names one language and code page; strings stored under another key
        // read as missing.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + string.name;
        wchar_t* value = nullptr;
        UINT chars = 0;
        // A missing string takes the same path as a wrong one: "(missing)" differs from the
        // expected text and is printed as what was found.
        const std::string found = VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &chars)
                                      ? Narrow(value)
                                      : std::string("(missing)");
        if (found != string.expected) {
            std::printf("FAIL: %s: %s is '%s', not '%s'\n", argv[1], Narrow(string.name).c_str(), found.c_str(),
                        string.expected.c_str());
            status = 1;
        }
    }
    if (status == 0) std::printf("ok: %s carries version %s as %s\n", argv[1], argv[2], argv[3]);
    return status;
}
