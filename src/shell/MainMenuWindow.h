// TForm1, Form1: the main menu window and the application's main window.
#pragma once

#include "ui/KioskForm.h"
#include "ui_MainMenuWindow.h"

#include <QDateTime>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class TForm1 : public KioskForm, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(Platform& platform);
    void FormCreate() override;

    // Touch actions of the six destinations and of the exit button.
    void SpeedButton1Click();
    void SpeedButton3Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton9Click();

    // The rest-day scheduler: one tick at the current time, and the tick itself at a given
    // moment.
    void Timer1Timer();
    void RestDayTick(const QDateTime& now);
    // The rest-day notice's cancel: no countdown for the rest of the run, and the scheduler
    // back at its workday rate.
    void CancelRestDayCountdown();

    // Keeps the primary output's mode as found in SavedMode (its size in SavedWidth and
    // SavedHeight), then switches the display to the size the layouts are drawn for.
    void SwitchToLayoutSize();

    // The idle reset: the banner loaded anew, so the next visitor sees it from its start.
    void ResetForNextVisitor();

    // The banner file: the operator's beside the settings file, else the one beside the
    // executable.
    QString Banner() const;
    // The banner shows (and plays) while the main menu is the kiosk's window in front, and is
    // hidden (paused) while another window covers it or the screen is dark.
    void ShowBannerWhenInFront();
    // The office's hours darken the screen (under their black cover) or light it again.
    void SetScreenDark(bool dark);

    std::unique_ptr<BrowserControl> CppWebBrowser1;
    QTimer* Timer1;

    std::int32_t Countdown = 0;
    std::int32_t SavedWidth = 0;
    std::int32_t SavedHeight = 0;
    // The primary output's mode that SavedWidth and SavedHeight are the size of; nothing when
    // it could not be read.
    std::optional<DisplayMode> SavedMode;

signals:
    // The rest-day scheduler drives the rest-day notice, which listens from its creation on:
    // a new countdown text for its Label2, and the moment the notice comes up.
    void RestDayCountdownWritten(const QString& text);
    void RestDayNoticeDue();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitDateLabel();
    bool bannerCheckQueued_ = false;
    bool screenDark_ = false;
};

extern TForm1* Form1;
