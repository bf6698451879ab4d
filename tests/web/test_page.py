"""The page in headless Chromium against memocrypt-cli: the same inputs must give the
same boxes, byte for byte. Run through scripts/web-test.sh, which builds both."""

import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

import browser

driver = None


def setUpModule():
    global driver
    driver = browser.start()


def tearDownModule():
    driver.quit()


def cli_bytes(args, data, password, code_page="UTF-8"):
    """memocrypt-cli on data (bytes); its output bytes."""
    # A line on a descriptor: an empty password is an empty line, where an empty variable
    # is refused.
    extra = ["--encoding", code_page] if code_page != "UTF-8" else []
    read, write = os.pipe()
    os.write(write, password.encode("utf-8") + b"\n")
    os.close(write)
    try:
        done = subprocess.run([browser.CLI, *args, "-q", "--password-fd", str(read), *extra], input=data,
                              capture_output=True, pass_fds=(read,), check=False)
    finally:
        os.close(read)
    if done.returncode != 0:
        raise AssertionError(f"memocrypt-cli {args} failed: {done.stderr.decode(errors='replace')}")
    return done.stdout


def cli(args, data, password, code_page="UTF-8"):
    """memocrypt-cli on data (text in UTF-8, as the terminal gives it); its output text."""
    return cli_bytes(args, data.encode("utf-8"), password, code_page).decode("utf-8")


def whole(text):
    """A box's whole text as the window reads it: lines joined by CR LF."""
    return text.replace("\n", "\r\n")


def shown(text):
    """What a box shows of a text: its line breaks as LF."""
    return text.replace("\r\n", "\n").replace("\r", "\n")


SAMPLE = "안녕하세요! memocrypt예요.\n\n이 글로 바로 시험해 보세요.\n"
# Hangul of the extended code page (not in KS X 1001), Hanja and symbols.
KOREAN = "똠방각하 漢字 ①②, 뷁!\n둘째 줄\n\n  \n셋째 줄 ㈜\n"

# Whole text: (text, password, code page). Covers the empty text and password, one
# block exactly, a partial block, a text ending in a break, characters beyond the
# first plane, and CP949.
WHOLE_CASES = [
    (SAMPLE, "pw", "UTF-8"),
    ("", "", "UTF-8"),
    ("0123456789abcdef", "correct horse", "UTF-8"),
    ("a\nb\n\n", "비밀번호", "UTF-8"),
    ("emoji 😀 and 𝄞\n" * 40, "p", "UTF-8"),
    (KOREAN, "비밀", "CP949"),
]

# Line by line: (text, passphrase, code page). Empty and space-only lines, a line
# longer than the old 4096-byte read limit, CP949.
LINE_CASES = [
    (SAMPLE, "pp", "UTF-8"),
    ("a\n\nbb\n" + "L" * 5000 + "\n\nccc\n  \n\n", "", "UTF-8"),
    (KOREAN, "암호문", "CP949"),
]


class WindowResults(unittest.TestCase):
    """Each command's boxes equal memocrypt-cli's output on the same input."""

    def test_whole_text_both_ways(self):
        for text, password, code_page in WHOLE_CASES:
            with self.subTest(text=text[:20], code_page=code_page):
                page = browser.Page(driver, code_page=code_page)
                page.set_value("Memo1", text)
                page.type("Edt_Password", password)
                page.click("Button1")
                self.assertIsNone(page.error())
                expected = cli(["encrypt"], whole(text), password, code_page)
                self.assertEqual(page.value("Memo2"), expected.rstrip("\n"))
                self.assertIn("Encrypted", page.status())
                page.click("Button2")
                self.assertIsNone(page.error())
                self.assertEqual(page.value("Memo3"), text)
                self.assertEqual(page.is_warning(), password == "", page.status())
                self.assertEqual(whole(page.value("Memo3")), cli(["decrypt"], expected, password, code_page))
                copied = driver.execute_script("return memo.Memo3.copied")
                self.assertEqual(whole(copied), cli(["decrypt"], expected, password, code_page))

    def test_line_by_line_both_ways(self):
        for text, passphrase, code_page in LINE_CASES:
            with self.subTest(text=text[:20], code_page=code_page):
                page = browser.Page(driver, code_page=code_page)
                page.set_value("Memo1", text)
                page.run_line_command("Button3", passphrase)
                self.assertIsNone(page.error())
                expected = cli(["encrypt", "--lines"], text, passphrase, code_page)
                self.assertEqual(page.value("Memo2"), expected)
                page.run_line_command("Button4", passphrase)
                self.assertIsNone(page.error())
                lines = [line for line in text.split("\n") if line]
                self.assertEqual(page.value("Memo3"), "".join(line + "\n" for line in lines))
                self.assertEqual(page.is_warning(), passphrase == "", page.status())
                self.assertEqual(page.value("Memo3"), cli(["decrypt", "--lines"], expected, passphrase, code_page))

    def test_lines_append_as_the_window_appends(self):
        page = browser.Page(driver)
        page.set_value("Memo1", "one\ntwo")
        page.set_value("Memo2", "kept, no break at the end")
        page.run_line_command("Button3", "pp")
        cipher = cli(["encrypt", "--lines"], "one\ntwo", "pp")
        self.assertEqual(page.value("Memo2"), "kept, no break at the end\n" + cipher.rstrip("\n"))
        self.assertEqual(page.status(), "Encrypted 2 lines")
        # A second run appends again; decrypting both runs as one spoils the second.
        page.run_line_command("Button3", "pp")
        page.set_value("Memo2", cipher + cipher)
        page.run_line_command("Button4", "pp")
        memo3 = page.value("Memo3").split("\n")
        self.assertEqual(memo3[:2], ["one", "two"])
        self.assertNotEqual(memo3[2:4], ["one", "two"])

    def test_new_output_is_in_view(self):
        # Lines appended below a full box: the box scrolls to the first of them. A
        # whole-text result shows its start.
        page = browser.Page(driver)
        page.set_value("Memo2", "".join(f"old line {k}\n" for k in range(100)))
        page.run_line_command("Button3", "pp")
        top, height, line = driver.execute_script(
            "const a = document.getElementById('Memo2');"
            "return [a.scrollTop, a.clientHeight, parseFloat(getComputedStyle(a).lineHeight)]")
        self.assertLessEqual(top, 100 * line)
        self.assertLess(100 * line, top + height - line)
        page.type("Edt_Password", "pw")
        page.click("Button1")
        self.assertEqual(driver.execute_script("return document.getElementById('Memo2').scrollTop"), 0)

    def test_memo3_shows_up_to_a_nul_and_keeps_the_rest(self):
        # The box shows "ab", as the window does; the count, as the window counts it
        # (a CR LF once), and a copy of the whole box take the tool's bytes, all of them.
        page = browser.Page(driver)
        plain = "ab\0cd\r\n한\0\0end"
        cipher = cli(["encrypt"], plain, "pw")
        page.set_value("Memo2", cipher.rstrip("\n"))
        page.type("Edt_Password", "pw")
        page.click("Button2")
        self.assertEqual(page.value("Memo3"), "ab")
        self.assertIn("Decrypted 12 characters", page.status())  # and the text check's word on the NUL
        copied = driver.execute_script("""
            const area = document.getElementById('Memo3'), data = new DataTransfer();
            area.select();
            area.dispatchEvent(new ClipboardEvent('copy', {clipboardData: data, cancelable: true}));
            return [memo.Memo3.copied, data.getData('text/plain')];""")
        tool = cli_bytes(["decrypt", "--binary"], cipher.encode(), "pw")
        self.assertEqual(tool, plain.encode())
        self.assertEqual([whole(text).encode() for text in copied], [tool, tool])
        # An edit makes the box's text its own: a copy then takes what it shows.
        page.el("Memo3").send_keys("!")
        self.assertEqual(driver.execute_script("return memo.Memo3.copied"), page.value("Memo3"))

    def test_a_byte_order_mark_before_the_cipher_text_is_skipped(self):
        # As an editor on Windows saves a file; the tool reads the same bytes alike,
        # strictly and leniently, in both formats.
        text = "Grüße\n안녕\n"
        for button, args, cipher in [("Button2", [], cli(["encrypt"], whole(text), "pw").rstrip("\n")),
                                     ("Button4", ["--lines"], cli(["encrypt", "--lines"], text, "pw"))]:
            with self.subTest(button=button):
                page = browser.Page(driver)
                page.set_value("Memo2", "\ufeff" + cipher)
                if button == "Button2":
                    page.type("Edt_Password", "pw")
                    page.click(button)
                else:
                    page.run_line_command(button, "pw")
                self.assertIsNone(page.error())
                self.assertEqual(page.value("Memo3"), text)
                self.assertFalse(page.is_warning(), page.status())
                memo2 = ("\ufeff" + cipher).encode()
                for reading in ([], ["--lenient"]):
                    tool = cli_bytes(["decrypt", *args, *reading], memo2, "pw").decode()
                    self.assertEqual(tool, whole(text) if button == "Button2" else text)


class LargeTexts(unittest.TestCase):
    """A text past a megabyte shows in the view that lays out only the rows in sight;
    the commands read and write it the same."""

    def test_round_trips_through_the_large_view(self):
        text = "".join(f"{k:06d} 긴 메모의 한 줄 {'x' * (k % 90)}\n" for k in range(20000))
        page = browser.Page(driver)
        page.set_value("Memo1", text)
        self.assertTrue(page.large("Memo1"))
        page.type("Edt_Password", "pw")
        page.click("Button1")
        self.assertTrue(page.large("Memo2"))
        self.assertEqual(page.value("Memo2"), cli(["encrypt"], whole(text), "pw").rstrip("\n"))
        page.click("Button2")
        self.assertTrue(page.large("Memo3"))
        self.assertEqual(page.value("Memo3"), text)
        # The view lays out a screenful of rows, the long line folded into pieces.
        rows = driver.execute_script("return memo.Memo2.spacer.children.length")
        self.assertLess(rows, 200)
        page.set_value("Memo2", "")
        page.set_value("Memo3", "")
        page.run_line_command("Button3", "pp")
        self.assertEqual(page.value("Memo2"), cli(["encrypt", "--lines"], text, "pp"))
        page.run_line_command("Button4", "pp")
        self.assertEqual(page.value("Memo3"), text)
        # Edit puts the text back into the box.
        driver.execute_script("memo.Memo3.view.querySelector('button:last-child').click()")
        self.assertFalse(page.large("Memo3"))
        self.assertEqual(driver.execute_script("return document.getElementById('Memo3').value"), text)


class DamagedInput(unittest.TestCase):
    """Cipher texts that are not what the encryptor wrote decode as the window decodes
    them (memocrypt-cli --lenient): groups of four, never an error. Line breaks in a
    whole-text cipher text are a wrapped text and are left out. The status line warns."""

    # (Memo2, the warning expected besides the text check's)
    CASES = [
        ("not base64!!", 'Cipher text held 3 characters outside Base64, read as 3 "A"s'),
        # é, 한 and 😀 are read as an "A" for each of their bytes in UTF-8.
        ("aé한-_ AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 'Cipher text held 5 characters outside Base64, read as 8 "A"s'),
        ("a😀 AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 'Cipher text held 2 characters outside Base64, read as 5 "A"s'),
        ("QQ==QUJD", 'Cipher text is not whole Base64 (line 1, column 3: "=" before the end of the Base64 text)'),
        ("=QQQ", "Cipher text is not whole Base64"),
        ("YWJjZ", "Cipher text is not whole Base64"),
    ]

    @classmethod
    def setUpClass(cls):
        # And a whole-text cipher text as a mail program wraps it, at 76 columns.
        cipher = cli(["encrypt"], SAMPLE, "pw").rstrip("\n")
        wrapped = "\n".join(cipher[i:i + 76] for i in range(0, len(cipher), 76))
        cls.cases = cls.CASES + [(wrapped, None)]

    def test_whole_text_decodes_as_the_window(self):
        for cipher, warning in self.cases:
            with self.subTest(cipher=cipher[:20]):
                page = browser.Page(driver)
                page.set_value("Memo2", cipher)
                page.type("Edt_Password", "pw")
                page.click("Button2")
                self.assertIsNone(page.error())
                expected = cli_bytes(["decrypt", "--lenient", "--binary"], cipher.replace("\n", "").encode(), "pw")
                self.assertEqual(page.value("Memo3"), shown(expected.split(b"\0")[0].decode("utf-8", "replace")))
                if warning is None:
                    self.assertEqual(page.value("Memo3"), SAMPLE.replace("\r\n", "\n"))
                    self.assertFalse(page.is_warning(), page.status())
                else:
                    self.assertIn(warning, page.status())
                    # The damage is the cause, and comes before what the text check found.
                    found = page.status().find("The decrypted text")
                    self.assertTrue(found < 0 or page.status().find(warning) < found, page.status())

    def test_lines_decode_as_the_window(self):
        cipher = cli(["encrypt", "--lines"], "one\ntwo\nthree", "pp").split("\n")
        damaged = "\n".join([cipher[0], "!" + cipher[1][1:], cipher[2]])
        page = browser.Page(driver)
        page.set_value("Memo2", damaged)
        page.run_line_command("Button4", "pp")
        expected = cli_bytes(["decrypt", "--lines", "--lenient", "--binary"], damaged.encode(), "pp")
        self.assertEqual(page.value("Memo3").encode(), expected)
        self.assertIn('Cipher text held 1 character outside Base64, read as 1 "A"', page.status())


class StatusLine(unittest.TestCase):
    """What each command did, and the warnings, in one line; a warning changes no box."""

    def test_warnings_in_the_reports_order(self):
        # As the window shows them: the damage, what the check found, the empty password.
        page = browser.Page(driver)
        note = "첫 줄, the first line\n둘째 줄\n\nlast line" * 8
        cipher = cli(["encrypt", "--crlf"], note, "pw").rstrip("\n")
        page.set_value("Memo2", cipher[:8] + "!" + cipher[9:])
        page.click("Button2")
        status = page.status()
        damage = status.find('Cipher text held 1 character outside Base64, read as 1 "A"')
        check = status.find("The decrypted text is not UTF-8 text: ")
        empty = status.find("The password was empty")
        self.assertTrue(0 <= damage < check < empty, status)
        self.assertRegex(status, r"^Decrypted [0-9,]+ characters")

    def test_each_command_says_what_it_did(self):
        page = browser.Page(driver)
        page.set_value("Memo1", "one\n\ntwo\n\n\nthree\n")
        page.type("Edt_Password", "pw")
        page.click("Button1")
        self.assertEqual(page.status(), "Encrypted 17 characters into one line")
        page.click("Button2")
        self.assertEqual(page.status(), "Decrypted 17 characters")
        page.set_value("Memo2", "")
        page.run_line_command("Button3", "pp")
        self.assertEqual(page.status(), "Encrypted 3 lines, 3 empty lines skipped")
        page.run_line_command("Button4", "pp")
        self.assertEqual(page.status(), "Decrypted 3 lines")
        self.assertFalse(page.is_warning())
        # An emoji is one character, as in the window (not two UTF-16 units).
        page.set_value("Memo1", "a😀\nb")
        page.click("Button1")
        self.assertEqual(page.status(), "Encrypted 4 characters into one line")
        page.click("Button2")
        self.assertEqual(page.status(), "Decrypted 4 characters")

    def test_warnings(self):
        korean_cp949 = cli(["encrypt"], "한국어 메모", "pw", "CP949").rstrip("\n")
        lines = cli(["encrypt", "--lines"], "one\ntwo", "pp")
        # (code page, Memo2, button, secret, warning)
        cases = [
            ("UTF-8", korean_cp949, "Button2", "wrong", "; the password may be wrong"),
            ("UTF-8", korean_cp949, "Button2", "pw", " that is not UTF-8; it reads as CP949"),
            ("CP949", korean_cp949, "Button2", "pw", None),
            ("UTF-8", lines, "Button4", "wrong", "; the password may be wrong"),
            ("UTF-8", "", "Button1", "", "The password was empty"),
            ("UTF-8", "", "Button3", "", "The passphrase was empty"),
        ]
        for code_page, memo2, button, secret, warning in cases:
            with self.subTest(code_page=code_page, button=button, secret=secret):
                page = browser.Page(driver, code_page=code_page)
                page.set_value("Memo2", memo2)
                page.run_command(button, secret)
                self.assertIsNone(page.error())
                self.assertEqual(page.is_warning(), warning is not None, page.status())
                if warning:
                    self.assertIn("Warning: ", page.status())
                    self.assertIn(warning, page.status())
                if warning and warning.startswith(("; ", " that")):
                    self.assertIn("The decrypted text is not UTF-8 text: line 1 holds ", page.status())
                if button == "Button2" and secret == "pw" and code_page == "CP949":
                    self.assertEqual(page.value("Memo3"), "한국어 메모")

    def test_line_warnings_number_the_lines_of_memo3(self):
        # The decrypted lines go after Memo3's own: the warning numbers them as Memo3 shows them.
        lines = cli(["encrypt", "--lines"], "한국어 메모\n둘째", "pp", "CP949")
        for before, line in (("", 1), ("old\n", 2), ("one\ntwo", 3)):
            with self.subTest(before=before):
                page = browser.Page(driver)
                page.set_value("Memo2", lines)
                page.set_value("Memo3", before)
                page.run_line_command("Button4", "pp")
                self.assertIn(f"The decrypted text is not UTF-8 text: line {line} holds ", page.status())


# The table of readings of tests/support/readings.h, row for row: (name, password,
# text, the code page of the text and password when encrypted, the code page the page
# reads in, the other code page that reads it or None, whether the page's own reading
# fails, whether the other reading takes the password in other bytes).
ASCII_PASSWORD, HANGUL_PASSWORD = "pass word", "비밀번호"
ACCENTS_TEXT = "Grüße aus München, schöne Grüße!\r\n"
KOREAN_TEXT = "회의는 아홉 시에 시작합니다.\r\n"
READING_CASES = [
    ("ascii, UTF-8 text, read as UTF-8", ASCII_PASSWORD, ACCENTS_TEXT, "UTF-8", "UTF-8", None, False, False),
    ("ascii, UTF-8 text, read as CP949", ASCII_PASSWORD, ACCENTS_TEXT, "UTF-8", "CP949", "UTF-8", False, False),
    ("ascii, CP949 text, read as UTF-8", ASCII_PASSWORD, KOREAN_TEXT, "CP949", "UTF-8", "CP949", True, False),
    ("ascii, CP949 text, read as CP949", ASCII_PASSWORD, KOREAN_TEXT, "CP949", "CP949", None, False, False),
    ("hangul, UTF-8 text, read as UTF-8", HANGUL_PASSWORD, ACCENTS_TEXT, "UTF-8", "UTF-8", None, False, False),
    ("hangul, UTF-8 text, read as CP949", HANGUL_PASSWORD, ACCENTS_TEXT, "UTF-8", "CP949", "UTF-8", True, True),
    ("hangul, CP949 text, read as UTF-8", HANGUL_PASSWORD, KOREAN_TEXT, "CP949", "UTF-8", "CP949", True, True),
    ("hangul, CP949 text, read as CP949", HANGUL_PASSWORD, KOREAN_TEXT, "CP949", "CP949", None, False, False),
]


class OtherReading(unittest.TestCase):
    """The warning and "Read as ..." of each reading, both decrypt buttons; the action
    shows the other reading without asking again, and goes when the box is edited."""

    def test_readings(self):
        for name, password, text, text_code_page, read_as, other, fails, other_password in READING_CASES:
            line = text.split("\r")[0]
            for lines in (False, True):
                with self.subTest(name=name, lines=lines):
                    page = browser.Page(driver, code_page=read_as)
                    if lines:
                        page.set_value("Memo2", cli(["encrypt", "--lines"], line, password, text_code_page))
                        page.run_line_command("Button4", password)
                        expected = line + "\n"
                    else:
                        page.set_value("Memo2", cli(["encrypt"], text, password, text_code_page).rstrip("\n"))
                        page.type("Edt_Password", password)
                        page.click("Button2")
                        expected = shown(text)
                    action = page.el("StatusAction")
                    if other is None:
                        self.assertFalse(page.is_warning(), page.status())
                        self.assertFalse(action.is_displayed())
                        self.assertEqual(page.value("Memo3"), expected)
                        continue
                    warning = f"; it reads as {other}" if fails else f"This text is also valid {other} and may be {other}"
                    if other_password:
                        warning += f" with the password taken as {other}"
                    self.assertTrue(page.is_warning(), page.status())
                    self.assertIn(warning, page.status())
                    self.assertEqual(action.text, f"Read as {other}")
                    action.click()
                    page.wait_settled()
                    self.assertFalse(page.dialog_open("PassphraseDialog"))
                    self.assertEqual(page.value("Memo3"), expected)
                    self.assertEqual(page.value("CodePage"), other)
                    self.assertFalse(page.is_warning(), page.status())
                    self.assertFalse(action.is_displayed())

    def test_action_goes_when_the_box_is_edited(self):
        page = browser.Page(driver)
        page.set_value("Memo2", cli(["encrypt"], KOREAN_TEXT, ASCII_PASSWORD, "CP949").rstrip("\n"))
        page.type("Edt_Password", ASCII_PASSWORD)
        page.click("Button2")
        self.assertTrue(page.el("StatusAction").is_displayed())
        page.el("Memo3").send_keys("x")
        page.wait_settled()
        self.assertFalse(page.el("StatusAction").is_displayed())


class Prompt(unittest.TestCase):
    def test_cancel_changes_nothing(self):
        for key in (Keys.ESCAPE, None):
            with self.subTest(key="Escape" if key else "Cancel button"):
                page = browser.Page(driver)
                page.set_value("Memo2", "before")
                page.click("Button3")
                page.el("Passphrase").send_keys("secret")
                if key:
                    page.el("Passphrase").send_keys(key)
                else:
                    page.el("PassphraseCancel").click()
                page.wait_settled()
                self.assertIsNone(page.error())
                self.assertFalse(page.dialog_open("PassphraseDialog"))
                self.assertEqual(page.value("Memo2"), "before")
                self.assertEqual(page.value("Passphrase"), "")

    def test_cut_to_255_bytes_in_the_code_page(self):
        # What is typed or pasted past 255 bytes is cut at the last whole character that
        # fits, a note says so until the value fits again, and OK encrypts what was kept.
        # (typed, Left presses, pasted, code page, kept); a paste inserts its text at once.
        cases = [
            ("x" * 300, 0, "", "UTF-8", "x" * 255),
            ("한" * 90, 0, "", "UTF-8", "한" * 85),
            ("한" * 140, 0, "", "CP949", "한" * 127),
            # 301 bytes: another Hangul would make 256.
            ("", 0, "a" + "한" * 100, "UTF-8", "a" + "한" * 84),
            ("", 0, "😀" * 75, "UTF-8", "😀" * 63),
            ("", 0, "한" * 150, "CP949", "한" * 127),
            ("ab", 1, "한" * 150, "CP949", "a" + "한" * 126 + "b"),
        ]
        for typed, left, pasted, code_page, kept in cases:
            with self.subTest(typed=typed[:3], pasted=pasted[:3], code_page=code_page):
                page = browser.Page(driver, code_page=code_page)
                page.set_value("Memo1", "line")
                page.click("Button3")
                field = page.el("Passphrase")
                self.assertEqual(page.el("PassphraseNote").text, "")
                if typed:
                    field.send_keys(typed + Keys.LEFT * left)
                if pasted:
                    driver.execute_cdp_cmd("Input.insertText", {"text": pasted})
                self.assertEqual(page.value("Passphrase"), kept)
                self.assertEqual(page.el("PassphraseNote").text, "Cut to 255 bytes")
                self.assertEqual(field.get_attribute("aria-describedby"), "PassphraseNote")
                # One character less fits, and so does the same character again: no note.
                field.send_keys(Keys.BACKSPACE)
                self.assertEqual(page.el("PassphraseNote").text, "")
                driver.execute_cdp_cmd("Input.insertText", {"text": (pasted or typed)[-1]})
                self.assertEqual(page.value("Passphrase"), kept)
                self.assertEqual(page.el("PassphraseNote").text, "")
                field.send_keys(Keys.ENTER)
                page.wait_settled()
                self.assertIsNone(page.error())
                self.assertFalse(page.is_warning(), page.status())
                self.assertEqual(page.value("Memo2"), cli(["encrypt", "--lines"], "line", kept, code_page))

    def test_held_enter_on_a_line_button_opens_the_prompt_and_waits(self):
        def key(kind, name, repeat=False):
            code = {"Enter": ("Enter", 13, "\r"), " ": ("Space", 32, " ")}[name]
            event = {"type": kind, "key": name, "code": code[0], "windowsVirtualKeyCode": code[1],
                     "nativeVirtualKeyCode": code[1], "autoRepeat": repeat}
            if kind == "keyDown":
                event["text"] = code[2]
            driver.execute_cdp_cmd("Input.dispatchKeyEvent", event)

        page = browser.Page(driver)
        page.set_value("Memo1", "line")
        driver.execute_script("document.getElementById('Button3').focus()")
        key("keyDown", "Enter")
        page.wait_settled()
        self.assertTrue(page.dialog_open("PassphraseDialog"))
        for _ in range(5):
            key("keyDown", "Enter", repeat=True)
            key("keyDown", " ", repeat=True)
        self.assertTrue(page.dialog_open("PassphraseDialog"))
        self.assertEqual(page.value("Passphrase"), "")
        key("keyUp", "Enter")
        page.answer("pass")
        self.assertEqual(page.value("Memo2"), cli(["encrypt", "--lines"], "line", "pass"))

    def test_fields_are_masked_named_and_not_remembered(self):
        page = browser.Page(driver)
        for field in ("Edt_Password", "Passphrase"):
            self.assertEqual(page.el(field).get_attribute("type"), "password")
            self.assertEqual(page.el(field).get_attribute("autocomplete"), "off")
        for name in ("Memo1", "Memo2", "Memo3", "Edt_Password", "Passphrase", "CodePage"):
            label = driver.execute_script("return document.getElementById(arguments[0]).labels[0].textContent", name)
            self.assertTrue(label.strip(), name)


class CodePages(unittest.TestCase):
    def test_unrepresentable_character_stops_the_command(self):
        page = browser.Page(driver, code_page="CP949")
        page.set_value("Memo1", "한글 😀")
        page.set_value("Memo2", "kept")
        for button in ("Button1", "Button3"):
            with self.subTest(button=button):
                page.click(button)
                self.assertFalse(page.dialog_open("PassphraseDialog"))
                self.assertEqual(page.error(),
                                 "The character \u201C😀\u201D (U+1F600) cannot be represented in the code page CP949.")
                self.assertEqual(page.value("Memo2"), "kept")
        # A password is never shown, only named.
        page.set_value("Memo1", "한글")
        page.type("Edt_Password", "pw😀")
        page.click("Button1")
        self.assertEqual(page.error(), "The password holds a character that cannot be represented in the code page CP949.")
        page.run_line_command("Button3", "pp😀")
        self.assertEqual(page.error(), "The passphrase holds a character that cannot be represented in the code page CP949.")
        self.assertEqual(page.value("Memo2"), "kept")

    def test_choice_is_remembered(self):
        page = browser.Page(driver, code_page="CP949")
        page = browser.Page(driver, code_page=None)
        self.assertEqual(page.value("CodePage"), "CP949")

    def test_encoder_matches_glibc_iconv_for_every_code_point(self):
        sys.path.insert(0, os.path.join(browser.ROOT, "web", "tools"))
        from glibc_iconv import encode_all
        page = browser.Page(driver)
        got = driver.execute_script("""
            const out = [];
            for (let cp = 0; cp < 0x110000; ++cp) {
              if (cp >= 0xD800 && cp <= 0xDFFF) continue;
              try {
                const b = CodePage.encode(String.fromCodePoint(cp), "CP949");
                if (cp >= 0x80 || b.length !== 1 || b[0] !== cp) out.push([cp, Array.from(b)]);
              } catch (e) { if (!(e instanceof CodePage.Unrepresentable)) throw e; }
            }
            return out;""")
        page_table = {cp: bytes(b) for cp, b in got}
        # iconv drops the tag characters without a trace; the page refuses them.
        iconv_table = {cp: b for cp, b in encode_all("CP949").items() if b and (cp >= 0x80 or b != bytes([cp]))}
        self.assertEqual(len(page_table), len(iconv_table))
        self.assertEqual(page_table, iconv_table)

    def test_browser_euc_kr_is_code_page_949(self):
        """The browser's "euc-kr" decodes every CP949 sequence as glibc's CP949 does."""
        sys.path.insert(0, os.path.join(browser.ROOT, "web", "tools"))
        from glibc_iconv import Converter
        page = browser.Page(driver)
        decoded = driver.execute_script("""
            const d = new TextDecoder("euc-kr"), out = [];
            for (let byte = 0; byte <= 0xFF; ++byte) out.push(d.decode(new Uint8Array([byte])));
            for (let lead = 0x81; lead <= 0xFE; ++lead)
              for (let trail = 0x41; trail <= 0xFE; ++trail)
                out.push(d.decode(new Uint8Array([lead, trail])));
            return out;""")
        sequences = [bytes([b]) for b in range(0x100)]
        sequences += [bytes([lead, trail]) for lead in range(0x81, 0xFF) for trail in range(0x41, 0xFF)]
        conv = Converter("CP949", "UTF-8")
        mismatches = []
        for sequence, theirs in zip(sequences, decoded, strict=True):
            ours = conv.convert(sequence)
            if ours is None:
                ok = "\ufffd" in theirs
            else:
                ok = theirs == ours.decode("utf-8")
            if not ok:
                mismatches.append(f"{sequence.hex()}: iconv {ours!r}, browser {theirs!r}")
        self.assertEqual(mismatches, [])


def in_viewport(driver, name):
    return driver.execute_script("""
        const r = document.getElementById(arguments[0]).getBoundingClientRect();
        return r.width > 0 && r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;""", name)


def ax_nodes(driver):
    """The accessibility tree as a screen reader gets it: role, name, value, live and
    the text of the node's subtree."""
    nodes = {n["nodeId"]: n for n in driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]}

    def text(node):
        own = node.get("name", {}).get("value", "") if node.get("role", {}).get("value") == "StaticText" else ""
        return own + "".join(text(nodes[c]) for c in node.get("childIds", []) if c in nodes)

    for node in nodes.values():
        props = {p["name"]: p.get("value", {}).get("value") for p in node.get("properties", [])}
        yield {"role": node.get("role", {}).get("value"), "name": node.get("name", {}).get("value"),
               "value": node.get("value", {}).get("value"), "live": props.get("live"), "text": text(node)}


class OutcomeInSight(unittest.TestCase):
    """After a decrypt that warns, the warning and its action are in the viewport at
    phone and laptop sizes, wherever the page is scrolled, and a screen reader is told:
    the summary politely, the warning as an alert."""

    def test_warning_and_action_in_view_and_announced(self):
        cipher = cli(["encrypt"], KOREAN_TEXT, ASCII_PASSWORD, "CP949").rstrip("\n")
        for width, height, mobile in [(390, 844, True), (1366, 768, False)]:
            with self.subTest(size=f"{width}x{height}"):
                phone = browser.start(width, height, mobile)
                try:
                    page = browser.Page(phone)
                    page.set_value("Memo2", cipher)
                    page.type("Edt_Password", ASCII_PASSWORD)
                    phone.execute_script("window.scrollTo(0, 0)")
                    page.click("Button2")
                    self.assertTrue(page.is_warning(), page.status())
                    for scroll in ("0", "document.documentElement.scrollHeight"):
                        phone.execute_script(f"window.scrollTo(0, {scroll})")
                        self.assertTrue(in_viewport(phone, "StatusLine"), scroll)
                        self.assertTrue(in_viewport(phone, "StatusAction"), scroll)
                    self.assertEqual(page.el("StatusAction").text, "Read as CP949")
                    nodes = list(ax_nodes(phone))
                    alerts = [n for n in nodes if n["role"] == "alert"]
                    self.assertEqual(len(alerts), 1)
                    self.assertEqual(alerts[0]["live"], "assertive")
                    self.assertIn("Warning:", alerts[0]["text"])
                    self.assertIn("The decrypted text is not UTF-8 text", alerts[0]["text"])
                    self.assertIn("it reads as CP949", alerts[0]["text"])  # the whole text, never cut
                    summary = [n for n in nodes if n["role"] == "status" and n["text"].startswith("Decrypted")]
                    self.assertEqual([n["live"] for n in summary], ["polite"])
                    combo = [n for n in nodes if n["role"] == "combobox"]
                    self.assertEqual([(n["name"], n["value"]) for n in combo],
                                     [("Code page", "UTF-8"), ("Language", "English"), ("Format", "Old format")])
                finally:
                    phone.quit()


class Phone(unittest.TestCase):
    """At 390x844 with a touch screen: every target a finger's size, inputs that iOS does
    not zoom into, the boxes in the order of work and a cipher text that wraps."""

    @classmethod
    def setUpClass(cls):
        cls.phone = browser.start(390, 844, mobile=True)

    @classmethod
    def tearDownClass(cls):
        cls.phone.quit()

    def test_targets_inputs_order_and_wrapping(self):
        page = browser.Page(self.phone)
        page.type("Edt_Password", "pw")
        page.click("Button1")
        page.click("Button2")
        self.phone.execute_script("document.getElementById('About').open = true")
        self.assertEqual(self.too_small(), [])
        # The passphrase prompt too.
        page.click("Button3")
        self.assertEqual(self.too_small(), [])
        page.answer("", Keys.ESCAPE)
        tops = self.phone.execute_script(
            "return ['Memo1', 'Button1', 'Button4', 'Memo2', 'Memo3'].map("
            "id => document.getElementById(id).getBoundingClientRect().top)")
        self.assertEqual(tops, sorted(tops))
        memo2 = self.phone.execute_script(
            "const a = document.getElementById('Memo2'); return [a.value.length, a.scrollWidth, a.clientWidth]")
        self.assertGreater(memo2[0], 100)
        self.assertLessEqual(memo2[1], memo2[2])

    def too_small(self):
        """Shown targets under 44x44 CSS px, and fields with text under 16 px."""
        return self.phone.execute_script("""
            const out = [];
            for (const e of document.querySelectorAll('button, select, input, textarea, summary')) {
              const r = e.getBoundingClientRect();
              if (r.width === 0 && r.height === 0) continue;  // not shown
              const font = parseFloat(getComputedStyle(e).fontSize);
              if (r.width < 44 || r.height < 44) out.push(`${e.id || e.textContent}: ${r.width}x${r.height}`);
              if (e.matches('select, input, textarea') && font < 16) out.push(`${e.id}: ${font}px`);
            }
            return out;""")


class Files(unittest.TestCase):
    """Copy, Open, Save and a file dropped on a box. A file's bytes are read by the rule a
    decrypted text meets, in the chosen code page; what is refused changes nothing."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        driver.execute_cdp_cmd("Browser.grantPermissions",
                               {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def tool(self, box, action):
        return driver.find_element(By.CSS_SELECTOR, f".tools button[data-box={box}][data-action={action}]")

    def open_file(self, box, data, name="memo.txt"):
        """Open beside box, and the file chosen in the picker."""
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        driver.execute_cdp_cmd("Page.setInterceptFileChooserDialog", {"enabled": True})
        self.tool(box, "open").click()
        driver.execute_script("document.getElementById('OpenFile').hidden = false")
        driver.find_element(By.ID, "OpenFile").send_keys(path)
        driver.execute_script("document.getElementById('OpenFile').hidden = true")

    def drop_file(self, target, data, name="dropped.txt", copies=1):
        """A file dropped on the element target (copies of it at once); whether the page
        took the drop."""
        return driver.execute_script("""
            const data = new DataTransfer();
            for (let k = 0; k < arguments[3]; ++k)
              data.items.add(new File([new Uint8Array(arguments[1])], arguments[2]));
            const drop = new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true});
            document.getElementById(arguments[0]).dispatchEvent(drop);
            return drop.defaultPrevented;""", target, list(data), name, copies)

    def saved(self, box):
        """Save beside box; the bytes downloaded."""
        target = os.path.join(self.folder, box)
        os.makedirs(target, exist_ok=True)
        for old in os.listdir(target):
            os.remove(os.path.join(target, old))
        driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": target})
        self.tool(box, "save").click()
        # Chromium reserves the file's name with an empty file before it writes the
        # download to a .crdownload beside it: done is the name alone.
        def done(_):
            files = os.listdir(target)
            return files if files and not any(f.endswith(".crdownload") for f in files) else None
        name = WebDriverWait(driver, 10).until(done)[0]
        with open(os.path.join(target, name), "rb") as f:
            return f.read()

    def test_open_encrypt_save_match_the_tool(self):
        # (code page, the file's bytes): CR LF and LF, a byte-order mark, CP949, a large file.
        cases = [
            ("UTF-8", "first\r\nzweite Zeile\r\n한글 😀\r\n".encode()),
            ("UTF-8", "\ufeffnotes from an editor on Windows\r\n".encode()),
            ("CP949", KOREAN.replace("\n", "\r\n").encode("cp949")),
            ("UTF-8", ("x" * 99 + "\r\n").encode() * 12000),
        ]
        for code_page, data in cases:
            with self.subTest(code_page=code_page, data=data[:12]):
                text = data.decode("cp949" if code_page == "CP949" else "utf-8")
                page = browser.Page(driver, code_page=code_page)
                self.open_file("Memo1", data)
                page.wait_settled()
                self.assertIsNone(page.error())
                self.assertEqual(page.value("Memo1"), text.replace("\r\n", "\n"))
                self.assertIn("Loaded memo.txt (", page.el("Memo1Note").text)
                self.assertEqual(self.saved("Memo1"), data)
                page.type("Edt_Password", "pw")
                page.click("Button1")
                tool = cli(["encrypt"], text, "pw", code_page).rstrip("\n")
                self.assertEqual(page.value("Memo2"), tool)
                self.assertEqual(self.saved("Memo2"), tool.encode())

    def test_a_byte_order_mark_says_utf8_whatever_the_selector_says(self):
        page = browser.Page(driver, code_page="CP949")
        page.set_value("Memo1", "회의는 아홉 시에")
        page.type("Edt_Password", "pw")
        page.click("Button1")
        cipher = page.value("Memo2")
        page.set_value("Memo2", "old")
        self.open_file("Memo2", b"\xef\xbb\xbf" + cipher.encode() + b"\r\n")
        page.wait_settled()
        self.assertIsNone(page.error())
        self.assertEqual(page.value("Memo2"), cipher + "\n")
        page.click("Button2")
        self.assertEqual(page.value("Memo3"), "회의는 아홉 시에")
        self.open_file("Memo1", "\ufeff첫 줄\r\n".encode())
        page.wait_settled()
        self.assertEqual(page.value("Memo1"), "첫 줄\n")
        self.open_file("Memo1", "\ufeff😀".encode(), "smile.txt")
        page.wait_settled()
        self.assertIn("smile.txt starts with a byte-order mark, so it is UTF-8 text, and it holds \u201C😀\u201D "
                      "(U+1F600), which CP949 cannot represent; nothing changed", page.error() or "")
        self.assertEqual(page.value("Memo1"), "첫 줄\n")

    def test_a_file_that_is_not_text_is_refused(self):
        # (code page, the file's bytes, what the message says)
        cases = [
            ("UTF-8", "한국어 메모\r\n".encode("cp949"), "is not text in UTF-8: line 1 holds a byte 0xC7 that is not "
             "UTF-8; it reads as CP949: choose that code page and load it again."),
            ("UTF-8", b"line\nnul \0 here", "is not text in UTF-8: line 2 holds a null character (U+0000); nothing "
             "changed."),
            ("CP949", b"\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\0\0\0\x0dIHDR", "is not text in CP949"),
        ]
        for code_page, data, message in cases:
            with self.subTest(code_page=code_page, data=data[:8]):
                page = browser.Page(driver, code_page=code_page)
                page.set_value("Memo1", "kept")
                page.set_value("Memo2", "kept too")
                self.open_file("Memo1", data, "binary.dat")
                page.wait_settled()
                error = page.error()
                self.assertIsNotNone(error)
                self.assertIn("binary.dat " + message, error)
                self.assertTrue(self.drop_file("Memo2", data))
                page.wait_settled()
                self.assertIsNotNone(page.error())
                self.assertEqual([page.value("Memo1"), page.value("Memo2")], ["kept", "kept too"])

    def test_drop_opens_into_the_plain_and_cipher_boxes_only(self):
        page = browser.Page(driver)
        for box in ("Memo1", "Memo2"):
            self.assertTrue(self.drop_file(box, "dropped\r\ntext".encode()))
            page.wait_settled()
            self.assertIsNone(page.error())
            self.assertEqual(page.value(box), "dropped\ntext")
        # Anywhere else the drop is taken too (the browser would leave the page for the
        # file) and changes nothing.
        for target in ("Memo3", "StatusRow"):
            self.assertTrue(self.drop_file(target, b"elsewhere"))
        page.wait_settled()
        self.assertEqual(page.value("Memo3"), "")
        self.assertEqual(driver.current_url, browser.PAGE_URL)
        # Two files at once load neither, as in the window.
        self.assertTrue(self.drop_file("Memo1", b"two", copies=2))
        page.wait_settled()
        self.assertEqual(page.value("Memo1"), "dropped\ntext")
        self.assertIn("Drop one file at a time; nothing changed", page.status())

    def test_open_and_drop_are_one_undo_step(self):
        page = browser.Page(driver)
        for box, load in (("Memo1", "open"), ("Memo2", "drop")):
            with self.subTest(box=box, load=load):
                page.type(box, "typed text")
                if load == "open":
                    self.open_file(box, "first\r\nsecond".encode())
                else:
                    self.assertTrue(self.drop_file(box, "first\r\nsecond".encode()))
                page.wait_settled()
                self.assertEqual(page.value(box), "first\nsecond")
                driver.execute_script("document.getElementById(arguments[0]).focus(); document.execCommand('undo')", box)
                self.assertEqual(page.value(box), "typed text")

    def test_copy_and_save_take_a_decrypted_text_past_a_nul(self):
        page = browser.Page(driver)
        plain = "ab\0cd\r\n한"
        page.set_value("Memo2", cli(["encrypt"], plain, "pw").rstrip("\n"))
        page.type("Edt_Password", "pw")
        page.click("Button2")
        self.assertEqual(page.value("Memo3"), "ab")
        self.tool("Memo3", "copy").click()
        WebDriverWait(driver, 5).until(lambda d: page.el("Memo3Note").text.startswith("Copied"))
        copied = driver.execute_async_script("navigator.clipboard.readText().then(arguments[0])")
        self.assertEqual(whole(copied), plain)
        self.assertEqual(self.saved("Memo3"), plain.encode())

    def test_save_refuses_a_character_the_code_page_lacks(self):
        page = browser.Page(driver, code_page="CP949")
        page.set_value("Memo1", "한글 😀")
        self.tool("Memo1", "save").click()
        self.assertEqual(page.error(),
                         "The character \u201C😀\u201D (U+1F600) cannot be represented in the code page CP949.")


def texts(page, script):
    """Values the page computes, by a script over its document."""
    return page.d.execute_script(script)


LABELS = """
    const $ = (id) => document.getElementById(id), copy = document.querySelector('[data-box=Memo1][data-action=copy]');
    return [document.documentElement.lang, $('CodePage').labels[0].textContent, $('Language').labels[0].textContent,
            $('Memo1').labels[0].textContent, copy.textContent, copy.getAttribute('aria-label'),
            $('CodePage').options[1].textContent, $('PassphraseOK').textContent,
            document.querySelector('#About summary').textContent];"""
KOREAN_LABELS = ["ko", "코드 페이지", "언어", "평문", "복사", "평문 복사", "CP949 (한국어)", "확인",
                 "정보: MIT 라이선스의 자유 소프트웨어와 그 안에 담긴 것"]
ENGLISH_LABELS = ["en", "Code page", "Language", "Plain text", "Copy", "Copy plain text", "CP949 (Korean)", "OK",
                  "About: free software under the MIT licence, and what it holds"]


class Languages(unittest.TestCase):
    """In a browser whose first language is Korean the page speaks Korean, the core's
    texts too; the Language select switches it at once, touching no box, and is
    remembered."""

    @classmethod
    def setUpClass(cls):
        cls.korean = browser.start(languages="ko-KR,ko,en-US")

    @classmethod
    def tearDownClass(cls):
        cls.korean.quit()

    def setUp(self):
        # Every test starts from the browser's language: no choice remembered.
        self.korean.get(browser.PAGE_URL)
        self.korean.execute_script("localStorage.clear()")

    def test_korean_labels_status_warnings_and_errors(self):
        cp949 = cli(["encrypt"], "한국어 메모", "pw", "CP949").rstrip("\n")
        # (code page, Memo1, Memo2, button, secret, the status line holds, the error box says)
        cases = [
            ("UTF-8", "one\n\ntwo", "", "Button1", "pw", ["문자 8개를 한 줄로 암호화했습니다"], None),
            ("UTF-8", "", "", "Button1", "", ["경고: ", "비밀번호가 비어 있었습니다"], None),
            ("UTF-8", "one\n\ntwo", "", "Button3", "pp", ["2줄을 암호화하고 빈 줄 1줄은 건너뛰었습니다"], None),
            ("UTF-8", "", cp949, "Button2", "pw",
             ["복호화된 텍스트는 UTF-8 텍스트가 아닙니다: 1번째 줄에", "CP949 텍스트로는 읽힙니다"], None),
            ("UTF-8", "", "QQ==QUJD", "Button2", "pw",
             ["암호문이 온전한 Base64가 아닙니다(1번째 줄 3번째 열: Base64 텍스트가 끝나기 전에"], None),
            ("UTF-8", "", "not base64!!", "Button4", "pp", ["암호문에 Base64가 아닌 문자 3개가 있어 \"A\" 3개로 읽었습니다"], None),
            ("CP949", "😀", "", "Button1", "pw", None,
             "\u201C😀\u201D (U+1F600) 문자는 CP949 코드 페이지로 나타낼 수 없습니다."),
            ("CP949", "한글", "", "Button1", "pw😀", None, "CP949 코드 페이지로 나타낼 수 없는 문자가 비밀번호에 있습니다."),
        ]
        for code_page, memo1, memo2, button, secret, status, error in cases:
            with self.subTest(button=button, memo1=memo1, memo2=memo2[:8], secret=secret):
                page = browser.Page(self.korean, code_page=code_page)
                self.assertEqual(texts(page, LABELS), KOREAN_LABELS)
                page.set_value("Memo1", memo1)
                page.set_value("Memo2", memo2)
                page.run_command(button, secret)
                self.assertEqual(page.error(), error)
                for part in status or []:
                    self.assertIn(part, page.status())
                if memo2 == cp949:
                    self.assertEqual(page.el("StatusAction").text, "CP949로 읽기")

    def test_korean_notes_prompt_and_file_refusal(self):
        page = browser.Page(self.korean)
        page.set_value("Memo1", "line")
        page.click("Button3")
        self.assertEqual(page.el("PassphraseCancel").text, "취소")
        self.korean.execute_cdp_cmd("Input.insertText", {"text": "x" * 300})
        self.assertEqual(page.el("PassphraseNote").text, "255바이트로 잘랐습니다")
        page.answer("", Keys.ESCAPE)
        refused = self.korean.execute_script("""
            const data = new DataTransfer();
            data.items.add(new File([new Uint8Array([0x61, 0, 0x62])], 'binary.dat'));
            document.getElementById('Memo1').dispatchEvent(
              new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));""")
        page.wait_settled()
        self.assertEqual(page.error(), "‘binary.dat’ 파일은 UTF-8 텍스트가 아닙니다: 1번째 줄에 제어 문자가 있습니다: "
                                       "널 문자(U+0000). 아무것도 바뀌지 않았습니다.")
        self.assertIsNone(refused)

    def test_switching_language_is_at_once_and_remembered(self):
        page = browser.Page(self.korean)
        page.set_value("Memo1", "kept as it is")
        page.type("Edt_Password", "pw")
        page.click("Button1")
        memo2 = page.value("Memo2")
        page.set_language("en")
        self.assertEqual(texts(page, LABELS), ENGLISH_LABELS)
        self.assertEqual(page.status(), "Language: English")
        self.assertEqual([page.value("Memo1"), page.value("Memo2")], ["kept as it is", memo2])
        page.click("Button2")
        self.assertEqual(page.status(), "Decrypted 13 characters")
        # A reload keeps the choice over the browser's language.
        page = browser.Page(self.korean)
        self.assertEqual(page.value("Language"), "en")
        self.assertEqual(texts(page, LABELS), ENGLISH_LABELS)
        page.set_language("ko")
        self.assertEqual(page.status(), "언어: 한국어")
        self.assertEqual(texts(page, LABELS), KOREAN_LABELS)

    def test_each_text_is_marked_with_its_language(self):
        # Only the fixed captions and the legal texts carry a language of their own.
        page = browser.Page(self.korean)
        marked = self.korean.execute_script(
            "return Array.from(document.body.querySelectorAll('[lang]'), e => e.id || e.textContent + ':' + e.lang)")
        self.assertEqual(sorted(marked), sorted([
            "Label1", "Button1", "Button2", "Button3", "Button4", "Licence", "Notices", "PassphraseTitle",
            "Enter passphrase:en", "English:en", "한국어:ko"]))


class StartUp(unittest.TestCase):
    """The page runs the start-up self-test of the window and the tool, and a core that
    fails it touches no text."""

    # Appended to the worker's source: the core's RC4 self-test fails, as the window's
    # would on a core that lost its known answers.
    FAILING_CORE = """
core.then((module) => {
  const real = module.selfTest;
  module.selfTest = (language) => {
    const report = real(language);
    report.failure = Messages.text(language, "SelfTestStopped", { algorithm: "RC4", path: "portable" });
    return report;
  };
});"""
    FAILURE = "The RC4 self-test failed on the portable path; nothing is encrypted or decrypted"

    def test_each_algorithm_passes_as_the_tool_reports_it(self):
        page = browser.Page(driver)
        report = driver.execute_async_script("startUp.then(arguments[0])")
        tool = subprocess.run([browser.CLI, "selftest"], capture_output=True, check=True, text=True,
                              env=dict(os.environ, MEMOCRYPT_CPU="portable", MEMOCRYPT_LANGUAGE="en"))
        # The same algorithms pass in the same words; AES in the page takes wasm SIMD,
        # which the tool has no path for, where the tool's portable run takes plain C++.
        expected = [line.replace("Rijndael: ok (portable)", "Rijndael: ok (wasm SIMD)")
                    for line in tool.stdout.splitlines()]
        self.assertEqual(report["lines"], expected)
        self.assertEqual(report["failure"], "")
        self.assertIsNone(page.error())
        self.assertTrue(all(page.el(b).is_enabled() for b in ("Button1", "Button2", "Button3", "Button4")))

    def test_a_failing_core_says_so_and_touches_no_text(self):
        script = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            (() => {
              const Real = Worker;
              window.Worker = function (url, options) {
                const source = document.getElementById("WorkerSource").textContent + %s;
                return new Real(URL.createObjectURL(new Blob([source], { type: "text/javascript" })), options);
              };
            })();""" % json.dumps(self.FAILING_CORE)})
        try:
            page = browser.Page(driver, code_page=None)
            WebDriverWait(driver, 10).until(lambda d: page.dialog_open("ErrorBox"))
            self.assertEqual(page.el("ErrorText").text, self.FAILURE + ".")
            page.el("ErrorOK").click()
            self.assertTrue(page.is_warning())
            self.assertIn(self.FAILURE, page.status())
            self.assertFalse(any(page.el(b).is_enabled() for b in ("Button1", "Button2", "Button3", "Button4")))
            # Nor does the worker run a command it is sent, or a change of code page turn
            # the buttons back on.
            page.set_value("Memo1", "text")
            reply = driver.execute_async_script(
                "run({op: 'encryptWhole', codePage: 'UTF-8', text: 'text', password: new Uint8Array(2)})"
                ".then(arguments[0])")
            self.assertEqual(reply.get("error"), self.FAILURE)
            page.set_code_page("CP949")
            self.assertFalse(page.el("Button1").is_enabled())
            self.assertEqual(page.value("Memo2"), "")
        finally:
            driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})


class NoProseOfItsOwn(unittest.TestCase):
    """Every text the page shows comes from the table generated from messages/*.def: its
    scripts' string literals and its HTML's texts hold no English of their own, apart
    from the licence and notices, the window's fixed captions and the names of
    languages, code pages and files."""

    FIXED = {"password", "Passphrase", "Enter passphrase", "Memocrypt", "English", "한국어", "UTF-8",
             "Memo 전체 Encrypt", "Memo 전체 Decrypt", "1줄씩 전체 Encrypt", "1줄씩 전체 Decrypt"}

    @classmethod
    def setUpClass(cls):
        cls.page_dir = os.path.join(browser.ROOT, "web", "page")
        sys.path.insert(0, os.path.join(browser.ROOT, "web", "tools"))
        from messages_table import entries
        with open(os.path.join(cls.page_dir, "memocrypt.html"), encoding="utf-8") as f:
            cls.ids = set(re.findall(r'\bid="([^"]+)"', f.read()))
        cls.english = {text for name in ("common.def", "page.def")
                       for _, english, plural, _ in entries(os.path.join(browser.ROOT, "messages", name))
                       for text in (english, plural) if text}

    def prose(self, text):
        """Whether text reads as English: a capital word and another (a class name or a
        selector is lower case), or a text of the table ("Copy")."""
        text = text.strip()
        return text not in self.FIXED | self.ids and (re.search(r"[A-Z][a-z]+[,:;]?\s+[a-z]{2,}", text) is not None
                                           or text in self.english)

    def test_scripts_hold_no_prose(self):
        found = []
        token = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:[^\"\\\n]|\\.)*\"|'(?:[^'\\\n]|\\.)*'|`(?:[^`\\]|\\.)*`", re.S)
        for name in sorted(os.listdir(self.page_dir)):
            if not name.endswith(".js"):
                continue
            with open(os.path.join(self.page_dir, name), encoding="utf-8") as f:
                for literal in token.findall(f.read()):
                    if literal.startswith("/") or literal == '"use strict"':
                        continue
                    # A template's text around its ${...} parts.
                    for piece in re.split(r"\$\{[^}]*\}", literal[1:-1]):
                        if self.prose(piece):
                            found.append(f"{name}: {literal}")
        self.assertEqual(found, [])

    def test_html_holds_no_prose(self):
        class Texts(html.parser.HTMLParser):
            def __init__(self):
                super().__init__()
                self.skipped = []  # the open elements whose text is not the page's own
                self.found = []

            def handle_starttag(self, tag, attrs):
                attrs = dict(attrs)
                if tag in ("title", "style", "script") or attrs.get("id") in ("Licence", "Notices"):
                    self.skipped.append(tag)
                elif self.skipped and tag == self.skipped[0]:
                    self.skipped.append(tag)
                self.found += [attrs[a] for a in ("aria-label", "title", "placeholder", "alt") if attrs.get(a)]

            def handle_endtag(self, tag):
                if self.skipped and tag == self.skipped[-1]:
                    self.skipped.pop()

            def handle_data(self, data):
                if not self.skipped and data.strip():
                    self.found.append(data.strip())

        parser = Texts()
        with open(os.path.join(self.page_dir, "memocrypt.html"), encoding="utf-8") as f:
            parser.feed(f.read())
        self.assertEqual([text for text in parser.found if re.search("[A-Za-z]", text) and text not in self.FIXED], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
