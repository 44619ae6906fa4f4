/*
 * Finds short codes by brute force: it builds the list of shorter codes once, then lets a few
 * threads share it against each guarded hash. The threads take work from a common counter and stop
 * early through a common flag. The calling thread waits for them, so the call blocks until the
 * search ends.
 */
#include "secrets/ShortCodes.h"

#include "core/SettingsTable.h"
#include "secrets/PasscodeHash.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Every code of 1 to ShortestAdvisedCodeLength - 1 of the digits 1 to 5, shortest first.
QStringList ShorterCodes() {
    QStringList codes;
    // The empty string seeds the first round; each round adds one digit to every code of the round
    // before, giving 5, 25 and 125 codes.
    QStringList longest = {QString()};
    for (int length = 1; length < ShortestAdvisedCodeLength; ++length) {
        QStringList next;
        for (const QString& start : longest)
            for (char16_t digit = u'1'; digit <= u'5'; ++digit)
                next << start + QChar(digit);
        codes << next;
        longest = next;
    }
    Q_ASSERT(codes.size() == ShorterCodeCount);
    return codes;
}

// Whether any of `codes` is the one `hash` was made from. Each verification allocates the
// hash's memory (32 MiB at the kiosk's cost, 64 MiB at most): a few workers, not one per core.
bool AnyMatches(const QStringList& codes, const QString& hash) {
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that one
    // worker.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
    std::atomic<qsizetype> next = 0;
    std::atomic<bool> found = false;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i)
        threads.emplace_back([&] {
            // The atomic increment gives each index to one worker only. A match ends the others
            // before their next code, not during a verification.
            for (qsizetype at = next++; at < codes.size() && !found; at = next++) {
                if (VerifyPasscode(codes[at], hash))
                    found = true;
            }
        });
    // The workers use this function's locals by reference, so all must end before it returns.
    for (std::thread& thread : threads)
        thread.join();
    return found;
}

} // namespace

QList<SettingsError> ShortCodesInForce(const KioskSettings& settings) {
    const QStringList codes = ShorterCodes();
    const QString KioskSettings::*const guarded[] = {&KioskSettings::ShutdownCode,
                                                     &KioskSettings::ShellCode};
    QList<SettingsError> inForce;
    for (const QString KioskSettings::*code : guarded) {
        const QString& hash = settings.*code;
        if (!hash.isEmpty() && AnyMatches(codes, hash))
            inForce << SettingsError{
                SettingKey(code),
                QStringLiteral("is a code of fewer than %1 digits, which a guesser at the keypad "
                               "finds within two days despite its delay: set a longer one "
                               "(run kiosk-passcode, type the digits 1-5 at its prompt)")
                    .arg(ShortestAdvisedCodeLength),
                settings.SettingsFile};
    }
    return inForce;
}
