#pragma once

#include <QString>

// The banner animation lies beside the executable: the executable's path cut after its last
// directory separator (the separator kept), followed by the banner file name.
QString BannerAddress(const QString& moduleFileName);

// The banner the main menu plays. An operator's own banner lies beside the settings file (the
// settings file's real directory: installed, /etc/kiosk, which a package upgrade leaves alone);
// without one there, the one beside the executable (installed with the package).
QString BannerToPlay(const QString& moduleFileName, const QString& settingsFile);

inline constexpr const char16_t* BannerFileName = u"循环播放.swf";
