#pragma once

#include <QPixmap>
#include <QToolButton>

// A touch button that never takes the keyboard focus, so the focus stays in the page that the
// last synthetic click put it in. Flat ones draw a frame only while the pointer is over them.
// A glyph is drawn centred on the button at its own size and cut at the button's edges.
// Every mouse button presses it (MouseDown/MouseUp); a left click clicks it (Click).
//
// A press always ends in a MouseUp, also when the release never reaches the button: when a modal
// box opens over its window (the box takes the release), when the button or its window is hidden
// or disabled. IsHeld() tells whether the press still holds, for work that repeats while it does.
class SpeedButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(bool flat READ Flat WRITE SetFlat)
public:
    explicit SpeedButton(QWidget* parent = nullptr);

    bool Flat() const { return autoRaise(); }
    void SetFlat(bool flat) { setAutoRaise(flat); }

    void SetGlyph(const QPixmap& glyph);
    const QPixmap& Glyph() const { return glyph_; }
    // Loads a bitmap file (relative names from the working directory) into the glyph; throws
    // KioskError when the file cannot be read, and the glyph stays as it was.
    void LoadGlyphFromFile(const QString& fileName);

    // A press that has not ended, by a release or otherwise, and whose mouse button Qt still
    // sees down, with no other widget grabbing the pointer.
    bool IsHeld() const;

signals:
    void MouseDown(Qt::MouseButton button);
    void MouseUp(Qt::MouseButton button);
    void Click();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Ends every press still held with its MouseUp.
    void EndPress();

    QPixmap glyph_;
    Qt::MouseButtons held_ = Qt::NoButton;
};
