#!/usr/bin/env python3
"""The window's menu button and the password box's eye as a screen reader finds them:
the program on a virtual X display, under AT-SPI, each found by its name. With
ATSPI_MENU_ITEMS=1 it also opens the menu through the button's action and looks for
every item by name (under Xvfb without a window manager the popup's items do not
reach the tree yet, so the run under ctest leaves that out).
Usage: atspi_menu.py <memocrypt binary>   (exit 77 where AT-SPI cannot run)"""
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

ITEMS = ["Open into the plain text box…", "Open into the cipher text box…", "Save a box", "Copy a box",
         "Clear a box", "Clear all", "Show password", "Manual", "About memocrypt", "Self-test", "Quit"]


def names(node, found, depth=0):
    if node is None or depth > 14:
        return
    try:
        found.add((node.get_name(), node.get_role()))
        for i in range(node.get_child_count()):
            names(node.get_child_at_index(i), found, depth + 1)
    except GLib.Error:
        pass


def main():
    if Atspi.init() not in (0, 1):
        print("AT-SPI did not start", file=sys.stderr)
        return 77
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
               XDG_CONFIG_HOME=tempfile.mkdtemp(), MEMOCRYPT_LANGUAGE="en")
    app = subprocess.Popen([sys.argv[1]], env=env)
    loop = GLib.MainLoop()
    state = {"tries": 0, "pressed": False, "eye": False, "missing": list(ITEMS)}

    def step():
        state["tries"] += 1
        if state["tries"] > 150 or app.poll() is not None:
            loop.quit()
            return False
        desktop = Atspi.get_desktop(0)
        if not state["pressed"]:
            for i in range(desktop.get_child_count()):
                button = find(desktop.get_child_at_index(i), "Menu", Atspi.Role.PUSH_BUTTON)
                if button:
                    window = desktop.get_child_at_index(i)
                    state["eye"] = any(find(window, "Show password", role) is not None
                                       for role in (Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.TOGGLE_BUTTON))
                    # The button's menu action (Qt names it "ShowMenu"), else its press.
                    actions = [button.get_action_name(k) for k in range(button.get_n_actions())]
                    button.do_action(actions.index("ShowMenu") if "ShowMenu" in actions else 0)
                    state["pressed"] = True
                    break
            return True
        if not os.environ.get("ATSPI_MENU_ITEMS"):
            state["missing"] = []
            loop.quit()
            return False
        found = set()
        for i in range(desktop.get_child_count()):
            names(desktop.get_child_at_index(i), found)
        state["missing"] = [item for item in ITEMS if (item, Atspi.Role.MENU_ITEM) not in found
                            and (item, Atspi.Role.CHECK_MENU_ITEM) not in found and (item, Atspi.Role.MENU) not in found]
        state["found"] = found
        if not state["missing"]:
            loop.quit()
            return False
        return True

    GLib.timeout_add(100, step)
    loop.run()
    app.terminate()
    try:
        app.wait(10)
    except subprocess.TimeoutExpired:
        app.kill()
    if not state["pressed"]:
        print("the menu button was not found through AT-SPI", file=sys.stderr)
        return 1
    if not state["eye"]:
        print("the password box's eye was not found through AT-SPI", file=sys.stderr)
    if os.environ.get("ATSPI_DUMP"):
        for name, role in sorted(state.get("found", []), key=str):
            print(name, role, file=sys.stderr)
    for item in state["missing"]:
        print(f"not found: {item}", file=sys.stderr)
    return 0 if state["eye"] and not state["missing"] else 1


if __name__ == "__main__":
    sys.exit(main())
