"""The page makes no network request: served from a local static host, it asks that
host for itself only, through all four commands; requests injected into the page are
refused by its Content-Security-Policy and never reach the host."""

import http.server
import json
import os
import tempfile
import threading
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

import browser


class Recorder(http.server.SimpleHTTPRequestHandler):
    paths = []

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=os.path.dirname(browser.PAGE), **kwargs)

    def do_GET(self):
        Recorder.paths.append(self.path)
        super().do_GET()

    def do_POST(self):
        Recorder.paths.append(self.path)
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def requests_seen(driver):
    """Every URL the browser was about to request, from the DevTools log."""
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


# Each one tries to reach the host in its own way; {} is the host's address.
INJECTED = [
    "fetch('{}/fetch').catch(() => {{}})",
    "const x = new XMLHttpRequest(); x.open('GET', '{}/xhr'); x.send()",
    "new Image().src = '{}/image'",
    "navigator.sendBeacon('{}/beacon', 'x')",
    "try {{ new WebSocket('{}/socket'.replace('http', 'ws')) }} catch (e) {{}}",
    "const s = document.createElement('script'); s.src = '{}/script.js'; document.body.append(s)",
    "const l = document.createElement('link'); l.rel = 'stylesheet'; l.href = '{}/style.css';"
    " document.head.append(l)",
    "const f = document.createElement('iframe'); f.src = '{}/frame'; document.body.append(f)",
    "new EventSource('{}/events')",
]


class NoNetwork(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Recorder)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.host = f"http://127.0.0.1:{cls.server.server_address[1]}"
        cls.driver = browser.start()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()

    def setUp(self):
        Recorder.paths.clear()
        self.driver.get_log("performance")  # drop what came before

    def run_all_commands(self, page):
        page.type("Edt_Password", "pw")
        page.click("Button1")
        page.click("Button2")
        page.run_line_command("Button3", "pp")
        page.run_line_command("Button4", "pp")
        self.assertIsNone(page.error())
        self.assertTrue(page.value("Memo3"))

    def test_static_host_is_asked_for_the_page_only(self):
        page = browser.Page(self.driver, self.host + "/memocrypt.html")
        self.run_all_commands(page)
        self.assertEqual(set(Recorder.paths) - {"/memocrypt.html"}, set())  # it may come from the cache
        for url in requests_seen(self.driver):
            self.assertTrue(url == self.host + "/memocrypt.html" or url.startswith("blob:"), url)

    def test_opened_from_disk_requests_nothing_but_itself(self):
        page = browser.Page(self.driver)
        self.run_all_commands(page)
        # The file actions too: a file dropped on a box, Save (a download) and Copy.
        self.driver.execute_script("""
            const data = new DataTransfer();
            data.items.add(new File(['dropped'], 'dropped.txt'));
            document.getElementById('Memo1').dispatchEvent(
              new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));""")
        page.wait_settled()
        self.assertEqual(page.value("Memo1"), "dropped")
        with tempfile.TemporaryDirectory() as folder:
            self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
            for action in ("save", "copy"):
                self.driver.find_element(By.CSS_SELECTOR, f"button[data-box=Memo1][data-action={action}]").click()
            WebDriverWait(self.driver, 10).until(lambda d: "plain-text.txt" in os.listdir(folder))
        for url in requests_seen(self.driver):
            self.assertTrue(url == browser.PAGE_URL or url.startswith("blob:"), url)

    def test_policy_refuses_injected_requests(self):
        page = browser.Page(self.driver, self.host + "/memocrypt.html")
        self.driver.execute_script(
            "window.__refused = [];"
            "document.addEventListener('securitypolicyviolation', e => __refused.push(e.violatedDirective))")
        for code in INJECTED:
            with self.subTest(code=code):
                self.driver.execute_script(code.format(self.host))
        self.driver.execute_script("return new Promise(r => setTimeout(r, 1000))")
        refused = self.driver.execute_script("return __refused")
        self.assertEqual(set(Recorder.paths) - {"/memocrypt.html"}, set())
        self.assertGreaterEqual(len(refused), len(INJECTED) - 1, refused)  # a socket may fail before the check
        self.assertIn("connect-src", refused)
        # The page still works after all that.
        self.run_all_commands(page)


if __name__ == "__main__":
    unittest.main(verbosity=2)
