#include "Unit27.h"

#include <QMouseEvent>

TForm27* Form27 = nullptr;

TForm27::TForm27(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form27"), Placement::Centred, QSize(188, 64),
                Visibility::Hidden) {
    setupUi(this);
    Panel1->installEventFilter(this);
}

bool TForm27::eventFilter(QObject* watched, QEvent* event) {
    // A touch arrives as a left press and release; the release over the panel is its click.
    if (watched == Panel1 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            Panel1->rect().contains(mouse->position().toPoint())) {
            Panel1Click();
            return true;
        }
    }
    return KioskForm::eventFilter(watched, event);
}

void TForm27::Panel1Click() {
    Hide();
}
