#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// What the kiosk checks of a Flash movie before it plays it as the banner, and what kiosk-check
// reports of it: the header (signature, version, declared length), the stage, the frame rate
// and count, and a walk of the tags to the end tag. A file that fails any of these is never
// handed to the player, whose own error screen would show the visitor links.
struct SwfMovie {
    bool playable = false;
    QString problem;      // why not, when not playable
    char compression = 0; // 'F' none, 'C' zlib, 'Z' LZMA
    int version = 0;      // the player version it was written for
    QSize stage;          // in pixels
    double framesPerSecond = 0;
    int frames = 0;
    bool tagsChecked = false; // an LZMA body is not unpacked: its tags are left unchecked
    // Whether what it shows depends on nothing but its timeline: no script anywhere in it (frame
    // actions, clip events, a script's classes), and no button, which would change under a
    // finger. Such a movie, played once through, can be played on from its frames as drawn.
    // Unknown for an LZMA body, so false.
    bool timelineOnly = false;

    // "SWF 10, 217x153 px, 24 fps, 48 frames" (the facts kiosk-check reports).
    QString Summary() const;
};

// The bounds a banner's movie must keep. Random bytes behind a valid signature read as a stage
// of thousands of pixels at a hundred frames a second or more.
inline constexpr int SwfMaxStagePixels = 4096;
inline constexpr double SwfMaxFramesPerSecond = 120;

SwfMovie InspectSwf(const QByteArray& bytes);
// The same for a file: a missing, unreadable or empty file is not playable either.
SwfMovie InspectSwfFile(const QString& path);

// Whether an address or path names a Flash movie: its path ends with ".swf", in any letter case.
bool IsSwfPath(const QString& path);
