#include "app/WindowSet.h"

#include "app/IdleReset.h"
#include "app/OfficeHoursControl.h"
#include "catalogue/DepartmentCatalogue.h"
#include "catalogue/ProcedureCatalogue.h"
#include "content/InformationWindow.h"
#include "content/ProcedureWindow.h"
#include "content/WebWindow.h"
#include "core/KioskMetrics.h"
#include "core/KioskSettings.h"
#include "core/OperatorLog.h"
#include "operator/ExitKeypad.h"
#include "operator/OperatorNotice.h"
#include "shell/MainMenuWindow.h"
#include "shell/RestDayNotice.h"
#include "ui/HandlerBoundary.h"

#include <QApplication>
#include <QFont>

#include <array>
#include <exception>
#include <type_traits>

namespace {

QString MessageOf(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// What the idle reset does with a window.
enum class AtIdleReset {
    Hidden, // the next visitor does not find it open
    Kept,   // the main menu, the kiosk's window beneath every other, and the rest-day notice,
            // which is the operator's and stays up while its countdown runs
};

// One window of the set: its global reference, made and cleared here alone.
struct Window {
    void (*create)(Platform& platform);
    KioskForm* (*current)();
    void (*destroy)();
    AtIdleReset atIdleReset;
};

template <auto& Reference> void CreateInto(Platform& platform) {
    using Form = std::remove_reference_t<decltype(*Reference)>;
    Reference = new Form(platform); // controls, then the constructor body
    try {
        Reference->FormCreate();
    } catch (const std::exception& e) {
        platform.desktop.ShowExceptionBox(MessageOf(e));
    }
    if (Reference->VisibleAtCreation() == Visibility::Shown)
        Reference->ShowInFront();
}

template <auto& Reference> KioskForm* Current() {
    return Reference;
}

template <auto& Reference> void DestroyAt() {
    delete Reference;
    Reference = nullptr;
}

template <auto& Reference> constexpr Window Entry(AtIdleReset atIdleReset) {
    return {&CreateInto<Reference>, &Current<Reference>, &DestroyAt<Reference>, atIdleReset};
}

// The nine windows in the order they are created at start; they are destroyed in the reverse
// order. The order is relied on: the rest-day notice's creation writes into the main menu, made
// first, and switches the display before any window is shown, so the size saved is the one the
// kiosk found and the three content windows, shown as they are made, first appear at the
// layouts' size.
constexpr std::array<Window, 9> Windows{
    Entry<Form1>(AtIdleReset::Kept),    // main menu
    Entry<Form4>(AtIdleReset::Hidden),  // procedure catalogue
    Entry<Form26>(AtIdleReset::Hidden), // exit keypad
    Entry<Form27>(AtIdleReset::Hidden), // wrong-code notice
    Entry<Form5>(AtIdleReset::Hidden),  // department catalogue
    Entry<Form9>(AtIdleReset::Kept),    // rest-day notice
    Entry<Form2>(AtIdleReset::Hidden),  // web content window
    Entry<Form3>(AtIdleReset::Hidden),  // procedure content window
    Entry<Form6>(AtIdleReset::Hidden),  // information content window
};

IdleReset* idleReset = nullptr;
OfficeHoursControl* officeHours = nullptr;

} // namespace

IdleReset* WindowSetIdleReset() {
    return idleReset;
}

OfficeHoursControl* WindowSetOfficeHours() {
    return officeHours;
}

OfficeHoursControl* StartOfficeHours(Platform& platform, std::function<QDateTime()> clock) {
    return new OfficeHoursControl(
        platform, OfficeSchedule(*platform.settings.Hours, platform.settings.Calendar),
        std::move(clock));
}

bool CreateWindowSet(Platform& platform) {
    try {
        for (const Window& window : Windows)
            window.create(platform);
    } catch (const std::exception& e) {
        platform.desktop.ShowExceptionBox(MessageOf(e));
        return false;
    }
    if (platform.settings.IdleResetSeconds > 0)
        idleReset =
            new IdleReset(platform, std::chrono::seconds(platform.settings.IdleResetSeconds));
    if (platform.settings.Hours)
        officeHours = StartOfficeHours(platform, [] { return QDateTime::currentDateTime(); });
    return true;
}

void EndAsFromTheExitButton(Platform& platform) {
    RunHandler(platform.desktop, [&platform] {
        if (Form1)
            Form1->SpeedButton9Click();
        else
            platform.desktop.Terminate();
    });
}

ResetOutcome ResetForNextVisitor(Platform& platform, ResetCause cause) {
    if (QWidget* box = QApplication::activeModalWidget()) {
        box->close();
        return ResetOutcome::BoxClosed;
    }
    for (const Window& window : Windows) {
        KioskForm* form = window.current();
        if (form && window.atIdleReset == AtIdleReset::Hidden)
            form->Hide();
    }
    if (Form26)
        Form26->ClearEntry();
    platform.browsers.ClearBrowsingData();
    // What a hidden keyboard left in the display: a copied text, Caps Lock.
    platform.desktop.ForgetVisitorInput();
    // Every control comes back empty: each loads what it shows when the next visitor comes.
    for (const Window& window : Windows) {
        if (auto* content = qobject_cast<ContentWindow*>(window.current()))
            content->ResetForNextVisitor();
    }
    // The main menu, never hidden, is in front again (below the rest-day notice if it is up).
    if (Form1)
        Form1->ResetForNextVisitor();
    KioskMetrics::Instance().CountIdleReset();
    switch (cause) {
    case ResetCause::Idle:
        WriteOperatorLog(QStringLiteral("no touch for %1 s: back to the main menu, browsing "
                                        "data cleared")
                             .arg(platform.settings.IdleResetSeconds));
        break;
    case ResetCause::OfficeHours:
        WriteOperatorLog(QStringLiteral("outside the office hours: back to the main menu, "
                                        "browsing data cleared"));
        break;
    }
    return ResetOutcome::Done;
}

void ShowMainWindow() {
    if (Form1)
        Form1->ShowInFront();
}

void DestroyWindowSet() {
    delete officeHours;
    officeHours = nullptr;
    delete idleReset;
    idleReset = nullptr;
    for (auto window = Windows.rbegin(); window != Windows.rend(); ++window)
        window->destroy();
}

void InstallFontSubstitutions() {
    // The layouts name the fonts of the desktop they were drawn for.
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC"),
                                                        QStringLiteral("Noto Sans CJK SC"),
                                                        QStringLiteral("WenQuanYi Zen Hei")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("WenQuanYi Zen Hei"),
                                QStringLiteral("DejaVu Sans")});
}
