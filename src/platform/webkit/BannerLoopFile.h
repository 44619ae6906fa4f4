#pragma once

#include <QString>

#include <memory>

struct BannerFrames;

// The loop of a banner's frames, kept in the kiosk's state folder from run to run
// (banner-loop): a kiosk started again (a reboot, the nightly restart) plays its banner from
// the loop at once and never starts the player, which would take its web process seconds of
// CPU and a hundred MiB. One loop is kept, the last captured. It is played only for the movie
// file it was drawn from, as that file is now (its path, size, time and SHA-256), and only as
// drawn by the player as it is now (the names, sizes and times of the player's files); anything
// else in the file, or a file that does not read whole, is not played.
namespace BannerLoopFile {

QString Path();
// Whether the loop was written (a failure only costs the next start the player).
bool Save(const BannerFrames& frames, const QString& playerDir, const QString& path = Path());
// The loop of the movie at `movie`, or null.
std::shared_ptr<const BannerFrames> Load(const QString& movie, const QString& playerDir,
                                         const QString& path = Path());

} // namespace BannerLoopFile
