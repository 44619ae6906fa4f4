// The README's settings table against the settings the kiosk reads: a deployer learns the keys
// from it, so a key it leaves out is one nobody sets, and one it names that the kiosk does not
// know stops the start as a misspelt name.
#include "core/SettingsTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The keys named in the first column of the table under "## Settings", in their order;
// nothing when the file cannot be read.
QStringList ReadmeSettingKeys(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QStringLiteral("## Settings"));
    if (start < 0)
        return {};
    static const QRegularExpression name(QStringLiteral("`([^`]+)`"));
    QStringList keys;
    for (qsizetype i = start + 1; i < lines.size() && !lines[i].startsWith(QLatin1Char('#')); ++i) {
        if (!lines[i].startsWith(QLatin1String("| `")))
            continue;
        const QString firstColumn = lines[i].section(QLatin1Char('|'), 1, 1);
        for (const QRegularExpressionMatch& match : name.globalMatch(firstColumn))
            keys << match.captured(1);
    }
    return keys;
}

} // namespace

class SettingsReadmeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everySettingIsInTheReadme();
    void theReadmeNamesOnlySettings();

private:
    QStringList readmeKeys_;
};

void SettingsReadmeTest::initTestCase() {
    readmeKeys_ = ReadmeSettingKeys(QStringLiteral(KIOSK_README));
    QVERIFY2(!readmeKeys_.isEmpty(),
             qPrintable(QStringLiteral("no settings table under \"## Settings\" in %1")
                            .arg(QStringLiteral(KIOSK_README))));
}

void SettingsReadmeTest::everySettingIsInTheReadme() {
    QStringList missing;
    for (const QString& key : KnownSettingKeys()) {
        if (!readmeKeys_.contains(key))
            missing << key;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the README's settings table: ") +
                                           missing.join(QStringLiteral(", "))));
}

void SettingsReadmeTest::theReadmeNamesOnlySettings() {
    QStringList unknown;
    for (const QString& key : readmeKeys_) {
        if (!KnownSettingKeys().contains(key))
            unknown << key;
    }
    QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("in the README's settings table but "
                                                          "not a setting of the kiosk: ") +
                                           unknown.join(QStringLiteral(", "))));
}

QTEST_APPLESS_MAIN(SettingsReadmeTest)
#include "test_settings_readme.moc"
