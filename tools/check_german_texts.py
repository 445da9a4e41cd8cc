#!/usr/bin/env python3
"""No German text reaches the user but through the language files.

The sources are read for the places where a text meets the user or a log:
exceptions thrown, warnings on standard error, texts set on controls and
windows. A string literal there that reads as German (an umlaut, a sharp s
or a German word English does not share) is reported, unless it is the
German default handed to a translation function (ErrorText, Translate,
TranslateE), which the language file replaces. In the folders whose
messages all go through the language files, an English sentence there is
reported too (logs on standard error excepted): the German program would
show it untranslated. With --self-test it shows that planted faults are
found and sound code is passed."""
import os
import re
import sys
import tempfile

SOURCE_FOLDERS = ["src", "app"]
# Calls whose arguments a user reads: a thrown error's text, a warning, a
# control's or a window's text, and the helpers that refuse, throw or warn.
SINKS = re.compile(r"\bthrow\s+\w+\s*\(|\b(?:qWarning|qCritical|qInfo|fprintf|setText|setWindowTitle|SetCaption|"
                   r"setToolTip|setTitle|setPlaceholderText|addItem|setStatusTip|showMessage|"
                   r"setAccessibleName|(?:Refuse|Throw|Warn)\w*)\s*\(")
# Their German defaults are the language file's to replace.
TRANSLATED = re.compile(r"\b(?:ErrorText|Translate|TranslateE)\s*\(")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')
GERMAN_LETTERS = re.compile("[äöüÄÖÜß]")
GERMAN_WORDS = {
    "ist", "nicht", "kein", "keine", "keinen", "ohne", "oder", "und", "mit", "für", "bei", "über", "außerhalb",
    "ausserhalb", "zu", "viele", "wird", "werden", "wurde", "Datei", "Zeile", "Spur", "Spurnummer", "Wert", "Seite",
    "Fehler", "gültig", "gültiger", "Einträge", "Taktart", "Tonart", "Knopf", "Reihe", "Einstellung",
}
WORD = re.compile(r"[A-Za-zÄÖÜäöüß]+")
# Folders whose refusals, warnings and captions all come from the language files.
ENGLISH_CHECKED = ["src/editing", "src/notation", "src/dialogs"]
# Lines for the developer's log, read in English whatever the language.
LOGS = re.compile(r"\b(?:qWarning|qCritical|qInfo|fprintf)\s*\($")
# Two words in a row: a sentence or a phrase, not a key, a name or a format.
PROSE = re.compile(r"[A-Za-z]{2,}[\s,;:]+[A-Za-z]{2,}")


SPECIAL = re.compile(r"[\"'/]")


def WithoutComments(text):
    """The source with comments blanked (strings kept; a "//" inside a string
    is left alone)."""
    out, i = [], 0
    while i < len(text):
        # Up to the next quote or slash the text is kept as it is.
        s = SPECIAL.search(text, i)
        if not s:
            out.append(text[i:])
            break
        if s.start() > i:
            out.append(text[i:s.start()])
            i = s.start()
        m = STRING.match(text, i) if text[i] == '"' else None
        if m:
            out.append(m.group(0))
            i = m.end()
            continue
        if text.startswith("'", i):
            j = text.find("'", i + 1)
            while j > 0 and text[j - 1] == "\\" and text[j - 2] != "\\":
                j = text.find("'", j + 1)
            j = len(text) - 1 if j < 0 else j
            out.append(text[i:j + 1])
            i = j + 1
            continue
        c = COMMENT.match(text, i)
        if c:
            out.append("\n" * c.group(0).count("\n"))
            i = c.end()
            continue
        out.append(text[i])
        i += 1
    return "".join(out)


def CallEnd(text, paren):
    """The index after the ")" closing the "(" at paren, strings skipped."""
    depth, i = 0, paren
    while i < len(text):
        if text[i] == '"':
            m = STRING.match(text, i)
            i = m.end() if m else i + 1
            continue
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return len(text)


def Untranslated(argument):
    """The argument with the translation calls in it taken out."""
    while True:
        m = TRANSLATED.search(argument)
        if not m:
            return argument
        argument = argument[:m.start()] + argument[CallEnd(argument, m.end() - 1):]


def GermanMark(literal):
    letter = GERMAN_LETTERS.search(literal)
    if letter:
        return letter.group(0)
    for word in WORD.findall(literal):
        if word in GERMAN_WORDS:
            return word
    return None


def EnglishChecked(relative):
    return any(relative == folder or relative.startswith(folder + "/") for folder in ENGLISH_CHECKED)


def Findings(root):
    found = []
    for folder in SOURCE_FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                english = EnglishChecked(relative)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = WithoutComments(f.read())
                for m in SINKS.finditer(text):
                    argument = Untranslated(text[m.end() - 1:CallEnd(text, m.end() - 1)])
                    line = text.count("\n", 0, m.start()) + 1
                    for literal in STRING.findall(argument):
                        mark = GermanMark(literal[1:-1])
                        if mark:
                            found.append(f"{relative}:{line}: {literal} reads as German "
                                         f"({mark}); give it a text id")
                        elif english and not LOGS.search(m.group(0)) and PROSE.search(literal[1:-1]):
                            found.append(f"{relative}:{line}: {literal} is English only; give it a text id")
    return found


def SelfTest():
    planted = {
        "src/a/bad.cpp": ('void F(int n) {\n'
                          '    throw ERangeError("Wert " + std::to_string(n) + " liegt außerhalb");\n'
                          '}\n'
                          'void G() { qWarning("Datei fehlt"); }\n'
                          'void H(QLabel *l) { l->setText(QStringLiteral("Seite")); }\n'
                          'void I(int i) { RefuseLine("x", i, "Die Zeile ist leer"); }\n'),
        "src/a/good.cpp": ('void F(int n) {\n'
                           '    throw ERangeError(ErrorText(14205, "Wert außerhalb des Bereichs: %1", '
                           'std::to_string(n)));\n'
                           '}\n'
                           '// throw ERangeError("Wert außerhalb");\n'
                           'void G() { qWarning("sonavia: %s", "x"); }\n'
                           'void H(QLabel *l) { l->setText(ToQString(Translate(6002, "Seite"))); }\n'
                           'void I() { throw ERangeError("The value is out of range"); }\n'
                           'const char *url = "http://example.org/ist";\n'),
        "src/editing/refuse.cpp": ('void F(int n) {\n'
                                   '    throw ERangeError("Band bar " + std::to_string(n) + " does not exist");\n'
                                   '}\n'
                                   'void G(QLabel *l) { l->setText(QStringLiteral("ppQ Res:")); }\n'
                                   'void H() { WarnDefinitionLine(f, 1, std::string("line skipped: ") + e); }\n'),
        "src/editing/sound.cpp": ('void F(int n) {\n'
                                  '    throw ERangeError(ErrorText(17761, "Bandtakt %1 gibt es nicht", '
                                  'std::to_string(n)));\n'
                                  '}\n'
                                  'void G() { qWarning("An edit could not be taken back: %s", e); }\n'
                                  'void H(QLabel *l) { l->setText(QStringLiteral("%1:%2")); }\n'),
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
        found = Findings(root)
    ok = True
    for where in ("src/a/bad.cpp:2:", "src/a/bad.cpp:4:", "src/a/bad.cpp:5:", "src/a/bad.cpp:6:",
                  "src/editing/refuse.cpp:2:", "src/editing/refuse.cpp:4:", "src/editing/refuse.cpp:5:"):
        if not any(f.startswith(where) for f in found):
            print(f"self-test: not reported: {where}")
            ok = False
    for f in found:
        if f.startswith(("src/a/good.cpp", "src/editing/sound.cpp")):
            print(f"self-test: a sound text was reported: {f}")
            ok = False
    print("self-test passed" if ok else "self-test failed")
    return 0 if ok else 1


def main():
    if sys.argv[1:] == ["--self-test"]:
        return SelfTest()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = Findings(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} texts outside the language files")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
