#include "ui/KioskForm.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {
// The offscreen platform of the window tests has no stacking to change.
void RaiseAndActivate(QWidget* w) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        w->raise();
    w->activateWindow();
}

QList<QPointer<KioskForm>>& Stack() {
    static QList<QPointer<KioskForm>> stack;
    return stack;
}
} // namespace

KioskForm::KioskForm(Platform& platform, const QString& name, Placement placement, QSize clientSize,
                     Visibility visibility)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      platform_(platform), placement_(placement), clientSize_(clientSize), visibility_(visibility) {
    setObjectName(name);
    // Never shown (no title bar); lets an operator's tools and the end-to-end tests tell the
    // windows apart.
    setWindowTitle(name);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setProperty("kioskMaximized", placement == Placement::Maximized);
    if (placement == Placement::Centred)
        setFixedSize(clientSize);
    Place();
}

KioskForm::~KioskForm() {
    Stack().removeAll(this);
    // The window's own part is gone by now, yet QWidget's destructor still hides the children,
    // and a button held down reports its release on the way: nothing may reach the handlers.
    const QList<QObject*> children = findChildren<QObject*>();
    for (QObject* child : children)
        child->blockSignals(true);
}

void KioskForm::Place() {
    const QSize screen = platform_.desktop.ScreenSize();
    const QPoint origin = platform_.desktop.ScreenOrigin();
    switch (placement_) {
    case Placement::Maximized:
        setGeometry(QRect(origin, screen));
        break;
    case Placement::Centred:
        move(origin + QPoint((screen.width() - clientSize_.width()) / 2,
                             (screen.height() - clientSize_.height()) / 2));
        break;
    }
}

void KioskForm::ShowInFront() {
    // With no window manager, showing a window neither sizes nor raises it, and activating
    // it before it is mapped is lost.
    Place();
    Stack().removeAll(this);
    Stack().append(this);
    show();
    RaiseAndActivate(this);
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && FrontWindow() == this)
            RaiseAndActivate(this);
    });
}

void KioskForm::Hide() {
    hide();
}

void KioskForm::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        Stack().removeAll(this);
        // The window beneath becomes the active one, as it would under a window manager.
        if (KioskForm* front = FrontWindow())
            RaiseAndActivate(front);
    }
    QWidget::hideEvent(event);
}

QList<KioskForm*> KioskForm::StackingOrder() {
    QList<KioskForm*> result;
    for (const auto& form : Stack())
        if (form && form->isVisible())
            result << form.data();
    return result;
}

KioskForm* KioskForm::FrontWindow() {
    const QList<KioskForm*> order = StackingOrder();
    return order.isEmpty() ? nullptr : order.last();
}
