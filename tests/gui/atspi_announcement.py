#!/usr/bin/python3
"""What a screen reader hears of a command's outcome: the window runs under a private
session bus with at-spi2-core's registry, this listener registers for events as a
screen reader does, and presses the whole-text Encrypt button through AT-SPI, first
with the password empty, then with one typed. The warning must come as an alert that
shows, the summary after it as the new name of a status bar. Then the same with age
remembered as the format: an age command is heard as the others are.

Usage: dbus-run-session -- xvfb-run -a /usr/bin/python3 atspi_announcement.py path/to/memocrypt
Exits 0 when the announcement came, 1 when not, 77 when AT-SPI cannot run here."""
import os
import subprocess
import sys
import tempfile

try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    from atspi_tree import find
except (ImportError, ValueError) as e:
    print(f"AT-SPI for Python is missing: {e}", file=sys.stderr)
    sys.exit(77)

SUMMARY = "Encrypted"
# The settings file's format, and the warning an empty secret gets in it.
FORMATS = [("whole-text", "The password was empty"), ("age", "The passphrase was empty")]
# What Orca presents at once: an alert (or notification) that shows, or an
# announcement from toolkits that send one.
ALERT_ROLES = {Atspi.Role.ALERT, Atspi.Role.NOTIFICATION}


def Announced(heard, warning):
    return any(kind in ("alert", "announcement") and warning in text for kind, text in heard)


def Summarised(heard):
    return any(kind == "status" and text.startswith(SUMMARY) for kind, text in heard)


def Heard(format_name, warning):
    """Runs the window with format_name remembered; what was heard, or None when its
    button was not found."""
    heard = []

    def on_event(event):
        try:
            role = event.source.get_role()
            name = event.source.get_name() or ""
        except GLib.Error:
            return
        if event.type.startswith("object:announcement"):
            heard.append(("announcement", str(event.any_data)))
        elif event.type.startswith("object:state-changed:showing") and event.detail1 and role in ALERT_ROLES:
            heard.append(("alert", name))
        elif event.type.startswith("object:property-change:accessible-name") and role in ALERT_ROLES:
            heard.append(("alert renamed", name))
        elif event.type.startswith("object:property-change:accessible-name") and role == Atspi.Role.STATUS_BAR:
            heard.append(("status", name))

    listener = Atspi.EventListener.new(on_event)
    for kind in ("object:announcement", "object:state-changed:showing", "object:property-change:accessible-name",
                 "window:"):
        listener.register(kind)

    # In English, whatever the locale: the names looked for are the English ones.
    config = tempfile.mkdtemp()
    os.makedirs(os.path.join(config, "memocrypt"))
    with open(os.path.join(config, "memocrypt", "memocrypt.conf"), "w") as f:
        f.write(f"[window]\nformat={format_name}\n")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
               XDG_CONFIG_HOME=config, MEMOCRYPT_LANGUAGE="en")
    app = subprocess.Popen([sys.argv[1]], env=env)
    loop = GLib.MainLoop()
    state = {"button": None, "password": None, "tries": 0, "pressed": False, "again": False}

    def step():
        state["tries"] += 1
        if state["tries"] > 150 or app.poll() is not None:
            loop.quit()
            return False
        if not state["pressed"]:
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                window = desktop.get_child_at_index(i)
                button = find(window, "Memo 전체 Encrypt", Atspi.Role.PUSH_BUTTON)
                if button:
                    state["button"] = button
                    state["password"] = find(window, "Password", Atspi.Role.PASSWORD_TEXT)
                    button.do_action(0)
                    state["pressed"] = True
                    break
            return True
        if not state["again"] and Announced(heard, warning):
            state["password"].set_text_contents("secret")
            state["button"].do_action(0)
            state["again"] = True
            return True
        if state["again"] and Summarised(heard):
            loop.quit()
            return False
        return True

    GLib.timeout_add(100, step)
    loop.run()
    for kind in ("object:announcement", "object:state-changed:showing", "object:property-change:accessible-name",
                 "window:"):
        listener.deregister(kind)
    app.terminate()
    app.wait(10)
    for kind, text in heard:
        print(f"{format_name}: {kind}: {text}")
    return heard if state["pressed"] else None


def main():
    if Atspi.init() not in (0, 1):
        print("AT-SPI did not start", file=sys.stderr)
        return 77
    for format_name, warning in FORMATS:
        heard = Heard(format_name, warning)
        if heard is None:
            print("the window's button was not found through AT-SPI", file=sys.stderr)
            return 1
        if not (Announced(heard, warning) and Summarised(heard)):
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
