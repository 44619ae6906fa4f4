#pragma once

#include <QString>

#include <memory>

typedef struct _WebKitWebView WebKitWebView;

// Runs a script address (javascript:) the control is told to load, in the page of its view, as a
// browser runs one: the script after the scheme, decoded first. The engine asks for a script's
// new windows before it reports the script done, so a quiet script is known to be under way
// until then.
class ScriptAddressRunner {
public:
    // Whether the page's requests for a new window from the script are heard. A quiet script is
    // run to answer one already.
    enum class Requests { Heard, Quiet };

    void Run(WebKitWebView* view, const QString& address, Requests requests);
    // Whether a quiet script is still under way.
    bool QuietUnderWay() const { return *quiet_ > 0; }

private:
    // Shared with the engine's reports of scripts done, which may come after the runner is gone.
    std::shared_ptr<int> quiet_ = std::make_shared<int>(0);
};
