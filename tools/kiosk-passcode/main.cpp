// kiosk-passcode: reads one operator code on standard input and prints the Argon2id hash string
// to put into kiosk.ini; with --verify, says whether a hash string already in kiosk.ini is that
// code's, so that a deployment tool need not hash (and rewrite the settings) again. The code
// never appears in any output, nor on the command line.

#include "secrets/PasscodeHash.h"

#include <QString>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include <termios.h>
#include <unistd.h>

namespace {

enum ExitStatus { Printed = 0, Refused = 1, BadUsage = 2, HashFailed = 3, DoesNotMatch = 4 };

// Verified is Printed's value: 0 is the answer yes in either mode.
constexpr int Verified = Printed;

void PrintUsage(std::FILE* to) {
    const unsigned long long memKiB = KioskPasscodeCost.memLimit / 1024;
    const unsigned long long passes = KioskPasscodeCost.opsLimit;
    std::fprintf(
        to,
        "Usage: kiosk-passcode [--verify | --help]\n"
        "\n"
        "Reads one operator code from standard input and prints its salted Argon2id hash\n"
        "string: the form in which kiosk.ini keeps the keypad codes ExitCode, ShutdownCode,\n"
        "ServiceExitCode and ShellCode. The kiosk refuses to start with a code in the clear.\n"
        "\n"
        "The code is one line of the keypad's digits 1 to 5, at least one digit. Anything else\n"
        "(other digits, letters, spaces, an empty line) is refused with a message, and nothing\n"
        "is printed on standard output. The code itself is never printed, and on a terminal the\n"
        "digits typed are not shown.\n"
        "\n"
        "Put the printed line into kiosk.ini as the code's value. Double quotes around it are\n"
        "usual and not needed: the INI reader splits an unquoted value at its commas, and the\n"
        "kiosk joins the parts back into the same string. For example:\n"
        "\n"
        "  ExitCode=\"$argon2id$v=19$m=%llu,t=%llu,p=1$<salt>$<hash>\"\n"
        "\n"
        "Each run draws a new salt, so the same code gives a different string every time; any\n"
        "of them is valid. Run it without arguments and type the code, or redirect a file:\n"
        "\n"
        "  kiosk-passcode < code.txt\n"
        "\n"
        "With --verify, it prints nothing and reads two lines: a hash string as kiosk.ini keeps\n"
        "it (with or without its double quotes), then the code. Exit status 0 says that the\n"
        "hash is that code's, 4 that it is not (or is no hash the kiosk accepts). Both stay\n"
        "off the command line, where any user of the machine could read them:\n"
        "\n"
        "  kiosk-passcode --verify < hash-and-code.txt\n"
        "\n"
        "Exit status: 0 hash printed (or verified), 1 code refused, 2 bad arguments, 3 hashing\n"
        "failed, 4 the hash is not the code's.\n",
        memKiB, passes);
}

// Keeps the typed code off the screen while it is read from a terminal.
class HiddenTerminalInput {
public:
    HiddenTerminalInput() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        std::fputs("Operator code (digits 1 to 5): ", stderr);
    }
    ~HiddenTerminalInput() {
        if (active_)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    HiddenTerminalInput(const HiddenTerminalInput&) = delete;
    HiddenTerminalInput& operator=(const HiddenTerminalInput&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

std::string ReadLine() {
    std::string line;
    std::getline(std::cin, line);
    // A file written on Windows ends its lines with CR LF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string ReadCode() {
    const HiddenTerminalInput hidden;
    return ReadLine();
}

// The hash string as a line of kiosk.ini holds it: the kiosk reads a quoted value without its
// quotes.
std::string Unquoted(std::string value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// Why the text cannot be a keypad code, or empty when it can. Never quotes the text.
std::string_view Refusal(const std::string& code) {
    if (code.empty())
        return "no code given: enter one line of the digits 1 to 5";
    for (const char c : code) {
        if (c < '1' || c > '5')
            return "a code holds only the digits 1 to 5, the keys of the kiosk's keypad";
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    enum class Mode { Hash, Verify };
    Mode mode = Mode::Hash;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            PrintUsage(stdout);
            return Printed;
        }
        if (argument == "--verify" && argc == 2) {
            mode = Mode::Verify;
            continue;
        }
        // The argument is not repeated: it may well be the code itself.
        std::fputs("kiosk-passcode: the only arguments are --verify and --help; the code is read "
                   "from standard input, so that it stays out of the shell's history\n",
                   stderr);
        return BadUsage;
    }

    // The hash first: on a terminal it is pasted where it shows, then the code is typed unseen.
    std::string hash;
    if (mode == Mode::Verify) {
        if (isatty(STDIN_FILENO))
            std::fputs("Hash string (the value in kiosk.ini): ", stderr);
        hash = Unquoted(ReadLine());
    }
    const std::string code = ReadCode();
    if (const std::string_view refusal = Refusal(code); !refusal.empty()) {
        std::fprintf(stderr, "kiosk-passcode: %.*s; nothing was %s\n",
                     static_cast<int>(refusal.size()), refusal.data(),
                     mode == Mode::Verify ? "verified" : "hashed");
        return Refused;
    }

    const QString typed = QString::fromLatin1(code.data(), qsizetype(code.size()));
    switch (mode) {
    case Mode::Verify:
        return VerifyPasscode(typed, QString::fromUtf8(hash.data(), qsizetype(hash.size())))
                   ? Verified
                   : DoesNotMatch;
    case Mode::Hash:
        break;
    }
    const QString made = HashPasscode(typed);
    if (made.isEmpty()) {
        std::fputs("kiosk-passcode: hashing failed (libsodium could not start or not enough "
                   "memory)\n",
                   stderr);
        return HashFailed;
    }
    std::printf("%s\n", made.toLatin1().constData());
    return std::fflush(stdout) == 0 ? Printed : HashFailed;
}
