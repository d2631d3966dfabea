#pragma once

#include <QString>

// The shell's "open" verb: a web address opens in the browser, a "mailto:"
// address in the mail program. Tests put a recording stand-in in its place.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    virtual void openUrl(const QString& target) = 0;
};

// The services in use; QDesktopServices unless replaced.
DesktopServices& CurrentDesktopServices();
// nullptr puts QDesktopServices back. Not owned: the caller outlives the replacement.
void SetDesktopServices(DesktopServices* services);
