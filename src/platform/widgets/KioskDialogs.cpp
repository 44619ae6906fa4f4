/*
 * Gives a dialog a border, a caption strip and large buttons, then runs it modally or shows it
 * without blocking. Both ways share the same dressing, which copies the stored caption, so a later
 * caption leaves dressed dialogs unchanged. The caption must therefore be set first.
 */
#include "platform/widgets/KioskDialogs.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QTimer>

namespace {

QString& Caption() {
    static QString caption;
    return caption;
}

constexpr int CaptionHeight = 34;

// Keeps the caption strip across the top of its dialog whatever size the dialog takes.
class CaptionStrip : public QLabel {
public:
    CaptionStrip(const QString& text, QDialog* dialog) : QLabel(text, dialog) {
        setObjectName(QStringLiteral("kioskCaption"));
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto* dialog = static_cast<QWidget*>(watched);
            // Inside the 2 px border: a dialog 400 wide gets a strip 396 wide.
            setGeometry(2, 2, dialog->width() - 4, CaptionHeight);
            raise();
        }
        // The dialog still handles the event itself.
        return false;
    }
};

} // namespace

void SetDialogCaption(const QString& caption) {
    Caption() = caption;
}

namespace {

void Dress(QDialog& dialog) {
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    dialog.setWindowTitle(Caption());
    dialog.setAttribute(Qt::WA_StyledBackground);
    dialog.setStyleSheet(QStringLiteral(
        "QDialog { background: #f4f6fa; border: 2px solid #1f4e96; }"
        "QLabel { font: 17px \"Noto Sans CJK SC\"; color: #1a1a1a; }"
        "QLabel#kioskCaption { background: #1f4e96; color: white; font: bold 16px "
        "\"Noto Sans CJK SC\"; padding-left: 12px; }"
        "QPushButton { min-width: 120px; min-height: 48px; font: 17px \"Noto Sans CJK SC\"; }"));
    new CaptionStrip(Caption(), &dialog);
    if (QLayout* layout = dialog.layout()) {
        const QMargins m = layout->contentsMargins();
        // The strip ends at y 36; a top margin of 9 becomes 53, so the content starts below it.
        layout->setContentsMargins(m.left() + 8, m.top() + CaptionHeight + 10, m.right() + 8,
                                   m.bottom() + 6);
    }
    // Waits for the event loop, which runs once exec() or show() has shown the dialog; a dialog
    // destroyed earlier cancels the call.
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.raise();
        dialog.activateWindow();
    });
}

} // namespace

int ExecAbove(QDialog& dialog) {
    dialog.setWindowModality(Qt::ApplicationModal);
    Dress(dialog);
    return dialog.exec();
}

void ShowAbove(QDialog& dialog) {
    dialog.setWindowModality(Qt::NonModal);
    Dress(dialog);
    dialog.show();
}
