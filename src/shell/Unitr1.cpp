#include "Unitr1.h"

#include "BannerAddress.h"
#include "DateText.h"
#include "KioskSettings.h"

#include <QCloseEvent>
#include <QDate>

TForm1* Form1 = nullptr;

TForm1::TForm1(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form1"), Placement::Maximized, QSize(1024, 768),
                Visibility::Hidden) {
    setupUi(this);
    CppWebBrowser1 = platform.browsers.Create(CppWebBrowser1Site);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    // Constructor body: the content directory becomes the working directory, then the banner
    // beside the executable is requested.
    Countdown = 60;
    platform_.desktop.SetWorkingDirectory(platform_.settings.ContentDir);
    CppWebBrowser1->Navigate(BannerAddress(platform_.desktop.ModuleFileName()));
}

void TForm1::FormCreate() {
    Label5->setText(DateLabelText(QDate::currentDate()));
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the application.
    event->accept();
    platform_.desktop.Terminate();
}
