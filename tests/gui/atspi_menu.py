#!/usr/bin/env python3
"""The window's menu and the password box's eye as a screen reader finds them: the
program on a virtual X display, under AT-SPI. Every item of the menu and of its
submenus is found by its name under the menu button; the button's action opens the
menu; F10 and the menu key, pressed in the window, open it too, as the focus on its
first item says.
Usage: atspi_menu.py <memocrypt binary>   (exit 77 where AT-SPI or xdotool cannot run)"""
import os
import shutil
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

FIRST = "Open into the plain text box…"
BOXES = ["Plain text", "Cipher text", "Decrypted text"]
# Each item by its path from the menu; a submenu is a path of its own.
ITEMS = ([FIRST, "Open into the cipher text box…", "Save a box", "Copy a box", "Clear a box", "Clear all",
          "Show password", "Clear copies from the clipboard", "Manual", "About memocrypt", "Self-test", "Quit"]
         + [f"Save a box/{box}…" for box in BOXES] + [f"Copy a box/{box}" for box in BOXES]
         + [f"Clear a box/{box}" for box in BOXES]
         + [f"Clear copies from the clipboard/{after}"
            for after in ("After 10 seconds", "After 30 seconds", "After 1 minute", "Never")])
ITEM_ROLES = (Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM, Atspi.Role.MENU)
BUTTON_ROLES = (Atspi.Role.PUSH_BUTTON, Atspi.Role.PUSH_BUTTON_MENU)


def items(menu, prefix=""):
    """The paths of the items under menu, each submenu's after its own."""
    found = []
    for i in range(menu.get_child_count()):
        item = menu.get_child_at_index(i)
        if item is None or item.get_role() not in ITEM_ROLES or not item.get_name():
            continue
        path = prefix + item.get_name()
        found.append(path)
        # A submenu's item holds the submenu.
        for k in range(item.get_child_count()):
            found += items(item.get_child_at_index(k), path + "/")
    return found


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def main():
    if shutil.which("xdotool") is None:
        print("xdotool is missing", file=sys.stderr)
        return 77
    if Atspi.init() not in (0, 1):
        print("AT-SPI did not start", file=sys.stderr)
        return 77
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
               XDG_CONFIG_HOME=tempfile.mkdtemp(), MEMOCRYPT_LANGUAGE="en")
    app = subprocess.Popen([sys.argv[1]], env=env)
    loop = GLib.MainLoop()
    state = {"tries": 0, "button": None, "menu": None, "eye": False, "found": [], "action": False,
             "keys": [], "focused": [], "step": "find"}

    def on_focus(event):
        if event.detail1 and event.source.get_name() == FIRST:
            state["focused"].append(event.source.get_role())

    listener = Atspi.EventListener.new(on_focus)
    listener.register("object:state-changed:focused")

    def wait_for(condition, seconds=5):
        """Runs the loop until condition holds, or for seconds."""
        for _ in range(seconds * 20):
            while GLib.MainContext.default().iteration(False):
                pass
            if condition():
                return True
            GLib.usleep(50000)
        return False

    def key(*names):
        subprocess.run(["xdotool", "key", "--delay", "80", *names], check=False)

    def step():
        state["tries"] += 1
        if state["tries"] > 200 or app.poll() is not None:
            loop.quit()
            return False
        desktop = Atspi.get_desktop(0)
        if state["step"] == "find":
            for i in range(desktop.get_child_count()):
                window = desktop.get_child_at_index(i)
                button = next((b for b in (find(window, "Menu", role) for role in BUTTON_ROLES) if b), None)
                if button is None:
                    continue
                state["button"] = button
                state["eye"] = any(find(window, "Show password", role) is not None
                                   for role in (Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX,
                                                Atspi.Role.TOGGLE_BUTTON))
                state["menu"] = button.get_child_at_index(0) if button.get_child_count() else None
                if state["menu"] is not None:
                    state["found"] = items(state["menu"])
                # The button's menu action, as a screen reader offers it.
                action = button.get_action_iface()
                names = [action.get_action_name(k) for k in range(action.get_n_actions())] if action else []
                if "ShowMenu" in names:
                    action.do_action(names.index("ShowMenu"))
                state["step"] = "opened"
                break
            return True
        # The menu opened by the button's action, then by each key.
        menu_open = lambda: state["menu"] is not None and showing(state["menu"])
        state["action"] = wait_for(menu_open)
        key("Escape")
        wait_for(lambda: not menu_open())
        subprocess.run(["xdotool", "search", "--name", "^Form1$", "windowfocus", "--sync"], check=False)
        # Each key, then Down to the first item, whose focus the screen reader hears.
        for name in ("F10", "Menu"):
            before = len(state["focused"])
            key(name)
            if wait_for(menu_open):
                key("Down")
                if wait_for(lambda: len(state["focused"]) > before):
                    state["keys"].append(name)
            key("Escape")
            wait_for(lambda: not menu_open())
        loop.quit()
        return False

    GLib.timeout_add(100, step)
    loop.run()
    app.terminate()
    try:
        app.wait(10)
    except subprocess.TimeoutExpired:
        app.kill()
    failures = []
    if state["button"] is None:
        failures.append("the menu button was not found through AT-SPI")
    if not state["eye"]:
        failures.append("the password box's eye was not found through AT-SPI")
    failures += [f"not found: {item}" for item in ITEMS if item not in state["found"]]
    if not state["action"]:
        failures.append("the menu button's ShowMenu action did not open the menu")
    failures += [f"{name} did not open the menu" for name in ("F10", "Menu") if name not in state["keys"]]
    if os.environ.get("ATSPI_DUMP"):
        print("\n".join(state["found"]), file=sys.stderr)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
