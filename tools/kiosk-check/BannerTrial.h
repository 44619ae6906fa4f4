#pragma once

#include <QString>

// The banner played for a few seconds off screen, as the kiosk plays it (the kiosk's scheme,
// its player and its refusals, in a web process of its own): whether the movie runs, hangs (a
// script the player had to stop, a web process that stopped answering), asks for the network
// (requests that were refused) or fails in the player. Needs an X display; without one it says
// so and plays nothing.
struct BannerTrial {
    enum class Outcome { Runs, Hangs, AsksForNetwork, Fails, NotPlayed };
    Outcome outcome = Outcome::NotPlayed;
    QString text; // for the report: "plays 3 s", "hangs: ...", ...
};

BannerTrial TryBanner(const QString& movie, const QString& playerDir);
