// Listing the recorded drives from a crowded Run key, against the least any
// program must do to find them: enumerate the value names.
// Usage: listing_bench populate <foreign values> | measure <rounds> | clean
// measure prints one line per round (the three measures interleaved, the first
// to run turning from round to round): names-only loop ms, loop with every
// value's data ms, Korvane's listing ms.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/crowded_key.h"
#include "core/startup_store.h"
#include "platform/handles.h"
#include "platform/registry.h"

namespace {

using namespace korvane::bench;

// Enumerating every value with its data, as a reader of all the entries does.
std::size_t DataLoop() {
    korvane::unique_hkey key;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(korvane::RunKeyPath).c_str(), 0, KEY_READ,
                  key.put());
    std::size_t total = 0;
    wchar_t name[256];
    BYTE data[4096];
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = 256, dataSize = sizeof data, type = 0;
        if (RegEnumValueW(key.get(), i, name, &nameLength, nullptr, &type, data, &dataSize) !=
            ERROR_SUCCESS) {
            break;
        }
        total += dataSize;
    }
    return total;
}

std::size_t Listing() {
    korvane::Win32Registry registry;
    korvane::StartupStore store(registry);
    std::size_t total = 0;
    store.ListRecordedMappings(
        [&](const korvane::RecordedMapping& mapping) { total += mapping.line.size(); });
    return total;
}

template <typename F>
double Milliseconds(F work) {
    const auto start = std::chrono::steady_clock::now();
    volatile std::size_t sink = work();
    (void)sink;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"populate" && argc > 2) {
        AddForeignValues(_wtoi(argv[2]));
        AddDriveValues();
    } else if (command == L"clean") {
        RemoveBenchValues();
    } else if (command == L"measure" && argc > 2) {
        const int rounds = std::max(1, _wtoi(argv[2]));
        std::size_t (*const measures[])() = {EnumerateNamesOnly, DataLoop, Listing};
        Milliseconds(Listing);  // the key's pages in memory before the first round
        for (int round = 0; round < rounds; ++round) {
            double times[3] = {};
            for (int turn = 0; turn < 3; ++turn) {
                const int measure = (round + turn) % 3;
                times[measure] = Milliseconds(measures[measure]);
            }
            std::wprintf(L"%.3f\t%.3f\t%.3f\n", times[0], times[1], times[2]);
        }
    } else {
        std::fwprintf(stderr, L"usage: listing_bench populate <n> | measure <rounds> | clean\n");
        return 2;
    }
    return 0;
}
