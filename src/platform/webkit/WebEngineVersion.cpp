/*
 * Asks the loaded library for its numbers at run time, not the compile-time headers.
 */
#include "platform/webkit/WebEngineVersion.h"

#include <webkit2/webkit2.h>

QString WebEngineVersion() {
    return QStringLiteral("WebKitGTK %1.%2.%3")
        .arg(webkit_get_major_version())
        .arg(webkit_get_minor_version())
        .arg(webkit_get_micro_version());
}
