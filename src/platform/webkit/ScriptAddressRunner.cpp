/*
 * Decodes a script address and hands it to the view's engine, counting a quiet script until its
 * completion callback runs.
 */
#include "platform/webkit/ScriptAddressRunner.h"

#include <QUrl>

#include <webkit2/webkit2.h>

// Without a colon indexOf gives -1, so mid(0) keeps the whole address.
void ScriptAddressRunner::Run(WebKitWebView* view, const QString& address, Requests requests) {
    // As a browser runs a script address: decoded first. Its scheme ends at the first colon.
    const QByteArray script =
        QUrl::fromPercentEncoding(address.mid(address.indexOf(QLatin1Char(':')) + 1).toUtf8())
            .toUtf8();
    switch (requests) {
    case Requests::Heard:
        webkit_web_view_evaluate_javascript(view, script.constData(), script.size(), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        return;
    case Requests::Quiet:
        break;
    }
    // Two overlapping quiet scripts give 2, so both must report before QuietUnderWay turns false.
    ++*quiet_;
    webkit_web_view_evaluate_javascript(
        view, script.constData(), script.size(), nullptr, nullptr, nullptr,
        +[](GObject*, GAsyncResult*, gpointer data) {
            // Frees the weak_ptr allocated for this call, even when the count went with the
            // runner.
            const std::unique_ptr<std::weak_ptr<int>> quiet(static_cast<std::weak_ptr<int>*>(data));
            if (const std::shared_ptr<int> count = quiet->lock())
                --*count;
        },
        new std::weak_ptr<int>(quiet_));
}
