#pragma once

#include "Platform.h"

class QWebEngineProfile;

// Browser controls over QtWebEngine, all sharing one off-the-record profile.
class WebEngineBrowserFactory : public BrowserFactory {
public:
    WebEngineBrowserFactory();
    std::unique_ptr<BrowserControl> Create(QWidget* site) override;
    QWebEngineProfile* Profile() const { return profile_; }

private:
    QWebEngineProfile* profile_;
};
