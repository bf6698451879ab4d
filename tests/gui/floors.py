#!/usr/bin/env python3
"""The window's floors stay in order: the form (app/) on the widgets (app/widgets/) on
the platform and the boxes' editor (app/platform/, app/foldededitor/). A file includes
nothing from a floor above its own, befriends no class of another floor, and the
widgets reach no global application object: what they need is passed in.
Usage: floors.py <source root>"""
import pathlib
import re
import sys

FLOORS = {"app/platform": 0, "app/foldededitor": 0, "app/widgets": 1, "app": 2}


def floor_of(path: str):
    folder = path.rsplit("/", 1)[0]
    return folder, FLOORS.get(folder)


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    sources = sorted(p for p in (root / "app").rglob("*") if p.suffix in (".h", ".cpp"))
    classes = {}  # class name -> folder
    for p in sources:
        rel = p.relative_to(root).as_posix()
        for name in re.findall(r"^class (\w+)\b[^;]*$", p.read_text(encoding="utf-8"), re.M):
            classes[name] = floor_of(rel)[0]
    faults = []
    for p in sources:
        rel = p.relative_to(root).as_posix()
        folder, floor = floor_of(rel)
        if floor is None:
            continue
        text = p.read_text(encoding="utf-8")
        for included in re.findall(r'^#include "(app/[^"]+)"', text, re.M):
            other_folder, other = floor_of(included)
            if other is not None and other > floor:
                faults.append(f"{rel} includes {included}, from a floor above")
        for name in re.findall(r"\bfriend\s+(?:class|struct)\s+(\w+)", text):
            if classes.get(name, folder) != folder:
                faults.append(f"{rel} befriends {name} of {classes[name]}/")
        if folder == "app/widgets" and re.search(r"\bApplication->", text):
            faults.append(f"{rel} reaches the global Application")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
