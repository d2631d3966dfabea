#pragma once

#include <functional>

// Qt ends the program on the spot when it loses the display: exit(1) on X11,
// which runs the static destructors while other threads still work, and
// _exit(1) after a warning on Wayland, which runs nothing. While the guard
// lives, either way first runs the given last words on the UI thread (the
// settings saved without a dialog, the sound stopped) for at most about a
// second, and the process then ends at once with ExitStatus.
class DisplayLossGuard {
public:
    static constexpr int ExitStatus = 1;

    explicit DisplayLossGuard(std::function<void()> lastWords);
    ~DisplayLossGuard();
    DisplayLossGuard(const DisplayLossGuard&) = delete;
    DisplayLossGuard& operator=(const DisplayLossGuard&) = delete;
};
