/*
 * Checks the text of the date label and the path chosen for the banner file. The label and address
 * tests compare DateLabelText and BannerAddress with tables of exact expected strings. The last
 * test builds a small directory tree on disk instead, because the answer of BannerToPlay depends
 * on where the settings file leads and where a banner exists. The tests share no state.
 */
#include "core/BannerAddress.h"
#include "core/DateText.h"

#include <QtTest>

class TestDateBanner : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs these slots by name: the one ending in _data fills the table, then its partner
    // runs once per row, so rename both together.
    void dateLabel_data();
    void dateLabel();
    void invalidDateGivesNoLabel();
    void bannerAddress_data();
    void bannerAddress();
    void operatorsBannerBesideTheSettings_data();
    void operatorsBannerBesideTheSettings();
};

void TestDateBanner::dateLabel_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("label");

    // Month and day carry no leading zero: 9 March gives "3月9日", not "03月09日". These first rows
    // cover both widths of each number, and a leap day.
    QTest::newRow("one-digit month and day")
        << QDate(2006, 3, 9) << QStringLiteral("2006年3月9日 星期四");
    QTest::newRow("two-digit month and day")
        << QDate(2006, 12, 25) << QStringLiteral("2006年12月25日 星期一");
    QTest::newRow("two-digit month, one-digit day")
        << QDate(2006, 10, 1) << QStringLiteral("2006年10月1日 星期日");
    QTest::newRow("one-digit month, two-digit day")
        << QDate(2008, 2, 29) << QStringLiteral("2008年2月29日 星期五");
    QTest::newRow("year with zeros") << QDate(2000, 1, 1) << QStringLiteral("2000年1月1日 星期六");
    // A week, Sunday to Saturday.
    QTest::newRow("Sunday") << QDate(2006, 10, 1) << QStringLiteral("2006年10月1日 星期日");
    QTest::newRow("Monday") << QDate(2006, 10, 2) << QStringLiteral("2006年10月2日 星期一");
    QTest::newRow("Tuesday") << QDate(2006, 10, 3) << QStringLiteral("2006年10月3日 星期二");
    QTest::newRow("Wednesday") << QDate(2006, 10, 4) << QStringLiteral("2006年10月4日 星期三");
    QTest::newRow("Thursday") << QDate(2006, 10, 5) << QStringLiteral("2006年10月5日 星期四");
    QTest::newRow("Friday") << QDate(2006, 10, 6) << QStringLiteral("2006年10月6日 星期五");
    QTest::newRow("Saturday") << QDate(2006, 10, 7) << QStringLiteral("2006年10月7日 星期六");
}

void TestDateBanner::dateLabel() {
    QFETCH(QDate, date);
    QFETCH(QString, label);
    const QString text = DateLabelText(date);
    QCOMPARE(text, label);
    // One blank, between "日" and the weekday name, and nowhere else.
    QCOMPARE(text.count(QLatin1Char(' ')), 1);
    // indexOf finds the first "日", the one after the day number; on a Sunday the weekday name ends
    // in a second one. In "2006年3月9日 星期四" it is at 8 and the blank at 9.
    QCOMPARE(text.indexOf(QLatin1Char(' ')), text.indexOf(u'日') + 1);
}

void TestDateBanner::invalidDateGivesNoLabel() {
    QVERIFY(DateLabelText(QDate()).isEmpty());
}

void TestDateBanner::bannerAddress_data() {
    QTest::addColumn<QString>("moduleFileName");
    QTest::addColumn<QString>("address");

    QTest::newRow("ordinary path")
        << QStringLiteral("/opt/kiosk/kiosk") << QStringLiteral("/opt/kiosk/循环播放.swf");
    QTest::newRow("root directory") << QStringLiteral("/kiosk") << QStringLiteral("/循环播放.swf");
    // Nothing follows the last slash, so the whole path stays and the name is appended.
    QTest::newRow("path ending in a separator")
        << QStringLiteral("/opt/kiosk/") << QStringLiteral("/opt/kiosk/循环播放.swf");
    QTest::newRow("relative path")
        << QStringLiteral("bin/kiosk") << QStringLiteral("bin/循环播放.swf");
    QTest::newRow("non-ASCII directory")
        << QStringLiteral("/opt/信息亭/kiosk") << QStringLiteral("/opt/信息亭/循环播放.swf");
    // The first character is never taken for the separator.
    QTest::newRow("no separator") << QStringLiteral("kiosk") << QStringLiteral("k循环播放.swf");
    // Without a "/" the path is cut back to its first character, here "C", however many
    // backslashes it has.
    QTest::newRow("backslash is no separator")
        << QStringLiteral("C:\\kiosk\\menu.exe") << QStringLiteral("C循环播放.swf");
    QTest::newRow("separator only") << QStringLiteral("/") << QStringLiteral("/循环播放.swf");
    QTest::newRow("one character") << QStringLiteral("k") << QStringLiteral("k循环播放.swf");
    // There is no first character to keep, which leaves the bare file name.
    QTest::newRow("empty") << QString() << QStringLiteral("循环播放.swf");
}

void TestDateBanner::bannerAddress() {
    QFETCH(QString, moduleFileName);
    QFETCH(QString, address);
    QCOMPARE(BannerAddress(moduleFileName), address);
}

// Installed, the settings file beside the kiosk is a link to /etc/kiosk/kiosk.ini: an operator's
// banner there survives an upgrade of the package, which replaces the one beside the kiosk.
void TestDateBanner::operatorsBannerBesideTheSettings_data() {
    QTest::addColumn<bool>("linked");      // the settings file beside the kiosk links elsewhere
    QTest::addColumn<QString>("bannerIn"); // "etc", "lib" (beside the kiosk) or "" (none)
    QTest::addColumn<QString>("played");   // "etc" or "lib"
    QTest::newRow("operator's banner, linked settings") << true << "etc"
                                                        << "etc";
    // With no banner in either directory the answer is still the path beside the kiosk, though no
    // file is there.
    QTest::newRow("no operator's banner") << true << ""
                                          << "lib";
    QTest::newRow("settings beside the kiosk, no link") << false << "lib"
                                                        << "lib";
}

void TestDateBanner::operatorsBannerBesideTheSettings() {
    QFETCH(bool, linked);
    QFETCH(QString, bannerIn);
    QFETCH(QString, played);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir etc(root.filePath(QStringLiteral("etc"))), lib(root.filePath(QStringLiteral("lib")));
    QVERIFY(QDir().mkpath(etc.path()) && QDir().mkpath(lib.path()));
    const QString banner = QString::fromUtf16(BannerFileName);
    QFile ini(etc.filePath(QStringLiteral("kiosk.ini")));
    // Opening for writing creates the file, which must exist: QFile::copy fails without a source,
    // and a link to it would dangle.
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.close();
    const QString settings = lib.filePath(QStringLiteral("kiosk.ini"));
    if (linked)
        QVERIFY(QFile::link(ini.fileName(), settings));
    else
        QVERIFY(QFile::copy(ini.fileName(), settings));
    if (!bannerIn.isEmpty()) {
        QFile file(QDir(root.filePath(bannerIn)).filePath(banner));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString executable = lib.filePath(QStringLiteral("kiosk"));
    // A banner reached through the link is expected under its resolved path, which differs from
    // etc.path() when the temporary directory itself lies behind a symbolic link; the one beside
    // the kiosk is expected as spelled.
    const QString expected = played == QLatin1String("etc")
                                 ? QDir(QFileInfo(etc.path()).canonicalFilePath()).filePath(banner)
                                 : lib.filePath(banner);
    QCOMPARE(BannerToPlay(executable, settings), expected);
}

QTEST_APPLESS_MAIN(TestDateBanner)
#include "test_date_banner.moc"
