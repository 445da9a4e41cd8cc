#!/usr/bin/env python3
"""Windows do not write the song: every change goes through an edit
transaction (src/editing/songedit.h) and the operations of src/editing.

Fails when a source of a window folder builds an undo record, pushes onto
a song's undo store or marks a song modified by hand. With --self-test it
shows that a planted line is found."""
import os
import re
import sys
import tempfile

WINDOW_FOLDERS = ["src/dialogs", "src/sequencer", "src/settings", "src/scoreeditor", "src/styles", "src/shell"]
# The program session owns the open songs: it makes, reads and saves them.
NOT_WINDOWS = {"src/shell/main/programsession.cpp", "src/shell/main/programsession.h"}

FORBIDDEN = [
    (re.compile(r"\bNewCompound\s*\("), "builds an undo record"),
    (re.compile(r"\bNewPartRecord\s*\("), "builds an undo record"),
    (re.compile(r"\b(make_unique|make_shared)\s*<\s*TUndo\w*"), "builds an undo record"),
    (re.compile(r"\bnew\s+TUndo\w*"), "builds an undo record"),
    (re.compile(r"\bUndoStore\s*\.\s*(Push|PopUndo|PopRedo)\s*\("), "writes the undo store"),
    # An instrument library, the help-line library and a style are saved on
    # their own; their flags are not the song's.
    (re.compile(r"(?<!Lib->)(?<!Lib\.)(?<!HelpLines->)(?<![Ss]tyle_->)\bModified\s*=\s*true\b"),
     "marks the song modified by hand"),
    # A window holds its song const; only an edit (or an unrecorded
    # operation of src/editing) lifts the const.
    (re.compile(r"\bconst_cast\s*<\s*TTapeSong\b"), "lifts the const off the song"),
]

COMMENT = re.compile(r"//.*?$|/\*.*?\*/", re.S | re.M)


def Findings(root):
    found = []
    for folder in WINDOW_FOLDERS:
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                if os.path.relpath(path, root) in NOT_WINDOWS:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), f.read())
                for number, line in enumerate(text.splitlines(), 1):
                    for pattern, what in FORBIDDEN:
                        if pattern.search(line):
                            found.append(f"{os.path.relpath(path, root)}:{number}: {what}: {line.strip()}")
    return found


def SelfTest():
    planted = {
        "src/sequencer/planted.cpp": "// NewCompound( in a comment is fine\nvoid F(TTapeSong &s) { s.Modified = true; }\n",
        "src/settings/planted.cpp": "void G(TTapeSong &s) { s.UndoStore.Push(nullptr); }\n",
        "src/styles/planted.cpp": "void H() { workStyle_->Modified = true; }\nvoid I() { NewCompound(1); }\n",
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        found = sorted(line.split(": ")[0] for line in Findings(root))
        return found == ["src/sequencer/planted.cpp:2", "src/settings/planted.cpp:1", "src/styles/planted.cpp:2"]


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        ok = SelfTest()
        print("self-test", "passed" if ok else "FAILED")
        return 0 if ok else 1
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = Findings(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} places where a window writes the song outside an edit")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
