/*
 * Owns the life of the kiosk's windows, which the rest of the program reaches through global form
 * pointers. CreateWindowSet builds the nine forms and then, if the settings ask for them, the idle
 * reset and the office hours, which act on those forms. ResetForNextVisitor clears the set between
 * visitors without destroying it. DestroyWindowSet takes everything down in the opposite order and
 * leaves the pointers null, which the null checks here rely on.
 */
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

#include <exception>

namespace {

QString MessageOf(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// An exception from the constructor leaves the pointer unset and passes to CreateWindowSet, which
// ends the start. One from FormCreate is only shown, and the window stays in use. The pointer is
// set before FormCreate runs, so that handler can already reach its window through the global.
template <typename Form> void Create(Form*& reference, Platform& platform) {
    reference = new Form(platform); // controls, then the constructor body
    try {
        reference->FormCreate();
    } catch (const std::exception& e) {
        platform.desktop.ShowExceptionBox(MessageOf(e));
    }
    if (reference->VisibleAtCreation() == Visibility::Shown)
        reference->ShowInFront();
}

// Deleting null does nothing, so a set whose creation stopped half way can be destroyed too.
template <typename Form> void Destroy(Form*& reference) {
    delete reference;
    reference = nullptr;
}

IdleReset* idleReset = nullptr;
OfficeHoursControl* officeHours = nullptr;

} // namespace

IdleReset* WindowSetIdleReset() {
    return idleReset;
}

OfficeHoursControl* WindowSetOfficeHours() {
    return officeHours;
}

// The caller must have checked that Hours is set, as it is dereferenced here. The control gets no
// parent, so the caller has to delete it.
OfficeHoursControl* StartOfficeHours(Platform& platform, std::function<QDateTime()> clock) {
    return new OfficeHoursControl(
        platform, OfficeSchedule(*platform.settings.Hours, platform.settings.Calendar),
        std::move(clock));
}

// On failure the windows already made stay, with their pointers set.
bool CreateWindowSet(Platform& platform) {
    try {
        Create(Form1, platform);
        Create(Form4, platform);
        Create(Form26, platform);
        Create(Form27, platform);
        Create(Form5, platform);
        Create(Form9, platform);
        Create(Form2, platform);
        Create(Form3, platform);
        Create(Form6, platform);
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

// Form1 is still null if the end is asked for before the first window exists; the application is
// then ended directly.
void EndAsFromTheExitButton(Platform& platform) {
    RunHandler(platform.desktop, [&platform] {
        if (Form1)
            Form1->SpeedButton9Click();
        else
            platform.desktop.Terminate();
    });
}

ResetOutcome ResetForNextVisitor(Platform& platform, ResetCause cause) {
    // One call closes one box. With two boxes stacked, the first two calls return BoxClosed and
    // the third does the reset, so the caller has to ask again.
    if (QWidget* box = QApplication::activeModalWidget()) {
        box->close();
        return ResetOutcome::BoxClosed;
    }
    // Form1 and Form9 are left out and keep their place on screen.
    for (KioskForm* form :
         std::initializer_list<KioskForm*>{Form2, Form3, Form6, Form4, Form5, Form26, Form27}) {
        if (form)
            form->Hide();
    }
    if (Form26)
        Form26->ClearEntry();
    // Asked for before the resets below, which load pages anew.
    platform.browsers.ClearBrowsingData();
    // What a hidden keyboard left in the display: a copied text, Caps Lock.
    platform.desktop.ForgetVisitorInput();
    // Every control comes back empty: each loads what it shows when the next visitor comes.
    for (ContentWindow* window : std::initializer_list<ContentWindow*>{Form2, Form3, Form6}) {
        if (window)
            window->ResetForNextVisitor();
    }
    // The main menu, never hidden, is in front again (below the rest-day notice if it is up).
    if (Form1)
        Form1->ResetForNextVisitor();
    // Counts resets of both causes, those at the end of the office hours included.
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

// The two controls go first, so neither can act on a window already deleted. The forms follow in
// the exact reverse of their creation. A second call finds only nulls and does nothing.
void DestroyWindowSet() {
    delete officeHours;
    officeHours = nullptr;
    delete idleReset;
    idleReset = nullptr;
    Destroy(Form6);
    Destroy(Form3);
    Destroy(Form2);
    Destroy(Form9);
    Destroy(Form5);
    Destroy(Form27);
    Destroy(Form26);
    Destroy(Form4);
    Destroy(Form1);
}

// Qt tries the substitutes in the order given when the named family is not installed.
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
