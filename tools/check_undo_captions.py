#!/usr/bin/env python3
"""The windows name the caption of the undo steps they open: the text id of
a TSongEdit is a named constant (src/editing/undocaptions.h or one of the
file), never a bare number.

Fails when a source of a window folder hands TSongEdit a number as its text
id, alone or as a branch of a choice ("a ? 13303 : 13304"). With
--self-test it shows that planted lines are found and named ones pass."""
import os
import re
import sys
import tempfile

WINDOW_FOLDERS = ["src/dialogs", "src/sequencer", "src/settings", "src/scoreeditor", "src/styles", "src/shell"]

COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')
# A TSongEdit made: a variable, a temporary or through make_unique.
OPENING = re.compile(r"\bTSongEdit\s*(?:\w+\s*)?[({]|\bmake_unique\s*<\s*TSongEdit\s*>\s*\(")
NUMBER = re.compile(r"^[-+]?\s*(?:0[xX][0-9a-fA-F]+|\d+)[uUlL]*$")


def Blank(match):
    return re.sub(r"[^\n]", " ", match.group(0))


def Arguments(text, start):
    """The top-level arguments of the call whose bracket opens before start."""
    depth = 0
    args, current = [], []
    for i in range(start, len(text)):
        c = text[i]
        if c in "({[":
            depth += 1
            if depth == 1:
                continue
        elif c in ")}]":
            depth -= 1
            if depth == 0:
                args.append("".join(current))
                return args
        elif c == "," and depth == 1:
            args.append("".join(current))
            current = []
            continue
        elif c == ";" and depth <= 1:
            return None
        current.append(c)
    return None


def Values(arg):
    """The values an argument may take: the branches of a choice, else itself."""
    arg = arg.replace("::", "\0")
    depth, question = 0, -1
    for i, c in enumerate(arg):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "?" and depth == 0:
            question = i
            break
    if question < 0:
        return [arg.replace("\0", "::").strip()]
    rest = arg[question + 1:]
    depth = 0
    for i, c in enumerate(rest):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == ":" and depth == 0:
            return Values(rest[:i].replace("\0", "::")) + Values(rest[i + 1:].replace("\0", "::"))
    return [arg.replace("\0", "::").strip()]


def Bare(value):
    value = value.strip()
    while value.startswith("(") and value.endswith(")"):
        value = value[1:-1].strip()
    return bool(NUMBER.match(value))


def Findings(root):
    found = []
    for folder in WINDOW_FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = STRING.sub(Blank, COMMENT.sub(Blank, f.read()))
                for match in OPENING.finditer(text):
                    args = Arguments(text, match.end() - 1)
                    if not args or len(args) != 2:
                        continue
                    if any(Bare(value) for value in Values(args[1])):
                        number = text.count("\n", 0, match.start()) + 1
                        where = f"{os.path.relpath(path, root)}:{number}"
                        found.append(f"{where}: a number as the caption of an edit: {args[1].strip()}")
    return found


def SelfTest():
    planted = {
        "src/sequencer/planted.cpp": "// TSongEdit edit(song, 13303); in a comment is fine\n"
                                     "void F(TTapeSong &s) { TSongEdit edit(s, 13303); }\n"
                                     "void G(TTapeSong &s, bool b) { TSongEdit edit(*s.Self(), b ? ucEditScore : 13304); }\n",
        "src/shell/planted.cpp": "void H(TTapeSong &s) { auto e = std::make_unique<TSongEdit>(s,\n    15765); }\n"
                                 "void I(TTapeSong &s) { TSongEdit(s, (13310)).Commit(); }\n",
        "src/styles/named.cpp": "void J(TTapeSong &s, int code) {\n"
                                "    TSongEdit edit(s, code == 12 ? ucDeleteNotes : NoteChangeText);\n"
                                "    TSongEdit(s, DoTranspose(s, 3, 4)).Commit();\n"
                                "    TSongEdit(s, std::move(record)).Commit();\n"
                                "    TSongEdit edit2(s, Texts[2]);\n"
                                "    TSongEdit edit3(s, a ? Scope::One : Scope::Two);\n"
                                "    const char *t = \"TSongEdit edit(s, 1)\";\n"
                                "}\n",
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        found = sorted(line.split(": ")[0] for line in Findings(root))
        return found == ["src/sequencer/planted.cpp:2", "src/sequencer/planted.cpp:3", "src/shell/planted.cpp:1",
                         "src/shell/planted.cpp:3"]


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
        print(f"{len(found)} edits of windows with a number as their caption (name it in src/editing/undocaptions.h)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
