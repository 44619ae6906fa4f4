/*
 * Splits a command line into words by double quotes and white space, remembering for each
 * character whether it was quoted. ShellSyntaxProblem runs the same split, then scans each word
 * for shell syntax outside the quotes and words a message about the first piece found. Because
 * both share one splitter, the message describes the words as they are really split.
 */
#include "core/CommandLine.h"

QList<CommandWord> SplitCommandLineWords(const QString& commandLine) {
    QList<CommandWord> words;
    CommandWord word;
    int quotes = 0; // double quotes in a row just read
    bool inQuote = false;
    auto add = [&](QChar c, bool quoted) {
        word.text += c;
        word.quoted << quoted;
    };
    for (const QChar c : commandLine) {
        if (c == QLatin1Char('"')) {
            if (++quotes == 3) {
                quotes = 0;
                add(c, true);
            }
            continue;
        }
        // Quotes are only counted as they arrive, and the next other character settles them: one
        // toggles quoting, two cancel out. In "a b" the opening quote takes effect at a, so the
        // space is kept as a quoted character.
        if (quotes == 1)
            inQuote = !inQuote;
        quotes = 0;
        if (!inQuote && c.isSpace()) {
            // Skipping empty text keeps runs of spaces from making empty words; it also means a
            // bare pair of quotes yields no argument.
            if (!word.text.isEmpty())
                words << std::exchange(word, CommandWord{});
        } else {
            add(c, inQuote);
        }
    }
    // The last word has no white space after it to end it. An unclosed quote is no error: its text
    // is kept.
    if (!word.text.isEmpty())
        words << word;
    return words;
}

QStringList SplitCommandLine(const QString& commandLine) {
    QStringList parts;
    for (const CommandWord& word : SplitCommandLineWords(commandLine))
        parts << word.text;
    return parts;
}

namespace {

bool StartsName(QChar c) {
    // isLetter accepts letters of any script, so the bound limits names to ASCII.
    return c == QLatin1Char('_') || (c.isLetter() && c.unicode() < 0x80);
}

// The piece of shell syntax that starts at `i` of `word`, or nothing.
QString SyntaxAt(const CommandWord& word, qsizetype i) {
    const QString& t = word.text;
    auto outside = [&](qsizetype k) { return k < t.size() && !word.quoted[k]; };
    if (!outside(i))
        return {};
    const QChar c = t[i];
    static const QString operators = QStringLiteral(";|&<>");
    if (operators.contains(c)) {
        qsizetype end = i;
        // Takes the whole run, so "a&&b" reports "&&" rather than a single "&".
        while (outside(end) && operators.contains(t[end]))
            ++end;
        return t.mid(i, end - i);
    }
    if (c == QLatin1Char('`') || c == QLatin1Char('*') || c == QLatin1Char('\''))
        return QString(c);
    // Only a leading tilde counts; the one in "a~b" is ordinary text.
    if (c == QLatin1Char('~') && i == 0)
        return QString(c);
    if (c == QLatin1Char('$') && outside(i + 1)) {
        const QChar next = t[i + 1];
        if (next == QLatin1Char('(') || next == QLatin1Char('{'))
            return t.mid(i, 2);
        // "$HOME/x" gives "$HOME", while "$5" or a lone "$" is not reported, since a digit may
        // follow but not start a name.
        if (StartsName(next)) {
            qsizetype end = i + 1;
            while (outside(end) && (StartsName(t[end]) || t[end].isDigit()))
                ++end;
            return t.mid(i, end - i);
        }
    }
    return {};
}

} // namespace

std::optional<QString> ShellSyntaxProblem(const QString& commandLine) {
    const QList<CommandWord> words = SplitCommandLineWords(commandLine);
    for (qsizetype w = 0; w < words.size(); ++w) {
        const CommandWord& word = words[w];
        for (qsizetype i = 0; i < word.text.size(); ++i) {
            const QString piece = SyntaxAt(word, i);
            if (piece.isEmpty())
                continue;
            // The first word is the program, so syntax there spoils its name. For "reboot && sync"
            // the piece is "&&" in word 1, reported as reaching reboot as an argument.
            const QString where =
                w == 0 ? QStringLiteral("would be part of the program's name \"%1\"").arg(word.text)
                       : QStringLiteral("would reach %1 as the argument \"%2\"")
                             .arg(words.first().text, word.text);
            // In the settings file a double quote that reaches the command is written \".
            const QString mend =
                piece == QLatin1String("'")
                    ? QStringLiteral("single quotes do not quote here: use double quotes, each "
                                     "written \\\" in the settings file")
                    : QStringLiteral("to have a shell read it, start one: sh -c \\\"...\\\"; "
                                     "to pass it as it is, put it between double quotes; in the "
                                     "settings file each is written \\\"");
            // Passing all three texts to one arg call replaces the markers in a single pass, so a
            // "%2" in the operator's own words is left as it is.
            return QStringLiteral("\"%1\" is shell syntax, but the command is started without a "
                                  "shell: it %2 (%3)")
                .arg(piece, where, mend);
        }
    }
    return std::nullopt;
}
