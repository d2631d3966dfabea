"""What the screen-reader scripts share: failures noted as they come (the
script exits non-zero when there are any), helpers of their own processes
that die with the script, and a wait for a condition."""
import time

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def dying_with_test(command):
    """command, killed when this script ends, however it ends."""
    return ["setpriv", "--pdeathsig", "KILL", "--"] + command


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True
