#pragma once
// The benchmark process's own memory, read from /proc/self.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace kestrin::bench {

// A field of /proc/self/status in KiB ("VmRSS:" now, "VmHWM:" the high-water mark), or -1.
inline long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}

// Starts the high-water mark again from the current resident set; false when the kernel refuses.
inline bool reset_peak_rss() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace kestrin::bench
