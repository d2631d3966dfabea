#!/usr/bin/python3
"""What Orca itself says: the built program on the test display with Orca
running on the AT-SPI bus that scripts/with-services.sh starts, driven from
the keyboard as a user who cannot see the screen drives it. Orca writes every
utterance to its debug log ("SPEECH OUTPUT: '...'"), with or without a speech
server; that log is what is checked. A reminder popup must be read out with
its text when it opens, each combo box must say its chosen item when it
gets the focus and when Up/Down change it, and each time field and the
description must be read whole when they get the focus and go on answering
after Ctrl+Right at the end of their text; the voice box on «Прочие» says its
name and its item. The clock takes turns with Orca on Orca's own
speech-dispatcher.

Orca's speech and the clock sound on a PulseAudio of the test's own with a
null sink: Orca stops answering without a sound server, and a recording on
the shared test sink would hear them.

    OrcaSpeechTest.py PROGRAM
"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import termios
import threading
import time

from scripted_check import failures, fail, dying_with_test, wait_until

INTERVALS = ["(нет)", "1 мин", "2 мин", "3 мин", "4 мин", "5 мин", "10 мин"]
PHRASES = ["(нет)", '"сегодня"', '"сейчас"', "<год>", "<месяц>", "<день>", "<день недели>", "<часов>",
           "<минут>", "bell0.wav", "bell1.wav"]
# The slots' items as stored, each slot another one; the interval "5 мин".
SLOT_ITEMS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 0]
CONSTANT = 5
REMINDER = "Планёрка у директора"
ALARM = "07:30"
# An earlier event, which the list shows first and its editor holds: the
# reminder's own time has seconds, which the editor would drop and so arm
# it anew.
DESCRIPTION = "Позвонить маме"
# The clock starts (libfaketime) this long before a minute, as nothing is
# acted on in the minute it starts; the reminder is due just after it begins.
REMINDER_DELAY = 5
FAKETIME = os.environ.get("HORALIA_FAKETIME_LIBRARY", "")
# The controls of keeping quiet on the third page, in their order, each with
# what Orca must say of its value.
QUIET_FROM = "22:30"
QUIET_CONTROLS = [("Тихие часы", "check box checked"), ("Тихие часы с", QUIET_FROM), ("Тихие часы до", "07:00"),
                  ("Молчать, когда рабочий стол просит не беспокоить", "check box checked"),
                  ("и напоминания без звука", "check box not checked")]
# How Orca ends what it says of a control that took the focus.
FOCUS_ROLES = ("combo box", "check box", "push button", "page tab", "text", "spin button")


class SpeechLog:
    """Orca's utterances as they come. Orca writes its debug log through a
    buffer that it flushes only now and then, unless the file is a terminal:
    the log goes to a pseudo-terminal, read here line by line."""

    PATTERN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(\{'established.*\})?$")

    def __init__(self):
        self._heard = []
        self._new_line = threading.Condition()
        self._master, self._terminal = os.openpty()
        attributes = termios.tcgetattr(self._terminal)
        attributes[1] &= ~termios.OPOST  # no "\r" added to each line
        termios.tcsetattr(self._terminal, termios.TCSANOW, attributes)
        self.path = os.ttyname(self._terminal)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        with os.fdopen(self._master, "rb", buffering=0) as log:
            pending = b""
            while True:
                try:
                    chunk = log.read(65536)
                except OSError:
                    return
                if not chunk:
                    return
                pending += chunk
                *lines, pending = pending.split(b"\n")
                for line in lines:
                    match = self.PATTERN.search(line.decode("utf-8", "replace"))
                    if match:
                        with self._new_line:
                            self._heard.append(match.group(1))
                            self._new_line.notify_all()

    def read(self, start=0):
        with self._new_line:
            return self._heard[start:]

    def wait_for(self, condition, seconds=10, start=0):
        """The utterances from start on, as soon as they satisfy condition;
        None if they never did."""
        with self._new_line:
            if self._new_line.wait_for(lambda: condition(self._heard[start:]), seconds):
                return self._heard[start:]
            return None

    def after_key(self, key, condition, seconds=10):
        """Presses key and returns what Orca said after it, up to when
        condition is met; all it said if never."""
        start = len(self.read())
        subprocess.run(["xdotool", "key", key], check=True)
        said = self.wait_for(condition, seconds, start)
        return said if said is not None else self.read(start)


def said_with(label, item):
    """Whether Orca said label and then item (in the same utterance or a later one)."""
    def condition(lines):
        return any(label in line and any(item in later for later in lines[index:])
                   for index, line in enumerate(lines))
    return condition


def elsewhere(label):
    """Whether Orca announced a control other than the one called label."""
    def condition(lines):
        return (not any(label in line for line in lines)
                and any(role in line for line in lines for role in FOCUS_ROLES))
    return condition


class PrivateSpeech:
    """A PulseAudio with a null sink and a speech dispatcher that speaks to
    it, both of the test's own, in folder."""

    def __init__(self, folder):
        self.folder = folder
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.pulse_server = "unix:" + os.path.join(runtime, "pulse", "native")
        self.speechd_socket = os.path.join(runtime, "speechd.sock")
        # No session bus: the run's PulseAudio holds its name there.
        self.environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=runtime, PULSE_SERVER=self.pulse_server,
                                DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(runtime, "no-bus"))
        self.processes = []

    def start(self):
        self._spawn("pulseaudio.log", ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                       "--disallow-exit", "-L", "module-native-protocol-unix socket=%s auth-anonymous=1"
                                       % self.pulse_server[len("unix:"):], "-L", "module-null-sink"])
        if not wait_until(lambda: subprocess.run(["pactl", "--server", self.pulse_server, "info"],
                                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0, 20):
            return False
        self._spawn("speech-dispatcher.log", ["speech-dispatcher", "--run-single", "--timeout", "0",
                                              "--communication-method", "unix_socket", "--socket-path",
                                              self.speechd_socket, "--log-level", "2", "--log-dir", self.folder])
        return wait_until(lambda: os.path.exists(self.speechd_socket), 20)

    def _spawn(self, log, command):
        with open(os.path.join(self.folder, log), "wb") as output:
            self.processes.append(subprocess.Popen(dying_with_test(command), env=self.environment,
                                                   stdout=output, stderr=subprocess.STDOUT))

    def stop(self):
        for process in self.processes:
            process.kill()
            process.wait()

    def print_logs(self):
        for name in sorted(os.listdir(self.folder)):
            if name.endswith(".log"):
                with open(os.path.join(self.folder, name), errors="replace") as log:
                    print("--- %s (last lines):\n%s" % (name, "".join(log.readlines()[-20:])))


def only_orcas_of_this_test(folder):
    """A folder for the front of Orca's PATH, in which pgrep sees only the
    processes of Orca's own session. Orca refuses to start beside any other
    Orca of the user, which a run of this test elsewhere on the machine, on
    another display and bus, does not disturb."""
    tools = os.path.join(folder, "orca-tools")
    os.makedirs(tools)
    with open(os.path.join(tools, "pgrep"), "w") as pgrep:
        pgrep.write('#!/bin/sh\nexec %s --session 0 "$@"\n' % shutil.which("pgrep"))
    os.chmod(os.path.join(tools, "pgrep"), 0o755)
    return tools


def write_settings(folder, due):
    lines = ["[settings]", "state=1", "popup=1", "alarm=1", "time=" + ALARM, "constant=%d" % CONSTANT,
             "quiet=1", "quietfrom=" + QUIET_FROM]
    lines += ["ph%d=%d" % (slot, item) for slot, item in enumerate(SLOT_ITEMS)]
    lines += ["", "[event1]", "time=%d:%02d:%02d" % (due.hour, due.minute, due.second),
              "desc=" + REMINDER, "file=", "", "[event2]", "time=6:00:00", "desc=" + DESCRIPTION, "file=", ""]
    with open(os.path.join(folder, "horalia.ini"), "wb") as ini:
        ini.write("\r\n".join(lines).encode("cp1251"))


def check_reminder(speech, start):
    said = speech.wait_for(lambda lines: any(REMINDER in line for line in lines), REMINDER_DELAY + 30, start)
    heard = speech.read(start)
    opened = next((index for index, line in enumerate(heard) if "Событие Horalia" in line or REMINDER in line), 0)
    spoken = " | ".join(heard[opened:])
    print("reminder popup: %s" % spoken)
    if said is None:
        fail("the reminder's text was never spoken (Orca said: %s)" % spoken)
    elif not any("alert" in line and REMINDER in line for line in said):
        fail("the reminder is not announced as an alert with its text (Orca said: %s)" % spoken)


def check_combo_boxes(speech):
    boxes = [("Постоянный интервал", INTERVALS[CONSTANT])]
    boxes += [("Слово %d" % slot, PHRASES[item]) for slot, item in enumerate(SLOT_ITEMS)]
    for number, (label, item) in enumerate(boxes):
        # Wherever the focus starts, Tab reaches the interval box; the
        # alarm's check box lies between it and the slots.
        said = []
        announced, other = said_with(label, item), elsewhere(label)
        # The alarm's fields lie between the first two.
        for _ in range(6 if number < 2 else 2):
            said = speech.after_key("Tab", lambda lines: announced(lines) or other(lines))
            if any(label in line for line in said):
                break
        spoken = " | ".join(said)
        print("focus on %s: %s" % (label, spoken))
        if not any(label in line for line in said):
            fail("the focus never reached '%s' (Orca said: %s)" % (label, spoken))
        elif not said_with(label, item)(said):
            fail("on focus, '%s' is announced without its item '%s' (Orca said: %s)" % (label, item, spoken))

    # Down and Up on the last box change its item; each change is spoken.
    current = SLOT_ITEMS[-1]
    for key, step in (("Down", 1), ("Down", 1), ("Up", -1)):
        current += step
        item = PHRASES[current]
        said = speech.after_key(key, lambda lines: any(item in line for line in lines), 4)
        spoken = " | ".join(said)
        print("%s on Слово 9: %s" % (key, spoken))
        if not any(item in line for line in said):
            fail("%s on 'Слово 9' did not say the new item '%s' (Orca said: %s)" % (key, item, spoken))


def check_text_field(speech, label, text, next_label):
    """Tab reaches the field labelled label: Orca says its whole text after
    its name; Ctrl+Right word by word to the end of the text leaves the clock
    answering: Tab then announces next_label."""
    said = []
    for _ in range(8):
        said = speech.after_key("Tab", lambda lines: any(label in line for line in lines), 2)
        if any(label in line for line in said):
            break
    said = speech.wait_for(lambda lines: any(label in line for line in lines[:-1]), 3,
                           len(speech.read()) - len(said)) or said
    spoken = " | ".join(said)
    print("focus on %s: %s" % (label, spoken))
    named = next((index for index, line in enumerate(said) if label in line), None)
    if named is None:
        fail("the focus never reached '%s' (Orca said: %s)" % (label, spoken))
        return
    if not any(line.startswith(text) for line in said[named + 1:]):
        fail("'%s' is not read as its whole text '%s' (Orca said: %s)" % (label, text, spoken))
    # Word by word to the end, Ctrl held as a user holds it: Orca tells word
    # from character moves by the keys, and asks for the word at each stop.
    speech.after_key("Home", lambda lines: bool(lines), 2)
    for _ in range(len(text.split()) + 2):
        start = len(speech.read())
        subprocess.run(["xdotool", "keydown", "ctrl", "key", "Right", "keyup", "ctrl"], check=True)
        speech.wait_for(lambda lines: bool(lines), 1, start)
    said = speech.after_key("Tab", lambda lines: any(next_label in line for line in lines), 10)
    if not any(next_label in line for line in said):
        fail("after Ctrl+Right at the end of '%s', Tab to '%s' was not announced: the clock stopped answering "
             "(Orca said: %s)" % (label, next_label, " | ".join(said)))


def check_text_fields(speech):
    subprocess.run(["xdotool", "key", "ctrl+Tab"], check=True)
    check_text_field(speech, "Описание события", DESCRIPTION, "Звук события")
    subprocess.run(["xdotool", "key", "ctrl+shift+Tab"], check=True)
    check_text_field(speech, "Время будильника", ALARM, "Звук будильника")


def check_quiet_controls(speech):
    """The controls of keeping quiet on «Прочие» (the page shown): Tab
    reaches each, and Orca says its name with its value (the box ticked or
    not, the time the field holds); Space on the reminders' box is read as
    its new state."""
    for label, value in QUIET_CONTROLS:
        said = []
        announced = said_with(label, value)
        for _ in range(12):
            said = speech.after_key("Tab", lambda lines: any(label in line for line in lines), 3)
            if any(label in line for line in said):
                break
        said = speech.wait_for(announced, 3, len(speech.read()) - len(said)) or said
        spoken = " | ".join(said)
        print("focus on %s: %s" % (label, spoken))
        if not any(label in line for line in said):
            fail("the focus never reached '%s' (Orca said: %s)" % (label, spoken))
        elif not announced(said) or ("not checked" in value) != any("not checked" in line for line in said):
            fail("'%s' is announced without its value '%s' (Orca said: %s)" % (label, value, spoken))
    said = speech.after_key("space", lambda lines: any("checked" in line for line in lines), 4)
    spoken = " | ".join(said)
    print("Space on и напоминания без звука: %s" % spoken)
    if not any("checked" in line and "not checked" not in line for line in said):
        fail("Space on 'и напоминания без звука' was not read as ticked (Orca said: %s)" % spoken)


VOICES = ["Голос: записанные слова", "Голос: синтезатор речи системы"]


def check_voice_box(speech):
    """On «Прочие» (the page shown), the voice box says its name and its item
    when it gets the focus (the item a moment after the name), and the new
    item when Down changes it."""
    named, other = (lambda lines: any("Голос" in line and "combo box" in line for line in lines)), elsewhere("Голос")
    said = []
    for _ in range(10):
        said = speech.after_key("Tab", lambda lines: named(lines) or other(lines), 3)
        if named(said):
            break
    start = len(speech.read()) - len(said)
    said = speech.wait_for(lambda lines: named(lines) and any(VOICES[0] in line for line in lines), 3, start) or said
    spoken = " | ".join(said)
    print("focus on Голос: %s" % spoken)
    if not named(said):
        fail("the focus never reached the voice box (Orca said: %s)" % spoken)
    elif not any(VOICES[0] in line for line in said):
        fail("the voice box is announced without its item '%s' (Orca said: %s)" % (VOICES[0], spoken))
    said = speech.after_key("Down", lambda lines: any(VOICES[1] in line for line in lines), 4)
    print("Down on Голос: %s" % " | ".join(said))
    if not any(VOICES[1] in line for line in said):
        fail("Down on the voice box did not say '%s' (Orca said: %s)" % (VOICES[1], " | ".join(said)))


def main():
    program = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="horalia-orca.")
    sound = PrivateSpeech(folder)
    orca = clock = None
    try:
        shutil.copy2(program, os.path.join(folder, "horalia"))
        if not sound.start():
            fail("the test's own sound server or speech dispatcher did not start")
            sound.print_logs()
            return
        home = os.path.join(folder, "home")
        os.makedirs(home)
        environment = dict(os.environ, HOME=home, DISPLAY=os.environ["HORALIA_TEST_DISPLAY"],
                           XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                           XDG_CONFIG_DIRS=os.path.join(folder, "no-config-dirs"),
                           PULSE_SERVER=sound.pulse_server)
        speech = SpeechLog()
        orca = subprocess.Popen(dying_with_test(["orca", "--user-prefs", os.path.join(folder, "orca"),
                                                 "--debug-file", speech.path]),
                                env=dict(environment, SPEECHD_ADDRESS="unix_socket:" + sound.speechd_socket,
                                         PATH=only_orcas_of_this_test(folder) + os.pathsep + os.environ["PATH"]),
                                cwd=folder, start_new_session=True,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if speech.wait_for(lambda lines: any("Screen reader on" in line for line in lines), 60) is None:
            fail("Orca did not start")
            sound.print_logs()
            return

        started = datetime.datetime.combine(datetime.date.today(), datetime.time(9, 59, 60 - REMINDER_DELAY))
        write_settings(folder, started + datetime.timedelta(seconds=REMINDER_DELAY + 1))
        start = len(speech.read())
        clock = subprocess.Popen(dying_with_test([os.path.join(folder, "horalia")]), cwd=folder,
                                 env=dict(environment, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                                          # Orca's speech-dispatcher, which the clock takes turns with.
                                          SPEECHD_ADDRESS="unix_socket:" + sound.speechd_socket,
                                          LD_PRELOAD=FAKETIME, FAKETIME=started.strftime("@%Y-%m-%d %H:%M:%S"),
                                          # The sanitizers' runtime would otherwise refuse a library loaded before it.
                                          ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"))
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(clock.pid),
                                "--name", "^Horalia$"], capture_output=True, text=True, timeout=30)
        window = found.stdout.split()[0] if found.stdout.split() else None
        if window is None:
            fail("the main window never showed")
            return
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)
        said = speech.wait_for(lambda lines: any("Horalia" in line for line in lines), 20, start)
        print("main window: %s" % " | ".join(said or []))
        if said is None:
            fail("Orca never announced the main window")
        check_reminder(speech, start)
        # The popup keeps the focus: back to the main window's first page.
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)
        check_combo_boxes(speech)
        check_text_fields(speech)
        # To «Прочие»: its controls of keeping quiet, then the voice box after them.
        for _ in range(2):
            subprocess.run(["xdotool", "key", "ctrl+Tab"], check=True)
        check_quiet_controls(speech)
        check_voice_box(speech)
    finally:
        for process in (clock, orca):
            if process is not None:
                process.kill()
                process.wait()
        sound.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    if not os.environ.get("HORALIA_TEST_DISPLAY"):
        print("skipped: needs the display and the AT-SPI bus: run under scripts/with-services.sh")
        sys.exit(77)
    if shutil.which("orca") is None:
        print("skipped: Orca is not installed (scripts/deps.sh test installs it)")
        sys.exit(77)
    if not os.path.exists(FAKETIME):
        print("skipped: HORALIA_FAKETIME_LIBRARY names libfaketime (ctest sets it)")
        sys.exit(77)
    main()
    sys.exit(1 if failures else 0)
