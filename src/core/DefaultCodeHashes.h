#pragma once

// Built-in defaults of the three documented operator codes, as hash strings.
namespace DefaultCodeHashes {
extern const char* const ShutdownCode;    // of "4415241"
extern const char* const ServiceExitCode; // of "5142254"
extern const char* const ShellCode;       // of "1445412"
} // namespace DefaultCodeHashes
