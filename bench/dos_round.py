#!/usr/bin/env python3
"""How long a menu entry run in DOSBox keeps the user waiting.

Runs `launcher/hmenue --dos` on an X server of its own (Xvfb) with a menu of
one entry, `echo HALLO`, which the shell chooses by a script each round.
Meanwhile it watches the X server's windows. Per round it prints:

  to DOSBox   from the shell's end (the entry chosen) to DOSBox's window
  DOSBox      from DOSBox's window to DOSBox's end (starting DOS, the batch,
              LASTSCRN.COM, closing)
  to menu     from DOSBox's end to the shell's window again

and the medians. The window times are when the window first shows in the
server's window tree, polled with xwininfo (a poll takes a few ms, which
bounds the resolution).

    bench/dos_round.py [--rounds 5] [--tarvo build/host/tarvo] [--dosbox dosbox]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MENU = """[HMENUE.INI]
button = Echo
hotkey = E
text   = echo HALLO in DOSBox
run    = echo HALLO
"""


def start_xvfb():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-noreset"],
                              pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        display = ":" + f.readline().strip()
    return server, display


class Watcher(threading.Thread):
    """Notes when windows whose title starts with a name appear."""

    def __init__(self, display):
        super().__init__(daemon=True)
        self.env = dict(os.environ, DISPLAY=display)
        self.seen = []  # (time, name) each time a window of that name appears
        self.stop = False

    def run(self):
        shown = set()
        while not self.stop:
            tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True,
                                  text=True).stdout
            now = time.time()
            names = {name for name in ("DOSBox", "Tarvo") if '"' + name in tree}
            for name in names - shown:
                self.seen.append((now, name))
            shown = names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--tarvo", default=os.path.join(TOP, "build", "host", "tarvo"))
    parser.add_argument("--dosbox", default="dosbox")
    args = parser.parse_args()
    for tool in ("Xvfb", "xwininfo", args.dosbox):
        if not shutil.which(tool):
            sys.exit(f"dos_round: {tool} is missing")

    with tempfile.TemporaryDirectory() as tmp:
        work, drive = os.path.join(tmp, "work"), os.path.join(tmp, "drive")
        os.makedirs(work)
        for name in ("TARVO.INI", "STANDARD.PAL", "NORMAL.PAL", "ANWENDER.PAL"):
            shutil.copy(os.path.join(TOP, "data", name), work)
        with open(os.path.join(tmp, "menu.txt"), "w") as f:
            f.write(MENU)
        subprocess.run([args.tarvo, "--import-menus", os.path.join(tmp, "menu.txt"), "--dir", work], check=True)
        # Each start but the last chooses the entry; the last leaves.
        for n in range(1, args.rounds + 2):
            with open(os.path.join(tmp, f"round{n}.txt"), "w") as f:
                f.write("wait 1000\nkey F10\nwait 2000\n" if n > args.rounds else "wait 1000\nkey e\nwait 5000\n")
        times = os.path.join(tmp, "times")
        wrapper = os.path.join(tmp, "tarvo")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\n"
                    f"cd '{tmp}'\n"
                    "n=$(( $(cat round 2>/dev/null || echo 0) + 1 )); echo $n >round\n"
                    f"'{args.tarvo}' \"$@\" --script round$n.txt\n"
                    "s=$?\n"
                    f"echo \"tarvo $(date +%s.%N)\" >>'{times}'\n"
                    "exit $s\n")
        dosbox = os.path.join(tmp, "dosbox")
        with open(dosbox, "w") as f:
            f.write(f"#!/bin/sh\n'{shutil.which(args.dosbox)}' \"$@\"\ns=$?\n"
                    f"echo \"dosbox $(date +%s.%N)\" >>'{times}'\nexit $s\n")
        os.chmod(wrapper, 0o755)
        os.chmod(dosbox, 0o755)

        server, display = start_xvfb()
        watcher = Watcher(display)
        watcher.start()
        try:
            env = dict(os.environ, DISPLAY=display, TARVO=wrapper, SDL_AUDIODRIVER="dummy")
            done = subprocess.run([os.path.join(TOP, "launcher", "hmenue"), "--dir", work, "--dos", dosbox,
                                   "--dos-drive", drive], env=env, capture_output=True, text=True)
        finally:
            watcher.stop = True
            watcher.join()
            server.terminate()
            server.wait()
        if done.returncode != 0:
            sys.exit(f"dos_round: hmenue ended with {done.returncode}: {done.stderr}")
        with open(os.path.join(work, "LASTSCRN.TXT"), "rb") as f:
            if not f.read().startswith(b"HALLO"):
                sys.exit("dos_round: the last screen lacks HALLO")
        with open(times) as f:
            ends = [line.split() for line in f if line.strip()]

    events = sorted([(float(t), name) for name, t in ends] + [(t, name + " window") for t, name in watcher.seen])
    rounds = []
    for at, (t, name) in enumerate(events):
        if name != "tarvo":
            continue
        later = {n: tt for tt, n in reversed(events[at + 1:])}  # the first of each after it
        if "DOSBox window" in later and "dosbox" in later and "Tarvo window" in later:
            if later["DOSBox window"] < later["dosbox"] < later["Tarvo window"]:
                rounds.append((later["DOSBox window"] - t, later["dosbox"] - later["DOSBox window"],
                               later["Tarvo window"] - later["dosbox"]))
    if not rounds:
        sys.exit("dos_round: no whole round was seen")
    for n, r in enumerate(rounds, 1):
        print("round %d: to DOSBox %.0f ms, DOSBox %.0f ms, to menu %.0f ms" % (n, *(1000 * x for x in r)))
    print("median:  to DOSBox %.0f ms, DOSBox %.0f ms, to menu %.0f ms" %
          tuple(1000 * statistics.median(r[i] for r in rounds) for i in range(3)))


if __name__ == "__main__":
    main()
