// Measures, on the real engine and a real X display, what a visitor feels of the kiosk's speed:
// key-downs per second while a page button is held, and the time from a touch on a catalogue
// entry to its page painted. Prints a table; asserts nothing. Run through bench/run.
// Before Qt's headers: Qt's "signals" keyword would break GLib's, which use it as a name.
#include <webkit2/webkit2.h>

#include "app/WindowSet.h"
#include "catalogue/DepartmentCatalogue.h"
#include "catalogue/ProcedureCatalogue.h"
#include "content/ProcedureWindow.h"
#include "core/KioskSettings.h"
#include "core/SettingsTable.h"
#include "platform/webkit/WebKitBrowserControl.h"
#include "platform/webkit/WebKitBrowserFactory.h"
#include "platform/x11/X11DesktopServices.h"
#include "ui/KioskApplication.h"
#include "ui/SpeedButton.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The cast is to a reference, so a browser of another kind throws std::bad_cast here rather than
// passing a null view on to the measurements.
WebKitWebView* ViewOf(BrowserControl& browser) {
    return dynamic_cast<WebKitBrowserControl&>(browser).View();
}

// Calls `handler` for each main-frame load the view finishes, while it lives.
class LoadFinished {
public:
    LoadFinished(WebKitWebView* view, std::function<void()> handler)
        : view_(view), handler_(std::move(handler)) {
        // The object's own address is the signal's user data, so it must stay where it was built
        // until the destructor disconnects. The view is held as a plain pointer and has to outlive
        // it.
        id_ = g_signal_connect(
            view, "load-changed",
            G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, LoadFinished* self) {
                if (event == WEBKIT_LOAD_FINISHED)
                    self->handler_();
            }),
            this);
    }
    ~LoadFinished() { g_signal_handler_disconnect(view_, id_); }
    // A copy would disconnect the same handler id a second time, while the signal still pointed at
    // the first object.
    LoadFinished(const LoadFinished&) = delete;
    LoadFinished& operator=(const LoadFinished&) = delete;

private:
    WebKitWebView* view_;
    std::function<void()> handler_;
    gulong id_ = 0;
};

// Runs the event loop until `done` or the timeout; returns whether done.
template <typename Pred> bool WaitFor(Pred done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before any event is served, so one that already holds returns at
    // once. It is tested again after the loop, so one met during the last pass still counts.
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

// The script's value as a number (0 when it fails).
double RunJs(WebKitWebView* view, const QString& script) {
    // The engine answers through the event loop, so the callback fills this and sets `done`, and
    // WaitFor serves events until then. A script that throws yields no value, which leaves `value`
    // at 0.
    struct Result {
        bool done = false;
        double value = 0;
    } result;
    const QByteArray source = script.toUtf8();
    webkit_web_view_evaluate_javascript(
        view, source.constData(), source.size(), nullptr, nullptr, nullptr,
        +[](GObject* object, GAsyncResult* async, gpointer data) {
            auto* r = static_cast<Result*>(data);
            if (JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object),
                                                                         async, nullptr)) {
                r->value = jsc_value_to_double(v);
                g_object_unref(v);
            }
            r->done = true;
        },
        &result);
    WaitFor([&] { return result.done; }, 5000);
    return result.value;
}

void StartJs(WebKitWebView* view, const char* script) {
    webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

// Takes its own copy, so sorting leaves the caller's order alone. The rank is rounded to the
// nearest sample: with 6 values, p = 0.5 gives 2.5 + 0.5 = index 3, the upper of the middle two,
// and p = 0.95 gives 5.25, cut to index 5, the largest.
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
    WebKitWebView* view = ViewOf(*Form3->CppWebBrowser1);
    QList<SpeedButton*> entries;
    for (SpeedButton* b : catalogue->findChildren<SpeedButton*>())
        if (b->objectName() != QLatin1String("SpeedButton1"))
            entries << b;
    for (int round = 0; round < rounds; ++round) {
        for (SpeedButton* entry : entries) {
            // Bringing the catalogue up and letting it settle happens before the clock starts, so
            // neither is charged to the entry.
            catalogue->ShowInFront();
            Pump(50);
            // The clock and `loadedMs` are declared before `finished`, whose handler refers to
            // both. At the end of the pass the handler is therefore disconnected before they go.
            QElapsedTimer t;
            double loadedMs = 0;
            // Two animation frames after the load, the page has been painted.
            LoadFinished finished(view, [&] {
                loadedMs = double(t.nsecsElapsed()) / 1e6;
                StartJs(view, "requestAnimationFrame(()=>requestAnimationFrame(()=>"
                              "{document.title='painted:'+document.title;}))");
            });
            // The clock has to run before the signal is emitted, because directly connected slots
            // run inside the emit and their time is part of the wait. No real pointer event is
            // involved, so input delivery is not measured.
            t.start();
            emit entry->Click();
            const bool ok = WaitFor(
                [&] {
                    // The title carries the news out of the page: "Leave" becomes "painted:Leave"
                    // once the second frame runs. While there is no title the string is empty and
                    // does not match.
                    return QString::fromUtf8(webkit_web_view_get_title(view))
                        .startsWith(QLatin1String("painted:"));
                },
                10000);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            // Both lists grow together, so the two rows of the table cover the same touches. An
            // entry that times out is left out of both and only named on stderr.
            if (ok) {
                times.push_back(ms);
                loadedTimes.push_back(loadedMs);
            } else
                std::fprintf(stderr, "bench: %s did not paint within 10 s\n",
                             qPrintable(entry->text()));
            // Also done after a timeout, so that the next entry starts from the same place either
            // way.
            Form3->SpeedButton1Click();
            Pump(100);
        }
    }
    return times;
}

// `keys` includes the key of the press itself, `perSecond` covers the repeats alone, and
// `scrolled` is in page pixels.
struct KeyRate {
    int keys = 0;
    double perSecond = 0;
    double scrolled = 0;
};

// Holds the page-down button for `holdMs` over a long page and counts what the page sees.
KeyRate MeasureKeyRate(KioskSettings const& settings, DesktopServices& desktop, int holdMs) {
    WebKitWebView* view = ViewOf(*Form3->CppWebBrowser1);
    desktop.SetPointerPos(QPoint(400, 400));
    bool loaded = false;
    {
        // The handler refers to `loaded` and is needed for this one load only; the block's end
        // disconnects it before the keys are measured.
        LoadFinished finished(view, [&] { loaded = true; });
        Form4->ShowInFront();
        Form3->CppWebBrowser1->Navigate(settings.LocalPage(QStringLiteral("部门内部人员调动.htm")));
        Form3->ShowInFront();
        desktop.ClickAtPointer(PointerButton::Left);
        WaitFor([&] { return loaded; }, 10000);
    }
    Pump(300);
    // Must follow the load, since a new document would lose the counter and the listener.
    // Listening on the window in the capture phase counts a key before the page's own elements
    // handle it. Starting at the top makes the later scrollY the distance covered, and the closing
    // 0 gives the script a plain number as its value.
    RunJs(view, QStringLiteral("window.__keys=0;window.scrollTo(0,0);"
                               "addEventListener('keydown',e=>{if(e.key==='PageDown')"
                               "window.__keys++;},true);0"));
    // A real press: the repeat runs only while the button is held.
    QTest::mousePress(Form3->SpeedButton3, Qt::LeftButton);
    // The event loop has to keep running during the hold, or neither the button's repeat nor the
    // page would advance.
    Pump(holdMs);
    QTest::mouseRelease(Form3->SpeedButton3, Qt::LeftButton);
    // Gives keys already sent time to reach the page before the counters are read.
    Pump(300);
    // The rate leaves out the first key and the 300 ms before the repeats, so `holdMs` must be
    // above 300. With a hold of 2000 ms, 35 keys give 34 * 1000 / 1700 = 20 per second.
    KeyRate r;
    r.keys = int(RunJs(view, QStringLiteral("window.__keys")));
    r.scrolled = RunJs(view, QStringLiteral("window.scrollY"));
    // One key at the press, then repeats from 300 ms on.
    r.perSecond = double(r.keys - 1) * 1000.0 / double(holdMs - 300);
    Form3->SpeedButton1Click();
    Pump(200);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // Qt is told of the program name only, which keeps the rounds argument from it. The
    // application object refers to this count for as long as it lives, so it is a variable
    // declared before `app`.
    int qtArgc = 1;
    KioskApplication app(qtArgc, argv);
    // Text that is not a number reads as 0 and is raised to 1 round; no argument means 3.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    InstallFontSubstitutions();
    const SettingsResult loaded =
        LoadKioskSettings(SettingsFilePath(QCoreApplication::applicationDirPath()));
    if (const auto* error = std::get_if<SettingsError>(&loaded)) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(error->Text()));
        return 2;
    }
    // Refers into `loaded`, which therefore has to stay alive until the windows are gone.
    const KioskSettings& settings = std::get<KioskSettings>(loaded);
    if (!StartWebKitPlatform()) {
        std::fprintf(stderr, "bench: no X display for the engine\n");
        return 1;
    }
    X11DesktopServices desktop(QStringLiteral("bench"));
    WebKitBrowserFactory browsers(settings);
    Platform platform{desktop, browsers, settings};
    app.SetExceptionBox(&desktop);
    if (!CreateWindowSet(platform))
        return 1;
    ShowMainWindow();
    // Lets the start-up work finish, so that it does not slow the first entries measured.
    Pump(2000);

    // Both catalogues append to this one list, to match the merged paint times.
    std::vector<double> loadedTimes;
    std::vector<double> paint = MeasureEntries(Form4, rounds, loadedTimes);
    std::vector<double> paint5 = MeasureEntries(Form5, rounds, loadedTimes);
    paint.insert(paint.end(), paint5.begin(), paint5.end());

    // The hold passed below is also spelled out in the table's label ("held 2 s"); change the two
    // together.
    std::vector<KeyRate> rates;
    for (int i = 0; i < rounds; ++i)
        rates.push_back(MeasureKeyRate(settings, desktop, 2000));

    std::printf("%-44s %10s %10s %10s %6s\n", "measure", "median", "p95", "max", "n");
    std::printf("%-44s %10.1f %10.1f %10.1f %6zu\n", "catalogue touch -> page painted (ms)",
                Percentile(paint, 0.5), Percentile(paint, 0.95), Percentile(paint, 1.0),
                paint.size());
    // These percentiles are taken on their own, so the median here may come from another touch
    // than the median above, and the difference of the two is not the paint time of any one touch.
    std::printf("%-44s %10.1f %10.1f %10.1f %6zu\n", "  of which: touch -> page loaded (ms)",
                Percentile(loadedTimes, 0.5), Percentile(loadedTimes, 0.95),
                Percentile(loadedTimes, 1.0), loadedTimes.size());
    // There is one sample per round. With the default 3 rounds, p95 falls on index 2 of 3 and
    // equals the maximum.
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
    // The windows go while the desktop, the browser factory and the application, all locals of
    // main, still exist.
    DestroyWindowSet();
    return 0;
}
