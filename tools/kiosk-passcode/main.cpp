// kiosk-passcode: reads one operator code on standard input and prints the Argon2id hash string
// to put into kiosk.ini. The code never appears in any output.

#include "secrets/PasscodeHash.h"

#include <QString>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include <termios.h>
#include <unistd.h>

namespace {

enum ExitStatus { Printed = 0, Refused = 1, BadUsage = 2, HashFailed = 3 };

void PrintUsage(std::FILE* to) {
    const unsigned long long memKiB = KioskPasscodeCost.memLimit / 1024;
    const unsigned long long passes = KioskPasscodeCost.opsLimit;
    std::fprintf(
        to,
        "Usage: kiosk-passcode [--help]\n"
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
        "Exit status: 0 hash printed, 1 code refused, 2 bad arguments, 3 hashing failed.\n",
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

std::string ReadOneLine() {
    const HiddenTerminalInput hidden;
    std::string line;
    std::getline(std::cin, line);
    // A file written on Windows ends its lines with CR LF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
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
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            PrintUsage(stdout);
            return Printed;
        }
        // The argument is not repeated: it may well be the code itself.
        std::fputs("kiosk-passcode: the only argument is --help; the code is read from standard "
                   "input, so that it stays out of the shell's history\n",
                   stderr);
        return BadUsage;
    }

    const std::string code = ReadOneLine();
    if (const std::string_view refusal = Refusal(code); !refusal.empty()) {
        std::fprintf(stderr, "kiosk-passcode: %.*s; nothing was hashed\n",
                     static_cast<int>(refusal.size()), refusal.data());
        return Refused;
    }

    const QString hash = HashPasscode(QString::fromLatin1(code.data(), qsizetype(code.size())));
    if (hash.isEmpty()) {
        std::fputs("kiosk-passcode: hashing failed (libsodium could not start or not enough "
                   "memory)\n",
                   stderr);
        return HashFailed;
    }
    std::printf("%s\n", hash.toLatin1().constData());
    return std::fflush(stdout) == 0 ? Printed : HashFailed;
}
