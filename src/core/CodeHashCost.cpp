#include "core/CodeHashCost.h"

#include <QRegularExpression>

std::optional<CodeHashCost> ParseCodeHashCost(const QString& hashString) {
    // Digit counts are bounded so that the numbers always fit; the caps are checked apart so
    // that a cost too high gets its own message.
    static const QRegularExpression form(QStringLiteral(
        R"(^\$argon2id\$v=19\$m=([1-9][0-9]{0,9}),t=([1-9][0-9]{0,9}),p=[1-9][0-9]?\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$)"));
    const QRegularExpressionMatch match = form.match(hashString);
    if (!match.hasMatch())
        return std::nullopt;
    return CodeHashCost{match.captured(1).toLongLong(), match.captured(2).toLongLong()};
}

bool IsAffordable(const CodeHashCost& cost) {
    // libsodium fills the lanes one after another, so their number adds no work: memory and
    // passes are the cost.
    return cost.memoryKiB <= MaxCodeHashMemoryKiB && cost.passes <= MaxCodeHashPasses;
}
