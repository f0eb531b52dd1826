// What a crowded Run key adds to a program's start, against one enumeration
// of the key's value names, all measured in the same rounds so that the
// machine's drift falls on each alike. In every round the program is started
// with the key in three states, and the names are enumerated once in this
// process with the key crowded:
//   empty    no value of the benchmark's;
//   drives   the 24 drive names with subst commands;
//   crowded  the same and the given number of other programs' values.
// The key is changed between the measures, never during one; the crowded
// start and the enumeration come one after the other, and the order turns
// from round to round. One untimed round goes first.
// Usage: crowded_start <rounds> <foreign values> <program>
// Prints one line per round: round, start ms with the key empty, with the
// drive names, crowded, and the names-only enumeration's ms.
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/crowded_key.h"
#include "bench/start_clock.h"

namespace {

using namespace korvane::bench;

enum class KeyState { Empty, Drives, Crowded };
enum Measure { kEmptyStart, kDrivesStart, kCrowdedStart, kNames, kMeasures };

class RunKey {
  public:
    explicit RunKey(int foreign) : foreign_(foreign) { RemoveBenchValues(); }
    ~RunKey() { RemoveBenchValues(); }
    RunKey(const RunKey&) = delete;
    RunKey& operator=(const RunKey&) = delete;

    void Bring(KeyState wanted) {
        if (state_ == KeyState::Crowded && wanted != KeyState::Crowded) {
            RemoveForeignValues(foreign_);
            state_ = KeyState::Drives;
        }
        if (state_ == KeyState::Drives && wanted == KeyState::Empty) {
            RemoveDriveValues();
        }
        if (state_ == KeyState::Empty && wanted != KeyState::Empty) {
            AddDriveValues();
            state_ = KeyState::Drives;
        }
        if (state_ == KeyState::Drives && wanted == KeyState::Crowded) {
            AddForeignValues(foreign_);
        }
        state_ = wanted;
    }

  private:
    int foreign_;
    KeyState state_ = KeyState::Empty;
};

// The order of a round: the empty start, the drive names' start and the
// crowded pair turn in place, and the pair's own order alternates.
std::vector<Measure> OrderOf(int round) {
    const std::vector<Measure> pair = (round / 3) % 2 == 0
                                          ? std::vector<Measure>{kCrowdedStart, kNames}
                                          : std::vector<Measure>{kNames, kCrowdedStart};
    const std::vector<Measure> blocks[] = {{kEmptyStart}, {kDrivesStart}, pair};
    std::vector<Measure> order;
    for (int turn = 0; turn < 3; ++turn) {
        const auto& block = blocks[(round + turn) % 3];
        order.insert(order.end(), block.begin(), block.end());
    }
    return order;
}

bool RunRound(int round, const std::wstring& program, RunKey& key,
              std::array<double, kMeasures>& times) {
    for (Measure measure : OrderOf(round)) {
        if (measure == kNames) {
            key.Bring(KeyState::Crowded);
            const auto start = std::chrono::steady_clock::now();
            volatile std::size_t sink = EnumerateNamesOnly();
            (void)sink;
            times[measure] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            continue;
        }
        key.Bring(measure == kEmptyStart    ? KeyState::Empty
                  : measure == kDrivesStart ? KeyState::Drives
                                            : KeyState::Crowded);
        StartSample sample;
        if (!TimeStart(program, sample)) {
            return false;
        }
        times[measure] = sample.milliseconds;
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fwprintf(stderr, L"usage: crowded_start <rounds> <foreign values> <program>\n");
        return 2;
    }
    const int rounds = std::max(1, _wtoi(argv[1]));
    const int foreign = std::max(0, _wtoi(argv[2]));
    const std::wstring program = argv[3];
    if (!PointerToCorner()) {
        std::fwprintf(stderr, L"crowded_start: the pointer could not be put in the corner\n");
    }
    RunKey key(foreign);
    for (int round = -1; round < rounds; ++round) {
        std::array<double, kMeasures> times{};
        if (!RunRound(round < 0 ? 0 : round, program, key, times)) {
            std::fwprintf(stderr, L"%ls: no window\n", program.c_str());
            return 1;
        }
        if (round >= 0) {
            std::wprintf(L"%d\t%.2f\t%.2f\t%.2f\t%.3f\n", round, times[kEmptyStart],
                         times[kDrivesStart], times[kCrowdedStart], times[kNames]);
            std::fflush(stdout);
        }
    }
    return 0;
}
