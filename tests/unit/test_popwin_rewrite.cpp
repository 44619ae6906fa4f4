#include "core/PopWinRewrite.h"

#include <QtTest>

namespace {
const QString Portal = QStringLiteral("http://10.12.8.20");
}

class TestPopWinRewrite : public QObject {
    Q_OBJECT

private slots:
    void rewritesTheFirstArgument_data();
    void rewritesTheFirstArgument();
    void leavesOtherTextsAlone_data();
    void leavesOtherTextsAlone();
};

void TestPopWinRewrite::rewritesTheFirstArgument_data() {
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("path"); // what follows the portal server address

    QTest::newRow("single quotes")
        << QStringLiteral("javascript:popWin('/a/b.htm')") << QStringLiteral("/a/b.htm");
    QTest::newRow("double quotes")
        << QStringLiteral("javascript:popWin(\"/a/b.htm\")") << QStringLiteral("/a/b.htm");
    QTest::newRow("further arguments")
        << QStringLiteral("javascript:popWin('/a.htm','w',600,400)") << QStringLiteral("/a.htm");
    QTest::newRow("further arguments, double quotes")
        << QStringLiteral("javascript:popWin(\"/a.htm\",\"w\",600,400)")
        << QStringLiteral("/a.htm");
    QTest::newRow("blanks around the arguments")
        << QStringLiteral("javascript:popWin( '/a.htm' , 'w' )") << QStringLiteral("/a.htm");
    QTest::newRow("no quotes") << QStringLiteral("javascript:popWin(/a.htm)")
                               << QStringLiteral("/a.htm");
    QTest::newRow("no quotes, further arguments, blanks")
        << QStringLiteral("javascript:popWin( /a.htm ,600,400)") << QStringLiteral("/a.htm");
    QTest::newRow("text before the call")
        << QStringLiteral("xjavascript:popWin('/a.htm')") << QStringLiteral("/a.htm");
    QTest::newRow("status message before the call")
        << QStringLiteral("Shortcut to javascript:popWin('/x/y.asp?id=7')")
        << QStringLiteral("/x/y.asp?id=7");
    QTest::newRow("comma and bracket inside the quotes")
        << QStringLiteral("javascript:popWin('/list(2),a.htm','w')")
        << QStringLiteral("/list(2),a.htm");
    QTest::newRow("other quote inside the quotes")
        << QStringLiteral("javascript:popWin(\"/it's.htm\")") << QStringLiteral("/it's.htm");
    QTest::newRow("second call ignored")
        << QStringLiteral("javascript:popWin('/a.htm');popWin('/b.htm')")
        << QStringLiteral("/a.htm");
    // The engine hands a quote after "?" percent-encoded.
    QTest::newRow("%27 after the query mark")
        << QStringLiteral("javascript:popWin('/show.asp?id=12%27)")
        << QStringLiteral("/show.asp?id=12");
    QTest::newRow("%27 for both quotes, further arguments")
        << QStringLiteral("javascript:popWin(%27/show.asp?id=12%27,%27w%27)")
        << QStringLiteral("/show.asp?id=12");
    QTest::newRow("encoded blank")
        << QStringLiteral("javascript:popWin('/a%20b.htm')") << QStringLiteral("/a b.htm");
    QTest::newRow("encoded UTF-8") << QStringLiteral("javascript:popWin('/%E5%B2%9A%E5%B7%9D.htm')")
                                   << QStringLiteral("/岚川.htm");
    QTest::newRow("encoded brackets of the call")
        << QStringLiteral("javascript:popWin%28'/a.htm'%29") << QStringLiteral("/a.htm");

    // Malformed calls give the portal server alone.
    QTest::newRow("no closing bracket")
        << QStringLiteral("javascript:popWin('/a.htm'") << QString();
    QTest::newRow("no closing bracket, no quotes")
        << QStringLiteral("javascript:popWin(/a.htm") << QString();
    QTest::newRow("no closing bracket after further arguments")
        << QStringLiteral("javascript:popWin('/a.htm','w'") << QString();
    QTest::newRow("bracket only inside unclosed quotes")
        << QStringLiteral("javascript:popWin('/a.htm)") << QString();
    QTest::newRow("nothing after the call") << QStringLiteral("javascript:popWin(") << QString();
    QTest::newRow("empty quotes") << QStringLiteral("javascript:popWin('')") << QString();
    QTest::newRow("empty double quotes, further arguments")
        << QStringLiteral("javascript:popWin(\"\",'w')") << QString();
    QTest::newRow("no argument") << QStringLiteral("javascript:popWin()") << QString();
    QTest::newRow("blank argument") << QStringLiteral("javascript:popWin( ,1)") << QString();
}

void TestPopWinRewrite::rewritesTheFirstArgument() {
    QFETCH(QString, statusText);
    QFETCH(QString, path);
    QString rewritten = QStringLiteral("(before)");
    QVERIFY(RewritePopWin(statusText, Portal, rewritten));
    QCOMPARE(rewritten, Portal + path);
}

void TestPopWinRewrite::leavesOtherTextsAlone_data() {
    QTest::addColumn<QString>("statusText");
    QTest::newRow("empty") << QString();
    QTest::newRow("web address") << QStringLiteral("http://10.12.8.20/a.htm");
    QTest::newRow("other script") << QStringLiteral("javascript:openWin('/a.htm')");
    QTest::newRow("other letter case") << QStringLiteral("javascript:popwin('/a.htm')");
    QTest::newRow("capitalised scheme") << QStringLiteral("JavaScript:popWin('/a.htm')");
    QTest::newRow("blank inside the literal") << QStringLiteral("javascript: popWin('/a.htm')");
    QTest::newRow("no bracket") << QStringLiteral("javascript:popWin");
}

void TestPopWinRewrite::leavesOtherTextsAlone() {
    QFETCH(QString, statusText);
    QString rewritten;
    QVERIFY(!RewritePopWin(statusText, Portal, rewritten));
}

QTEST_APPLESS_MAIN(TestPopWinRewrite)
#include "test_popwin_rewrite.moc"
