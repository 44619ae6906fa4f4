#include "WindowSet.h"

#include "DepartmentCatalogue.h"
#include "ExitKeypad.h"
#include "InformationWindow.h"
#include "MainMenuWindow.h"
#include "OperatorNotice.h"
#include "ProcedureCatalogue.h"
#include "ProcedureWindow.h"
#include "RestDayNotice.h"
#include "WebWindow.h"

#include <QFont>

#include <exception>

namespace {

QString MessageOf(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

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

template <typename Form> void Destroy(Form*& reference) {
    delete reference;
    reference = nullptr;
}

} // namespace

bool CreateWindowSet(Platform& platform) {
    try {
        Create(Form1, platform);
        Create(Form4, platform);
        Create(Form26, platform);
        // The keypad's exit codes put back the size that the main menu keeps; neither window
        // knows the other.
        Form26->SavedDisplaySize = [] { return QSize(Form1->SavedWidth, Form1->SavedHeight); };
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
    return true;
}

void ShowMainWindow() {
    if (Form1)
        Form1->ShowInFront();
}

void DestroyWindowSet() {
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
