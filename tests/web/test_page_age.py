"""Age texts on the page in headless Chromium, against the real peer, Debian's age (run
under a pseudo-terminal, as it reads a passphrase only from one), and memocrypt-cli:
the cipher box reads what `age -a` writes, age reads what the page's encrypt and its
Re-encrypt as age write, and a cancelled or failed command leaves every box as it was.
Run through scripts/web-test.sh, which builds the page and the tool."""

import base64
import os
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

import browser

sys.path.insert(0, os.path.join(browser.ROOT, "tests", "cli"))
import test_age_peer  # noqa: E402  (its pseudo-terminal runner of age)

test_age_peer.AGE = "/usr/bin/age"

driver = None
folder = None
KOREAN = "회의는 아홉 시에 시작합니다.\n장소는 3층 회의실입니다.\n"


def setUpModule():
    global driver, folder
    driver = browser.start()
    folder = tempfile.TemporaryDirectory()


def tearDownModule():
    driver.quit()
    folder.cleanup()


def path(name):
    return os.path.join(folder.name, name)


def age_encrypt(data, passphrase, armored=True):
    """What `age -p [-a]` writes of data under passphrase (typed twice on its terminal)."""
    with open(path("plain"), "wb") as f:
        f.write(data)
    status, seen = test_age_peer.run_age(["-p"] + (["-a"] if armored else []) + ["-o", path("made.age"),
                                         path("plain")], [passphrase, passphrase])
    assert status == 0, seen
    with open(path("made.age"), "rb") as f:
        return f.read()


def age_decrypt(text, passphrase):
    """What `age -d` reads from text under passphrase, or None when it refuses it."""
    with open(path("read.age"), "wb") as f:
        f.write(text.encode())
    if os.path.exists(path("read.txt")):
        os.remove(path("read.txt"))
    status, _ = test_age_peer.run_age(["-d", "-o", path("read.txt"), path("read.age")], [passphrase])
    return test_age_peer.read_file(path("read.txt")) if status == 0 else None


def cli(args, data, password, code_page="UTF-8"):
    """memocrypt-cli on data (bytes) with the password in a variable; its output bytes."""
    env = dict(os.environ, PW=password, MEMOCRYPT_LANGUAGE="en")
    extra = ["--encoding", code_page] if code_page != "UTF-8" else []
    done = subprocess.run([browser.CLI, *args, "--password-env", "PW", *extra], input=data, capture_output=True,
                          env=env)
    assert done.returncode == 0, done.stderr
    return done.stdout


def low_factor_armor(data, passphrase):
    """An age armor at the lowest work factor, where the test makes the text itself."""
    return cli(["encrypt", "--age", "--work-factor", "10"], data, passphrase).decode()


def flipped(data, at):
    return data[:at] + bytes([data[at] ^ 1]) + data[at + 1:]


def armored(binary):
    """The armor of a binary age text, as age writes it."""
    body = base64.b64encode(binary).decode()
    return "".join(["-----BEGIN AGE ENCRYPTED FILE-----\n"] + [body[i:i + 64] + "\n" for i in range(0, len(body), 64)]
                   + ["-----END AGE ENCRYPTED FILE-----\n"])


def line_command(page, button, passphrase):
    click(page, button)
    page.answer(passphrase)


def open_reencrypt(page):
    page.d.execute_script("document.getElementById('ReencryptAction').click()")
    WebDriverWait(page.d, 5).until(lambda d: page.dialog_open("ReencryptDialog"))


def fresh_page(code_page="UTF-8"):
    """The page with nothing remembered from an earlier test (the format's choice included)."""
    page = browser.Page(driver, code_page=None)
    driver.execute_script("localStorage.clear()")
    page = browser.Page(driver, code_page=code_page)
    return page


def choose_format(page, value):
    page.d.execute_script("const s = document.getElementById('Format'); s.value = arguments[0];"
                          "s.dispatchEvent(new Event('change'))", value)


def boxes(page):
    return [page.value(name) for name in ("Memo1", "Memo2", "Memo3")]


def click(page, button):
    """Clicks a button from script: the pinned status line may cover it on screen."""
    page.d.execute_script("document.getElementById(arguments[0]).click()", button)
    page.wait_settled()


class ReadingAgeTexts(unittest.TestCase):
    def test_reads_what_age_writes_and_says_what_is_wrong(self):
        passphrase = "우리 비밀 passphrase"
        armor = age_encrypt(KOREAN.encode(), passphrase).decode()
        page = fresh_page()
        page.type("Edt_Password", passphrase)
        # Alone, and inside a mail as pasted, where the rest is ignored and the status says
        # so, also when it holds what the code page cannot (an age text is UTF-8 anyway).
        for around, ignored, code_page in [
                ("{}", False, "UTF-8"),
                ("Subject: the minutes\n\n{}\n-- \nsent from my phone\n", True, "UTF-8"),
                ("Re: 회의 😀\n{}\n", True, "CP949")]:
            with self.subTest(ignored=ignored, code_page=code_page):
                page.set_code_page(code_page)
                page.set_value("Memo2", around.format(armor))
                page.set_value("Memo3", "")
                click(page, "Button2")
                self.assertIsNone(page.error())
                self.assertEqual(page.value("Memo3"), KOREAN)
                self.assertTrue(page.status().startswith(f"Decrypted {len(KOREAN)} characters"), page.status())
                self.assertEqual("Text around the age armor was ignored" in page.status(),
                                 ignored)
        # Each failure is definite and names its part; the decrypted box keeps its text.
        low = low_factor_armor(b"a short text\n", "pw")
        lines = low.split("\n")
        binary = base64.b64decode("".join(lines[1:-2]))
        # Another valid MAC character: the header reads, and its MAC fails.
        at = binary.index(b"\n--- ") + 5
        other_mac = binary[:at] + (b"B" if binary[at:at + 1] != b"B" else b"C") + binary[at + 1:]
        cases = [
            ("a wrong passphrase", low, "pw!", "Wrong passphrase."),
            ("a damaged armor line", low.replace(lines[1], lines[1][:-1] + "*", 1), "pw", "at line 2"),
            ("an altered header", armored(other_mac), "pw", "header of the age text was altered"),
            ("a damaged chunk", armored(flipped(binary, len(binary) - 1)), "pw", "chunk 1"),
        ]
        for name, text, secret, said in cases:
            with self.subTest(name):
                page.set_value("Memo2", text)
                page.type("Edt_Password", secret)
                click(page, "Button2")
                self.assertIn(said, page.error() or "")
                self.assertEqual(page.value("Memo3"), KOREAN)

    def test_line_decrypt_refuses_an_age_text_before_its_prompt(self):
        page = fresh_page()
        page.set_value("Memo2", low_factor_armor(b"x\n", "pw"))
        page.set_value("Memo3", "kept")
        click(page, "Button4")
        self.assertFalse(page.dialog_open("PassphraseDialog"))
        self.assertTrue(page.is_warning())
        self.assertEqual(page.status(), "Warning: This is an age text, read by the whole-text button "
                                        "Memo 전체 Decrypt: nothing was decrypted")
        self.assertEqual(page.value("Memo3"), "kept")

    def test_a_work_factor_past_the_page_memory_is_refused_before_the_derivation(self):
        page = fresh_page()
        page.set_value("Memo2", cli(["encrypt", "--age", "--work-factor", "20"], b"x", "pw").decode())
        page.set_value("Memo3", "kept")
        page.type("Edt_Password", "pw")
        click(page, "Button2")
        error = page.error()
        self.assertIn("is 20,", error)
        for program in ("memocrypt window", "memocrypt-cli", "age"):
            self.assertIn(program, error)
        self.assertEqual(page.value("Memo3"), "kept")

    def test_open_reads_age_files_binary_or_armored(self):
        text = "파일 속 텍스트\nsecond line\n"
        for armored in (False, True):
            with self.subTest(armored=armored):
                data = age_encrypt(text.encode(), "file pass", armored)
                with open(path("memo.age"), "wb") as f:
                    f.write(data)
                page = fresh_page()
                driver.execute_cdp_cmd("Page.setInterceptFileChooserDialog", {"enabled": True})
                click_open = "document.querySelector('.tools button[data-box=Memo2][data-action=open]').click()"
                driver.execute_script(click_open)
                driver.execute_script("document.getElementById('OpenFile').hidden = false")
                driver.find_element(By.ID, "OpenFile").send_keys(path("memo.age"))
                driver.execute_script("document.getElementById('OpenFile').hidden = true")
                page.wait_settled()
                self.assertIsNone(page.error())
                self.assertTrue(page.value("Memo2").startswith("-----BEGIN AGE ENCRYPTED FILE-----\n"))
                self.assertEqual("is a binary age text" in page.el("Memo2Note").text, not armored)
                page.type("Edt_Password", "file pass")
                click(page, "Button2")
                self.assertIsNone(page.error())
                self.assertEqual(page.value("Memo3"), text)


class WritingAgeTexts(unittest.TestCase):
    def test_format_choice_default_remembered_and_explained_once(self):
        page = fresh_page()
        self.assertEqual(page.value("Format"), "old")
        choose_format(page, "age")
        self.assertIn("age is safer", page.status())
        page = browser.Page(driver)
        self.assertEqual(page.value("Format"), "age")
        choose_format(page, "old")
        choose_format(page, "age")
        self.assertNotIn("age is safer", page.status())
        # The line buttons keep the line format.
        page.set_value("Memo1", "one line\n")
        line_command(page, "Button3", "pw")
        self.assertEqual(page.value("Memo2").rstrip("\n"), cli(["encrypt", "--lines"], b"one line\n", "pw").decode().rstrip("\n"))

    def test_age_reads_what_the_page_encrypts_in_either_code_page(self):
        for code_page in ("UTF-8", "CP949"):
            with self.subTest(code_page=code_page):
                page = fresh_page(code_page)
                choose_format(page, "age")
                page.set_value("Memo1", KOREAN)
                page.type("Edt_Password", "한글 암호")
                click(page, "Button1")
                self.assertIsNone(page.error())
                self.assertEqual(page.status(), f"Encrypted {len(KOREAN)} characters into an age text")
                # UTF-8 with LF line ends, whatever the code page.
                self.assertEqual(age_decrypt(page.value("Memo2"), "한글 암호"), KOREAN.encode())


    def test_the_worker_draws_its_random_bytes_from_get_random_values(self):
        # The page's own worker source, with crypto.getRandomValues counted and the
        # count sent with each reply.
        fresh_page()
        drawn, armor = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const count = 'let drawn = 0; const draw = crypto.getRandomValues.bind(crypto);' +
              'crypto.getRandomValues = (a) => { drawn += a.length; return draw(a); };' +
              'const post = postMessage; postMessage = (m, t) => { m.drawn = drawn; post(m, t); };';
            const source = count + document.getElementById('WorkerSource').textContent;
            const probe = new Worker(URL.createObjectURL(new Blob([source], {type: 'text/javascript'})));
            probe.onmessage = (event) => {
              if (event.data.progress !== undefined) return;
              probe.terminate();
              done([event.data.drawn, event.data.error || new TextDecoder().decode(event.data.box.bytes)]);
            };
            probe.postMessage({op: 'encryptWhole', format: 'age', id: 1, language: 'en', codePage: 'UTF-8',
                               text: 'x', password: new TextEncoder().encode('pw')});""")
        self.assertTrue(armor.startswith("-----BEGIN AGE ENCRYPTED FILE-----"), armor)
        # The file key, the salt and the payload's nonce: 16 bytes each.
        self.assertGreaterEqual(drawn, 48)
        self.assertEqual(age_decrypt(armor, "pw"), b"x")


class ReencryptAsAge(unittest.TestCase):
    def reencrypt(self, page, new=None):
        """Re-encrypt as age…, answered with new typed twice, or with the same password."""
        open_reencrypt(page)
        if new is None:
            page.el("UseSamePassword").click()
            page.el("ReencryptOK").click()
        else:
            page.el("NewPassphrase").send_keys(new)
            page.el("NewPassphraseAgain").send_keys(new + Keys.ENTER)
        page.wait_settled()

    def test_an_old_cp949_text_under_a_hangul_password_moves_to_age(self):
        old = cli(["encrypt"], KOREAN.replace("\n", "\r\n").encode(), "비밀번호", "CP949").decode().rstrip("\n")
        page = fresh_page("CP949")
        page.set_value("Memo2", old)
        page.type("Edt_Password", "비밀번호")
        click(page, "Button2")
        self.assertEqual(page.value("Memo3"), KOREAN)
        self.assertTrue(page.el("ReencryptAction").is_displayed())
        # No passphrase, or two that differ, keep the prompt open and say so.
        open_reencrypt(page)
        for first, again, said in [("", "", "Type the new passphrase twice"),
                                   ("새 암호 문구", "새 암호", "The two passphrases differ")]:
            page.el("NewPassphrase").clear()
            page.el("NewPassphrase").send_keys(first)
            page.el("NewPassphraseAgain").clear()
            page.el("NewPassphraseAgain").send_keys(again + Keys.ENTER)
            self.assertTrue(page.dialog_open("ReencryptDialog"))
            self.assertEqual(page.el("ReencryptNote").text, said)
        page.el("ReencryptCancel").click()
        page.wait_settled()
        self.assertEqual(page.value("Memo2"), old)

        self.reencrypt(page, "새 암호 문구")
        armor = page.value("Memo2")
        self.assertTrue(armor.startswith("-----BEGIN AGE ENCRYPTED FILE-----\n"))
        self.assertIn("Ctrl+Z brings the old cipher text back", page.status())
        self.assertEqual(age_decrypt(armor, "새 암호 문구"), KOREAN.encode())
        self.assertFalse(page.el("ReencryptAction").is_displayed())
        # The old cipher text is one undo away.
        page.el("Memo2").send_keys(Keys.CONTROL, "z")
        self.assertEqual(page.value("Memo2"), old)

    def test_decrypted_lines_move_too_and_a_whole_text_under_the_same_password(self):
        lines = cli(["encrypt", "--lines"], "첫 줄\nsecond\n".encode(), "줄 암호").decode()
        page = fresh_page()
        page.set_value("Memo2", lines)
        line_command(page, "Button4", "줄 암호")
        self.assertEqual(page.value("Memo3"), "첫 줄\nsecond\n")
        # The prompt's passphrase is gone with the prompt: only a new one is offered.
        open_reencrypt(page)
        self.assertFalse(page.el("UseSamePassword").is_enabled())
        page.el("ReencryptCancel").click()
        page.wait_settled()
        self.reencrypt(page, "새 줄 암호")
        self.assertIsNone(page.error())
        self.assertEqual(age_decrypt(page.value("Memo2"), "새 줄 암호"), "첫 줄\nsecond\n".encode())
        # After a whole-text decrypt, the password box's password.
        page.set_value("Memo2", cli(["encrypt"], b"whole text", "box password").decode().rstrip("\n"))
        page.type("Edt_Password", "box password")
        click(page, "Button2")
        self.reencrypt(page)
        self.assertEqual(age_decrypt(page.value("Memo2"), "box password"), b"whole text")

    def test_a_large_text_moved_where_the_box_keeps_no_undo_says_so(self):
        text = "a line of a large text\n" * 50000
        page = fresh_page()
        page.set_value("Memo2", cli(["encrypt"], text.replace("\n", "\r\n").encode(), "pw").decode().rstrip("\n"))
        page.type("Edt_Password", "pw")
        click(page, "Button2")
        self.reencrypt(page, "new")
        self.assertEqual(page.status(), "Re-encrypted 1,150,000 characters as age; "
                                        "Cipher text keeps no undo for a text this large")
        self.assertEqual(cli(["decrypt"], page.value("Memo2").encode(), "new").decode(), text)

    def test_no_offer_after_an_age_decrypt_or_a_text_that_fails_its_check(self):
        page = fresh_page()
        page.set_value("Memo2", low_factor_armor(b"x\n", "pw"))
        page.type("Edt_Password", "pw")
        click(page, "Button2")
        self.assertFalse(page.el("ReencryptAction").is_displayed())
        page.set_value("Memo2", cli(["encrypt"], b"old text", "pw").decode().rstrip("\n"))
        page.type("Edt_Password", "wrong")
        click(page, "Button2")
        self.assertTrue(page.is_warning())
        self.assertFalse(page.el("ReencryptAction").is_displayed())


class Cancel(unittest.TestCase):
    def test_cancel_during_the_key_derivation_leaves_every_box_as_it_was(self):
        # Factor 19, the page's highest, derives long enough to be cancelled mid-way.
        armor = cli(["encrypt", "--age", "--work-factor", "19"], b"slow", "pw").decode()
        page = fresh_page()
        for button, prepare in [("Button2", lambda: page.set_value("Memo2", armor)),
                                ("Button1", lambda: choose_format(page, "age"))]:
            with self.subTest(button=button):
                prepare()
                page.type("Edt_Password", "pw")
                before = boxes(page)
                page.d.execute_script("document.getElementById(arguments[0]).click()", button)
                # Cancel is clicked the moment it shows, while the derivation runs.
                said = WebDriverWait(driver, 30, poll_frequency=0.01).until(lambda d: d.execute_script(
                    "const cancel = document.getElementById('CancelWork'); if (cancel.hidden) return null;"
                    "const said = document.getElementById('StatusLine').textContent; cancel.click(); return said"))
                self.assertIn("Deriving the key", said)
                page.wait_settled()
                self.assertEqual(page.status(), "Cancelled: nothing changed")
                self.assertEqual(boxes(page), before)
                self.assertFalse(page.el("CancelWork").is_displayed())
        # The next command runs in a fresh worker.
        page.set_value("Memo2", low_factor_armor(b"after", "pw"))
        click(page, "Button2")
        self.assertEqual(page.value("Memo3"), "after")


if __name__ == "__main__":
    unittest.main()
