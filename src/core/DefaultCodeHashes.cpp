#include "core/DefaultCodeHashes.h"

// The documented default codes, kept only as hashes so that the codes themselves appear nowhere
// in the kiosk itself. Made once with HashPasscode at KioskPasscodeCost (m=32 MiB, t=5); a
// verification pays the cost written in the string, so these set the keypad's confirmation time
// when a deployment keeps the defaults.
namespace DefaultCodeHashes {
const char* const ShutdownCode = "$argon2id$v=19$m=32768,t=5,p=1$Z9fURjhOVPQodGa6aWVghA$"
                                 "xucdYwBV/S0UIAsMN0JRRcmlRpL8jmT0PwknD0pKug8";
const char* const ServiceExitCode = "$argon2id$v=19$m=32768,t=5,p=1$DsRXb32sTe73B3nIWhGHUg$"
                                    "pUVw3JH3v+IpV/RVC4QiAPp8e4xtIJVljDNWWMhU+ew";
const char* const ShellCode = "$argon2id$v=19$m=32768,t=5,p=1$vwBgCtc2G+4jhkQgX0CcWQ$"
                              "SUfrWt6PNfbqZtoUK1V9+HM4wXs8Eg6ji64EIDk606A";
} // namespace DefaultCodeHashes
