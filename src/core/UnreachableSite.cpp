/*
 * Supplies the page shown for a site that cannot be reached, and thins out the log lines about
 * such failures. The page is a fixed string; the log keeps a table of when each line was last
 * written and how many repeats it has held back since.
 */
#include "core/UnreachableSite.h"

QString UnreachableSitePage() {
    // In the look of the office's own pages.
    return QStringLiteral(
        "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        "<title>网站暂时无法访问</title><style>"
        "html,body{margin:0;height:100%;background:#fdfbf4;color:#222;"
        "font-family:\"Noto Sans CJK SC\",sans-serif;-webkit-user-select:none;user-select:none}"
        "main{padding:160px 60px 0;text-align:center}"
        "h1{color:#a8140e;font-size:34px;margin:0 0 24px;padding-bottom:16px;"
        "border-bottom:3px double #d8a638}"
        "p{font-size:24px;line-height:1.8;margin:12px 0}"
        "</style></head><body><main>"
        "<h1>网站暂时无法访问</h1>"
        "<p>您要打开的网站现在无法连接。</p>"
        "<p>请稍后再试，或返回上一页、回到首页继续浏览。</p>"
        "</main></body></html>");
}

std::optional<QString> UnreachableSiteLog::Add(const QString& host, const QString& reason,
                                               Time now) {
    const QString key = host + QLatin1Char('\n') + reason;
    QString line = QStringLiteral("unreachable site: %1: %2").arg(host, reason);
    const auto found = seen_.find(key);
    if (found != seen_.end()) {
        // The period runs from the last line written, and a repeat does not extend it, so a site
        // that keeps failing is still logged now and then.
        if (now - found->written < Quiet) {
            ++found->repeats;
            return std::nullopt;
        }
        // Written at 0 min, repeated at 3 and 9, failing again at 25: this line adds "(2 more in
        // the last 25 min)".
        if (found->repeats > 0)
            line += QStringLiteral(" (%1 more in the last %2 min)")
                        .arg(found->repeats)
                        .arg(std::chrono::duration_cast<std::chrono::minutes>(now - found->written)
                                 .count());
    }
    // Every name under an allowed suffix may fail: what is past its quiet period is forgotten
    // before the table grows.
    if (seen_.size() >= MaxRemembered)
        seen_.removeIf([now](const auto& entry) { return now - entry.value().written >= Quiet; });
    // Replaces the old entry, so the count starts again from zero.
    seen_.insert(key, Seen{now, 0});
    return line;
}
