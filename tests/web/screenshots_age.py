#!/usr/bin/env python3
"""Takes the pictures of age on the page, at desktop width, in English and in Korean:
reading a mail that holds an `age -a` text (made at the time by Debian's age), making
a new age text (the format chosen, then Button1), and moving an old CP949 text under a
Hangul password to age (the offer after Button2, its prompt, and what it did).
Usage: screenshots_age.py OUT_DIR   (files age-<step>-<en|ko>.png)"""

import os
import subprocess
import sys
import tempfile

import browser

sys.path.insert(0, os.path.join(browser.ROOT, "tests", "cli"))
import test_age_peer  # noqa: E402  (its pseudo-terminal runner of age)

test_age_peer.AGE = "/usr/bin/age"

MINUTES = {"en": "The meeting starts at nine.\nRoom 3, third floor.\n",
           "ko": "회의는 아홉 시에 시작합니다.\n장소는 3층 회의실입니다.\n"}
MAIL = {"en": "Subject: the minutes\n\nHere they are, as agreed:\n\n{}\nSee you there.\n",
        "ko": "제목: 회의록\n\n약속한 대로 보냅니다.\n\n{}\n그때 봬요.\n"}
PASSPHRASE = "우리 회의 암호"


def age_armor(text):
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "plain"), "w", encoding="utf-8") as f:
            f.write(text)
        out = os.path.join(tmp, "made.age")
        status, seen = test_age_peer.run_age(["-p", "-a", "-o", out, os.path.join(tmp, "plain")],
                                             [PASSPHRASE, PASSPHRASE])
        assert status == 0, seen
        with open(out, encoding="ascii") as f:
            return f.read()


def old_cp949_text(text, password):
    env = dict(os.environ, PW=password)
    return subprocess.run([browser.CLI, "encrypt", "--encoding", "CP949", "--password-env", "PW"],
                          input=text.replace("\n", "\r\n").encode(), capture_output=True, env=env,
                          check=True).stdout.decode().rstrip("\n")


def js_click(page, name):
    page.d.execute_script("document.getElementById(arguments[0]).click()", name)


def choose_format(page, value):
    page.d.execute_script("const s = document.getElementById('Format'); s.value = arguments[0];"
                          "s.dispatchEvent(new Event('change'))", value)


def take(out, lang):
    driver = browser.start(1100, 860, languages="ko-KR,ko" if lang == "ko" else "en-US")
    shot = lambda step: driver.save_screenshot(os.path.join(out, f"age-{step}-{lang}.png"))  # noqa: E731
    try:
        page = browser.Page(driver)
        driver.execute_script("localStorage.clear()")
        page = browser.Page(driver)
        # Reading an age -a text pasted with its mail.
        page.set_value("Memo1", "")
        page.set_value("Memo2", MAIL[lang].format(age_armor(MINUTES[lang]).rstrip("\n")))
        page.type("Edt_Password", PASSPHRASE)
        js_click(page, "Button2")
        page.wait_settled()
        shot("read")
        # Making a new age text: the format, then the whole-text encrypt.
        page = browser.Page(driver)
        page.set_value("Memo1", MINUTES[lang])
        choose_format(page, "age")
        page.type("Edt_Password", PASSPHRASE)
        shot("choose")
        js_click(page, "Button1")
        page.wait_settled()
        shot("new")
        # Moving an old CP949 text under a Hangul password to age.
        page = browser.Page(driver, code_page="CP949")
        choose_format(page, "old")
        page.set_value("Memo1", "")
        page.set_value("Memo2", old_cp949_text(MINUTES["ko"], "비밀번호"))
        page.type("Edt_Password", "비밀번호")
        js_click(page, "Button2")
        page.wait_settled()
        shot("move-offer")
        js_click(page, "ReencryptAction")
        page.el("NewPassphrase").send_keys("새 암호 문구 2027")
        page.el("NewPassphraseAgain").send_keys("새 암호 문구 2027")
        shot("move-prompt")
        page.el("ReencryptOK").click()
        page.wait_settled()
        shot("move-done")
    finally:
        driver.quit()


if __name__ == "__main__":
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for lang in ("en", "ko"):
        take(out, lang)
    print(f"age screenshots in {out}")
