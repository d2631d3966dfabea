// Time from starting the program to its main window being shown, beside the
// program without its single-instance check (as it started before it had
// one) and a bare Qt window program, started the same way, in turn, in the
// same run.
// "Shown" is the moment the window manager has managed the window (it is in
// the root window's _NET_CLIENT_LIST) and it is viewable; run it under
// scripts/with-services.sh, which gives a display with openbox.
//   startup_bench [RUNS]     (default 15 of each)
// instance_check_bench times the check alone, which this difference hides in
// the start's noise.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
    const char* label;
    std::string path;
    std::string title;
    std::vector<double> milliseconds;
};

class WindowWatcher {
public:
    WindowWatcher()
        : FDisplay(XOpenDisplay(nullptr))
    {
        if (!FDisplay)
            return;
        FRoot = DefaultRootWindow(FDisplay);
        FClientList = XInternAtom(FDisplay, "_NET_CLIENT_LIST", False);
        FName = XInternAtom(FDisplay, "_NET_WM_NAME", False);
        FUtf8 = XInternAtom(FDisplay, "UTF8_STRING", False);
    }
    ~WindowWatcher()
    {
        if (FDisplay)
            XCloseDisplay(FDisplay);
    }
    bool isOpen() const { return FDisplay != nullptr; }
    // The window manager may still be starting; give it a few seconds.
    bool hasWindowManager()
    {
        const Atom check = XInternAtom(FDisplay, "_NET_SUPPORTING_WM_CHECK", False);
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (!windowProperty(FRoot, check, XA_WINDOW).empty())
                return true;
            usleep(50 * 1000);
        }
        return false;
    }

    // Waits until a managed, viewable window has this title; false after the time-out.
    bool waitForWindow(const std::string& title, Clock::time_point deadline)
    {
        while (Clock::now() < deadline) {
            if (shown(title))
                return true;
            // Polling each millisecond costs both programs alike.
            usleep(1000);
        }
        return false;
    }

private:
    std::vector<Window> windowProperty(Window window, Atom property, Atom type)
    {
        Atom actualType;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        std::vector<Window> windows;
        if (XGetWindowProperty(FDisplay, window, property, 0, 1024, False, type, &actualType, &format, &count,
                &remaining, &data) == Success && data) {
            if (format == 32) {
                auto* items = reinterpret_cast<unsigned long*>(data);
                windows.assign(items, items + count);
            }
            XFree(data);
        }
        return windows;
    }

    std::string windowName(Window window)
    {
        Atom actualType;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(FDisplay, window, FName, 0, 1024, False, FUtf8, &actualType, &format, &count,
                &remaining, &data) == Success && data) {
            name.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return name;
    }

    bool shown(const std::string& title)
    {
        for (Window window : windowProperty(FRoot, FClientList, XA_WINDOW)) {
            if (windowName(window) != title)
                continue;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(FDisplay, window, &attributes) && attributes.map_state == IsViewable)
                return true;
        }
        return false;
    }

    ::Display* FDisplay;
    Window FRoot = 0;
    Atom FClientList = 0, FName = 0, FUtf8 = 0;
};

// Starts the program in a folder of its own (no settings file, so the main
// window opens shown) and returns the milliseconds until its window is shown.
double measure(WindowWatcher& display, const Program& program, const std::string& home)
{
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        execl(program.path.c_str(), program.path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const bool shown = display.waitForWindow(program.title, start + std::chrono::seconds(20));
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (!shown) {
        std::fprintf(stderr, "%s: no window titled \"%s\" within 20 s\n", program.path.c_str(), program.title.c_str());
        std::exit(1);
    }
    // Let the window manager forget the window before the next start.
    usleep(200 * 1000);
    return elapsed;
}

void report(Program& program)
{
    std::vector<double>& t = program.milliseconds;
    std::sort(t.begin(), t.end());
    std::printf("%-16s median %7.1f ms   min %7.1f ms   max %7.1f ms   (%zu starts)\n", program.label, t[t.size() / 2],
        t.front(), t.back(), t.size());
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    WindowWatcher display;
    if (!display.isOpen() || !display.hasWindowManager()) {
        std::fprintf(stderr, "needs a display with a window manager: run under scripts/with-services.sh\n");
        return 1;
    }

    // The program runs from a copy in a temporary folder, as a fresh install.
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("horalia-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "voicelib");
    std::filesystem::copy_file(HORALIA_RUNTIME_DIR "/horalia", folder / "horalia");
    std::filesystem::copy_file(STARTUP_UNCHECKED_PATH, folder / "horalia-unchecked");

    Program horalia{"horalia", (folder / "horalia").string(), "Horalia", {}};
    Program unchecked{"horalia, no check", (folder / "horalia-unchecked").string(), "Horalia", {}};
    Program baseline{"bare Qt window", STARTUP_BASELINE_PATH, "Bare Qt window", {}};
    // One unmeasured start of each warms the file cache for all alike.
    for (Program* program : {&horalia, &unchecked, &baseline})
        measure(display, *program, folder.string());
    for (int run = 0; run < runs; ++run) {
        for (Program* program : {&horalia, &unchecked, &baseline})
            program->milliseconds.push_back(measure(display, *program, folder.string()));
    }
    std::filesystem::remove_all(folder);

    std::printf("Start to main window shown:\n");
    report(horalia);
    report(unchecked);
    report(baseline);
    return 0;
}
