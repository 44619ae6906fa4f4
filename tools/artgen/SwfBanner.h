#pragma once

#include <QByteArray>
#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QSize>
#include <QString>

// Writes an uncompressed SWF movie: solid-filled shapes placed on a timeline frame by frame,
// and the one action a banner might hold, getURL. Coordinates are in pixels.
class SwfWriter {
public:
    SwfWriter(QSize stage, int framesPerSecond, QColor background, int version = 8);

    // A shape of one solid colour (alpha kept); returns its character id. The path is filled
    // on one side of each edge only: an edge with the same fill on both sides draws nothing.
    int defineShape(const QPainterPath& path, QColor fill);
    // Puts the shape at `depth` (first time) or moves what stands there.
    void place(int depth, int shapeId, QPointF at, qreal scale = 1, qreal degrees = 0);
    // Asks the player to open `url` in the window `target` ("_self", "_blank").
    void getUrl(const QString& url, const QString& target);
    void showFrame();
    QByteArray finish();

private:
    void tag(int code, const QByteArray& body);

    QSize stage_;
    int fps_;
    int version_;
    int frames_ = 0;
    int nextId_ = 1;
    QByteArray tags_;
    QList<int> placed_;
};

// The sample deployment's banner: 217 x 153 px, 24 fps, 48 frames that loop: the office's
// gold on its deep red, "政务公开" in shapes of the given font family rising in a wave, with
// discs drifting across and a star turning.
QByteArray makeBannerSwf(const QString& fontFamily);
