#include "shell/MainMenuWindow.h"

#include "catalogue/DepartmentCatalogue.h"
#include "catalogue/ProcedureCatalogue.h"
#include "content/InformationWindow.h"
#include "content/WebWindow.h"
#include "core/BannerAddress.h"
#include "core/ContentFiles.h"
#include "core/DateText.h"
#include "core/KioskMetrics.h"
#include "core/KioskSettings.h"
#include "core/OperatorLog.h"
#include "core/RestDay.h"
#include "platform/BrowserControl.h"
#include "ui/DisplayModeSwitch.h"
#include "ui/HandlerBoundary.h"
#include "ui/KioskForm.h"
#include "ui/SpeedButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QDate>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <utility>

TForm1* Form1 = nullptr;

TForm1::TForm1(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form1"), Placement::Maximized, LayoutSize,
                Visibility::Hidden) {
    setupUi(this);
    setAttribute(Qt::WA_StyledBackground); // the yellow ground of the style sheet
    FitDateLabel();
    // The banner's page reports nothing the main menu acts on: no handler of browser events.
    CppWebBrowser1 = platform.browsers.Create(CppWebBrowser1Site, nullptr);
    Timer1 = new QTimer(this);
    Timer1->setInterval(RestDay::RestDayTickMs);

    // The six destinations. What visitors open is counted by the button's caption, for the IT
    // desk's figures.
    const std::pair<SpeedButton*, void (TForm1::*)()> destinations[] = {
        {SpeedButton1, &TForm1::SpeedButton1Click}, {SpeedButton3, &TForm1::SpeedButton3Click},
        {SpeedButton5, &TForm1::SpeedButton5Click}, {SpeedButton6, &TForm1::SpeedButton6Click},
        {SpeedButton7, &TForm1::SpeedButton7Click}, {SpeedButton8, &TForm1::SpeedButton8Click},
    };
    for (const auto& [button, handler] : destinations) {
        ConnectHandler(button, &SpeedButton::Click, this, handler);
        connect(button, &SpeedButton::Click, this, [button = button] {
            KioskMetrics::Instance().CountOpened(OpenedPage::MenuButton, button->text());
        });
    }
    ConnectHandler(SpeedButton9, &SpeedButton::Click, this, [this] {
        // Here and not in SpeedButton9Click, which a signal's end goes through with a line of
        // its own.
        WriteOperatorLog(QStringLiteral("ended by the main menu's exit button"));
        SpeedButton9Click();
    });
    ConnectHandler(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    // Constructor body: the content directory becomes the working directory, then the banner
    // beside the executable is requested.
    Countdown = RestDay::CountdownStart;
    platform_.desktop.SetWorkingDirectory(platform_.settings.ContentDir);
    // Where the animation cannot be played, the banner keeps the red of the picture's frame
    // around it rather than showing an empty white page.
    CppWebBrowser1->SetBackgroundColor(QColor(0x95, 0x14, 0x0F));
    CppWebBrowser1->Navigate(Banner());
    // The banner plays only while the main menu is the window in front: covered, it is hidden,
    // which pauses it (its player costs the web process a tenth of a CPU while it plays).
    qApp->installEventFilter(this);
    ShowBannerWhenInFront();
}

QString TForm1::Banner() const {
    const QString executable = platform_.desktop.ModuleFileName();
    return BannerToPlay(executable, SettingsFilePath(QFileInfo(executable).absolutePath()));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A kiosk window shown, hidden, raised or activated may change which one is in front; the
    // stacking is settled once the event has been handled.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowActivate ||
         type == QEvent::WindowDeactivate || type == QEvent::ZOrderChange) &&
        qobject_cast<KioskForm*>(watched) && !bannerCheckQueued_) {
        bannerCheckQueued_ = true;
        QMetaObject::invokeMethod(this, &TForm1::ShowBannerWhenInFront, Qt::QueuedConnection);
    }
    return KioskForm::eventFilter(watched, event);
}

void TForm1::ShowBannerWhenInFront() {
    bannerCheckQueued_ = false;
    CppWebBrowser1->Widget()->setVisible(FrontWindow() == this && !screenDark_);
}

void TForm1::SetScreenDark(bool dark) {
    screenDark_ = dark;
    ShowBannerWhenInFront();
}

void TForm1::FitDateLabel() {
    // Label5 reaches past the right edge of the screen, and the face that stands in for "宋体"
    // sets a date with a two-digit month and day wider than the part of the label on screen:
    // centre the date on that part and close up its characters just enough for it to fit.
    const int offScreen = std::max(0, Label5->geometry().right() + 1 - LayoutWidth);
    Label5->setContentsMargins(0, 0, offScreen, 0);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(16);
    const QString longest = DateLabelText(QDate(2000, 12, 31));
    const int room = Label5->width() - offScreen;
    const qreal needed = QFontMetricsF(font).horizontalAdvance(longest);
    // One pixel to spare: the engine rounds the closed-up advances.
    if (needed > room)
        font.setLetterSpacing(QFont::AbsoluteSpacing, -(needed - room + 1) / qreal(longest.size()));
    Label5->setFont(font);
}

void TForm1::FormCreate() {
    Label5->setText(DateLabelText(QDate::currentDate()));
    // The weekend shutdown runs only where a deployment asks for it.
    if (platform_.settings.RestDayScheduler)
        Timer1->start();
}

void TForm1::SpeedButton1Click() {
    OpenPage(Form6,
             platform_.settings.LocalPage(QString::fromUtf8(ContentFiles::IntroductionPage)));
}

void TForm1::SpeedButton8Click() {
    OpenPage(Form6,
             platform_.settings.LocalPage(QString::fromUtf8(ContentFiles::DepartmentDutiesPage)));
}

void TForm1::SpeedButton5Click() {
    OpenPage(Form2, platform_.settings.CityPortalUrl);
}

void TForm1::SpeedButton6Click() {
    OpenPage(Form2, platform_.settings.DistrictPortalUrl);
}

void TForm1::SpeedButton3Click() {
    Form5->ShowInFront();
}

void TForm1::SpeedButton7Click() {
    Form4->ShowInFront();
}

void TForm1::SpeedButton9Click() {
    RestoreDisplayMode(platform_.desktop, SavedMode);
    close();
}

void TForm1::Timer1Timer() {
    RestDayTick(QDateTime::currentDateTime());
}

void TForm1::RestDayTick(const QDateTime& now) {
    // Keeps the date current for a kiosk that runs past midnight.
    Label5->setText(DateLabelText(now.date()));

    const RestDay::Step step = RestDay::Tick(Countdown, now);
    Countdown = step.countdown;
    switch (step.notice) {
    case RestDay::Notice::Unchanged:
        break;
    case RestDay::Notice::Written:
        emit RestDayCountdownWritten(step.noticeText);
        break;
    case RestDay::Notice::WrittenAndShown:
        emit RestDayCountdownWritten(step.noticeText);
        emit RestDayNoticeDue();
        break;
    }
    switch (step.rate) {
    case RestDay::TickRate::Unchanged:
        break;
    case RestDay::TickRate::Workday:
        Timer1->setInterval(RestDay::WorkdayTickMs);
        break;
    }
    for (int i = 0; i < step.shutdownCommands; ++i)
        platform_.desktop.RunCommand(platform_.settings.ShutdownCommand);
}

void TForm1::CancelRestDayCountdown() {
    Countdown = RestDay::CountdownCancelled;
    Timer1->setInterval(RestDay::WorkdayTickMs);
}

void TForm1::SwitchToLayoutSize() {
    SwitchDisplayMode(platform_.desktop, SavedWidth, SavedHeight, SavedMode);
}

void TForm1::ResetForNextVisitor() {
    CppWebBrowser1->Navigate(Banner());
    ShowBannerWhenInFront();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the application.
    event->accept();
    platform_.desktop.Terminate();
}
