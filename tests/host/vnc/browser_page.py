#!/usr/bin/env python3
"""Opens URL in headless Chromium (driven through --remote-debugging-pipe)
and carries out STEPs in turn, waiting on conditions of the page:

    connected        until noVNC has connected and its canvas stands still
    encrypted        until noVNC says its connection is encrypted
    canvas NAME      the canvas's pixels, once it stands still, to DIR/NAME.rgb
                     (640 x 480, 3 bytes a pixel)
    changed          until the canvas differs from the last one written
    screenshot NAME  the page as Chromium shows it, to DIR/NAME.png
    click X Y        a left click on the canvas pixel (X, Y)
    key NAME         a key press and release (F1, Enter, Escape, F10, a..z)

Each step gives up after 20 s (exit status 1, the reason on stderr).

    browser_page.py CHROMIUM URL DIR STEP...
"""
import base64
import fcntl
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import time

STEP_SECONDS = 20
KEYS = {"F1": 112, "F10": 121, "Enter": 13, "Escape": 27}


class Browser:
    def __init__(self, chromium, profile):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()
        # Chromium reads commands on descriptor 3 and answers on 4.
        def descriptors():
            reading = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD, 10)
            writing = fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)
        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
             "--user-data-dir=" + profile, "--window-size=800,600", "--no-first-run",
             # The tests' certificates are their own, signed by nobody.
             "--ignore-certificate-errors", "about:blank"],
            preexec_fn=descriptors, close_fds=False,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None

    def call(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.buffer:
                chunk = os.read(self.from_chrome, 1 << 20)
                if not chunk:
                    raise RuntimeError("Chromium went away")
                self.buffer += chunk
            raw, self.buffer = self.buffer.split(b"\0", 1)
            answer = json.loads(raw)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(method + ": " + str(answer["error"]))
                return answer["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        return result["result"].get("value")

    def close(self):
        try:
            self.call("Browser.close", session=False)
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


CANVAS = "document.querySelector('#noVNC_container canvas')"
PIXELS = ("(() => { const c = %s; if (!c || c.width != 640 || c.height != 480) return null;"
          " const d = c.getContext('2d').getImageData(0, 0, 640, 480).data;"
          " let s = ''; const rgb = new Uint8Array(640 * 480 * 3);"
          " for (let i = 0, j = 0; i < d.length; i += 4) { rgb[j++] = d[i]; rgb[j++] = d[i + 1]; rgb[j++] = d[i + 2]; }"
          " for (let i = 0; i < rgb.length; i += 32768) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 32768));"
          " return btoa(s); })()") % CANVAS


def until(what, condition):
    end = time.time() + STEP_SECONDS
    while time.time() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    sys.exit("gave up waiting for " + what)


def still_canvas(browser):
    """The canvas's pixels once two looks 300 ms apart agree."""
    last = [None]
    def stands():
        pixels = browser.evaluate(PIXELS)
        if pixels and pixels == last[0]:
            return pixels
        last[0] = pixels
        time.sleep(0.25)
        return None
    return base64.b64decode(until("a canvas standing still", stands))


def main():
    chromium, url, out = sys.argv[1], sys.argv[2], sys.argv[3]
    steps = sys.argv[4:]
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(chromium, profile)
        try:
            targets = browser.call("Target.getTargets", session=False)["targetInfos"]
            page = next(t for t in targets if t["type"] == "page")
            browser.session = browser.call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                                           session=False)["sessionId"]
            browser.call("Page.enable")
            browser.call("Page.navigate", {"url": url})
            last = None
            i = 0
            while i < len(steps):
                step = steps[i]
                if step == "connected":
                    until("noVNC to connect", lambda: browser.evaluate(
                        "document.documentElement.classList.contains('noVNC_connected') && !!%s" % CANVAS))
                    last = still_canvas(browser)
                elif step == "encrypted":
                    until("an encrypted connection", lambda: browser.evaluate(
                        "document.getElementById('noVNC_status').textContent.includes('(encrypted)')"))
                elif step == "canvas":
                    i += 1
                    last = still_canvas(browser)
                    with open(os.path.join(out, steps[i] + ".rgb"), "wb") as f:
                        f.write(last)
                elif step == "changed":
                    until("the canvas to change", lambda: browser.evaluate(PIXELS) not in (None, base64.b64encode(last).decode()))
                elif step == "screenshot":
                    i += 1
                    shot = browser.call("Page.captureScreenshot", {"format": "png"})
                    with open(os.path.join(out, steps[i] + ".png"), "wb") as f:
                        f.write(base64.b64decode(shot["data"]))
                elif step == "click":
                    x, y = int(steps[i + 1]), int(steps[i + 2])
                    i += 2
                    box = browser.evaluate("(() => { const r = %s.getBoundingClientRect();"
                                           " return [r.left, r.top]; })()" % CANVAS)
                    at = {"x": box[0] + x + 0.5, "y": box[1] + y + 0.5}
                    browser.call("Input.dispatchMouseEvent", dict(at, type="mouseMoved"))
                    browser.call("Input.dispatchMouseEvent", dict(at, type="mousePressed", button="left", clickCount=1))
                    time.sleep(0.1)
                    browser.call("Input.dispatchMouseEvent", dict(at, type="mouseReleased", button="left", clickCount=1))
                elif step == "key":
                    i += 1
                    name = steps[i]
                    code = KEYS.get(name, ord(name.upper()[0]))
                    key = {"key": name, "code": name if name in KEYS else "Key" + name.upper(),
                           "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code}
                    text = {} if name in KEYS else {"text": name}
                    browser.call("Input.dispatchKeyEvent", dict(key, type="keyDown", **text))
                    browser.call("Input.dispatchKeyEvent", dict(key, type="keyUp"))
                else:
                    sys.exit("unknown step " + step)
                i += 1
        finally:
            browser.close()


if __name__ == "__main__":
    main()
