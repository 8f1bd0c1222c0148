#!/usr/bin/env python3
"""What the VNC front end costs and sends, against DOSBox in Xvfb with x11vnc.

With one viewer connected (a small RFB client of this script that asks for
ZRLE, Hextile or Raw, never a lossy encoding, and for every update as soon
as anything arrived) it measures:

- tarvo --front-end vnc at the idle main menu: processor time and wake-ups
  of all its threads (schedstat, voluntary context switches), bytes a second;
- F1 to the first bytes of the framebuffer update that answers it (on
  loopback, so transit is a few microseconds), and the bytes of the whole
  help screen, against a raw 640 x 480 frame at 8 bits (307 200 bytes);
- each of the five savers: bytes a second and per update (a burst of bytes
  with no gap over 5 ms; the shell sends at most one per saver step), and
  the processor time while it draws;
- when dosbox, x11vnc and Xvfb are installed: DOSBox idle at its prompt in
  an X server of its own with x11vnc serving it, the processor time of all
  three together and the bytes a second.

    bench/vnc_cost.py [--seconds 20] [--tarvo build/host/tarvo]
"""
import argparse
import os
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from idle_cost import SAVERS, counters, start_xvfb, workdir  # noqa: E402

RAW_FRAME = 640 * 480
XK_F1, XK_RETURN = 0xFFBE, 0xFF0D


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Viewer:
    """An RFB viewer that counts what arrives and asks for more at once."""

    def __init__(self, port, timeout=15):
        end = time.time() + timeout
        while True:
            try:
                self.s = socket.create_connection(("127.0.0.1", port), timeout=5)
                break
            except OSError:
                if time.time() > end:
                    raise
                time.sleep(0.1)
        self.s.settimeout(10)
        version = self.read(12)
        self.s.sendall(b"RFB 003.008\n")
        count = self.read(1)[0]
        if 1 not in self.read(count):
            raise RuntimeError("the server wants a password: %r" % version)
        self.s.sendall(b"\x01")
        if self.read(4) != b"\0\0\0\0":
            raise RuntimeError("refused")
        self.s.sendall(b"\x01")  # shared
        init = self.read(24)
        self.width, self.height = struct.unpack(">HH", init[:4])
        self.read(struct.unpack(">I", init[20:24])[0])
        encodings = [16, 5, 0]  # ZRLE, Hextile, Raw
        self.s.sendall(struct.pack(">BBH", 2, 0, len(encodings)) + b"".join(struct.pack(">i", e) for e in encodings))
        self.lock = threading.Lock()
        self.bytes = 0
        self.arrivals = []  # (time, bytes) of each read
        self.closed = False
        self.request(False)
        self.s.settimeout(None)
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.s.recv(n - len(data))
            if not chunk:
                raise RuntimeError("closed")
            data += chunk
        return data

    def request(self, incremental=True):
        self.s.sendall(struct.pack(">BBHHHH", 3, 1 if incremental else 0, 0, 0, self.width, self.height))

    def run(self):
        while True:
            try:
                data = self.s.recv(1 << 20)
            except OSError:
                data = b""
            if not data:
                self.closed = True
                return
            with self.lock:
                self.bytes += len(data)
                self.arrivals.append((time.perf_counter(), len(data)))
            try:
                self.request()
            except OSError:
                pass

    def key(self, keysym):
        for down in (1, 0):
            self.s.sendall(struct.pack(">BBHI", 4, down, 0, keysym))

    def quiet(self, ms=300, limit=10):
        """Waits until nothing arrived for `ms`; the bytes so far."""
        end = time.time() + limit
        while time.time() < end:
            with self.lock:
                last = self.arrivals[-1][0] if self.arrivals else 0
            if time.perf_counter() - last > ms / 1000:
                break
            time.sleep(ms / 4000)
        return self.bytes

    def updates_since(self, t0):
        """Bursts of bytes after t0: (count, bytes)."""
        with self.lock:
            arrivals = [a for a in self.arrivals if a[0] >= t0]
        bursts, last = 0, None
        for t, _ in arrivals:
            if last is None or t - last > 0.005:
                bursts += 1
            last = t
        return bursts, sum(n for _, n in arrivals)

    def close(self):
        self.s.close()


def measure(pids, viewer, seconds):
    """(cpu % of a core, wake-ups a second, bytes a second) over `seconds`."""
    before = [counters(p) for p in pids]
    b0, t0 = viewer.bytes, time.monotonic()
    time.sleep(seconds)
    after = [counters(p) for p in pids]
    dt = time.monotonic() - t0
    cpu = sum(a[0] - b[0] for a, b in zip(after, before))
    wake = sum(a[1] - b[1] for a, b in zip(after, before))
    return 100 * cpu / 1e9 / dt, wake / dt, (viewer.bytes - b0) / dt


def start_tarvo(tarvo, d):
    port = free_port()
    p = subprocess.Popen([tarvo, "--front-end", "vnc", "--vnc", "127.0.0.1:%d" % port, "--dir", d],
                         cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return p, port


def stop(*procs):
    for p in procs:
        if p.poll() is None:
            p.send_signal(signal.SIGCONT)
            p.terminate()
    for p in procs:
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()


def tarvo_cases(tarvo, base, seconds):
    rows = {}
    d = workdir(base, "idle", 10, 1)
    p, port = start_tarvo(tarvo, d)
    try:
        v = Viewer(port)
        time.sleep(3)
        first = v.quiet()
        print("first whole frame: %d bytes (raw at 8 bits: %d)" % (first, RAW_FRAME))
        rows["idle"] = measure([p.pid], v, seconds)
        print("tarvo idle, one viewer: %.4f %% of a core, %.2f wake-ups/s, %.1f bytes/s" % rows["idle"])
        latencies, sizes = [], []
        for _ in range(10):
            v.quiet()
            with v.lock:
                n = len(v.arrivals)
            t0 = time.perf_counter()
            v.key(XK_F1)
            while True:
                with v.lock:
                    if len(v.arrivals) > n:
                        t1 = v.arrivals[n][0]
                        break
                time.sleep(0.0002)
            before = v.bytes - v.arrivals[n][1]
            sizes.append(v.quiet() - before)
            latencies.append(1000 * (t1 - t0))
            v.key(XK_RETURN)
            time.sleep(0.5)
        print("F1 to the first bytes of its update: median %.2f ms (min %.2f, max %.2f); the help screen: "
              "median %d bytes, %.1f %% of a raw frame" % (statistics.median(latencies), min(latencies),
                                                           max(latencies), statistics.median(sizes),
                                                           100 * statistics.median(sizes) / RAW_FRAME))
        rows["f1"] = (statistics.median(latencies), statistics.median(sizes))
        v.close()
    finally:
        stop(p)

    # The savers start after a minute without input: all at once, then
    # measured in turn while the others are stopped.
    running = []
    try:
        for n, saver in enumerate(SAVERS, 1):
            d = workdir(base, saver, 1, n)
            p, port = start_tarvo(tarvo, d)
            running.append((saver, p, Viewer(port)))
        time.sleep(70)
        for _, p, _ in running:
            p.send_signal(signal.SIGSTOP)
        for saver, p, v in running:
            p.send_signal(signal.SIGCONT)
            time.sleep(1)
            t0 = time.perf_counter()
            cpu, wake, rate = measure([p.pid], v, seconds)
            bursts, total = v.updates_since(t0)
            per = total / bursts if bursts else 0
            rows[saver] = (cpu, wake, rate, bursts / seconds, per)
            print("saver %-8s %.3f %% of a core, %.1f wake-ups/s, %.0f bytes/s, %.1f updates/s, %.0f bytes an "
                  "update (%.1f %% of a raw frame)" % (saver, cpu, wake, rate, bursts / seconds, per,
                                                       100 * per / RAW_FRAME))
            p.send_signal(signal.SIGSTOP)
    finally:
        for _, p, v in running:
            v.close()
            stop(p)
    return rows


def dosbox_cases(base, seconds):
    dosbox, x11vnc = shutil.which("dosbox"), shutil.which("x11vnc")
    if not (dosbox and x11vnc and shutil.which("Xvfb")):
        print("(dosbox, x11vnc or Xvfb is not installed: no comparison)")
        return {}
    rows = {}
    for case in ("idle",):
        d = os.path.join(base, "dosbox-" + case)
        os.makedirs(d)
        conf = os.path.join(d, "dosbox.conf")
        with open(conf, "w") as f:
            f.write("[mixer]\nnosound=true\n[sblaster]\nsbtype=none\n[speaker]\npcspeaker=false\ntandy=off\n")
        x, display = start_xvfb()
        env = dict(os.environ, DISPLAY=display, HOME=d, SDL_AUDIODRIVER="dummy")
        box = subprocess.Popen([dosbox, "-conf", conf], cwd=d, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port = free_port()
        vnc = subprocess.Popen([x11vnc, "-display", display, "-rfbport", str(port), "-localhost", "-shared",
                                "-forever", "-nopw", "-quiet"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(5)
            v = Viewer(port)
            time.sleep(3)
            rows[case] = measure([box.pid, x.pid, vnc.pid], v, seconds)
            print("DOSBox %-8s in Xvfb with x11vnc, one viewer: %.3f %% of a core (all three), %.1f wake-ups/s, "
                  "%.0f bytes/s" % ((case,) + rows[case]))
            v.close()
        finally:
            stop(vnc, box, x)
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tarvo", default=os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                                    "build", "host", "tarvo"))
    ap.add_argument("--seconds", type=float, default=20)
    args = ap.parse_args()
    if not os.access(args.tarvo, os.X_OK):
        sys.exit("vnc_cost: no %s; build first" % args.tarvo)
    base = tempfile.mkdtemp(prefix="tarvo-vnc-")
    try:
        ours = tarvo_cases(args.tarvo, base, args.seconds)
        theirs = dosbox_cases(base, args.seconds)
        if theirs:
            for what, mine, other in (("idle cpu", ours["idle"][0], theirs["idle"][0]),
                                      ("idle wake-ups/s", ours["idle"][1], theirs["idle"][1]),
                                      ("idle bytes/s", ours["idle"][2], theirs["idle"][2])):
                print("%-32s tarvo %.4g, DOSBox + Xvfb + x11vnc %.4g: 1 : %s" %
                      (what, mine, other, "%.0f" % (other / mine) if mine > 0 else "inf"))
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
