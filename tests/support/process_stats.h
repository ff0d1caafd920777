// What this process holds right now, as the kernel counts it: live threads, mapped
// areas and resident memory. For tests and benchmarks that watch for leaks.
#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

namespace ink::process_stats {

inline int threads() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

inline int mappedAreas() {
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);) ++n;
    return n;
}

inline long mappedKb() {
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        long kb = 0;
        if (key == "VmSize:" && status >> kb) return kb;
    }
    return 0;
}

inline long residentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        long kb = 0;
        if (key == "VmRSS:" && status >> kb) return kb;
    }
    return 0;
}

}  // namespace ink::process_stats
