#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// An operator's command line (ShutdownCommand, ShellCommand) as the kiosk starts it: without a
// shell, split into program and arguments by QProcess::splitCommand's rules. Words are apart at
// white space outside double quotes; a double quote opens or closes a quoted part, and three in
// a row stand for one literal quote. Nothing else is special: no single quotes, no backslash
// escapes, no variables, patterns, pipes or redirections.

// One word of a command line, and which of its characters stood inside double quotes.
struct CommandWord {
    QString text;
    QList<bool> quoted; // one per character of text
};

QList<CommandWord> SplitCommandLineWords(const QString& commandLine);

// The program and its arguments.
QStringList SplitCommandLine(const QString& commandLine);

// Why the line will not do what a shell would make of it: the first piece of shell syntax
// outside double quotes (";", "&&", "|", ">", "<", "$(", "${", "$NAME", a backquote, "*", a
// leading "~", a single quote), which the program would get as a literal argument. Nothing
// when there is none.
std::optional<QString> ShellSyntaxProblem(const QString& commandLine);
