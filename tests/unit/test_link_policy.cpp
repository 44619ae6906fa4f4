/*
 * Checks which addresses the kiosk's allow-list lets load in place and which it also lets stand in
 * for a new window. The shared tables pair an address with an expected verdict; Check() hands the
 * address to Judge(), which puts both questions to one policy and folds the two answers into one
 * value. Tests that need other settings take a fresh fixture, alter it and build a policy of their
 * own. One more table tests IsScriptAddress() by itself, without a policy.
 */
#include "TestSettings.h"
#include "core/KioskSettings.h"
#include "core/LinkPolicy.h"

#include <QUrl>
#include <QtTest>

namespace {

// The shared policy and the tests that alter settings all start from this one base. Rows that
// spell out /srv/kiosk/content rely on the directory given here, so the two must change together.
KioskSettings Fixture() {
    return TestSettings(QStringLiteral("/srv/kiosk/content"));
}

} // namespace

// Qt Test runs the private slots as tests; Judge(), Columns() and Check() are ordinary private
// methods, so it does not take them for tests. A slot whose name ends in _data fills the table for
// the slot named without that ending, which then runs once per row. Renaming one of the pair alone
// would leave the test without its rows.
class TestLinkPolicy : public QObject {
    Q_OBJECT

public:
    // Both tests at once: where an address may go in place, and whether it may stand in for a
    // new window.
    enum class Verdict { Refused, NavigationOnly, Both, NewWindowOnly };
    // Makes the enum known to Qt's meta-type system, so it can be a table column without a
    // separate declaration, and lets a failed QCOMPARE print the verdict's name instead of a bare
    // number.
    Q_ENUM(Verdict)

private:
    // Must stay declared before policy_: members are initialised in the order of their
    // declaration, and the policy is constructed from these settings.
    const KioskSettings settings_ = Fixture();
    const LinkPolicy policy_{settings_};

    // Puts both questions to the policy every time, even when the first answer is no. An address
    // that is allowed as a new window but not in place therefore shows up as a verdict of its own
    // instead of passing for a refusal.
    Verdict Judge(const QString& address) const {
        const bool navigation = policy_.AllowsNavigation(address);
        const bool newWindow = policy_.AllowsNewWindow(address);
        if (navigation && newWindow)
            return Verdict::Both;
        if (navigation)
            return Verdict::NavigationOnly;
        if (newWindow)
            return Verdict::NewWindowOnly; // never right: the new-window test is the narrower
        return Verdict::Refused;
    }

    // The column names and types here must match the QFETCH lines in Check(), which look the
    // values up by name while the test runs.
    static void Columns() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<Verdict>("expected");
    }

    // A failed QCOMPARE returns from this method only, not from the slot that called it. The slots
    // that use it do nothing else, so no later step runs on a failed row.
    void Check() const {
        QFETCH(QString, address);
        QFETCH(Verdict, expected);
        QCOMPARE(Judge(address), expected);
    }

private slots:
    // Each slot with a one-line body shares Check() and differs only in its table. The slots
    // defined further down use other columns, build their own policy or loop over addresses
    // without a table.
    void eachClauseAlone_data();
    void eachClauseAlone() { Check(); }
    void regionLabelThenSuffix_data();
    void regionLabelThenSuffix() { Check(); }
    void fragmentsCountOnlyWhereTheyBelong_data();
    void fragmentsCountOnlyWhereTheyBelong() { Check(); }
    void scriptAddresses_data();
    void scriptAddresses() { Check(); }
    void whatIsAScriptAddress_data();
    void whatIsAScriptAddress();
    void localFiles_data();
    void localFiles() { Check(); }
    void hostsAtLabelBoundaries_data();
    void hostsAtLabelBoundaries() { Check(); }
    void hostsAsTheEngineLoadsThem_data();
    void hostsAsTheEngineLoadsThem() { Check(); }
    void weatherHost_data();
    void weatherHost();
    void emptyAndBuiltInPages_data();
    void emptyAndBuiltInPages() { Check(); }
    void kioskOwnAddressesPass();
    void emptyFragmentsMatchNothing();
};

void TestLinkPolicy::eachClauseAlone_data() {
    Columns();
    QTest::newRow("first region label + suffix")
        << QStringLiteral("http://www.lanchuan.gov.cn/index.htm") << Verdict::Both;
    QTest::newRow("second region label + suffix")
        << QStringLiteral("http://www.songlin.gov.cn/") << Verdict::Both;
    QTest::newRow("third region label + suffix, https, query")
        << QStringLiteral("https://zw.minjiang.gov.cn/a/b.asp?c=1&d=2") << Verdict::Both;
    // Passes without the government suffix: the host ends in the city domain, and that is enough
    // by itself for both tests.
    QTest::newRow("city domain") << QStringLiteral("http://news.lanchuan.cn/2006/03/a.htm")
                                 << Verdict::Both;
    QTest::newRow("portal server")
        << QStringLiteral("http://10.12.8.20/portal/list.asp?p=2") << Verdict::Both;
    QTest::newRow("portal server with a port")
        << QStringLiteral("http://10.12.8.20:8080/a.htm") << Verdict::Both;
    // There is no host to judge here; the scheme alone earns the address both permissions.
    QTest::newRow("script address") << QStringLiteral("javascript:void(0)") << Verdict::Both;
    QTest::newRow("weather page") << QStringLiteral(
                                         "http://www.weather.example/weather/59134.shtml")
                                  << Verdict::NavigationOnly;
    // The weather fragment is matched by containment in the path: /mweather/59134/ holds
    // weather/59134 although its first folder has another name. The fixture ties that path to no
    // particular host; weatherHost() covers the case where one is set.
    QTest::newRow("weather page, https")
        << QStringLiteral("https://m.weather.example/mweather/59134/") << Verdict::NavigationOnly;
    QTest::newRow("blank page as file address")
        << QStringLiteral("file:///srv/kiosk/content/blank.html") << Verdict::NavigationOnly;
    // The same page as in the row before, without a scheme. BlankPage() yields such a plain path,
    // so the policy has to accept both spellings.
    QTest::newRow("blank page as local path")
        << QStringLiteral("/srv/kiosk/content/blank.html") << Verdict::NavigationOnly;
    QTest::newRow("unrelated site")
        << QStringLiteral("http://www.example.com/") << Verdict::Refused;
}

// The government clause needs two things of the same host: the suffix at its end and a region
// label to the left of it. These rows take away one half at a time, or move it into the path or
// the query, and a few add another clause to show that the clauses are judged independently.
void TestLinkPolicy::regionLabelThenSuffix_data() {
    Columns();
    QTest::newRow("label without suffix")
        << QStringLiteral("http://www.lanchuan.com/") << Verdict::Refused;
    QTest::newRow("suffix without label")
        << QStringLiteral("http://www.beijing.gov.cn/") << Verdict::Refused;
    // Clause 1 fails (no label), clause 5 still holds: loads in place, but never as a new window.
    QTest::newRow("suffix without label, weather path")
        << QStringLiteral("http://www.beijing.gov.cn/weather/59134.htm") << Verdict::NavigationOnly;
    // Clause 1 fails (no label left of the suffix), clause 2 holds.
    QTest::newRow("suffix without label, city domain")
        << QStringLiteral("http://www.gov.cn.lanchuan.cn/") << Verdict::Both;
    QTest::newRow("label without suffix, weather path")
        << QStringLiteral("http://www.songlin.org/weather/59134") << Verdict::NavigationOnly;
    QTest::newRow("label in host, suffix only in path")
        << QStringLiteral("http://www.lanchuan.example/.gov.cn/") << Verdict::Refused;
    QTest::newRow("suffix in host, label only in query")
        << QStringLiteral("http://www.beijing.gov.cn/?from=.lanchuan") << Verdict::Refused;
    // Containment: a label that only begins a longer domain label still counts.
    QTest::newRow("label begins a longer label")
        << QStringLiteral("http://www.lanchuanxian.gov.cn/") << Verdict::Both;
    // Only the last of the three region labels occurs here, as the beginning of minjiangqu, so the
    // search may not stop at the first label that fails.
    QTest::newRow("later label only")
        << QStringLiteral("http://gs.minjiangqu.gov.cn/a.htm") << Verdict::Both;
    // The label need not touch the suffix: zw stands between .lanchuan and .gov.cn, and the host
    // still qualifies.
    QTest::newRow("label further left of the suffix")
        << QStringLiteral("http://a.lanchuan.zw.gov.cn/") << Verdict::Both;
    // The label is written with the full stop before it: a host that starts with it has none.
    QTest::newRow("label as the host's first label")
        << QStringLiteral("http://lanchuan.gov.cn/") << Verdict::Refused;
    // Nothing is left of the suffix, so there is no room for a region label.
    QTest::newRow("suffix alone") << QStringLiteral("http://gov.cn/") << Verdict::Refused;
    // Hosts arrive lower-cased from the engine and from QUrl alike.
    QTest::newRow("host written in capitals")
        << QStringLiteral("HTTP://WWW.LANCHUAN.GOV.CN/") << Verdict::Both;
}

// Each allowed fragment is put into a part of the address that does not decide where the page
// comes from. The host that would be contacted is evil.example in nearly every row, and a policy
// that searched the whole address string would let these through.
void TestLinkPolicy::fragmentsCountOnlyWhereTheyBelong_data() {
    Columns();
    QTest::newRow("label + suffix in query")
        << QStringLiteral("http://evil.example/?q=.lanchuan.gov.cn") << Verdict::Refused;
    QTest::newRow("city domain in query")
        << QStringLiteral("http://evil.example/search?site=lanchuan.cn") << Verdict::Refused;
    QTest::newRow("portal server in query")
        << QStringLiteral("http://evil.example/go?to=http://10.12.8.20/") << Verdict::Refused;
    QTest::newRow("label + suffix after the hash sign")
        << QStringLiteral("http://evil.example/#www.lanchuan.gov.cn") << Verdict::Refused;
    QTest::newRow("every host fragment in the path")
        << QStringLiteral("http://evil.example/www.lanchuan.gov.cn/lanchuan.cn/10.12.8.20/")
        << Verdict::Refused;
    // All that stands before the @ is a user name; the host is evil.example.
    QTest::newRow("label + suffix as userinfo")
        << QStringLiteral("http://www.lanchuan.gov.cn@evil.example/") << Verdict::Refused;
    QTest::newRow("portal server as userinfo with password")
        << QStringLiteral("http://10.12.8.20:80@evil.example/") << Verdict::Refused;
    // The engine would read the host before the backslash; QUrl reads it after the "@". Either
    // way the address is refused here, and the engine never reports such a form.
    QTest::newRow("userinfo after a backslash")
        << QStringLiteral("http://www.lanchuan.gov.cn\\@evil.example/") << Verdict::Refused;
    QTest::newRow("weather fragment in query")
        << QStringLiteral("http://evil.example/?p=weather/59134") << Verdict::Refused;
    // The host ends the word weather with a full stop, and the path is only /59134. The fragment
    // weather/59134 has to stand in the path as a whole.
    QTest::newRow("weather fragment in host")
        << QStringLiteral("http://weather.example/59134") << Verdict::Refused;
    QTest::newRow("blank page name on a web site")
        << QStringLiteral("http://evil.example/blank.html") << Verdict::Refused;
    // A data address carries its own content and has no host, so the allowed names inside that
    // content count for nothing.
    QTest::newRow("data address naming allowed sites")
        << QStringLiteral("data:text/html,<a href=http://www.lanchuan.gov.cn/>weather/59134</a>")
        << Verdict::Refused;
}

// An allowed name inside a longer host is not that host: each row here passed when fragments
// were matched by containment.
void TestLinkPolicy::hostsAtLabelBoundaries_data() {
    Columns();
    QTest::newRow("portal address inside a longer address")
        << QStringLiteral("http://110.12.8.201/") << Verdict::Refused;
    QTest::newRow("portal address extended by a digit")
        << QStringLiteral("http://10.12.8.200/") << Verdict::Refused;
    // The numbers are only the leftmost labels of a name under example.net; whoever runs that
    // domain decides where it points.
    QTest::newRow("portal address as the start of a name")
        << QStringLiteral("http://10.12.8.20.example.net/") << Verdict::Refused;
    QTest::newRow("city domain followed by another domain")
        << QStringLiteral("http://lanchuan.cn.example.net/") << Verdict::Refused;
    // The host ends in the characters lanchuan.cn, but the one before them is an l and not a full
    // stop, so this is a different domain.
    QTest::newRow("city domain at the end of a longer label")
        << QStringLiteral("http://evillanchuan.cn/") << Verdict::Refused;
    // Fails two clauses at once: the label is cnlanchuan, so the city domain does not start at a
    // full stop, and .gov.cn is not the end of the host.
    QTest::newRow("city domain inside a label")
        << QStringLiteral("http://www.gov.cnlanchuan.cn/") << Verdict::Refused;
    QTest::newRow("label + suffix followed by another domain")
        << QStringLiteral("http://www.lanchuan.gov.cn.example.net/") << Verdict::Refused;
    // The last label is cnx. The suffix must end where the host ends, not merely occur in it.
    QTest::newRow("label + suffix followed by another label")
        << QStringLiteral("http://www.lanchuan.gov.cnx/") << Verdict::Refused;
    // Label and suffix are both present but in the wrong order, and the host does not end in the
    // suffix.
    QTest::newRow("label right of the suffix")
        << QStringLiteral("http://www.gov.cn.lanchuan/") << Verdict::Refused;
    // Refused although the mapped form carries the same four numbers: only the IPv4 spellings
    // count as the portal server.
    QTest::newRow("IPv4-mapped IPv6 portal address")
        << QStringLiteral("http://[::ffff:10.12.8.20]/") << Verdict::Refused;

    // What must stay allowed.
    QTest::newRow("longer label that starts with a region label")
        << QStringLiteral("http://www.lanchuanx.gov.cn/") << Verdict::Both;
    QTest::newRow("city domain under its own name")
        << QStringLiteral("http://news.lanchuan.cn/") << Verdict::Both;
    // The city domain needs no label before it: the host may equal it or end in it after a full
    // stop.
    QTest::newRow("city domain as the whole host")
        << QStringLiteral("http://lanchuan.cn/") << Verdict::Both;
    QTest::newRow("city domain, deeper name")
        << QStringLiteral("http://a.b.lanchuan.cn/x.htm") << Verdict::Both;
    QTest::newRow("portal server with its port")
        << QStringLiteral("http://10.12.8.20:8080/portal/") << Verdict::Both;
    QTest::newRow("portal server, https with its port")
        << QStringLiteral("https://10.12.8.20:8443/") << Verdict::Both;
}

// The host is judged as the engine will load it, however the address writes it.
void TestLinkPolicy::hostsAsTheEngineLoadsThem_data() {
    Columns();
    // IPv4 forms: a browser reads each as the dotted quad.
    QTest::newRow("decimal form of another address")
        << QStringLiteral("http://2130706502/") << Verdict::Refused;
    QTest::newRow("octal part: 010 is 8")
        << QStringLiteral("http://010.12.8.20/") << Verdict::Refused;
    // Octal 020 is 2 x 8 = 16, so the address is 10.12.8.16.
    QTest::newRow("octal last part: 020 is 16")
        << QStringLiteral("http://10.12.8.020/") << Verdict::Refused;
    QTest::newRow("hex first part of the portal server")
        << QStringLiteral("http://0x0a.12.8.20/") << Verdict::Both;
    // 10 x 16777216 + 12 x 65536 + 8 x 256 + 20 = 168560660, the portal server's four parts as a
    // single number.
    QTest::newRow("decimal form of the portal server")
        << QStringLiteral("http://168560660/") << Verdict::Both;
    // Two hex digits for each part: 0a, 0c, 08 and 14 are 10, 12, 8 and 20. The leading zero of 0a
    // is dropped.
    QTest::newRow("hex form of the portal server")
        << QStringLiteral("http://0xa0c0814/a.htm") << Verdict::Both;
    // With three parts the last one fills the remaining two bytes: 8 x 256 + 20 = 2068.
    QTest::newRow("short form of the portal server")
        << QStringLiteral("http://10.12.2068/") << Verdict::Both;
    // Octal 012, 014, 010 and 024 are 10, 12, 8 and 20, so here the leading zeros lead to the
    // portal server and not away from it.
    QTest::newRow("octal form of the portal server")
        << QStringLiteral("http://012.014.010.024/") << Verdict::Both;
    QTest::newRow("portal server with a trailing dot")
        << QStringLiteral("http://10.12.8.20./") << Verdict::Both;
    QTest::newRow("hex form with a trailing dot")
        << QStringLiteral("http://0xa0c0814./") << Verdict::Both;
    // A browser refuses a host that ends in a number but is no IPv4 address.
    QTest::newRow("five numeric parts")
        << QStringLiteral("http://10.12.8.20.0/") << Verdict::Refused;
    // 276 does not fit in one byte. Cutting it down to eight bits would give 276 - 256 = 20 and
    // turn it into the portal server, so it has to be refused and not wrapped.
    QTest::newRow("part out of range") << QStringLiteral("http://10.12.8.276/") << Verdict::Refused;
    // The leading zero announces octal, and 9 is no octal digit; the part must not fall back to
    // decimal.
    QTest::newRow("invalid octal digit")
        << QStringLiteral("http://10.12.8.09/") << Verdict::Refused;

    // Names: trailing dot, letter case, IDNA.
    QTest::newRow("trailing dot") << QStringLiteral("http://www.lanchuan.gov.cn./")
                                  << Verdict::Both;
    QTest::newRow("city domain with a trailing dot")
        << QStringLiteral("http://news.lanchuan.cn./") << Verdict::Both;
    QTest::newRow("mixed case") << QStringLiteral("http://WWW.LanChuan.GOV.cn/") << Verdict::Both;
    QTest::newRow("ideographic full stops")
        << QString::fromUtf8("http://www.lanchuan。gov。cn/") << Verdict::Both;
    QTest::newRow("full-width and half-width full stops")
        << QString::fromUtf8("http://news．lanchuan｡cn/") << Verdict::Both;
    // IDNA maps the full-width letters to plain ASCII, which makes the host lanchuan.cn.
    QTest::newRow("full-width letters")
        << QString::fromUtf8("http://ｌａｎｃｈｕａｎ.cn/") << Verdict::Both;
    QTest::newRow("ideographic full stops hiding another domain")
        << QString::fromUtf8("http://lanchuan。cn。example。net/") << Verdict::Refused;
    // The three encoded bytes are the UTF-8 form of the ideographic full stop. Once decoded, the
    // host goes on after cn and ends in example.net.
    QTest::newRow("encoded ideographic full stop hiding another domain")
        << QStringLiteral("http://www.lanchuan.gov.cn%E3%80%82example.net/") << Verdict::Refused;
    // %2e decodes to a full stop, which gives lanchuan.cn.example.net.
    QTest::newRow("encoded full stop hiding another domain")
        << QStringLiteral("http://lanchuan.cn%2eexample.net/") << Verdict::Refused;
    QTest::newRow("invisible character before another domain")
        << QString::fromUtf8("http://www.lanchuan.gov.cn​.example.net/") << Verdict::Refused;
    QTest::newRow("look-alike letter (Cyrillic a)")
        << QString::fromUtf8("http://www.lanchuаn.gov.cn/") << Verdict::Refused;
    // The same kind of look-alike in its ASCII form. The plain letters before the last hyphen
    // spell lanchun, one short, because the foreign letter is coded in the part after it.
    QTest::newRow("look-alike letter, punycode")
        << QStringLiteral("http://www.xn--lanchun-7fg.gov.cn/") << Verdict::Refused;
    // A label outside ASCII is no obstacle by itself; what counts is that the host ends in the
    // city domain after a full stop.
    QTest::newRow("international name under the city domain")
        << QString::fromUtf8("http://新闻.lanchuan.cn/") << Verdict::Both;
    // Refused on either reading: taken as a separator, the host would end in example; taken as an
    // ordinary character, the last label is not cn.
    QTest::newRow("one-dot leader is no full stop")
        << QString::fromUtf8("http://www.lanchuan.gov.cn․example/") << Verdict::Refused;
}

// Uses columns of its own because the weather host changes from row to row. With no host set the
// path alone decides; with one set, host and path must both match.
void TestLinkPolicy::weatherHost_data() {
    QTest::addColumn<QString>("weatherHost");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    const QString host = QStringLiteral("www.weather.example");
    QTest::newRow("unset: any site's path")
        << QString() << "http://evil.example/weather/59134/x.htm" << true;
    QTest::newRow("set: the weather site")
        << host << "http://www.weather.example/weather/59134.shtml" << true;
    // Letter case, the dot at the end and the port all drop out before the host is compared.
    QTest::newRow("set: the weather site, port, trailing dot")
        << host << "http://WWW.weather.example.:8080/weather/59134" << true;
    QTest::newRow("set: another site's path")
        << host << "http://evil.example/weather/59134/x.htm" << false;
    QTest::newRow("set: the weather host inside a longer one")
        << host << "http://www.weather.example.evil.example/weather/59134" << false;
    // The weather host is matched exactly. Unlike the city domain, it does not take in the names
    // below it.
    QTest::newRow("set: under the weather host")
        << host << "http://m.www.weather.example/weather/59134" << false;
    QTest::newRow("set: the weather site, wrong path")
        << host << "http://www.weather.example/weather/12345" << false;
}

// Sets the host before building the policy, so each row gets a policy made from its own settings.
// The shared policy_ keeps the plain fixture and cannot serve here.
void TestLinkPolicy::weatherHost() {
    QFETCH(QString, weatherHost);
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    KioskSettings settings = Fixture();
    settings.WeatherHost = weatherHost;
    const LinkPolicy policy(settings);
    QCOMPARE(policy.AllowsNavigation(address), allowed);
    // Never a clause of the new-window test.
    QVERIFY(!policy.AllowsNewWindow(address));
}

// The allow-list takes a script address only with the scheme in lower case and at the very start.
// Any script behind that scheme passes; the text after the colon is not judged.
void TestLinkPolicy::scriptAddresses_data() {
    Columns();
    QTest::newRow("popWin link") << QStringLiteral("javascript:popWin('/a.htm')") << Verdict::Both;
    QTest::newRow("window close") << QStringLiteral("javascript:window.close()") << Verdict::Both;
    QTest::newRow("window close, no brackets")
        << QStringLiteral("javascript:window.close") << Verdict::Both;
    QTest::newRow("capitalised scheme")
        << QStringLiteral("JavaScript:alert(1)") << Verdict::Refused;
    QTest::newRow("scheme in capitals") << QStringLiteral("JAVASCRIPT:void(0)") << Verdict::Refused;
    QTest::newRow("word in the path")
        << QStringLiteral("http://evil.example/javascript:alert(1)") << Verdict::Refused;
    QTest::newRow("word in the host")
        << QStringLiteral("http://javascript.example/") << Verdict::Refused;
    QTest::newRow("inside a data address")
        << QStringLiteral("data:text/html,javascript:alert(1)") << Verdict::Refused;
    QTest::newRow("scheme without colon") << QStringLiteral("javascriptx") << Verdict::Refused;
}

// The one reading of a script address that the control, the page scripts, the web window and
// the allow-list share: by its scheme alone, in any letter case as a browser reads it, or in the
// lower case the allow-list is written in.
void TestLinkPolicy::whatIsAScriptAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("anyCase");
    QTest::addColumn<bool>("lowerCase");

    // Columns are address, any letter case, lower case only. A row that is true in the second must
    // be true in the first as well, since the strict reading only narrows the loose one.
    QTest::newRow("script") << "javascript:void(0)" << true << true;
    QTest::newRow("empty script") << "javascript:" << true << true;
    QTest::newRow("window close") << "javascript:window.close()" << true << true;
    QTest::newRow("capitalised scheme") << "JavaScript:alert(1)" << true << false;
    QTest::newRow("scheme in capitals") << "JAVASCRIPT:void(0)" << true << false;
    QTest::newRow("one capital inside") << "javaScript:void(0)" << true << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("scheme without colon") << "javascript" << false << false;
    QTest::newRow("longer scheme") << "javascriptx:void(0)" << false << false;
    QTest::newRow("scheme after a letter") << "xjavascript:void(0)" << false << false;
    // The page scripts strip what the engine strips before they report a link.
    QTest::newRow("leading blank") << " javascript:void(0)" << false << false;
    QTest::newRow("word in the path")
        << "http://evil.example/javascript:alert(1)" << false << false;
    QTest::newRow("inside a data address")
        << "data:text/html,javascript:alert(1)" << false << false;
    QTest::newRow("other script scheme") << "vbscript:msgbox(1)" << false << false;
}

// Calls the function without its second argument first, which pins the default to ignoring letter
// case; the allow-list's stricter reading has to be asked for.
void TestLinkPolicy::whatIsAScriptAddress() {
    QFETCH(QString, address);
    QFETCH(bool, anyCase);
    QFETCH(bool, lowerCase);
    QCOMPARE(IsScriptAddress(address), anyCase);
    QCOMPARE(IsScriptAddress(address, Qt::CaseSensitive), lowerCase);
}

// A file address passes on the blank page's name in its path and on nothing else: not on the host,
// the query, the part after the hash sign or the weather path. None may become a new window.
void TestLinkPolicy::localFiles_data() {
    Columns();
    QTest::newRow("system file") << QStringLiteral("file:///etc/passwd") << Verdict::Refused;
    QTest::newRow("system file, name in query")
        << QStringLiteral("file:///etc/passwd?blank.html") << Verdict::Refused;
    QTest::newRow("system file, name after hash")
        << QStringLiteral("file:///etc/passwd#blank.html") << Verdict::Refused;
    // The path is judged after its dot segments are resolved. The four steps up remove blank.html,
    // content, kiosk and srv, which leaves /etc/passwd.
    QTest::newRow("dot segments out of the blank page")
        << QStringLiteral("file:///srv/kiosk/content/blank.html/../../../../etc/passwd")
        << Verdict::Refused;
    // %2E is a full stop, so these are two steps up as well: the path becomes /srv/kiosk/x.htm and
    // no longer holds the page's name.
    QTest::newRow("encoded dot segments")
        << QStringLiteral("file:///srv/kiosk/content/blank.html/%2E%2E/%2E%2E/x.htm")
        << Verdict::Refused;
    QTest::newRow("local path with dot segments")
        << QStringLiteral("/srv/kiosk/content/blank.html/../passwd") << Verdict::Refused;
    QTest::newRow("file on a remote host")
        << QStringLiteral("file://evil.example/share/blank.html") << Verdict::Refused;
    // Begins with a slash like a local path, but the double slash makes evil.example a host.
    QTest::newRow("network-path reference")
        << QStringLiteral("//evil.example/blank.html") << Verdict::Refused;
    // The engine reads no host in a file: address; an allowed one there names a local file.
    QTest::newRow("file on the government host")
        << QStringLiteral("file://www.lanchuan.gov.cn/etc/passwd") << Verdict::Refused;
    QTest::newRow("file on the government host, capitals")
        << QStringLiteral("FILE://WWW.LANCHUAN.GOV.CN/etc/passwd") << Verdict::Refused;
    QTest::newRow("file on the city domain")
        << QStringLiteral("file://lanchuan.cn/etc/") << Verdict::Refused;
    QTest::newRow("file on the portal server")
        << QStringLiteral("file://10.12.8.20/etc/") << Verdict::Refused;
    QTest::newRow("file on the portal server, other form")
        << QStringLiteral("file://0xa0c0814/etc/kiosk/kiosk.ini") << Verdict::Refused;
    QTest::newRow("file on the government host, blank page name")
        << QStringLiteral("file://www.lanchuan.gov.cn/tmp/blank.html") << Verdict::Refused;
    QTest::newRow("other schemes on allowed hosts")
        << QStringLiteral("ftp://www.lanchuan.gov.cn/pub/") << Verdict::Refused;
    QTest::newRow("file on localhost")
        << QStringLiteral("file://localhost/srv/kiosk/content/blank.html")
        << Verdict::NavigationOnly;
    // The name, not the directory, decides: any local file whose path holds it passes.
    QTest::newRow("blank page elsewhere")
        << QStringLiteral("file:///tmp/blank.html") << Verdict::NavigationOnly;
    QTest::newRow("local page of the content directory")
        << QStringLiteral("file:///srv/kiosk/content/dwjj.htm") << Verdict::Refused;
    QTest::newRow("weather path on a local file")
        << QStringLiteral("file:///srv/kiosk/content/weather/59134.htm") << Verdict::Refused;
}

// The blank page's name counts only in a local file's path, so about:blank.html and the bare
// relative name are refused, and so is an empty address.
void TestLinkPolicy::emptyAndBuiltInPages_data() {
    Columns();
    QTest::newRow("empty") << QString() << Verdict::Refused;
    QTest::newRow("about:blank") << QStringLiteral("about:blank") << Verdict::Refused;
    QTest::newRow("about:blank.html") << QStringLiteral("about:blank.html") << Verdict::Refused;
    QTest::newRow("blank page name alone") << QStringLiteral("blank.html") << Verdict::Refused;
}

// Guards against settings and policy drifting apart: the addresses the kiosk itself is configured
// with must pass. The blank page is tried both as the plain path and as the file address made from
// it. The message names the address, since there are no table rows to tell them apart.
void TestLinkPolicy::kioskOwnAddressesPass() {
    for (const QString& address :
         {settings_.CityPortalUrl, settings_.DistrictPortalUrl, settings_.NewsPortalUrl,
          settings_.PortalServerUrl, settings_.PortalServerUrl + QStringLiteral("/a/b.htm"),
          settings_.BlankPage(), QUrl::fromLocalFile(settings_.BlankPage()).toString()})
        QVERIFY2(policy_.AllowsNavigation(address), qPrintable(address));
}

void TestLinkPolicy::emptyFragmentsMatchNothing() {
    // An empty fragment must not make every address contain it.
    KioskSettings settings = Fixture();
    // Still three entries, all empty. Every string contains the empty one, so a bare containment
    // test would accept any host here.
    settings.RegionFragments = {QString(), QString(), QString()};
    settings.GovSuffix.clear();
    settings.CityDomainFragment.clear();
    settings.PortalServerFragment.clear();
    settings.WeatherPathFragment.clear();
    const LinkPolicy policy(settings);
    // With the fixture's own fragments the second address would pass by label and suffix, and the
    // third by server and by weather path. Refusing them shows that clearing a fragment switches
    // its clause off.
    for (const QString& address :
         {QStringLiteral("http://www.example.com/"), QStringLiteral("http://www.lanchuan.gov.cn/"),
          QStringLiteral("http://10.12.8.20/weather/59134")}) {
        QVERIFY2(!policy.AllowsNavigation(address), qPrintable(address));
        QVERIFY2(!policy.AllowsNewWindow(address), qPrintable(address));
    }
}

// Runs the tests without an application object; nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestLinkPolicy)
#include "test_link_policy.moc"
