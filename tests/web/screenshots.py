#!/usr/bin/env python3
"""Takes the page's pictures in headless Chromium after a whole-text round trip: at
desktop width, and the whole page at phone width, where the boxes stack.
Usage: screenshots.py OUT_DIR"""

import base64
import os
import sys

import browser


def shoot(out_path, width, height, mobile):
    driver = browser.start(width, height, mobile)
    try:
        page = browser.Page(driver)
        page.type("Edt_Password", "correct horse")
        page.click("Button1")
        page.click("Button2")
        if mobile:
            shot = driver.execute_cdp_cmd("Page.captureScreenshot", {"captureBeyondViewport": True, "clip": {
                "x": 0, "y": 0, "width": width, "scale": 1,
                "height": driver.execute_script("return document.documentElement.scrollHeight")}})
            with open(out_path, "wb") as f:
                f.write(base64.b64decode(shot["data"]))
        else:
            driver.save_screenshot(out_path)
    finally:
        driver.quit()


if __name__ == "__main__":
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    shoot(os.path.join(out, "desktop.png"), 960, 820, False)
    shoot(os.path.join(out, "phone.png"), 390, 844, True)
    print(f"screenshots in {out}")
