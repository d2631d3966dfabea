#!/usr/bin/python3
"""A clock started before the accessibility bus reports a screen reader, as
at log-on, when the clock starts itself and the screen reader comes after:
once the bus reports one, the clock is in the tree that the screen reader
reads, whether the bus was already running when the clock started or started
after it. Each case on a display, a session bus and an accessibility bus of
its own, which reports no screen reader until the case sets it, as a screen
reader's start does.

    ScreenReaderLaterTest.py PROGRAM
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from scripted_check import failures, fail, dying_with_test, wait_until


class Session:
    """An X display, a session bus, and the accessibility bus's launcher
    when started, with the clock copied into folder."""

    def __init__(self, program, folder):
        self.folder = folder
        self.processes = []
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.environment = {key: value for key, value in os.environ.items()
                            if key not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY",
                                           "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "WAYLAND_DISPLAY")}
        # The launcher keeps its state in the settings: in memory, it starts
        # reporting no screen reader whatever this machine's user has set.
        self.environment.update(XDG_RUNTIME_DIR=runtime, HOME=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"),
                                GSETTINGS_BACKEND="memory", GIO_USE_VFS="local",
                                PULSE_SERVER="unix:" + os.path.join(folder, "no-sound-server"))
        self.environment["DISPLAY"] = self._start_display()
        bus = os.path.join(runtime, "bus")
        self._spawn("dbus.log", ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus])
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
        wait_until(lambda: self._send(["/org/freedesktop/DBus", "org.freedesktop.DBus.Peer.Ping"],
                                      "org.freedesktop.DBus") == 0, 10)
        shutil.copy2(program, os.path.join(folder, "horalia"))
        with open(os.path.join(folder, "horalia.ini"), "wb") as ini:
            ini.write(b"[settings]\r\nstate=1\r\n")

    def _start_display(self):
        """Xvfb picks a free display and writes its number once it serves it;
        one started at the same moment elsewhere may take the same number,
        and the later one ends: then another is started."""
        for _ in range(5):
            read, write = os.pipe()
            xvfb = subprocess.Popen(dying_with_test(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24",
                                                     "-nolisten", "tcp", "-noreset"]),
                                    pass_fds=(write,), stderr=subprocess.DEVNULL, start_new_session=True)
            os.close(write)
            with os.fdopen(read) as numbers:
                number = numbers.readline().strip()
            self.processes.append(xvfb)
            if number and xvfb.poll() is None:
                return ":" + number
        raise RuntimeError("Xvfb did not start")

    def _spawn(self, log, command, environment=None):
        # Each in a process group of its own, ended whole: the launcher's
        # bus daemon would outlive the launcher.
        with open(os.path.join(self.folder, log), "wb") as output:
            process = subprocess.Popen(dying_with_test(command), env=environment or self.environment, cwd=self.folder,
                                       stdout=output, stderr=subprocess.STDOUT, start_new_session=True)
        self.processes.append(process)
        return process

    def _send(self, arguments, destination="org.a11y.Bus"):
        return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + destination] + arguments,
                              env=self.environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def start_bus(self):
        self._spawn("launcher.log", ["/usr/libexec/at-spi-bus-launcher"])
        return wait_until(lambda: self._send(["/org/a11y/bus", "org.a11y.Bus.GetAddress"]) == 0, 10)

    def report_screen_reader(self):
        return self._send(["/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                           "string:ScreenReaderEnabled", "variant:boolean:true"]) == 0

    def start_clock(self):
        self.clock = self._spawn("clock.log", [os.path.join(self.folder, "horalia")],
                                 dict(self.environment, QT_QPA_PLATFORM="xcb"))
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.clock.pid),
                                "--name", "^Horalia$"], env=self.environment, capture_output=True, text=True,
                               timeout=30)
        if found.returncode != 0:
            with open(os.path.join(self.folder, "clock.log"), errors="replace") as log:
                print("xdotool: %s; the clock %s; its output: %s"
                      % (found.stderr.strip(), "runs" if self.clock.poll() is None else "ended", log.read()))
        return found.returncode == 0

    def clock_in_tree(self):
        query = ("import pyatspi, sys\n"
                 "sys.exit(0 if any(app is not None and app.get_process_id() == %d\n"
                 "                  for app in pyatspi.Registry.getDesktop(0)) else 3)\n" % self.clock.pid)
        try:
            return subprocess.run(["/usr/bin/python3", "-c", query], env=self.environment, timeout=10,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def stop(self):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        # The launcher starts its bus daemon in a session of its own, which
        # stays behind; it names the case's folder. One being started as the
        # launcher ended shows under that name a moment later.
        quiet = 0
        while quiet < 5:
            found = False
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                        named = self.folder.encode() in cmdline.read()
                    if named:
                        os.kill(int(pid), signal.SIGKILL)
                        found = True
                except OSError:
                    pass
            quiet = 0 if found else quiet + 1
            time.sleep(0.1)


def run_case(program, name, bus_first):
    folder = tempfile.mkdtemp(prefix="horalia-reader-later.")
    session = Session(program, folder)
    try:
        if bus_first and not session.start_bus():
            fail("%s: the accessibility bus did not start" % name)
            return
        if not session.start_clock():
            fail("%s: the clock's window never showed" % name)
            return
        if not bus_first and not session.start_bus():
            fail("%s: the accessibility bus did not start" % name)
            return
        if not session.report_screen_reader():
            fail("%s: the bus took no screen reader" % name)
            return
        present = wait_until(session.clock_in_tree, 15)
        print("%s: the clock %s the accessibility tree" % (name, "is in" if present else "is not in"))
        if not present:
            fail("%s: once a screen reader is reported, the clock is not in the accessibility tree" % name)
    finally:
        session.stop()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    program = sys.argv[1]
    run_case(program, "the bus running before the clock", True)
    run_case(program, "the bus started after the clock", False)


if __name__ == "__main__":
    for tool in ("Xvfb", "dbus-daemon", "xdotool", "/usr/libexec/at-spi-bus-launcher"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed (scripts/deps.sh test installs it)" % tool)
            sys.exit(77)
    main()
    sys.exit(1 if failures else 0)
