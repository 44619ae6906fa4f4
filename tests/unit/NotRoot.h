#pragma once

#include <QtGlobal>

#include <unistd.h>

// While it lives, files are accessed as user nobody when the test runs as root: root reads
// every file, the kiosk's own user does not. The directories a test prepares must let group and
// others through where nobody is meant to pass.
class NotRoot {
public:
    NotRoot() : wasRoot_(geteuid() == 0) {
        if (wasRoot_ && seteuid(65534) != 0)
            qFatal("cannot act as user nobody");
    }
    ~NotRoot() {
        if (wasRoot_ && seteuid(0) != 0)
            qFatal("cannot return to root");
    }
    NotRoot(const NotRoot&) = delete;
    NotRoot& operator=(const NotRoot&) = delete;

private:
    bool wasRoot_;
};
