#!/usr/bin/env python3
"""Takes the page's pictures in headless Chromium: at desktop width after a whole-text
round trip, the whole page at phone width, where the boxes stack, and the viewport of
a phone (390x844) and of a laptop (1366x768) after a decrypt that warns, where the
warning and its action must be in sight; those two again in a Korean browser; and the
error box, with its icon.
Usage: screenshots.py OUT_DIR"""

import base64
import os
import sys

import browser


def round_trip(page):
    page.type("Edt_Password", "correct horse")
    page.click("Button1")
    page.click("Button2")


def warning(page):
    """A Korean memo made under CP949, decrypted as UTF-8: the status line warns and
    offers Read as CP949."""
    page.set_code_page("CP949")
    page.set_value("Memo1", "회의는 아홉 시에 시작합니다.\n장소는 3층 회의실입니다.\n")
    round_trip(page)
    page.set_code_page("UTF-8")
    page.d.execute_script("window.scrollTo(0, 0)")
    page.click("Button2")


def error(page):
    """A character CP949 lacks: Encrypt stops with the error box."""
    page.set_code_page("CP949")
    page.set_value("Memo1", "한글 😀")
    page.click("Button1")


def full_page(driver, width):
    # A capture past the viewport would draw the pinned status line in the middle.
    driver.execute_script("document.getElementById('StatusRow').style.position = 'static'")
    height = driver.execute_script("return document.documentElement.scrollHeight")
    return driver.execute_cdp_cmd("Page.captureScreenshot", {"captureBeyondViewport": True, "clip": {
        "x": 0, "y": 0, "width": width, "height": height, "scale": 1}})


def shoot(out_path, width, height, mobile, scenario, whole_page=False, languages="en-US"):
    driver = browser.start(width, height, mobile, languages)
    try:
        page = browser.Page(driver)
        scenario(page)
        if whole_page:
            with open(out_path, "wb") as f:
                f.write(base64.b64decode(full_page(driver, width)["data"]))
        else:
            driver.save_screenshot(out_path)
    finally:
        driver.quit()


if __name__ == "__main__":
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    shoot(os.path.join(out, "desktop.png"), 960, 820, False, round_trip)
    shoot(os.path.join(out, "phone.png"), 390, 844, True, round_trip, whole_page=True)
    shoot(os.path.join(out, "phone-warning.png"), 390, 844, True, warning)
    shoot(os.path.join(out, "laptop-warning.png"), 1366, 768, False, warning)
    shoot(os.path.join(out, "laptop-error.png"), 1366, 768, False, error)
    shoot(os.path.join(out, "phone-warning-ko.png"), 390, 844, True, warning, languages="ko-KR,ko")
    shoot(os.path.join(out, "laptop-warning-ko.png"), 1366, 768, False, warning, languages="ko-KR,ko")
    print(f"screenshots in {out}")
