#include "secrets/PasscodeHash.h"

#include "core/CodeHashCost.h"

#include <QByteArray>

#include <sodium.h>

namespace {

// sodium_init picks the fastest implementation for this processor and seeds the salt source;
// it must have succeeded before any hashing.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString HashPasscode(const QString& code, const PasscodeCost& cost) {
    if (!SodiumReady())
        return QString();
    const QByteArray bytes = code.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, bytes.constData(),
                              static_cast<unsigned long long>(bytes.size()), cost.opsLimit,
                              cost.memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return QString();
    return QString::fromLatin1(hash);
}

bool VerifyPasscode(const QString& entered, const QString& hashString) {
    if (!SodiumReady())
        return false;
    const QByteArray hash = hashString.toUtf8();
    // libsodium reads the hash as a C string of at most crypto_pwhash_STRBYTES bytes: a longer
    // text, or one with a NUL inside (which would be cut short there), is not a hash we wrote.
    if (hash.isEmpty() || hash.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES) ||
        hash.contains('\0') || !hash.startsWith(crypto_pwhash_argon2id_STRPREFIX))
        return false;
    // The settings refuse such a cost at start; a string that reaches here all the same must
    // not hold the keypad for minutes.
    const std::optional<CodeHashCost> cost = ParseCodeHashCost(hashString);
    if (!cost || !IsAffordable(*cost))
        return false;
    const QByteArray bytes = entered.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}
