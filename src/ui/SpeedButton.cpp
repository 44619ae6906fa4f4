/*
 * A tool button that paints a centred glyph and reports presses as MouseDown and MouseUp, with
 * Click for the left button alone. held_ collects the buttons that are down; a release removes its
 * own, and EndPress supplies the MouseUp when hiding, disabling or a modal box cuts the press
 * short. IsHeld checks held_ against Qt's current state.
 */
#include "ui/SpeedButton.h"

#include "ui/KioskForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void SpeedButton::SetGlyph(const QPixmap& glyph) {
    glyph_ = glyph;
    update();
}

void SpeedButton::LoadGlyphFromFile(const QString& fileName) {
    QImageReader reader(fileName);
    const QImage image = reader.read();
    // Throwing before SetGlyph leaves the previous glyph in place.
    if (image.isNull())
        throw KioskError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(QFileInfo(fileName).absoluteFilePath(), reader.errorString()));
    SetGlyph(QPixmap::fromImage(image));
}

bool SpeedButton::IsHeld() const {
    if (held_ == Qt::NoButton || !isVisible() || !isEnabled())
        return false;
    // A release taken by another window (a box that came up and went) never reaches the button,
    // but Qt's own button state sees it.
    if (!(QGuiApplication::mouseButtons() & held_))
        return false;
    const QWidget* grabber = QWidget::mouseGrabber();
    if ((grabber && grabber != this) || QApplication::activePopupWidget())
        return false;
    // A modal window other than the button's own means the press no longer counts.
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == window();
}

void SpeedButton::EndPress() {
    const Qt::MouseButtons ended = held_;
    // Cleared before the signals go out, so a MouseUp handler that hides the button or opens a
    // modal box does not end the same press twice.
    held_ = Qt::NoButton;
    setDown(false);
    for (const Qt::MouseButton button :
         {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton}) {
        if (ended & button)
            emit MouseUp(button);
    }
}

bool SpeedButton::event(QEvent* event) {
    // A modal box over the window takes the release; a hidden or disabled button gets none.
    const QEvent::Type type = event->type();
    const bool pressEnds = type == QEvent::WindowBlocked || type == QEvent::Hide ||
                           (type == QEvent::EnabledChange && !isEnabled());
    if (pressEnds && held_ != Qt::NoButton)
        EndPress();
    return QToolButton::event(event);
}

void SpeedButton::mousePressEvent(QMouseEvent* event) {
    held_ |= event->button();
    emit MouseDown(event->button());
    // Only the left button presses the button visually and can click it.
    if (event->button() == Qt::LeftButton)
        QToolButton::mousePressEvent(event);
    else
        event->accept();
}

void SpeedButton::mouseReleaseEvent(QMouseEvent* event) {
    // Worked out first, because QToolButton's release handling clears the down state that isDown()
    // reads.
    const bool click = event->button() == Qt::LeftButton && isDown() &&
                       rect().contains(event->position().toPoint());
    held_ &= ~event->button();
    if (event->button() == Qt::LeftButton)
        QToolButton::mouseReleaseEvent(event);
    else
        event->accept();
    // MouseUp comes before Click, so listeners see the press finished when the click arrives.
    emit MouseUp(event->button());
    if (click)
        emit Click();
}

void SpeedButton::paintEvent(QPaintEvent* event) {
    if (glyph_.isNull()) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    p.drawComplexControl(QStyle::CC_ToolButton, option);
    const QSize size = glyph_.deviceIndependentSize().toSize();
    // A 40-pixel glyph on a 100-pixel button starts at 30, or 31 while pressed; a glyph larger
    // than the button starts at a negative offset and is clipped one pixel inside the edge.
    QPoint topLeft((width() - size.width()) / 2, (height() - size.height()) / 2);
    if (isDown())
        topLeft += QPoint(1, 1);
    p.setClipRect(rect().adjusted(1, 1, -1, -1));
    p.drawPixmap(topLeft, glyph_);
}
