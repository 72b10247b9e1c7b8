"""Headless chromium driven through the DevTools protocol over a pipe.

Chromium started with --remote-debugging-pipe reads commands on its file
descriptor 3 and writes answers and events on 4, each message a JSON text
ended by a NUL byte. That is all the tests of the studio page need (open a
page, evaluate script in it, type into it, take a screenshot), with nothing
to install beyond the browser.

    with Browser(work_dir) as browser:
        page = browser.open("file:///.../index.html?scenario=demo&autorun=1")
        page.wait_for("document.body.dataset.state === 'done'", timeout=60)
        print(page.evaluate("document.getElementById('log').textContent"))
"""

import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time


def chromium_path():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class BrowserError(Exception):
    pass


class Page:
    def __init__(self, browser, session_id, target_id):
        self.browser = browser
        self.session_id = session_id
        self.target_id = target_id
        self.events = []  # (method, params) of this page, oldest first

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, session_id=self.session_id, timeout=timeout)

    def evaluate(self, expression, timeout=30, await_promise=False):
        answer = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": await_promise}, timeout=timeout)
        if "exceptionDetails" in answer:
            details = answer["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise BrowserError("script failed: %s (%s)" % (text, expression[:80]))
        return answer.get("result", {}).get("value")

    def wait_for(self, condition, timeout=60, poll=0.05):
        """Waits until the script expression `condition` is true and returns its value."""
        deadline = time.monotonic() + timeout
        failure = None
        while True:
            try:
                value = self.evaluate(condition)
            except BrowserError as error:  # the page may be between documents
                value, failure = None, error
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError("timed out after %ss waiting for %s%s" % (
                    timeout, condition, " (last: %s)" % failure if failure else ""))
            self.browser.pump(poll)

    def click(self, selector):
        """A real press and release of the left button on the element's middle (a user gesture)."""
        place = self.evaluate("""(() => {
            const node = document.querySelector(%s);
            if (!node) return null;
            node.scrollIntoView({block: "center"});
            const box = node.getBoundingClientRect();
            return {x: box.left + box.width / 2, y: box.top + box.height / 2};
        })()""" % json.dumps(selector))
        if place is None:
            raise BrowserError("nothing to click at " + selector)
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": place["x"], "y": place["y"], "button": "left",
                                                   "clickCount": 1})

    def choose_file(self, selector, path):
        """Picks `path` in the file input at `selector`, as its dialog would."""
        root = self.send("DOM.getDocument")["root"]["nodeId"]
        node = self.send("DOM.querySelector", {"nodeId": root, "selector": selector})["nodeId"]
        if not node:
            raise BrowserError("no file input at " + selector)
        self.send("DOM.setFileInputFiles", {"files": [os.path.abspath(path)], "nodeId": node})

    def insert_text(self, text):
        """Types `text` at the focused element's caret, as an input method would."""
        self.send("Input.insertText", {"text": text})

    def screenshot(self, path):
        metrics = self.send("Page.getLayoutMetrics")
        size = metrics.get("cssContentSize") or metrics["contentSize"]
        shot = self.send("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1}})
        with open(path, "wb") as out:
            out.write(base64.b64decode(shot["data"]))

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target_id})


class Browser:
    """One headless chromium with a fresh profile under `work_dir`."""

    def __init__(self, work_dir, width=1400, height=1000, file_access=True):
        self.work_dir = work_dir
        self.file_access = file_access  # --allow-file-access-from-files
        self.width = width
        self.height = height
        self.process = None
        self.next_id = 0
        self.buffer = b""
        self.answers = {}
        self.pages = {}

    def __enter__(self):
        executable = chromium_path()
        if not executable:
            raise BrowserError("chromium is not installed")
        os.makedirs(self.work_dir, exist_ok=True)
        self.profile = tempfile.mkdtemp(prefix="profile-", dir=self.work_dir)
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        arguments = [executable, "--headless", "--remote-debugging-pipe",
                     "--disable-gpu", "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--mute-audio",
                     "--window-size=%d,%d" % (self.width, self.height), "--user-data-dir=" + self.profile]
        if self.file_access:
            arguments.insert(1, "--allow-file-access-from-files")
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")  # chromium refuses to run as root with its sandbox

        def child_pipes():
            # Through fresh numbers first: either end may already be 3 or 4.
            read_end = os.dup(to_browser_read)
            write_end = os.dup(from_browser_write)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)

        self.log = open(os.path.join(self.work_dir, "chromium.log"), "wb")
        self.process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                        pass_fds=(3, 4), preexec_fn=child_pipes)
        os.close(to_browser_read)
        os.close(from_browser_write)
        return self

    def __exit__(self, *exc):
        try:
            if self.process and self.process.poll() is None:
                try:
                    self.send("Browser.close", timeout=5)
                except BrowserError:
                    pass
                try:
                    self.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
        finally:
            os.close(self.to_browser)
            os.close(self.from_browser)
            self.log.close()
            shutil.rmtree(self.profile, ignore_errors=True)

    def _write(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            written = os.write(self.to_browser, data)
            data = data[written:]

    def pump(self, seconds):
        """Reads what chromium sends for up to `seconds` (at least one pass)."""
        deadline = time.monotonic() + seconds
        while True:
            remaining = max(0.0, deadline - time.monotonic())
            ready, _, _ = select.select([self.from_browser], [], [], remaining)
            if ready:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise BrowserError("chromium closed the pipe (see %s)" % os.path.join(self.work_dir, "chromium.log"))
                self.buffer += chunk
                while b"\0" in self.buffer:
                    text, self.buffer = self.buffer.split(b"\0", 1)
                    self._dispatch(json.loads(text))
            if time.monotonic() >= deadline:
                return

    def _dispatch(self, message):
        if "id" in message:
            self.answers[message["id"]] = message
            return
        page = self.pages.get(message.get("sessionId"))
        if page is not None:
            page.events.append((message.get("method"), message.get("params", {})))

    def send(self, method, params=None, session_id=None, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session_id:
            message["sessionId"] = session_id
        self._write(message)
        deadline = time.monotonic() + timeout
        while self.next_id not in self.answers:
            if time.monotonic() > deadline:
                raise BrowserError("no answer to %s within %ss" % (method, timeout))
            if self.process.poll() is not None:
                raise BrowserError("chromium ended (exit %s)" % self.process.returncode)
            self.pump(0.05)
        answer = self.answers.pop(self.next_id)
        if "error" in answer:
            raise BrowserError("%s: %s" % (method, answer["error"].get("message")))
        return answer.get("result", {})

    def open(self, url, network_log=True):
        """A new page loading `url`; with network_log its requests are in page.events."""
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session, target)
        self.pages[session] = page
        page.send("Page.enable")
        page.send("Runtime.enable")
        if network_log:
            page.send("Network.enable")
        page.send("Emulation.setDeviceMetricsOverride",
                  {"width": self.width, "height": self.height, "deviceScaleFactor": 1, "mobile": False})
        page.send("Page.navigate", {"url": url})
        return page
