"""Drives the page in headless Chromium: boxes, buttons, the passphrase prompt and the
error box, by the window's object names. Shared by the browser tests and the benchmark."""

import os
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# The page under test (another build of it for a benchmark beside this one).
PAGE = os.environ.get("MEMOCRYPT_PAGE", os.path.join(ROOT, "build", "web", "memocrypt.html"))
PAGE_URL = "file://" + PAGE
# The command-line tool the page's results are checked against.
CLI = os.environ.get("MEMOCRYPT_CLI", os.path.join(ROOT, "build", "default", "cli", "memocrypt-cli"))


def start(width=1000, height=800, mobile=False, languages="en-US"):
    """A browser whose languages (navigator.languages, first first) are languages."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                     f"--window-size={width},{height}", f"--lang={languages.split(',')[0]}", "--no-first-run"]:
        options.add_argument(argument)
    # Headless Chromium takes the page's languages from this setting, not from --lang.
    options.add_experimental_option("prefs", {"intl.accept_languages": languages})
    if mobile:
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": width, "height": height, "pixelRatio": 2, "touch": True}})
    # The request log of the DevTools protocol, for the no-network checks.
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class Page:
    def __init__(self, driver, url=PAGE_URL, code_page="UTF-8"):
        self.d = driver
        self.d.get(url)
        WebDriverWait(self.d, 10).until(lambda d: d.execute_script("return document.readyState") == "complete")
        # The choice of code page is remembered: every page starts from a known one.
        if code_page:
            self.set_code_page(code_page)

    def el(self, name):
        return self.d.find_element(By.ID, name)

    def value(self, name):
        """A field's value; a box's text, also when its large view shows it."""
        return self.d.execute_script(
            "const n = arguments[0]; return n in memo ? memo[n].value : document.getElementById(n).value", name)

    def set_value(self, name, text):
        """Puts text into a box at once, as a paste does (typing megabytes would take minutes)."""
        self.d.execute_script("memo[arguments[0]].set(arguments[1])", name, text)

    def large(self, name):
        return self.d.execute_script("return memo[arguments[0]].large", name)

    def type(self, name, text):
        box = self.el(name)
        box.clear()
        box.send_keys(text)

    def set_code_page(self, name):
        self.d.execute_script(
            "const s = document.getElementById('CodePage'); s.value = arguments[0];"
            "s.dispatchEvent(new Event('change'))", name)

    def set_language(self, tag):
        """Chooses a language from the Language select, as the user does."""
        self.d.execute_script(
            "const s = document.getElementById('Language'); s.value = arguments[0];"
            "s.dispatchEvent(new Event('change'))", tag)

    def status(self):
        """The status line as a screen reader reads it ("Warning: " before a warning)."""
        return self.d.execute_script("return document.getElementById('StatusLine').textContent")

    def is_warning(self):
        return "warning" in self.el("StatusLine").get_attribute("class").split()

    def dialog_open(self, name):
        return self.d.execute_script("return document.getElementById(arguments[0]).open", name)

    def wait_settled(self, timeout=60):
        """Until the command has finished, or waits for the prompt or on an error box."""
        WebDriverWait(self.d, timeout, poll_frequency=0.02).until(lambda d: d.execute_script(
            "return document.getElementById('PassphraseDialog').open ||"
            " document.getElementById('ErrorBox').open ||"
            " !document.getElementById('Button1').disabled"))

    def click(self, button):
        self.el(button).click()
        self.wait_settled()

    def answer(self, passphrase, key=Keys.ENTER):
        """Types into the prompt and presses key (Enter: OK, Escape: Cancel)."""
        assert self.dialog_open("PassphraseDialog"), "no passphrase prompt"
        field = self.el("Passphrase")
        if passphrase:
            field.send_keys(passphrase)
        field.send_keys(key)
        self.wait_settled()

    def error(self):
        """The error box's text, or None when none is shown; closes it with OK."""
        if not self.dialog_open("ErrorBox"):
            return None
        text = self.el("ErrorText").text
        self.el("ErrorOK").click()
        WebDriverWait(self.d, 5).until(lambda d: not self.dialog_open("ErrorBox"))
        self.wait_settled()
        return text

    def run_line_command(self, button, passphrase):
        self.click(button)
        self.answer(passphrase)

    def run_command(self, button, secret):
        """Any of the four buttons: the password typed for the top two, the prompt
        answered for the line buttons."""
        if button in ("Button1", "Button2"):
            self.type("Edt_Password", secret)
            self.click(button)
        else:
            self.run_line_command(button, secret)


def timed_click(page, button, passphrase=None):
    """Milliseconds from the click (or from Enter in the prompt) as the page receives it
    until the page is free again and has painted, measured in the page: from the input
    event's time stamp until the frame after the buttons come back. (The driver's own
    round trip before the click reaches the page is no part of it.)"""
    page.d.execute_script("""
        window.__done = null;
        window.__started = null;
        const b = document.getElementById('Button1');
        new MutationObserver((m, o) => {
          if (!b.disabled && !document.getElementById('PassphraseDialog').open) {
            o.disconnect();
            requestAnimationFrame(() => setTimeout(() => { window.__done = performance.now(); }));
          }
        }).observe(b, {attributes: true});
        const [id, kind] = arguments;
        const target = document.getElementById(id);
        target.addEventListener(kind, function started(event) {
          if (kind === 'keydown' && event.key !== 'Enter') return;
          window.__started = event.timeStamp;
          target.removeEventListener(kind, started, true);
        }, true);""",
                         "Passphrase" if passphrase is not None else button,
                         "keydown" if passphrase is not None else "click")
    page.el(button).click()
    if passphrase is not None:
        page.wait_settled()
        page.el("Passphrase").send_keys(passphrase + Keys.ENTER)
    page.wait_settled(timeout=300)
    WebDriverWait(page.d, 10).until(lambda d: d.execute_script("return window.__done !== null"))
    return page.d.execute_script("return window.__done - window.__started")
