#include "SpeedButton.h"

#include "KioskForm.h"

#include <QFileInfo>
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
    if (image.isNull())
        throw KioskError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(QFileInfo(fileName).absoluteFilePath(), reader.errorString()));
    SetGlyph(QPixmap::fromImage(image));
}

void SpeedButton::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(event->button());
    // Only the left button presses the button visually and can click it.
    if (event->button() == Qt::LeftButton)
        QToolButton::mousePressEvent(event);
    else
        event->accept();
}

void SpeedButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = event->button() == Qt::LeftButton && isDown() &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        QToolButton::mouseReleaseEvent(event);
    else
        event->accept();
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
    QPoint topLeft((width() - size.width()) / 2, (height() - size.height()) / 2);
    if (isDown())
        topLeft += QPoint(1, 1);
    p.setClipRect(rect().adjusted(1, 1, -1, -1));
    p.drawPixmap(topLeft, glyph_);
}
