"""A small client of Firefox's remote protocol, Marionette, which speaks
WebDriver's commands as JSON over a local TCP port: each message is its
length in decimal, a colon, then the JSON. Enough of it to drive the page
as the browser tests do: open, run a script, find an element, send keys
(which picks files on a file input), key actions and the window's size.

    browser = Firefox(binary, profile_dir, prefs)
    browser.execute_script("return 1 + 1")
"""

import json
import os
import pathlib
import socket
import subprocess
import time


class MarionetteError(Exception):
    pass


# The WebDriver name of an element reference in a command's answer.
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class Element:
    def __init__(self, browser, reference):
        self.browser, self.reference = browser, reference

    def send_keys(self, text):
        self.browser.command("WebDriver:ElementSendKeys", {"id": self.reference, "text": text})

    def click(self):
        self.browser.command("WebDriver:ElementClick", {"id": self.reference})

    def get_attribute(self, name):
        return self.browser.command("WebDriver:GetElementAttribute", {"id": self.reference, "name": name})["value"]


class Firefox:
    """A headless Firefox of its own profile, started with Marionette on a
    port it chooses and writes into the profile."""

    def __init__(self, binary, profile, prefs=None, width=1000, height=1400):
        self.profile = pathlib.Path(profile)
        self.profile.mkdir(parents=True, exist_ok=True)
        prefs = dict({"marionette.port": 0, "browser.shell.checkDefaultBrowser": False,
                      "datareporting.policy.dataSubmissionEnabled": False, "app.update.disabledForTesting": True,
                      "browser.startup.homepage_override.mstone": "ignore", "toolkit.telemetry.reportingpolicy.firstRun": False,
                      "network.captive-portal-service.enabled": False, "network.connectivity-service.enabled": False,
                      "browser.safebrowsing.update.enabled": False, "extensions.update.enabled": False,
                      "browser.newtabpage.enabled": False, "browser.startup.page": 0,
                      "remote.prefs.recommended": True}, **(prefs or {}))
        with open(self.profile / "user.js", "w") as f:
            for name, value in prefs.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        port_file = self.profile / "MarionetteActivePort"
        if port_file.exists():
            port_file.unlink()
        env = dict(os.environ, MOZ_HEADLESS="1", MOZ_HEADLESS_WIDTH=str(width), MOZ_HEADLESS_HEIGHT=str(height))
        self.process = subprocess.Popen([binary, "--marionette", "--headless", "--no-remote", "--profile", str(self.profile),
                                         "about:blank"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Firefox writes the port once Marionette listens; the wait ends on
        # that file or on Firefox's exit, never on a guess of time.
        deadline = time.monotonic() + 120
        while not (port_file.exists() and port_file.read_text().strip()):
            if self.process.poll() is not None:
                raise MarionetteError(f"Firefox exited with status {self.process.returncode} before Marionette listened")
            if time.monotonic() > deadline:
                self.process.kill()
                raise MarionetteError("Marionette did not start within two minutes")
            time.sleep(0.05)
        self.socket = socket.create_connection(("127.0.0.1", int(port_file.read_text())))
        self.buffer = b""
        self.serial = 0
        self.receive()  # the greeting
        self.command("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": False}}})
        self.command("WebDriver:SetTimeouts", {"script": 300000})
        self.set_window_size(width, height)

    def receive(self):
        while b":" not in self.buffer:
            self.fill()
        length, _, rest = self.buffer.partition(b":")
        length = int(length)
        self.buffer = rest
        while len(self.buffer) < length:
            self.fill()
        message, self.buffer = self.buffer[:length], self.buffer[length:]
        return json.loads(message)

    def fill(self):
        got = self.socket.recv(1 << 20)
        if not got:
            raise MarionetteError("Marionette closed the connection")
        self.buffer += got

    def command(self, name, parameters=None):
        self.serial += 1
        body = json.dumps([0, self.serial, name, parameters or {}]).encode()
        self.socket.sendall(str(len(body)).encode() + b":" + body)
        while True:
            kind, serial, error, result = self.receive()
            if kind == 1 and serial == self.serial:
                break
        if error:
            raise MarionetteError(f"{name}: {error.get('error')}: {error.get('message')}")
        return result

    @staticmethod
    def wrap_arguments(args):
        return [{ELEMENT: a.reference} if isinstance(a, Element) else a for a in args]

    def unwrap(self, value):
        if isinstance(value, dict) and ELEMENT in value:
            return Element(self, value[ELEMENT])
        if isinstance(value, list):
            return [self.unwrap(v) for v in value]
        if isinstance(value, dict):
            return {k: self.unwrap(v) for k, v in value.items()}
        return value

    def get(self, url):
        self.command("WebDriver:Navigate", {"url": url})

    def execute_script(self, script, *args):
        return self.unwrap(self.command("WebDriver:ExecuteScript",
                                        {"script": script, "args": self.wrap_arguments(args)})["value"])

    def execute_async_script(self, script, *args):
        return self.unwrap(self.command("WebDriver:ExecuteAsyncScript",
                                        {"script": script, "args": self.wrap_arguments(args)})["value"])

    def find_element_by_id(self, id_):
        return Element(self, self.command("WebDriver:FindElement", {"using": "css selector", "value": f"#{id_}"})["value"][ELEMENT])

    def active_element(self):
        return Element(self, self.command("WebDriver:GetActiveElement")["value"][ELEMENT])

    def press(self, key):
        """One key, pressed and let go, as the keyboard sends it."""
        actions = [{"type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]
        self.command("WebDriver:PerformActions", {"actions": actions})
        self.command("WebDriver:ReleaseActions")

    def set_window_size(self, width, height):
        self.command("WebDriver:SetWindowRect", {"width": width, "height": height})

    def screenshot(self, path):
        import base64
        pathlib.Path(path).write_bytes(base64.b64decode(self.command("WebDriver:TakeScreenshot", {"full": True})["value"]))

    def quit(self):
        try:
            self.command("Marionette:Quit", {"flags": ["eForceQuit"]})
        except (MarionetteError, OSError):
            pass
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.socket.close()
