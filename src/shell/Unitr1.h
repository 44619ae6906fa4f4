/*
 * Keeps the menu's banner browser and timer together with the shutdown countdown; Form9's cancel
 * button writes Countdown and Timer1 through Form1, and closing this window terminates the
 * application.
 */
#pragma once

#include "KioskForm.h"
#include "ui_Unitr1.h"

#include <QTimer>

#include <cstdint>
#include <memory>

// The main menu window and the application's main window.
class TForm1 : public KioskForm, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(Platform& platform);
    void FormCreate() override;

    std::unique_ptr<BrowserControl> CppWebBrowser1;
    QTimer* Timer1;

    std::int32_t Countdown = 0;
    std::int32_t SavedWidth = 0;
    std::int32_t SavedHeight = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern TForm1* Form1;
