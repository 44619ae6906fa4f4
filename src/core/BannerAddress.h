#pragma once

#include <QString>

// The banner animation lies beside the executable: the executable's path cut after its last
// directory separator (the separator kept), followed by the banner file name.
QString BannerAddress(const QString& moduleFileName);

inline constexpr const char16_t* BannerFileName = u"循环播放.swf";
