// Measures, on the real engine and a real X display, what a visitor feels of the kiosk's speed:
// key-downs per second while a page button is held, and the time from a touch on a catalogue
// entry to its page painted. Prints a table; asserts nothing. Run through bench/run.
#include "DepartmentCatalogue.h"
#include "KioskApplication.h"
#include "KioskSettings.h"
#include "ProcedureCatalogue.h"
#include "ProcedureWindow.h"
#include "SpeedButton.h"
#include "WebEngineBrowserFactory.h"
#include "WindowSet.h"
#include "X11DesktopServices.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QWebEngineView* ViewOf(BrowserControl& browser) {
    return qobject_cast<QWebEngineView*>(browser.Widget());
}

// Runs the event loop until `done` or the timeout; returns whether done.
template <typename Pred> bool WaitFor(Pred done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QVariant RunJs(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    WaitFor([&] { return done; }, 5000);
    return result;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Touch on an entry → its page loaded and two animation frames later (painted), in ms.
std::vector<double> MeasureEntries(KioskForm* catalogue, int rounds,
                                   std::vector<double>& loadedTimes) {
    std::vector<double> times;
    QWebEngineView* view = ViewOf(*Form3->CppWebBrowser1);
    QList<SpeedButton*> entries;
    for (SpeedButton* b : catalogue->findChildren<SpeedButton*>())
        if (b->objectName() != QLatin1String("SpeedButton1"))
            entries << b;
    for (int round = 0; round < rounds; ++round) {
        for (SpeedButton* entry : entries) {
            catalogue->ShowInFront();
            Pump(50);
            bool painted = false;
            QElapsedTimer t;
            double loadedMs = 0;
            auto connection =
                QObject::connect(view->page(), &QWebEnginePage::loadFinished, view, [&](bool) {
                    loadedMs = double(t.nsecsElapsed()) / 1e6;
                    view->page()->runJavaScript(
                        QStringLiteral("requestAnimationFrame(()=>requestAnimationFrame(()=>"
                                       "{document.title='painted:'+document.title;}))"));
                });
            auto titles = QObject::connect(view->page(), &QWebEnginePage::titleChanged, view,
                                           [&](const QString& title) {
                                               if (title.startsWith(QLatin1String("painted:")))
                                                   painted = true;
                                           });
            t.start();
            emit entry->Click();
            const bool ok = WaitFor([&] { return painted; }, 10000);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            QObject::disconnect(connection);
            QObject::disconnect(titles);
            if (ok) {
                times.push_back(ms);
                loadedTimes.push_back(loadedMs);
            } else
                std::fprintf(stderr, "bench: %s did not paint within 10 s\n",
                             qPrintable(entry->text()));
            Form3->SpeedButton1Click();
            Pump(100);
        }
    }
    return times;
}

struct KeyRate {
    int keys = 0;
    double perSecond = 0;
    double scrolled = 0;
};

// Holds the page-down button for `holdMs` over a long page and counts what the page sees.
KeyRate MeasureKeyRate(KioskSettings const& settings, DesktopServices& desktop, int holdMs) {
    QWebEngineView* view = ViewOf(*Form3->CppWebBrowser1);
    desktop.SetPointerPos(QPoint(400, 400));
    bool loaded = false;
    auto c = QObject::connect(view->page(), &QWebEnginePage::loadFinished, view,
                              [&](bool) { loaded = true; });
    Form4->ShowInFront();
    Form3->CppWebBrowser1->Navigate(settings.LocalPage(QStringLiteral("部门内部人员调动.htm")));
    Form3->ShowInFront();
    desktop.ClickAtPointer(PointerButton::Left);
    WaitFor([&] { return loaded; }, 10000);
    QObject::disconnect(c);
    Pump(300);
    RunJs(view->page(), QStringLiteral("window.__keys=0;window.scrollTo(0,0);"
                                       "addEventListener('keydown',e=>{if(e.key==='PageDown')"
                                       "window.__keys++;},true);0"));
    // A real press: the repeat runs only while the button is held.
    QTest::mousePress(Form3->SpeedButton3, Qt::LeftButton);
    Pump(holdMs);
    QTest::mouseRelease(Form3->SpeedButton3, Qt::LeftButton);
    Pump(300);
    KeyRate r;
    r.keys = RunJs(view->page(), QStringLiteral("window.__keys")).toInt();
    r.scrolled = RunJs(view->page(), QStringLiteral("window.scrollY")).toDouble();
    // One key at the press, then repeats from 300 ms on.
    r.perSecond = double(r.keys - 1) * 1000.0 / double(holdMs - 300);
    Form3->SpeedButton1Click();
    Pump(200);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    int qtArgc = 1;
    KioskApplication app(qtArgc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    InstallFontSubstitutions();
    const SettingsResult loaded =
        LoadKioskSettings(SettingsFilePath(QCoreApplication::applicationDirPath()));
    if (const auto* error = std::get_if<SettingsError>(&loaded)) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(error->Text()));
        return 2;
    }
    const KioskSettings& settings = std::get<KioskSettings>(loaded);
    X11DesktopServices desktop(QStringLiteral("bench"));
    WebEngineBrowserFactory browsers;
    Platform platform{desktop, browsers, settings};
    app.SetExceptionBox(&desktop);
    if (!CreateWindowSet(platform))
        return 1;
    ShowMainWindow();
    Pump(2000);

    std::vector<double> loadedTimes;
    std::vector<double> paint = MeasureEntries(Form4, rounds, loadedTimes);
    std::vector<double> paint5 = MeasureEntries(Form5, rounds, loadedTimes);
    paint.insert(paint.end(), paint5.begin(), paint5.end());

    std::vector<KeyRate> rates;
    for (int i = 0; i < rounds; ++i)
        rates.push_back(MeasureKeyRate(settings, desktop, 2000));

    std::printf("%-44s %10s %10s %10s %6s\n", "measure", "median", "p95", "max", "n");
    std::printf("%-44s %10.1f %10.1f %10.1f %6zu\n", "catalogue touch -> page painted (ms)",
                Percentile(paint, 0.5), Percentile(paint, 0.95), Percentile(paint, 1.0),
                paint.size());
    std::printf("%-44s %10.1f %10.1f %10.1f %6zu\n", "  of which: touch -> page loaded (ms)",
                Percentile(loadedTimes, 0.5), Percentile(loadedTimes, 0.95),
                Percentile(loadedTimes, 1.0), loadedTimes.size());
    std::vector<double> perSecond, scrolled;
    for (const KeyRate& r : rates) {
        perSecond.push_back(r.perSecond);
        scrolled.push_back(r.scrolled);
    }
    std::printf("%-44s %10.1f %10.1f %10.1f %6zu\n", "page-down key-downs per second (held 2 s)",
                Percentile(perSecond, 0.5), Percentile(perSecond, 0.95), Percentile(perSecond, 1.0),
                perSecond.size());
    std::printf("%-44s %10.0f %10.0f %10.0f %6zu\n", "page scrolled while held (px)",
                Percentile(scrolled, 0.5), Percentile(scrolled, 0.95), Percentile(scrolled, 1.0),
                scrolled.size());
    DestroyWindowSet();
    return 0;
}
