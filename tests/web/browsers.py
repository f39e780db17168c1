"""The three browser engines the page is tested in, each behind the same
small driver: Chromium through chromedriver (Selenium), Firefox ESR
through its own remote protocol (tests/web/marionette.py) and WebKitGTK's
MiniBrowser through WebKitWebDriver (Selenium), on a virtual X display of
its own. What an engine's driver cannot do it says, as `cannot`.

    browser = start("firefox", scratch)
    browser.open(url); browser.script("return 1"); browser.quit()
"""

import json
import os
import pathlib
import shutil
import subprocess
import warnings

# Selenium's WebKitGTK driver warns of its own deprecated arguments.
warnings.filterwarnings("ignore", category=DeprecationWarning, module="selenium")

ENGINES = ("chromium", "firefox", "webkit")
TAB, ENTER = "\ue004", "\ue007"


def programs(engine):
    """The programs an engine's tests need, by the environment's names, and
    the packages that bring them."""
    return {
        "chromium": (("CHROMIUM", "CHROMEDRIVER"), "chromium chromium-driver"),
        "firefox": (("FIREFOX",), "firefox-esr"),
        "webkit": (("MINIBROWSER", "WEBKITWEBDRIVER", "XVFB"), "webkit2gtk-driver xvfb"),
    }[engine]


class Display:
    """An X server of its own for a browser that needs one: Xvfb picks a
    free display number and writes it down once it listens."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen([os.environ["XVFB"], "-displayfd", str(write), "-screen", "0", "1280x1600x24",
                                         "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Selenium:
    """Chromium or WebKitGTK through Selenium's WebDriver client."""

    def __init__(self, engine, scratch, width, height):
        from selenium import webdriver
        from selenium.webdriver.common.by import By
        self.engine, self.by, self.display = engine, By, None
        if engine == "chromium":
            from selenium.webdriver.chrome.service import Service
            options = webdriver.ChromeOptions()
            options.binary_location = os.environ["CHROMIUM"]
            # Chromium's sandbox cannot start as root; as anyone else it stays.
            sandbox = ("--no-sandbox",) if os.geteuid() == 0 else ()
            for arg in ("--headless=new", *sandbox, f"--user-data-dir={scratch / 'profile'}",
                        f"--window-size={width},{height}", "--disable-gpu", "--no-first-run"):
                options.add_argument(arg)
            options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
            self.driver = webdriver.Chrome(service=Service(os.environ["CHROMEDRIVER"]), options=options)
        else:
            from selenium.webdriver.webkitgtk.options import Options
            self.display = Display()
            os.environ["DISPLAY"] = self.display.name
            options = Options()
            options.binary_location = os.environ["MINIBROWSER"]
            options.add_argument("--automation")
            self.driver = webdriver.WebKitGTK(executable_path=os.environ["WEBKITWEBDRIVER"], options=options)
            self.driver.set_window_size(width, height)
            self.cannot = {"folder": "WebKitWebDriver gives a file input a folder's path as one file, never the files in it"}

    def open(self, url):
        self.driver.get(url)

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def async_script(self, source, *args):
        self.driver.set_script_timeout(300)
        return self.driver.execute_async_script(source, *args)

    def pick(self, input_id, paths):
        self.driver.find_element(self.by.ID, input_id).send_keys("\n".join(str(p) for p in paths))

    def click(self, id_):
        self.driver.find_element(self.by.ID, id_).click()

    def press(self, key):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(key).perform()

    def set_size(self, width, height):
        self.driver.set_window_size(width, height)

    def screenshot(self, path):
        self.driver.save_screenshot(str(path))

    def requests(self):
        """Every URL the browser asked for, from Chromium's performance
        log; None where the engine keeps no such log."""
        if self.engine != "chromium":
            return None
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] in ("Network.requestWillBeSent", "Network.webSocketCreated"):
                urls.append(message["params"].get("request", {}).get("url") or message["params"].get("url"))
        return urls

    def console_problems(self):
        if self.engine != "chromium":
            return None
        return [e["message"] for e in self.driver.get_log("browser") if e["level"] in ("SEVERE", "WARNING")]

    def quit(self):
        self.driver.quit()
        if self.display:
            self.display.stop()


class Marionette:
    """Firefox through its own remote protocol."""

    # Marionette's file upload takes files, never a folder.
    cannot = {"folder": "Firefox's Marionette gives a file input files only, never a folder"}

    def __init__(self, scratch, width, height):
        import marionette
        self.driver = marionette.Firefox(os.environ["FIREFOX"], scratch / "profile", width=width, height=height)

    def open(self, url):
        self.driver.get(url)

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def async_script(self, source, *args):
        return self.driver.execute_async_script(source, *args)

    def pick(self, input_id, paths):
        self.driver.find_element_by_id(input_id).send_keys("\n".join(str(p) for p in paths))

    def click(self, id_):
        self.driver.find_element_by_id(id_).click()

    def press(self, key):
        self.driver.press(key)

    def set_size(self, width, height):
        self.driver.set_window_size(width, height)

    def screenshot(self, path):
        self.driver.screenshot(path)

    def requests(self):
        return None

    def console_problems(self):
        return None

    def quit(self):
        self.driver.quit()


def start(engine, scratch, width=1000, height=1400):
    scratch = pathlib.Path(scratch)
    home = scratch / "home"
    home.mkdir(exist_ok=True)
    os.environ["HOME"] = str(home)
    browser = Marionette(scratch, width, height) if engine == "firefox" else Selenium(engine, scratch, width, height)
    if not hasattr(browser, "cannot"):
        browser.cannot = {}
    browser.engine = engine
    return browser


def find_programs(engine):
    """Sets the environment's names of an engine's programs from PATH and
    the places Debian puts them, where they are not set already."""
    places = {
        "CHROMIUM": ["chromium", "chromium-browser"],
        "CHROMEDRIVER": ["chromedriver", "/usr/lib/chromium/chromedriver"],
        "FIREFOX": ["firefox-esr", "firefox"],
        "MINIBROWSER": ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "MiniBrowser"],
        "WEBKITWEBDRIVER": ["WebKitWebDriver"],
        "XVFB": ["Xvfb"],
    }
    for name in programs(engine)[0]:
        if os.environ.get(name):
            continue
        for candidate in places[name]:
            found = shutil.which(candidate)
            if found:
                os.environ[name] = found
                break
