#!/usr/bin/python3
"""The windows as a screen reader reads them: the built program on the test
display, joined to the AT-SPI bus that scripts/with-services.sh starts, its
accessible tree walked with pyatspi as Orca walks it. Every control a user can
act on must have a name; each window has the role it is announced by; each
combo box carries its chosen item; the about window is opened through its
button's accessible action, as a screen reader user would press it, and a
reminder that falls due opens as an alert that holds its text. Each text
field answers for the word, the sentence and the line at the end of its
text, promptly, and its text attributes cover the whole text (Orca reads a
field by those runs).

    AtspiTreeTest.py PROGRAM
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import datetime

import pyatspi

from scripted_check import failures, fail

# What a user acts on; labels, panels and frames only hold the others.
INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT,
    pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_LINK,
    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_SLIDER,
}

# Names the issue asks for by kind: the slots, the browse buttons, the alarm
# time, the event list; they must be there and say what they are.
EXPECTED_MAIN = ["Слово %d" % n for n in range(10)] + [
    "Постоянный интервал", "Будильник", "Время будильника", "Звук будильника",
    "Выбрать звук будильника", "Список событий", "Время события", "Описание события",
    "Звук события", "Выбрать звук события", "Файл приветствия", "Выбрать файл приветствия",
    "Автоматический запуск при входе в систему", "Показывать окна с напоминаниями", "Голос",
    "Основные", "События", "Прочие", "OK", "Сказать", "Выход", "О программе",
]

# The settings the program starts with: the interval and each slot's item,
# as stored and as shown; a reminder due soon after the start.
CONSTANT = (5, "5 мин")
SLOTS = [(1, '"сегодня"'), (2, '"сейчас"'), (3, "<год>"), (8, "<минут>"), (9, "bell0.wav"),
         (0, "(нет)"), (4, "<месяц>"), (5, "<день>"), (6, "<день недели>"), (7, "<часов>")]
REMINDER = "Планёрка у директора"
REMINDER_DELAY = 8
FAKETIME = os.environ.get("HORALIA_FAKETIME_LIBRARY", "")


def wait_for(find, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    return None


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def window(app, name):
    # A window opened since the last look may not be in what the library has
    # cached of the application's children.
    app.clear_cache()
    for child in app:
        if child is not None and child.name == name:
            return child
    return None


def walk(node):
    """The node and what lies under it; a combo box's drop-down list is read
    through the combo box and is not walked."""
    yield node
    if node.getRole() == pyatspi.ROLE_COMBO_BOX:
        return
    for child in node:
        if child is not None:
            yield from walk(child)


def interactive(node):
    return node.getRole() in INTERACTIVE or node.getState().contains(pyatspi.STATE_FOCUSABLE)


def spoken_name(node):
    """What Orca says a control is. A Qt combo box's own name is its current
    item, so a combo box is named by the label it is labelled by."""
    if node.getRole() == pyatspi.ROLE_COMBO_BOX:
        return " ".join(target.name for relation in node.getRelationSet()
                        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                        for target in (relation.getTarget(i) for i in range(relation.getNTargets()))).strip()
    return (node.name or "").strip()


def check_names(top, what):
    """Every interactive control under top has a name; returns the names."""
    names = []
    for node in walk(top):
        if not interactive(node):
            continue
        name = spoken_name(node)
        if not name:
            fail("%s: a %s without a name (%s)" % (what, node.getRoleName(), node.description))
        names.append(name)
    return names


def check_role(node, role, what):
    if node.getRole() != role:
        fail("%s is a %s, not a %s" % (what, node.getRoleName(), pyatspi.Atspi.role_get_name(role)))


def check_combo_boxes(main_window):
    """Each combo box carries its chosen item, in the description a screen
    reader speaks after the label, as well as in the name Qt gives it."""
    boxes = {spoken_name(node): node for node in walk(main_window) if node.getRole() == pyatspi.ROLE_COMBO_BOX}
    expected = [("Постоянный интервал", CONSTANT[1])] + [("Слово %d" % slot, item) for slot, (_, item) in enumerate(SLOTS)]
    expected.append(("Голос", "Голос: записанные слова"))
    for label, item in expected:
        box = boxes.get(label)
        if box is None:
            fail("no combo box labelled '%s'" % label)
        elif (box.name, box.description) != (item, item):
            fail("'%s' reads name '%s', description '%s', not its item '%s'" % (label, box.name, box.description, item))


def check_reminder(app):
    """The reminder's popup: an alert named by its text, the text also its
    description and the panel that shows it."""
    def popup():
        app.clear_cache()
        return next((child for child in app if child is not None and child.getRole() == pyatspi.ROLE_ALERT), None)
    alert = wait_for(popup, REMINDER_DELAY + 30)
    if alert is None:
        roles = ", ".join("%s '%s'" % (child.getRoleName(), child.name) for child in app if child is not None)
        fail("no alert opened for the reminder (windows: %s)" % roles)
        return
    print("reminder popup: %s '%s', description '%s'" % (alert.getRoleName(), alert.name, alert.description))
    if (alert.name, alert.description) != (REMINDER, REMINDER):
        fail("the reminder's alert reads name '%s', description '%s'" % (alert.name, alert.description))
    if REMINDER not in [node.name for node in walk(alert)][1:]:
        fail("the reminder's text is not read from the popup's panel")
    check_names(alert, "reminder popup")


def check_text_fields(main_window):
    """Each text field answers a screen reader's questions about the end of
    its text within a second (Qt 6.4's own interface spins for ever on the
    word or sentence there and freezes the clock), and its attribute runs
    cover the text."""
    boundaries = [("char", pyatspi.TEXT_BOUNDARY_CHAR), ("word start", pyatspi.TEXT_BOUNDARY_WORD_START),
                  ("word end", pyatspi.TEXT_BOUNDARY_WORD_END), ("sentence", pyatspi.TEXT_BOUNDARY_SENTENCE_START),
                  ("line", pyatspi.TEXT_BOUNDARY_LINE_START)]
    fields = [node for node in walk(main_window) if node.getRole() == pyatspi.ROLE_TEXT]
    if not fields:
        fail("no text field in the main window")
    for node in fields:
        name = node.name
        text = node.queryText()
        count = text.characterCount
        whole = text.getText(0, -1)
        for what, boundary in boundaries:
            started = time.monotonic()
            try:
                answer = text.getTextAtOffset(count, boundary)
            except Exception as error:
                fail("'%s' (%r): the %s at the end of the text: no answer (%s)" % (name, whole, what, error))
                return
            if time.monotonic() - started > 1.0:
                fail("'%s': the %s at the end took %.1f s" % (name, what, time.monotonic() - started))
            if what != "char" and count and answer[2] != count:
                fail("'%s' (%r): the %s at the end is %r (%d-%d)" % (name, whole, what, answer[0], answer[1], answer[2]))
        offset = 0
        while offset < count:
            _, start, end = text.getAttributeRun(offset)
            if not start <= offset < end:
                fail("'%s' (%r): the attribute run at %d is %d-%d, which leaves it out" % (name, whole, offset, start, end))
                break
            offset = end
    print("text fields: %s" % ", ".join("'%s'" % node.name for node in fields))


def press(node):
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index) in ("Press", "press", "click"):
            action.doAction(index)
            return
    action.doAction(0)


def main():
    program = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="horalia-atspi.")
    try:
        shutil.copy2(program, os.path.join(folder, "horalia"))
        # The clock starts a few seconds before a minute (libfaketime), as
        # nothing is acted on in the minute it starts; the reminder is due
        # just after that minute begins.
        start = datetime.datetime.combine(datetime.date.today(), datetime.time(9, 59, 60 - REMINDER_DELAY))
        due = start + datetime.timedelta(seconds=REMINDER_DELAY + 2)
        lines = ["[settings]", "alarm=1", "time=07:30", "popup=1", "constant=%d" % CONSTANT[0]]
        lines += ["ph%d=%d" % (slot, item) for slot, (item, _) in enumerate(SLOTS)]
        lines += ["", "[event1]", "time=9:00:00", "desc=Планёрка", "file=",
                  "", "[event2]", "time=%d:%02d:%02d" % (due.hour, due.minute, due.second),
                  "desc=" + REMINDER, "file=", ""]
        with open(os.path.join(folder, "horalia.ini"), "wb") as ini:
            ini.write("\r\n".join(lines).encode("cp1251"))
        environment = dict(os.environ,
                           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                           DISPLAY=os.environ["HORALIA_TEST_DISPLAY"],
                           XDG_CONFIG_HOME=os.path.join(folder, "config"),
                           XDG_CONFIG_DIRS=os.path.join(folder, "no-config-dirs"),
                           # What it says is not listened to: kept off the test sink that recordings hear.
                           PULSE_SERVER="unix:" + os.path.join(folder, "no-sound-server"),
                           LD_PRELOAD=FAKETIME, FAKETIME=start.strftime("@%Y-%m-%d %H:%M:%S"),
                           # The sanitizers' runtime would otherwise refuse a library loaded before it.
                           ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
        clock = subprocess.Popen([os.path.join(folder, "horalia")], env=environment, cwd=folder)
        try:
            app = wait_for(lambda: application(clock.pid))
            main_window = app and wait_for(lambda: window(app, "Horalia"))
            if main_window is None:
                fail("the program's main window never reached the AT-SPI bus")
                return
            names = check_names(main_window, "main window")
            for expected in EXPECTED_MAIN:
                if expected not in names:
                    fail("main window: no control named '%s'" % expected)
            print("main window: %d controls" % len(names))
            check_role(main_window, pyatspi.ROLE_FRAME, "the main window")
            check_combo_boxes(main_window)
            # An answer the clock does not give in time fails the test instead of waiting.
            pyatspi.Atspi.set_timeout(3000, -1)
            check_text_fields(main_window)

            about_button = next(node for node in walk(main_window)
                                if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == "О программе")
            press(about_button)
            about = wait_for(lambda: window(app, "О программе"))
            if about is None:
                fail("the about window did not open from its button's action")
                return
            about_names = check_names(about, "about window")
            check_role(about, pyatspi.ROLE_DIALOG, "the about window")
            print("about window: %d controls: %s" % (len(about_names), ", ".join(about_names)))
            press(next(node for node in walk(about) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON))
            if wait_for(lambda: None if window(app, "О программе") else True, 5) is None:
                fail("the about window's OK did not close it")
            check_reminder(app)
        finally:
            clock.kill()
            clock.wait()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    if not os.environ.get("HORALIA_TEST_DISPLAY"):
        print("skipped: needs the display and the AT-SPI bus: run under scripts/with-services.sh")
        sys.exit(77)
    if not os.path.exists(FAKETIME):
        print("skipped: HORALIA_FAKETIME_LIBRARY names libfaketime (ctest sets it)")
        sys.exit(77)
    main()
    print("accessible names: %d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)
