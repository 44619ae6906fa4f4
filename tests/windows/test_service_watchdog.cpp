// The kiosk's word to systemd through its notification socket: READY=1 once the main menu is
// painted, WATCHDOG=1 from the event loop at a third of the interval systemd gives, none while
// the loop is stopped, and nothing at all without systemd.
#include "app/ServiceWatchdog.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// systemd's end of the socket: a datagram socket that NOTIFY_SOCKET names.
class NotifySocket {
public:
    NotifySocket() {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(dir_.filePath(QStringLiteral("notify")));
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        qputenv("NOTIFY_SOCKET", path);
    }
    ~NotifySocket() {
        qunsetenv("NOTIFY_SOCKET");
        qunsetenv("WATCHDOG_USEC");
        qunsetenv("WATCHDOG_PID");
        close(fd_);
    }
    bool Bound() const { return bound_; }
    // The messages received so far.
    QStringList Take() {
        char buffer[512];
        ssize_t n;
        while ((n = recv(fd_, buffer, sizeof buffer, 0)) > 0)
            received_ << QString::fromUtf8(buffer, int(n));
        return std::exchange(received_, {});
    }

private:
    QTemporaryDir dir_;
    int fd_ = -1;
    bool bound_ = false;
    QStringList received_;
};

} // namespace

class ServiceWatchdogTest : public QObject {
    Q_OBJECT
private slots:
    void readyOnceTheWindowIsPaintedAndPingsFromTheLoop() {
        NotifySocket systemd;
        QVERIFY(systemd.Bound());
        qputenv("WATCHDOG_USEC", "300000");
        ServiceWatchdog watchdog;
        QCOMPARE(watchdog.PingIntervalMs(), 100);
        QCOMPARE(systemd.Take(), QStringList{QStringLiteral("WATCHDOG=1")});

        QWidget menu;
        watchdog.ReadyWhenPainted(&menu);
        QCoreApplication::processEvents();
        QVERIFY(!systemd.Take().contains(QStringLiteral("READY=1")));
        menu.show();
        QStringList seen;
        QTRY_VERIFY_WITH_TIMEOUT((seen += systemd.Take()).contains(QStringLiteral("READY=1")),
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT((seen += systemd.Take()).count(QStringLiteral("WATCHDOG=1")) >= 3,
                                 5000);
        // Ready once, however often the window is painted again.
        menu.update();
        QTRY_VERIFY_WITH_TIMEOUT((seen += systemd.Take()).count(QStringLiteral("WATCHDOG=1")) >= 5,
                                 5000);
        QCOMPARE(seen.count(QStringLiteral("READY=1")), 1);

        // A stopped loop (a deadlock, a busy loop) sends nothing: systemd's watchdog sees it.
        systemd.Take();
        QThread::msleep(500); // the loop kept from running, not a wait for a result
        QCOMPARE(systemd.Take(), QStringList());
        QStringList after;
        QTRY_VERIFY_WITH_TIMEOUT((after += systemd.Take()).contains(QStringLiteral("WATCHDOG=1")),
                                 5000);
    }

    // Without systemd (no socket, no interval), or an interval meant for another process (the
    // session's), nothing is sent and nothing fails.
    void noWatchdog_data() {
        QTest::addColumn<QByteArray>("usec");
        QTest::addColumn<QByteArray>("pid");
        QTest::newRow("no watchdog") << QByteArray() << QByteArray();
        QTest::newRow("the session's watchdog") << QByteArray("300000") << QByteArray("1");
    }
    void noWatchdog() {
        QFETCH(QByteArray, usec);
        QFETCH(QByteArray, pid);
        NotifySocket systemd;
        if (!usec.isEmpty())
            qputenv("WATCHDOG_USEC", usec);
        if (!pid.isEmpty())
            qputenv("WATCHDOG_PID", pid);
        ServiceWatchdog watchdog;
        QCOMPARE(watchdog.PingIntervalMs(), 0);
        // No first ping either (a watchdog's first one goes at once).
        QCoreApplication::processEvents();
        QCOMPARE(systemd.Take(), QStringList());
    }

    void nothingWithoutSystemd() {
        qunsetenv("NOTIFY_SOCKET");
        qputenv("WATCHDOG_USEC", "300000");
        ServiceWatchdog watchdog;
        QWidget menu;
        watchdog.ReadyWhenPainted(&menu);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QTest::qWait(300); // a few pings' time: pings into no socket fail quietly
        qunsetenv("WATCHDOG_USEC");
    }
};

QTEST_MAIN(ServiceWatchdogTest)
#include "test_service_watchdog.moc"
