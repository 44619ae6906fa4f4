// Times the operator codes at the kiosk's cost: making a hash (kiosk-passcode), one verification,
// and the keypad's confirmation when the entry matches no code, which verifies every code set.
// Usage: bench_passcode [runs]   (default 20)

#include "core/KioskSettings.h"
#include "secrets/KeypadDecision.h"
#include "secrets/PasscodeHash.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

struct Summary {
    double median;
    double p95;
    double max;
};

// Needs at least one run, because the summary reads the last element; main raises the count to 1.
// Storing the sample happens outside the timed span.
Summary Measure(int runs, const std::function<void()>& work) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        // A steady clock, so that setting the system time during a run cannot distort a sample.
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto stop = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        // Nearest rank, rounded up: with 20 runs the median is ceil(10) - 1 = index 9, the lower
        // of the middle two, and p95 is ceil(19) - 1 = index 18, one below the maximum.
        const auto index = static_cast<std::size_t>(std::ceil(q * double(ms.size()))) - 1;
        return ms[std::min(index, ms.size() - 1)];
    };
    return {at(0.5), at(0.95), ms.back()};
}

void Row(const char* what, const Summary& s) {
    std::printf("%-44s %9.1f %9.1f %9.1f\n", what, s.median, s.p95, s.max);
}

// Keeps the compiler from dropping a result nobody reads.
volatile int sink = 0;

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    // This one hash serves both as the target of the single verification and as the fourth code in
    // `allFour`. An empty result means that hashing failed, and then no row would mean anything.
    const QString exitHash = HashPasscode(QStringLiteral("23"));
    if (exitHash.isEmpty()) {
        std::fputs("bench_passcode: hashing failed\n", stderr);
        return 1;
    }
    KioskSettings defaults;
    defaults.ShutdownCode = QLatin1String(DefaultCodeHashes::ShutdownCode);
    defaults.ServiceExitCode = QLatin1String(DefaultCodeHashes::ServiceExitCode);
    defaults.ShellCode = QLatin1String(DefaultCodeHashes::ShellCode);
    // Copied before ExitCode is filled in, so the two settings differ in that code alone and their
    // rows can be compared.
    KioskSettings allFour = defaults;
    allFour.ExitCode = exitHash;
    // The no-match rows hold only while this entry equals none of the codes set.
    const QString wrongEntry = QStringLiteral("12345");
    // Warm up: the first Argon2 run maps its memory fresh.
    sink = sink + VerifyPasscode(wrongEntry, exitHash);

    // The memory limit is in bytes: 1048576 would print as 1024 KiB. The p=1 is fixed text, not
    // read from the cost.
    std::printf("Argon2id at the kiosk's cost: m=%zu KiB, t=%llu, p=1; %d runs\n",
                KioskPasscodeCost.memLimit / 1024, KioskPasscodeCost.opsLimit, runs);
    std::printf("%-44s %9s %9s %9s\n", "", "median ms", "p95 ms", "max ms");
    Row("hash a code (kiosk-passcode)",
        Measure(runs, [] { sink = sink + int(HashPasscode(QStringLiteral("23")).size()); }));
    Row("verify one code, no match",
        Measure(runs, [&] { sink = sink + VerifyPasscode(wrongEntry, exitHash); }));
    Row("confirm, no match: 4 codes set (worst case)",
        Measure(runs, [&] { sink = sink + int(DecideKeypad(wrongEntry, allFour)); }));
    Row("confirm, no match: defaults, ExitCode unset",
        Measure(runs, [&] { sink = sink + int(DecideKeypad(wrongEntry, defaults)); }));
    // The entry must stay the clear form of the default ShutdownCode hash. If that default changes
    // and this does not, the row times a failed match instead.
    Row("confirm the default shutdown code (1 verify)", Measure(runs, [&] {
            sink = sink + int(DecideKeypad(QStringLiteral("4415241"), defaults));
        }));
    return 0;
}
