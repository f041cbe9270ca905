#!/usr/bin/env python3
"""Fails when a program folder includes a folder above it.

The layers, lowest first; a folder may include its own headers and those of
any folder on a lower line, never one on its own line or above. The tests,
the benchmarks and the fuzz targets stand above everything and are not checked.

    tools/check_layers.py [SOURCE_DIR]
"""
import os
import re
import sys

LAYERS = [
    ["data/base"],
    ["data/backend"],
    ["data/tables"],
    ["data/journals"],
    ["data"],
    ["receive", "import", "ui"],
    ["posting", "reports"],
    ["usecases"],
    ["review"],
    ["app/installation"],
    ["app/cli", "app/windows"],
    ["app"],
]
UNCHECKED = ("tests", "bench", "build", "tools", "dist", "docs")

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def level_of(folder):
    for level, folders in enumerate(LAYERS):
        if folder in folders:
            return level
    return None


def check(root):
    faults = []
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        if rel_top == ".":
            dirs[:] = [d for d in dirs if d not in UNCHECKED and not d.startswith(".")]
            continue
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(rel_top, name)
            level = level_of(rel_top)
            if level is None:
                faults.append(f"{path}: its folder {rel_top} has no layer in tools/check_layers.py")
                continue
            with open(os.path.join(root, path), encoding="utf-8") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                if "/" not in included:
                    continue  # beside the file, in its own folder
                folder = os.path.dirname(included)
                if folder == rel_top:
                    continue
                other = level_of(folder)
                if other is None:
                    if os.path.exists(os.path.join(root, included)):
                        faults.append(f"{path}: includes {included}, whose folder has no layer")
                    continue  # a header of a library outside the program
                if other >= level:
                    where = "beside it" if other == level else "above it"
                    faults.append(f"{path}: includes {included}, a folder {where} ({rel_top} may include only lower layers)")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layer order")
        return 1
    print("every include runs down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
