#include "EffectiveUser.h"

#include <pwd.h>
#include <unistd.h>

QString EffectiveUserName() {
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(geteuid());
}
