/*
 * Sorts a load error into one coarse reason, first by its GLib domain and code, then by words in
 * its lowercased message; the first match wins and anything else is Other.
 */
#include "platform/webkit/UnreachableReasonOf.h"

#include <gio/gio.h>

UnreachableReason UnreachableReasonOf(const GError* error) {
    if (!error)
        return UnreachableReason::Other;
    if (error->domain == G_RESOLVER_ERROR)
        return UnreachableReason::NameNotFound;
    if (error->domain == G_TLS_ERROR)
        return UnreachableReason::Certificate;
    if (error->domain == G_IO_ERROR) {
        // Codes are unique only within their domain, so they are read once the domain is known.
        switch (error->code) {
        case G_IO_ERROR_CONNECTION_REFUSED:
            return UnreachableReason::ConnectionRefused;
        case G_IO_ERROR_TIMED_OUT:
            return UnreachableReason::TimedOut;
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE:
            return UnreachableReason::NoRoute;
        // A code with no case here, such as G_IO_ERROR_FAILED, still goes on to the text tests
        // below.
        default:
            break;
        }
    }
    // The engine hands some transport errors on under its own domain with the library's text.
    const QString message = QString::fromUtf8(error->message).toLower();
    if (message.contains(QLatin1String("refused")))
        return UnreachableReason::ConnectionRefused;
    // The stem takes in both "resolve" and "resolving".
    if (message.contains(QLatin1String("resolv")) || message.contains(QLatin1String("not known")))
        return UnreachableReason::NameNotFound;
    if (message.contains(QLatin1String("timed out")) || message.contains(QLatin1String("timeout")))
        return UnreachableReason::TimedOut;
    if (message.contains(QLatin1String("unreachable")) ||
        message.contains(QLatin1String("no route")))
        return UnreachableReason::NoRoute;
    return UnreachableReason::Other;
}
