#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVariant>

// A list of AVM1 actions (ActionScript 1 and 2 bytecode), written by hand: what the tests need
// of a movie's scripts, the calls a movie makes to the network and a loop that never ends.
class Avm1Actions {
public:
    Avm1Actions& push(const QString& text);
    Avm1Actions& push(int number);
    Avm1Actions& push(bool value);
    // One action without operands (ActionNewObject 0x40, ActionCallMethod 0x52, ...).
    Avm1Actions& op(int code);
    Avm1Actions& getUrl(const QString& url, const QString& target);
    // ActionGetURL2: pops the target, then the address; `flags` says how (loadVariables).
    Avm1Actions& getUrl2(int flags);
    // A jump by `offset` bytes from the end of the jump (-5: to itself, for ever).
    Avm1Actions& jump(int offset);
    // `name` = new `type`().
    Avm1Actions& newObject(const QString& name, const QString& type);
    // `name`.`method`(args...), its result dropped; the arguments in the order a script writes
    // them.
    Avm1Actions& callMethod(const QString& name, const QString& method,
                            const QList<QVariant>& args);
    QByteArray bytes() const { return bytes_; }

private:
    Avm1Actions& action(int code, const QByteArray& operands);
    QByteArray bytes_;
};

// Writes an uncompressed SWF movie: solid-filled shapes placed on a timeline frame by frame,
// and the frame's actions (getURL, or a script of AVM1 actions). Coordinates are in pixels.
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
    // The actions run when the frame being written is reached.
    void doAction(const Avm1Actions& actions);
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
