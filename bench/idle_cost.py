#!/usr/bin/env python3
"""What the window costs while nothing happens and while a screen saver draws.

Starts, each on an X server of its own (Xvfb), the main menu left alone, the
menu with each of the five screen savers running, and, when `dosbox` is
installed, DOSBox idle at its prompt. After a warm-up (the savers start
after a minute without input) the cases are measured in turn, round after
round, so that a change in the machine's load meets them all alike: while one
is measured, the others and their X servers are stopped (SIGSTOP), so they
take nothing from it. For the process (all its threads) and its X server a
round reads the processor time (schedstat, in nanoseconds) and the wake-ups
(voluntary context switches); at the end the peak resident memory. Prints
each round, the medians and the ratio of the processor time to DOSBox idle.
First, before any window opens, it runs the shell headless for 10 virtual
minutes at the main menu (no saver) and prints the processor time that
takes.

With --mqtt the idle menu runs a second time as a station of a room on a
mosquitto of its own (plain TCP on 127.0.0.1), its connection open.

    bench/idle_cost.py [--rounds 5] [--seconds 30] [--tarvo build/host/tarvo] [--mqtt]
"""
import argparse
import glob
import resource
import os
import socket
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SAVERS = ["Teppich", "Kreise", "Sterne", "Uhr", "Logo"]
HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)


def tasks(pid):
    return glob.glob("/proc/%d/task/*" % pid)


def counters(pid):
    """(cpu ns, wake-ups) summed over the process's threads."""
    cpu = wakeups = 0
    for t in tasks(pid):
        try:
            with open(t + "/schedstat") as f:
                cpu += int(f.read().split()[0])
            with open(t + "/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        wakeups += int(line.split()[1])
        except OSError:
            pass  # the thread has just ended
    return cpu, wakeups


def peak_rss_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return float("nan")


def start_xvfb():
    """An X server on a free display; returns (process, display)."""
    r, w = os.pipe()
    x = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-noreset",
                          "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(r)
    return x, ":" + number.decode().strip()


def start_broker(base):
    """A mosquitto on a free port of 127.0.0.1; returns (process, port)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    conf = os.path.join(base, "mosquitto.conf")
    with open(conf, "w") as f:
        f.write("listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n" % port)
    broker = subprocess.Popen(["mosquitto", "-c", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(500):
        try:
            socket.create_connection(("127.0.0.1", port), 0.1).close()
            return broker, port
        except OSError:
            time.sleep(0.01)
    raise RuntimeError("mosquitto did not start")


def workdir(base, name, idle_minutes, saver):
    d = os.path.join(base, name)
    os.makedirs(d)
    for f in os.listdir(os.path.join(TOP, "data")):
        shutil.copy(os.path.join(TOP, "data", f), d)
        os.chmod(os.path.join(d, f), 0o644)
    with open(os.path.join(d, "TARVO.INI"), "wb") as f:
        f.write(bytes([idle_minutes, saver, 8, 16]))
    return d


class Case:
    def __init__(self, name, argv, cwd, env):
        self.name = name
        self.xvfb, display = start_xvfb()
        e = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", **env)
        self.proc = subprocess.Popen(argv, cwd=cwd, env=e, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.rounds = []  # (cpu %, wake-ups/s, X server cpu %)

    def sample(self):
        return counters(self.proc.pid), counters(self.xvfb.pid)

    def pause(self, on):
        for p in (self.proc, self.xvfb):
            if p.poll() is None:
                p.send_signal(signal.SIGSTOP if on else signal.SIGCONT)

    def stop(self):
        self.pause(False)
        self.peak = peak_rss_mb(self.proc.pid)
        for p in (self.proc, self.xvfb):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in (self.proc, self.xvfb):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def headless_idle(tarvo, base, runs=5):
    """Milliseconds of processor time for 10 virtual minutes at the main menu."""
    d = workdir(base, "headless", 10, 1)
    script = os.path.join(base, "headless.txt")
    with open(script, "w") as f:
        # The saver would start at 10 minutes; F10 leaves the shell before.
        f.write("wait 598000\nkey F10\nwait 2000\n")
    times = []
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        r = subprocess.run([tarvo, "--headless", "--script", script, "--dir", d],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if r.returncode != 1:
            sys.exit("idle_cost: the headless run ended with %d, not 1" % r.returncode)
        times.append(1000 * (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime))
    times.sort()
    print("headless, 10 virtual minutes at the main menu: %s ms of processor time (median %.1f)"
          % (" ".join("%.1f" % t for t in times), statistics.median(times)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tarvo", default=os.path.join(TOP, "build", "host", "tarvo"))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--warmup", type=float, default=75, help="seconds before the first round")
    ap.add_argument("--no-savers", action="store_true")
    ap.add_argument("--mqtt", action="store_true", help="also the idle menu as a station of a room")
    args = ap.parse_args()
    if not shutil.which("Xvfb"):
        sys.exit("idle_cost: Xvfb is not installed")
    if not os.access(args.tarvo, os.X_OK):
        sys.exit("idle_cost: no %s; build first" % args.tarvo)

    base = tempfile.mkdtemp(prefix="tarvo-idle-")
    cases = []
    broker = None
    try:
        headless_idle(args.tarvo, base)
        # Ten minutes before the saver: it does not start while we measure.
        d = workdir(base, "idle", 10, 1)
        cases.append(Case("idle menu", [args.tarvo, "--dir", d], d, {}))
        if args.mqtt:
            broker, port = start_broker(base)
            d = workdir(base, "idle-mqtt", 10, 1)
            cases.append(Case("idle, MQTT", [args.tarvo, "--dir", d, "--set",
                                             "netware=mqtt://127.0.0.1:%d/bench" % port], d, {}))
        if not args.no_savers:
            for n, saver in enumerate(SAVERS, 1):
                d = workdir(base, saver, 1, n)
                cases.append(Case(saver, [args.tarvo, "--dir", d], d, {}))
        dosbox = shutil.which("dosbox")
        if dosbox:
            d = os.path.join(base, "dosbox")
            os.makedirs(d)
            # No sound card: DOSBox idles at its prompt the same without one.
            conf = os.path.join(d, "dosbox.conf")
            with open(conf, "w") as f:
                f.write("[mixer]\nnosound=true\n[sblaster]\nsbtype=none\n[speaker]\npcspeaker=false\n"
                        "tandy=off\n")
            cases.append(Case("DOSBox idle", [dosbox, "-conf", conf], d, {"HOME": d}))
        time.sleep(args.warmup if not args.no_savers else 5)
        for c in cases:
            if c.proc.poll() is not None:
                sys.exit("idle_cost: %s ended early (status %s)" % (c.name, c.proc.returncode))

        print("%d rounds of %.0f s per case, the cases in turn, each on its own X server"
              % (args.rounds, args.seconds))
        print("%-12s %5s %10s %12s %12s" % ("case", "round", "cpu %", "wake-ups/s", "X server %"))
        for c in cases:
            c.pause(True)
        for r in range(args.rounds):
            for c in cases:
                c.pause(False)
                time.sleep(1)  # a stopped program catches up first
                (p0, x0) = c.sample()
                t0 = time.monotonic()
                time.sleep(args.seconds)
                (p1, x1) = c.sample()
                dt = time.monotonic() - t0
                c.pause(True)
                cpu = 100 * (p1[0] - p0[0]) / 1e9 / dt
                wake = (p1[1] - p0[1]) / dt
                xcpu = 100 * (x1[0] - x0[0]) / 1e9 / dt
                c.rounds.append((cpu, wake, xcpu))
                print("%-12s %5d %10.4f %12.2f %12.4f" % (c.name, r + 1, cpu, wake, xcpu), flush=True)
        for c in cases:
            c.stop()

        print()
        print("medians over the rounds")
        ref = next((c for c in cases if c.name == "DOSBox idle"), None)
        refcpu = statistics.median(x[0] for x in ref.rounds) if ref else None
        print("%-12s %10s %12s %12s %12s %14s" % ("case", "cpu %", "wake-ups/s", "X server %",
                                                 "peak RSS MB", "cpu : DOSBox"))
        for c in cases:
            cpu = statistics.median(x[0] for x in c.rounds)
            wake = statistics.median(x[1] for x in c.rounds)
            xcpu = statistics.median(x[2] for x in c.rounds)
            ratio = "1 : %.0f" % (refcpu / cpu) if ref and cpu > 0 else "-"
            print("%-12s %10.4f %12.2f %12.4f %12.1f %14s" % (c.name, cpu, wake, xcpu, c.peak, ratio))
        if not ref:
            print("(dosbox is not installed: no ratio)")
    finally:
        for c in cases:
            if c.proc.poll() is None or c.xvfb.poll() is None:
                c.stop()
        if broker:
            broker.terminate()
            broker.wait(5)
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
