#!/usr/bin/python3
"""What Orca itself says: the built program on the test display with Orca
running on the AT-SPI bus that scripts/with-services.sh starts, driven from
the keyboard as a user who cannot see the screen drives it. Orca writes every
utterance to its debug log ("SPEECH OUTPUT: '...'"), with or without a speech
server; that log is what is checked. Each combo box must say its chosen item
when it gets the focus and when Up/Down change it, and a reminder popup must
be read out with its text when it opens.

    OrcaSpeechTest.py PROGRAM
"""
import datetime
import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import termios
import threading
import time

INTERVALS = ["(нет)", "1 мин", "2 мин", "3 мин", "4 мин", "5 мин", "10 мин"]
PHRASES = ["(нет)", '"сегодня"', '"сейчас"', "<год>", "<месяц>", "<день>", "<день недели>", "<часов>",
           "<минут>", "bell0.wav", "bell1.wav"]
# The slots' items as stored, each slot another one; the interval "5 мин".
SLOT_ITEMS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 0]
CONSTANT = 5
REMINDER = "Планёрка у директора"
# The reminder falls due this long after the clock starts: time enough to
# walk the first page.
REMINDER_DELAY = 60

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


class SpeechLog:
    """Orca's utterances as they come. Orca writes its debug log through a
    buffer that it flushes only now and then, unless the file is a terminal:
    the log goes to a pseudo-terminal, read here line by line."""

    PATTERN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(\{'established.*\})?$")

    def __init__(self):
        self.heard = []
        self._lock = threading.Lock()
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
                        with self._lock:
                            self.heard.append(match.group(1))

    def read(self):
        with self._lock:
            return list(self.heard)

    def wait_for(self, condition, seconds=20, start=0):
        """The utterances from start on, once one of them satisfies
        condition (and Orca has been quiet for a moment); None if none did."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if any(condition(line) for line in self.read()[start:]):
                time.sleep(0.5)
                return self.read()[start:]
            time.sleep(0.05)
        return None

    def after_key(self, key, condition, seconds=10):
        """Presses key and returns what Orca said after it, up to when
        condition is met; all it said if never."""
        start = len(self.read())
        subprocess.run(["xdotool", "key", key], check=True)
        said = self.wait_for(condition, seconds, start)
        return said if said is not None else self.read()[start:]


def write_settings(folder):
    due = datetime.datetime.now() + datetime.timedelta(seconds=REMINDER_DELAY)
    lines = ["[settings]", "state=1", "popup=1", "constant=%d" % CONSTANT]
    lines += ["ph%d=%d" % (slot, item) for slot, item in enumerate(SLOT_ITEMS)]
    lines += ["", "[event1]", "time=%d:%02d:%02d" % (due.hour, due.minute, due.second),
              "desc=" + REMINDER, "file=", ""]
    with open(os.path.join(folder, "horalia.ini"), "wb") as ini:
        ini.write("\r\n".join(lines).encode("cp1251"))


def check_combo_boxes(speech):
    # Wherever the focus starts, Tab reaches the interval box.
    said = []
    for _ in range(6):
        said = speech.after_key("Tab", lambda line: "combo box" in line or "check box" in line)
        if any("Постоянный интервал" in line for line in said):
            break
    boxes = [("Постоянный интервал", INTERVALS[CONSTANT])]
    boxes += [("Слово %d" % slot, PHRASES[item]) for slot, item in enumerate(SLOT_ITEMS)]
    for number, (label, item) in enumerate(boxes):
        if number > 0:
            # The alarm's check box lies between the interval and the slots.
            said = speech.after_key("Tab", lambda line: label in line)
            if number == 1 and not any(label in line for line in said):
                said = speech.after_key("Tab", lambda line: label in line)
        spoken = " | ".join(said)
        print("focus on %s: %s" % (label, spoken))
        if not any(label in line for line in said):
            fail("the focus never reached '%s' (Orca said: %s)" % (label, spoken))
        elif item not in spoken:
            fail("on focus, '%s' is announced without its item '%s' (Orca said: %s)" % (label, item, spoken))

    # Down and Up on the last box change its item; each change is spoken.
    current = SLOT_ITEMS[-1]
    for key, step in (("Down", 1), ("Down", 1), ("Up", -1)):
        current += step
        item = PHRASES[current]
        said = speech.after_key(key, lambda line: item in line, 4)
        spoken = " | ".join(said)
        print("%s on Слово 9: %s" % (key, spoken))
        if item not in spoken:
            fail("%s on 'Слово 9' did not say the new item '%s' (Orca said: %s)" % (key, item, spoken))


def check_reminder(speech, start):
    said = speech.wait_for(lambda line: REMINDER in line, REMINDER_DELAY + 30, start)
    heard = speech.read()[start:]
    opened = next((index for index, line in enumerate(heard) if "Событие Horalia" in line or REMINDER in line), 0)
    spoken = " | ".join(heard[opened:])
    print("reminder popup: %s" % spoken)
    if said is None:
        fail("the reminder's text was never spoken (Orca said: %s)" % spoken)
    elif not any("alert" in line and REMINDER in line for line in said):
        fail("the reminder is not announced as an alert with its text (Orca said: %s)" % spoken)


def main():
    program = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="horalia-orca.")
    orca = clock = None
    try:
        shutil.copy2(program, os.path.join(folder, "horalia"))
        home = os.path.join(folder, "home")
        os.makedirs(home)
        environment = dict(os.environ, HOME=home, DISPLAY=os.environ["HORALIA_TEST_DISPLAY"],
                           XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                           XDG_CONFIG_DIRS=os.path.join(folder, "no-config-dirs"))
        speech = SpeechLog()
        orca = subprocess.Popen(["orca", "--user-prefs", os.path.join(folder, "orca"),
                                 "--debug-file", speech.path], env=environment, cwd=folder,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if speech.wait_for(lambda line: "Screen reader on" in line, 60) is None:
            fail("Orca did not start")
            return

        # A reminder due at midnight would only come tomorrow.
        midnight = datetime.datetime.combine(datetime.date.today() + datetime.timedelta(days=1), datetime.time())
        if (midnight - datetime.datetime.now()).total_seconds() < REMINDER_DELAY + 90:
            time.sleep((midnight - datetime.datetime.now()).total_seconds() + 1)
        write_settings(folder)
        start = len(speech.read())
        clock = subprocess.Popen([os.path.join(folder, "horalia")], cwd=folder,
                                 env=dict(environment, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb"))
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(clock.pid),
                                "--name", "^Horalia$"], capture_output=True, text=True, timeout=30)
        window = found.stdout.split()[0] if found.stdout.split() else None
        if window is None:
            fail("the main window never showed")
            return
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)
        said = speech.wait_for(lambda line: "Horalia" in line, 20, start)
        print("main window: %s" % " | ".join(said or []))
        if said is None:
            fail("Orca never announced the main window")
        check_combo_boxes(speech)
        check_reminder(speech, start)
    finally:
        for process in (clock, orca):
            if process is not None:
                process.kill()
                process.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    if not os.environ.get("HORALIA_TEST_DISPLAY"):
        print("skipped: needs the display and the AT-SPI bus: run under scripts/with-services.sh")
        sys.exit(77)
    if shutil.which("orca") is None:
        print("skipped: Orca is not installed (scripts/deps.sh test installs it)")
        sys.exit(77)
    # Orca runs once per user on the whole machine (a second one ends at
    # once, and --replace would kill the user's own): runs of this test take
    # turns, and none runs beside an Orca someone else started.
    with open(os.path.join(tempfile.gettempdir(), "horalia-orca-test-%d.lock" % os.getuid()), "w") as lock:
        deadline = time.monotonic() + 150
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    print("skipped: another run of this test kept Orca for too long")
                    sys.exit(77)
                time.sleep(1)
        if subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], stdout=subprocess.DEVNULL).returncode == 0:
            print("skipped: an Orca of this user is already running")
            sys.exit(77)
        main()
    sys.exit(1 if failures else 0)
