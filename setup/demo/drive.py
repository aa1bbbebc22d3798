#!/usr/bin/python3
"""Runs the real program on an X display and uses it as a person would, through xdotool:
ticks both boxes and presses "&Continuar  ", waits for the main screen to be ready, presses
"&Atualizar agora", answers every message box and error screen with its button, saves a
screenshot of each screen, and closes the program with "&Sair" after the end message.

The program must run with the probe plugin (QT_QPA_GENERIC_PLUGINS=quenbyprobe and
QUENBY_PROBE_LOG), whose log tells what the screens say. Exits with the program's exit code.

    drive.py --shots DIR --log PROBE_LOG [--confirm-only] -- PROGRAM [ARGS]
"""
import argparse
import os
import subprocess
import sys
import time

# Form1's widgets, from its fixed layout (client coordinates).
CHECKBOX1 = (46, 568)
CHECKBOX2 = (46, 591)
CONTINUAR = (698, 586)

MAIN_TITLE = "Atualização de Sistema"
CONFIRM_TITLE = "Atualização"
BOX_TITLE = "QuenbyUpdate"
AGUARDE_TITLE = "Aviso"
ERROR_TITLE = "Erro"
END_PREFIX = "STATUS\tlblstatus=Atualização finalizada"


def xdo(*args, check=False):
    r = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    if check and r.returncode != 0:
        raise RuntimeError("xdotool %s: %s" % (" ".join(args), r.stderr.strip()))
    return r.stdout.strip()


def windows():
    """Visible top-level windows as (id, title)."""
    out = xdo("search", "--onlyvisible", "--name", ".")
    result = []
    for wid in out.split():
        name = xdo("getwindowname", wid)
        result.append((wid, name))
    return result


class Driver:
    def __init__(self, shots, log, proc):
        self.shots = shots
        self.log = log
        self.proc = proc
        self.count = 0
        self.seen_aguarde = False

    def log_lines(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def shot(self, wid, name):
        self.count += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.count, name))
        subprocess.run(["import", "-window", wid, path], capture_output=True)
        print("  screenshot %s" % path, flush=True)

    def press(self, wid, key):
        xdo("windowfocus", "--sync", wid)
        time.sleep(0.1)
        xdo("key", "--clearmodifiers", key)

    def press_until(self, title, key, effect, what, tries=3, wait=8.0):
        """Presses key on the window until effect() holds; a key lost on its way is sent again."""
        for _ in range(tries):
            wid = self.find(title)
            if wid is None or self.proc.poll() is not None:
                return
            self.press(wid, key)
            end = time.time() + wait
            while time.time() < end:
                if effect() or self.proc.poll() is not None:
                    return
                if self.answer_popups():
                    return
                time.sleep(0.1)
        raise TimeoutError("no effect of %s for %s" % (key, what))

    def click(self, wid, xy):
        xdo("mousemove", "--window", wid, str(xy[0]), str(xy[1]), "click", "1", check=True)
        time.sleep(0.3)

    def find(self, title):
        for wid, name in windows():
            if name == title:
                return wid
        return None

    def answer_popups(self):
        """Answers one message box or error screen if one is up; True when it did."""
        for wid, name in windows():
            if name == BOX_TITLE:
                time.sleep(0.3)
                last = [l for l in self.log_lines() if l.startswith("MESSAGE\t")]
                print("  message box: %s" % (last[-1][8:] if last else "?"), flush=True)
                self.shot(wid, "message")
                self.press(wid, "Return")
                return True
            if name == ERROR_TITLE:
                time.sleep(0.3)
                self.shot(wid, "error-screen")
                self.press(wid, "alt+c")
                return True
            if name == AGUARDE_TITLE and not self.seen_aguarde:
                self.seen_aguarde = True
                self.shot(wid, "script-checking")
        return False

    def wait(self, done, timeout, what):
        """Polls until done() is true, answering pop-ups meanwhile; False when the program ended."""
        end = time.time() + timeout
        while time.time() < end:
            if self.proc.poll() is not None:
                return False
            if not self.answer_popups() and done():
                return True
            time.sleep(0.1)
        raise TimeoutError("timed out waiting for " + what)

    def quiet(self, seconds):
        """True once the probe log has not grown for that long and no pop-up is up."""
        n = len(self.log_lines())
        t = time.time()

        def check():
            nonlocal n, t
            m = len(self.log_lines())
            if m != n:
                n, t = m, time.time()
            return time.time() - t >= seconds

        return check


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--shots", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--confirm-only", action="store_true", help="stop after the main screen is ready")
    ap.add_argument("--timeout", type=float, default=180)
    ap.add_argument("program", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    prog = a.program[1:] if a.program[:1] == ["--"] else a.program
    os.makedirs(a.shots, exist_ok=True)
    proc = subprocess.Popen(prog)
    d = Driver(a.shots, a.log, proc)
    try:
        run(d, a)
    except Exception as e:  # leave nothing running
        print("drive: %s" % e, file=sys.stderr, flush=True)
        for wid, _ in windows():
            d.shot(wid, "at-failure")
        proc.kill()
        proc.wait()
        return 99
    code = proc.wait(timeout=60)
    print("  program ended with exit code %d" % code, flush=True)
    return code


def run(d, a):
    # Confirmation, or the error screen of a start that a failure record refuses.
    d.wait(lambda: d.find(CONFIRM_TITLE) or d.find(ERROR_TITLE), 60, "the first screen")
    # With a failure record the confirmation is up for a moment only, then the error screen.
    time.sleep(0.8)
    if d.proc.poll() is not None or d.find(CONFIRM_TITLE) is None:
        d.wait(lambda: False, 30, "the program to end after the error screen")
        return
    form1 = d.find(CONFIRM_TITLE)
    d.shot(form1, "confirmation")
    d.click(form1, CHECKBOX1)
    d.click(form1, CHECKBOX2)
    d.shot(form1, "confirmation-ticked")
    d.click(form1, CONTINUAR)

    # Discovery runs when the main screen first shows and blocks the loop while it works; the
    # probe sees the line markers once it is done.
    if not d.wait(lambda: d.find(MAIN_TITLE), 60, "the main screen"):
        return
    marked = lambda: any(l.startswith("STATUS\tLabel7=") and l.split("\t")[1].strip() != "Label7="
                         for l in d.log_lines())
    if not d.wait(marked, 180, "discovery"):
        return
    if not d.wait(d.quiet(1.0), 60, "discovery"):
        return
    main = d.find(MAIN_TITLE)
    d.shot(main, "main-ready")
    ended = lambda: d.proc.poll() is not None
    if a.confirm_only:
        d.press_until(MAIN_TITLE, "alt+s", ended, "Sair")
        d.wait(lambda: False, 30, "the program to end")
        return

    print("  pressing Atualizar agora", flush=True)
    started = len(d.log_lines())
    d.press_until(MAIN_TITLE, "Return", lambda: any(l.startswith("KEY\t") for l in d.log_lines()[started:]),
                  "Atualizar agora")
    if not d.wait(lambda: any(l.startswith(END_PREFIX) for l in d.log_lines()[started:]), a.timeout, "the end message"):
        return
    # Give the extractor, which nobody waits for, and the screen a moment.
    d.wait(d.quiet(1.5), 30, "the screen to settle")
    main = d.find(MAIN_TITLE)
    d.shot(main, "main-after-run")
    d.press_until(MAIN_TITLE, "alt+s", ended, "Sair")
    d.wait(lambda: False, 30, "the program to end")


if __name__ == "__main__":
    sys.exit(main())
