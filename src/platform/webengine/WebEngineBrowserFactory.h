#pragma once

#include "Platform.h"

#include <QList>
#include <QPointer>

class QWebEngineProfile;
class TCppWebBrowser;

// Browser controls over QtWebEngine, all sharing one off-the-record profile.
class WebEngineBrowserFactory : public BrowserFactory {
public:
    WebEngineBrowserFactory();
    std::unique_ptr<BrowserControl> Create(QWidget* site) override;
    // The engine has no call that empties an off-the-record profile's site storage (local
    // storage, IndexedDB): every control moves to a new profile, each on a new page with no
    // history, and the old profile goes with everything in it.
    void ClearBrowsingData() override;
    QWebEngineProfile* Profile() const { return profile_; }

private:
    QWebEngineProfile* profile_;
    QList<QPointer<TCppWebBrowser>> controls_;
};
