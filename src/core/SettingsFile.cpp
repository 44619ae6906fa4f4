/*
 * Judges a settings file by the way QSettings would read it, so that mistakes it would pass over
 * in silence come back as messages with a path and mostly a line. CheckSettingsFile finds out
 * whether the path can be opened and hands the bytes to CheckSettingsText, which looks at the
 * encoding first and the line syntax after it. CheckSettingsKeys and CheckCommandValues take the
 * bytes too and split them anew with SettingLines, which reports no errors itself, so they count
 * on a text that CheckSettingsText has passed. Nothing is kept between calls.
 */
#include "core/SettingsFile.h"

#include "core/EffectiveUser.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The key "(file)" stands for a mistake that belongs to no single setting. It must not be empty:
// SettingsError::Text leaves out the file name when there is no key.
SettingsError FileError(const QString& message) {
    return SettingsError{QStringLiteral("(file)"), message};
}

SettingsError LineError(const QString& path, int line, const QString& message) {
    return FileError(QStringLiteral("%1 line %2: %3").arg(path).arg(line).arg(message));
}

// A Windows editor saving "Unicode" writes UTF-16, mostly with a byte order mark; without one,
// the INI's ASCII keys show the pattern: every other byte is NUL.
std::optional<QString> WideEncoding(const QByteArray& bytes) {
    // The four-byte marks are tested first because the little-endian UTF-32 mark begins with the
    // UTF-16 one, FF FE. The length 4 is given because the literal holds NUL bytes, at which a
    // plain C string would end.
    if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)))
        return QStringLiteral("UTF-32 (little-endian)");
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
        return QStringLiteral("UTF-32 (big-endian)");
    if (bytes.startsWith("\xFF\xFE"))
        return QStringLiteral("UTF-16 (little-endian)");
    if (bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16 (big-endian)");
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    const qsizetype sample = std::min<qsizetype>(bytes.size(), 4096);
    for (qsizetype i = 0; i < sample; ++i) {
        if (bytes[i] == '\0')
            (i % 2 ? oddNuls : evenNuls) += 1;
    }
    const qsizetype pairs = sample / 2;
    // ASCII in little-endian UTF-16 has its NULs at odd offsets. A quarter of the pairs must show
    // one, and the even side at most a quarter as many: "A=1" and a line break make 8 bytes, 4
    // pairs, oddNuls 4 and evenNuls 0, which matches. A few stray NULs in a long file do not, and
    // CheckSettingsText reports those as NUL bytes.
    if (oddNuls > 0 && oddNuls >= pairs / 4 && evenNuls * 4 <= oddNuls)
        return QStringLiteral("UTF-16 (little-endian)");
    if (evenNuls > 0 && evenNuls >= pairs / 4 && oddNuls * 4 <= evenNuls)
        return QStringLiteral("UTF-16 (big-endian)");
    return std::nullopt;
}

// The 1-based line of the first byte that does not belong to a well-formed UTF-8 sequence
// (overlong forms, surrogates and values above U+10FFFF included), or 0 when there is none.
int FirstNonUtf8Line(const QByteArray& bytes) {
    int line = 1;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // Each round starts at the first byte of a sequence and steps over the whole of it, so a
    // continuation byte met here has no lead byte and is an error.
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c == '\n')
            ++line;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // The range allowed for the second byte, narrowed below for four lead bytes; later bytes
        // may be 80 to BF. E0 80 80 fails because low is A0 after E0, and ED A0 80 fails because
        // high is 9F after ED.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // overlong
            if (c == 0xED)
                high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90; // overlong
            if (c == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            // A continuation byte without a lead, C0 or C1 (which could only begin overlong
            // forms), or F5 and above.
            return line;
        }
        // A sequence cut off by the end of the file. Tested before the loop, which would otherwise
        // read past the bytes.
        if (i + length > n)
            return line;
        for (int k = 1; k < length; ++k) {
            const unsigned char t = p[i + k];
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (t < min || t > max)
                return line;
        }
        i += length;
    }
    return 0;
}

// Walks a value as QSettings does: a backslash escapes the next character, a double quote opens
// or closes a quoted part. Returns whether a quote is still open at the end.
bool QuoteLeftOpen(const QString& value) {
    bool inQuote = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Skipping the escaped character keeps \" from counting as a quote: "a\"b is still open at
        // its end, while "a\\" is closed, its last quote following an escaped backslash.
        if (value[i] == QLatin1Char('\\'))
            ++i;
        else if (value[i] == QLatin1Char('"'))
            inQuote = !inQuote;
    }
    return inQuote;
}

// Only an odd run of trailing backslashes continues the line: in a run of two, the first escapes
// the second and the value ends there; of three, the last one is left over.
bool EndsInContinuation(const QString& line) {
    qsizetype backslashes = 0;
    for (qsizetype i = line.size() - 1; i >= 0 && line[i] == QLatin1Char('\\'); --i)
        ++backslashes;
    return backslashes % 2 == 1;
}

// Lines that QSettings would misread or refuse. Never quotes a line's text: a code typed in the
// clear may stand on it.
std::optional<SettingsError> CheckSyntax(const QString& path, const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // Taken before the continuation loop moves index on, so an error in a value of several
        // lines names the line where the setting starts.
        const int number = int(index) + 1;
        QString line = lines[index];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (!trimmed.endsWith(QLatin1Char(']')))
                return LineError(path, number, QStringLiteral("a section header must end in ]"));
            const QString section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // QSettings treats keys under [General] as keys without a section, so this one header
            // changes nothing; under another section a key would get a prefix and not be found by
            // its plain name.
            if (section != QLatin1String("General"))
                return LineError(path, number,
                                 QStringLiteral("section [%1] is not read: every setting stands "
                                                "at the top of the file, under no section")
                                     .arg(section));
            continue;
        }
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (equals < 0) {
            // Reached only without an equals sign. "#ExitCode=3" passes here as a setting named
            // "#ExitCode" and is left to CheckSettingsKeys.
            if (trimmed.startsWith(QLatin1Char('#')))
                return LineError(path, number,
                                 QStringLiteral("'#' does not start a comment in this file; "
                                                "comments start with ';'"));
            return LineError(path, number,
                             QStringLiteral("not a setting (Name=value), a comment (; ...) or "
                                            "a section ([...])"));
        }
        if (trimmed.left(equals).trimmed().isEmpty())
            return LineError(path, number, QStringLiteral("no setting name before '='"));
        // A value may go on over the next lines after a trailing backslash.
        QString value = trimmed.mid(equals + 1);
        // Advancing index here also keeps the continuation lines from being judged as settings of
        // their own, which would refuse those without an equals sign.
        while (EndsInContinuation(value) && index + 1 < lines.size()) {
            value.chop(1);
            value += lines[++index];
            if (value.endsWith(QLatin1Char('\r')))
                value.chop(1);
        }
        // An open quote swallows every following line into this value, so the settings after
        // it would all read as missing.
        if (QuoteLeftOpen(value))
            return LineError(path, number,
                             QStringLiteral("a double quote is opened and not closed on this "
                                            "line"));
    }
    return std::nullopt;
}

} // namespace

namespace {

// Levenshtein distance, ignoring case, with one row in place of the full table: after round i,
// row[j] is the cost of turning the first i characters of a into the first j of b. "ExitCod" and
// "ExitCode" give 1, "exitcode" and "ExitCode" give 0.
int EditDistance(const QString& a, const QString& b) {
    QList<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            const int same = a[i - 1].toLower() == b[j - 1].toLower() ? 0 : 1;
            // At this point row[j] still holds the previous round's value, row[j - 1] this
            // round's, and diagonal the previous round's value for j - 1, saved before it was
            // overwritten.
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + same});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

// There is no limit on the distance, so a name unlike every known one still gets a suggestion. On
// a tie the earlier entry of known wins; an empty list gives an empty text.
QString NearestKey(const QString& key, const QStringList& known) {
    QString nearest;
    int best = std::numeric_limits<int>::max();
    for (const QString& candidate : known) {
        const int distance = EditDistance(key, candidate);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

namespace {

// One "Name=value" line of the file: its name, its value as written (continued over the lines
// after a trailing backslash) and its 1-based line number.
struct SettingLine {
    QString key;
    QString value;
    int line = 0;
};

// Values keep their quotes and escapes, since CommandMisread needs them as written. Comments,
// section headers and lines without an equals sign are passed over without an error.
QList<SettingLine> SettingLines(const QByteArray& bytes) {
    QList<SettingLine> settings;
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto withoutCr = [](QString line) {
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return line;
    };
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int number = int(index) + 1;
        QString rest = withoutCr(lines[index]);
        const QString trimmed = rest.trimmed();
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('[')) ||
            equals < 0)
            continue;
        QString value = trimmed.mid(equals + 1).trimmed();
        // rest is the latest physical line and decides whether another follows; value collects the
        // joined text. "Cmd=a \" followed by "b" gives "a " after the chop and "a b" after the
        // append. The consumed lines are not looked at again as settings.
        while (EndsInContinuation(rest) && index + 1 < lines.size()) {
            rest = withoutCr(lines[++index]);
            value.chop(1);
            value += rest;
        }
        settings << SettingLine{trimmed.left(equals).trimmed(), value, number};
    }
    return settings;
}

// What QSettings would do to a value that differs from what was written, or nothing. It reads
// a double quote as opening or closing a quoted part, a backslash as escaping the next
// character, an unquoted ';' as the start of a comment, and an unquoted comma as the end of a
// list item.
std::optional<QString> CommandMisread(const QString& value) {
    // itemStart is the index just after the last unquoted comma, or 0. It lets an opening quote
    // tell whether anything but blanks stands before it in its item.
    bool inQuote = false;
    qsizetype itemStart = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('"')) {
            bool whole = true; // the quotes hold a whole item, as around a hash or a list item
            if (!inQuote) {
                // For sh -c "a b" the text before the quote is "sh -c ", not blank, so the quote
                // is reported. In a, "b" only a blank stands between the comma and the quote, so
                // it opens a whole item.
                whole = value.mid(itemStart, i - itemStart).trimmed().isEmpty();
            } else {
                qsizetype after = i + 1;
                while (after < value.size() && value[after].isSpace())
                    ++after;
                // A closing quote must be followed, after blanks, by the end of the value, a comma
                // or a semicolon; in "a" b the b makes it a quote inside the value.
                whole = after == value.size() || value[after] == QLatin1Char(',') ||
                        value[after] == QLatin1Char(';');
            }
            if (!whole)
                return QStringLiteral("the INI reader takes away double quotes inside a value "
                                      "(and the blanks after them), so the command would not get "
                                      "them: write each as \\\", or put the whole value in double "
                                      "quotes with each double quote inside written \\\"");
            inQuote = !inQuote;
            continue;
        }
        if (inQuote)
            continue;
        // Only an unquoted semicolon gets here: sh -c a; b would be cut to sh -c a.
        if (c == QLatin1Char(';'))
            return QStringLiteral("the INI reader ends the value at its ';' (a comment starts "
                                  "there), so the command would lose what follows: put the whole "
                                  "value in double quotes, with each double quote inside written "
                                  "\\\"");
        // A comma is no misread by itself; it only starts a new item for the quote test.
        if (c == QLatin1Char(','))
            itemStart = i + 1;
    }
    return std::nullopt;
}

} // namespace

// Unknown names come first, in file order, then the settings given twice, in the order they first
// appear. Names are compared with case, so "exitcode" is unknown even where "ExitCode" is a
// setting, and gets that as its suggestion.
QList<SettingsError> CheckSettingsKeys(const QString& path, const QByteArray& bytes,
                                       const QStringList& known) {
    QList<SettingsError> errors;
    // The lines of each known setting, in the order the settings first appear.
    QStringList given;
    QHash<QString, QList<int>> linesOf;
    for (const SettingLine& setting : SettingLines(bytes)) {
        if (known.contains(setting.key)) {
            // Must run before the line is added below: operator[] creates the entry, after which
            // the key would no longer look new.
            if (!linesOf.contains(setting.key))
                given << setting.key;
            linesOf[setting.key] << setting.line;
            continue;
        }
        errors << SettingsError{setting.key,
                                QStringLiteral("%1 line %2: not a setting of the kiosk (did you "
                                               "mean %3?)")
                                    .arg(path)
                                    .arg(setting.line)
                                    .arg(NearestKey(setting.key, known))};
    }
    // QSettings keeps the last of a setting given twice without a word: the deployer may well
    // have edited the first one.
    for (const QString& key : given) {
        const QList<int>& at = linesOf[key];
        if (at.size() < 2)
            continue;
        QStringList numbers;
        for (const int line : at)
            numbers << QString::number(line);
        const QString last = numbers.takeLast();
        errors << SettingsError{key, QStringLiteral("%1 lines %2 and %3: given more than once, "
                                                    "and only the last would count: keep one")
                                         .arg(path, numbers.join(QStringLiteral(", ")), last)};
    }
    return errors;
}

// Looks only at the settings named in keys and reports the first misread of each value. A setting
// given on two lines is judged on both.
QList<SettingsError> CheckCommandValues(const QString& path, const QByteArray& bytes,
                                        const QStringList& keys) {
    QList<SettingsError> errors;
    for (const SettingLine& setting : SettingLines(bytes)) {
        if (!keys.contains(setting.key))
            continue;
        if (const std::optional<QString> misread = CommandMisread(setting.value))
            errors << SettingsError{
                setting.key,
                QStringLiteral("%1 line %2: %3").arg(path).arg(setting.line).arg(*misread)};
    }
    return errors;
}

QString SettingsFileItself(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        // canonicalFilePath is empty when the link's target does not exist; the link's own path is
        // then returned, so a later message still names something the operator can find.
        if (!target.isEmpty())
            return target;
    }
    return path;
}

// The order decides which message is given: UTF-16 text also holds NUL bytes, so WideEncoding runs
// before the plain NUL test and can name the encoding.
std::optional<SettingsError> CheckSettingsText(const QString& path, const QByteArray& bytes) {
    if (bytes.trimmed().isEmpty())
        return FileError(QStringLiteral("settings file %1 is empty").arg(path));
    if (const auto wide = WideEncoding(bytes))
        return FileError(
            QStringLiteral("settings file %1 is %2, not UTF-8: save it as UTF-8").arg(path, *wide));
    if (bytes.contains('\0'))
        return FileError(
            QStringLiteral("settings file %1 is not UTF-8 text (it holds NUL bytes)").arg(path));
    // Must come before fromUtf8, which puts replacement characters in place of malformed bytes
    // without an error.
    if (const int line = FirstNonUtf8Line(bytes))
        return LineError(path, line,
                         QStringLiteral("not UTF-8 text (another encoding, or binary data): save "
                                        "the file as UTF-8"));
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF))) // QSettings skips a UTF-8 byte order mark too
        text.remove(0, 1);
    return CheckSyntax(path, text);
}

std::optional<SettingsError> CheckSettingsFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // stat follows symbolic links and needs no right to read the file, only to pass through the
    // directories, so EACCES here is about a directory and EACCES from open below about the file.
    if (::stat(native.constData(), &info) != 0) {
        // errno is copied at once because the calls that build the message may change it.
        const int error = errno;
        if (error == EACCES)
            return FileError(QStringLiteral("settings file %1 cannot be reached: user %2 may not "
                                            "pass through %3: chmod o+x %3 (or chgrp %2 %3; "
                                            "chmod g+x %3)")
                                 .arg(path, EffectiveUserName(), BlockingDirectory(path)));
        if (error == ENOENT || error == ENOTDIR)
            return FileError(QStringLiteral("settings file %1 not found").arg(path));
        return FileError(QStringLiteral("settings file %1 cannot be read: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    // These two tests come before open, which succeeds on a directory when only reading, and would
    // wait for a writer on a named pipe.
    if (S_ISDIR(info.st_mode))
        return FileError(QStringLiteral("%1 is a directory, not a settings file").arg(path));
    if (!S_ISREG(info.st_mode))
        return FileError(QStringLiteral("%1 is not a regular file").arg(path));
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES)
            return FileError(QStringLiteral("no permission to read settings file %1 (as user %2): "
                                            "%3")
                                 .arg(path, EffectiveUserName(), ReadPermissionMend(path, false)));
        return FileError(QStringLiteral("settings file %1 cannot be read: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    QFile file;
    // With AutoCloseHandle the descriptor belongs to file after a successful open and is closed
    // with it; after a failed one it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileError(
            QStringLiteral("settings file %1 cannot be read: %2").arg(path, file.errorString()));
    }
    return CheckSettingsText(path, file.readAll());
}
