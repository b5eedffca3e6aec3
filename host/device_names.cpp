#include "device_names.h"

namespace acehost {
namespace {

[[maybe_unused]] bool IsDeviceName(const std::string& part) {
    // The device is named by what comes before the first dot; Windows also
    // drops trailing spaces there ("con .txt").
    std::string base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (base == "con" || base == "nul" || base == "aux" || base == "prn") return true;
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

} // namespace

std::string DeviceNamePart(const std::string& path) {
#if defined(_WIN32)
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\' && path[i] != '/') continue;
        std::string part = path.substr(start, i - start);
        if (IsDeviceName(part)) return part;
        start = i + 1;
    }
#else
    (void)path;
#endif
    return {};
}

} // namespace acehost
