// Time from starting the program to its main window being shown, beside the
// program without its single-instance check (as it started before it had
// one) and a bare Qt window program; and, started hidden into a notification
// area (trayer's) as an autostarted clock is, the time to its icon docked
// there, beside a bare Qt tray program. Each started the same way, in turn,
// in the same run.
// "Shown" is the moment the window manager has managed the window (it is in
// the root window's _NET_CLIENT_LIST) and it is viewable; "docked", the
// moment a window of the process is viewable inside another client's (the
// tray's). Run it under scripts/with-services.sh, which gives a display with
// openbox; trayer must be installed.
//   startup_bench [--program PATH]... [RUNS]     (default 15 of each; the
//   built program unless --program is given, more than once for builds side
//   by side)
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
    std::string label;
    std::string path;
    std::string title; // of the window shown; empty: started hidden, the time to its icon docked
    std::vector<double> milliseconds;
    std::string folder; // the program's own, with its settings; the run's when empty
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
        FPid = XInternAtom(FDisplay, "_NET_WM_PID", False);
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

    // Waits until a viewable window of the process sits inside another
    // client's window (a tray embeds its icons); false after the time-out.
    bool waitForDockedIcon(pid_t process, Clock::time_point deadline)
    {
        while (Clock::now() < deadline) {
            if (docked(FRoot, process, 0))
                return true;
            usleep(1000);
        }
        return false;
    }

private:
    unsigned long windowPid(Window window)
    {
        Atom actualType;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        unsigned long pid = 0;
        if (XGetWindowProperty(FDisplay, window, FPid, 0, 1, False, XA_CARDINAL, &actualType, &format, &count,
                               &remaining, &data)
                == Success
            && data) {
            if (format == 32 && count == 1)
                pid = *reinterpret_cast<unsigned long*>(data);
            XFree(data);
        }
        return pid;
    }

    // Below the root, a window of the process at a depth of two or more:
    // reparented into a tray (or a frame, which openbox gives only to
    // managed windows, which a tray icon is not).
    bool docked(Window window, pid_t process, int depth)
    {
        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(FDisplay, window, &root, &parent, &children, &count))
            return false;
        bool found = false;
        for (unsigned int i = 0; i < count && !found; ++i) {
            if (depth >= 1 && windowPid(children[i]) == static_cast<unsigned long>(process)) {
                XWindowAttributes attributes;
                found = XGetWindowAttributes(FDisplay, children[i], &attributes) && attributes.map_state == IsViewable
                        && !isClient(children[i]);
            }
            if (!found && depth < 3)
                found = docked(children[i], process, depth + 1);
        }
        if (children)
            XFree(children);
        return found;
    }

    bool isClient(Window window)
    {
        for (Window client : windowProperty(FRoot, FClientList, XA_WINDOW))
            if (client == window)
                return true;
        return false;
    }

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
    Atom FClientList = 0, FName = 0, FUtf8 = 0, FPid = 0;
};

// Starts the program (with the settings in its folder, or none: the main
// window opens shown) and returns the milliseconds until its window is shown
// or, started hidden, its icon is docked.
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
    const Clock::time_point deadline = start + std::chrono::seconds(20);
    const bool shown = program.title.empty() ? display.waitForDockedIcon(child, deadline)
                                             : display.waitForWindow(program.title, deadline);
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (!shown) {
        std::fprintf(stderr, "%s: no %s within 20 s\n", program.path.c_str(),
                     program.title.empty() ? "icon docked" : ("window titled \"" + program.title + "\"").c_str());
        std::exit(1);
    }
    // Let the window manager and the tray forget the window before the next start.
    usleep(200 * 1000);
    return elapsed;
}

void report(Program& program)
{
    std::vector<double>& t = program.milliseconds;
    std::sort(t.begin(), t.end());
    std::printf("%-48s median %7.1f ms   min %7.1f ms   max %7.1f ms   (%zu starts)\n", program.label.c_str(),
                t[t.size() / 2], t.front(), t.back(), t.size());
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> builds;
    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--program" && i + 1 < argc)
            builds.push_back(std::filesystem::absolute(argv[++i]).string());
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    if (builds.empty())
        builds.push_back(HORALIA_RUNTIME_DIR "/horalia");
    WindowWatcher display;
    if (!display.isOpen() || !display.hasWindowManager()) {
        std::fprintf(stderr, "needs a display with a window manager: run under scripts/with-services.sh\n");
        return 1;
    }

    // The program runs from a copy in a temporary folder, as a fresh install:
    // each build in a folder of its own (no settings: shown), and once more
    // in one with settings that start it hidden in the tray.
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("horalia-startup-" + std::to_string(getpid()));
    std::vector<Program> shown, hidden;
    for (size_t n = 0; n < builds.size(); ++n) {
        for (const bool inTray : {false, true}) {
            const std::filesystem::path own = folder / ((inTray ? "hidden" : "shown") + std::to_string(n));
            std::filesystem::create_directories(own / "voicelib");
            std::filesystem::copy_file(builds[n], own / "horalia");
            if (inTray) {
                FILE* settings = std::fopen((own / "horalia.ini").c_str(), "wb");
                std::fputs("[settings]\r\nstate=0\r\n", settings);
                std::fclose(settings);
            }
            const std::string label = (builds.size() > 1 ? builds[n] : std::string("horalia"));
            (inTray ? hidden : shown)
                .push_back({label + (inTray ? ", hidden" : ""),
                            (own / "horalia").string(),
                            inTray ? "" : "Horalia",
                            {},
                            own.string()});
        }
    }
    std::filesystem::copy_file(STARTUP_UNCHECKED_PATH, folder / "horalia-unchecked");
    shown.push_back({"horalia, no check", (folder / "horalia-unchecked").string(), "Horalia", {}, {}});
    shown.push_back({"bare Qt window", STARTUP_BASELINE_PATH, "Bare Qt window", {}, {}});
    hidden.push_back({"bare Qt tray program", STARTUP_TRAY_BASELINE_PATH, "", {}, {}});

    std::vector<Program*> all;
    for (std::vector<Program>* group : {&shown, &hidden})
        for (Program& program : *group)
            all.push_back(&program);
    const auto home = [&](const Program& program) { return program.folder.empty() ? folder.string() : program.folder; };
    // One unmeasured start of each warms the file cache for all alike.
    for (Program* program : all)
        if (!program->title.empty())
            measure(display, *program, home(*program));
    for (int run = 0; run < runs; ++run)
        for (Program* program : all)
            if (!program->title.empty())
                program->milliseconds.push_back(measure(display, *program, home(*program)));

    // A notification area for the hidden starts, up before they look for one.
    const pid_t tray = fork();
    if (tray == 0) {
        execlp("trayer", "trayer", "--edge", "bottom", "--align", "left", static_cast<char*>(nullptr));
        _exit(127);
    }
    usleep(1000 * 1000);
    for (Program* program : all)
        if (program->title.empty())
            measure(display, *program, home(*program));
    for (int run = 0; run < runs; ++run)
        for (Program* program : all)
            if (program->title.empty())
                program->milliseconds.push_back(measure(display, *program, home(*program)));
    kill(tray, SIGTERM);
    waitpid(tray, nullptr, 0);
    std::filesystem::remove_all(folder);

    std::printf("Start to main window shown:\n");
    for (Program& program : shown)
        report(program);
    std::printf("Start, hidden, to its icon docked in the tray:\n");
    for (Program& program : hidden)
        report(program);
    return 0;
}
