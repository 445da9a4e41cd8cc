#!/usr/bin/env python3
"""Every text id the sources hand to the translation functions has a text in
both language files, and both texts of an id carry the same placeholders.

The sources are read for calls of Translate and TranslateE and of every
function or lambda that passes one of its parameters on to them (found to a
fixed point, so wrappers of wrappers count). An argument gives its ids when
it is a number, a named constant of the file or of a header it includes, an
element of a constant array (all its elements), a choice between such
values ("a ? 1 : 2"), or such a value plus a number. What cannot be resolved
(a member of a table row, a computed id) is left to the tests that open the
windows. With --self-test it shows that planted faults are found."""
import bisect
import os
import re
import sys
import tempfile

SOURCE_FOLDERS = ["src", "app"]
LANGUAGE_FILES = ["data/lang/gb.txt", "data/lang/d.txt"]
BASE_SINKS = {
    "Translate": {0},
    "TranslateE": {0},
    # Error messages: the id of the text, its German default, the arguments.
    "ErrorText": {0},
    # Hand their caption and text ids on through a function object the window sets.
    "AskUser": {0, 1},
}

COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')
IDENT = r"[A-Za-z_]\w*"
INTEGER = re.compile(r"^\d+$")
# name = 123 inside an enum or a constant definition.
CONSTANT = re.compile(r"\b(" + IDENT + r")\s*=\s*(\d+)\s*[,;}]")
# name[...] = {1, 2, 3}
ARRAY = re.compile(r"\b(" + IDENT + r")\s*\[[^\]]*\]\s*=\s*\{([^{}]*)\}")
# name{1, 2, 3} or name = {1, 2, 3} of a std::array or an initializer list
LIST = re.compile(r"\b(" + IDENT + r")\s*=?\s*\{\{?([\d\s,]+)\}?\}")
FUNCTION = re.compile(r"\b(" + IDENT + r")\s*\(([^()]*)\)\s*(?:const\s*)?(?:override\s*)?(?:noexcept\s*)?\{")
LAMBDA = re.compile(r"\b(" + IDENT + r")\s*=\s*\[[^\]]*\]\s*\(([^()]*)\)\s*(?:mutable\s*)?(?:->\s*[\w:<>\s]+)?\{")
INCLUDE = re.compile(r'#include\s+"([^"]+)"')
PLACEHOLDER = re.compile(r"%\d")
ID_NAMES = {"textId", "captionId", "hintId", "titleId", "messageId", "questionId"}
DECLARATION = re.compile(r"^(?:const\s+)?(?:int32_t|int|uint8_t|size_t)\s+" + IDENT + r"(?:\s*=.*)?$")
KEYWORDS = {"if", "for", "while", "switch", "return", "catch", "sizeof"}


def Blank(text):
    """The source without comments, string and character literals blanked."""
    text = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    return STRING.sub(lambda m: m.group(0)[0] * 2, text)


BRACE = re.compile(r"[{}]")


def Body(text, brace):
    depth = 0
    for m in BRACE.finditer(text, brace):
        if m.group(0) == "{":
            depth += 1
        else:
            depth -= 1
            if depth == 0:
                return text[brace:m.end()]
    return text[brace:]


def Arguments(text, paren):
    """The top-level arguments of the call whose "(" is at paren."""
    args, depth, start = [], 0, paren + 1
    for i in range(paren, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(text[start:i].strip())
                return args
        elif c == "," and depth == 1:
            args.append(text[start:i].strip())
            start = i + 1
    return args


def ParameterNames(params):
    names = []
    for p in params.split(","):
        p = p.split("=")[0].strip()
        m = re.search(r"(" + IDENT + r")\s*$", p)
        names.append(m.group(1) if m else "")
    return names


def IdParameters(params):
    """The integer parameters whose names say they are text ids, also where
    the function hands them on through a function object."""
    indices = set()
    for index, p in enumerate(params.split(",")):
        m = re.match(r"^\s*(?:const\s+)?(?:int32_t|int)\s+(" + IDENT + r")\s*(?:=.*)?$", p)
        if m and m.group(1) in ID_NAMES:
            indices.add(index)
    return indices


CALL = re.compile(r"(?<![\w.>:])(" + IDENT + r")\s*\(")
NEWLINE = re.compile("\n")


def Calls(text, sinks):
    pattern = re.compile(r"(?<![\w.>:])(" + "|".join(map(re.escape, sorted(sinks))) + r")\s*\(")
    lines = [m.start() for m in NEWLINE.finditer(text)]
    for m in pattern.finditer(text):
        yield m.group(1), m.end() - 1, bisect.bisect_left(lines, m.start()) + 1


class Definition:
    def __init__(self, name, params, body, shared, named):
        self.name, self.params, self.shared, self.named = name, params, shared, named
        # Each call in the body: the callee and its arguments.
        self.calls = [(m.group(1), Arguments(body, m.end() - 1)) for m in CALL.finditer(body)
                      if m.group(1) not in KEYWORDS]


STRUCT = re.compile(r"\bstruct\s+(" + IDENT + r")\s*\{")


class Source:
    def TableFields(self):
        """The integer values each member name takes in the tables of rows of
        the file's structs: {member: [values]}."""
        fields = {}
        for m in STRUCT.finditer(self.text):
            body = Body(self.text, m.end() - 1)
            members = Members(body[1:-1])
            table = re.compile(r"\b" + m.group(1) + r"\b\s*(?:>\s*)?[^;()]*?=\s*\{|\b" + m.group(1) +
                               r"\s*,\s*\w+\s*>\s*\w+\s*(?:=\s*)?\{")
            for t in table.finditer(self.text, m.end()):
                for group in BraceGroups(Body(self.text, t.end() - 1)[1:-1]):
                    if len(group) > len(members):
                        continue
                    for name, value in zip(members, group):
                        if INTEGER.match(value):
                            fields.setdefault(name, []).append(int(value))
                        elif value in self.constants:
                            fields.setdefault(name, []).append(self.constants[value])
        return fields

    def __init__(self, root, path):
        self.path = os.path.relpath(path, root)
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
        self.text = Blank(raw)
        self.includes = INCLUDE.findall(raw)
        self.constants = {m.group(1): int(m.group(2)) for m in CONSTANT.finditer(self.text)}
        self.arrays = {}
        for pattern in (ARRAY, LIST):
            for m in pattern.finditer(self.text):
                values = [v.strip() for v in m.group(2).split(",") if v.strip()]
                if values and all(INTEGER.match(v) or v in self.constants for v in values):
                    self.arrays[m.group(1)] = [int(v) if INTEGER.match(v) else self.constants[v] for v in values]
        self.fields = self.TableFields()
        self.definitions = []
        for pattern in (FUNCTION, LAMBDA):
            for m in pattern.finditer(self.text):
                if m.group(1) in KEYWORDS:
                    continue
                # A member function (Class::Name) serves every file; a free
                # function or a lambda the file it is in.
                shared = pattern is FUNCTION and self.text[max(0, m.start() - 2):m.start()] == "::"
                body = Body(self.text, m.end() - 1)
                self.definitions.append(Definition(m.group(1), ParameterNames(m.group(2)), body, shared,
                                                   IdParameters(m.group(2))))


def Members(body):
    """The data members of a struct body, in order."""
    members = []
    for statement in body.split(";"):
        statement = re.sub(r"\s+", " ", statement).strip()
        if not statement or "(" in statement or statement.startswith(("using", "static", "friend", "enum", "//")):
            continue
        statement = statement.split("=")[0].split("{")[0].strip()
        for declarator in statement.split(","):
            m = re.search(r"(" + IDENT + r")\s*(?:\[[^\]]*\])?\s*$", declarator.strip())
            if m:
                members.append(m.group(1))
    return members


def BraceGroups(text):
    """The innermost brace groups of an initializer, split into elements."""
    return [[v.strip() for v in m.group(1).split(",")] for m in re.finditer(r"\{([^{}]*)\}", text)]


def Passes(argument, param):
    """The argument is the parameter itself, an offset of it or a choice with it."""
    a = argument.strip()
    a = re.sub(r"^(?:static_cast<\s*\w+\s*>|int32_t|int)\s*\((.*)\)$", r"\1", a)
    return re.match(r"^\(?\s*" + param + r"\s*(?:[-+].*)?\)?$", a) is not None or \
        re.search(r"\?\s*" + param + r"\s*:|:\s*" + param + r"\s*$", a) is not None


def FindSinks(sources):
    """Functions and lambdas that hand a parameter on to a translation function:
    the shared ones by name, and per file its own."""
    shared = {name: set(indices) for name, indices in BASE_SINKS.items()}
    local = {s.path: {} for s in sources}
    for source in sources:
        for d in source.definitions:
            if d.named:
                (shared if d.shared else local[source.path]).setdefault(d.name, set()).update(d.named)
    changed = True
    while changed:
        changed = False
        for source in sources:
            own = local[source.path]
            mine = {d.name for d in source.definitions if not d.shared}
            for d in source.definitions:
                for callee, args in d.calls:
                    indices = own.get(callee) or (None if callee in mine else shared.get(callee))
                    if not indices:
                        continue
                    for index in indices:
                        if index >= len(args):
                            continue
                        for p, param in enumerate(d.params):
                            if not param or not Passes(args[index], param):
                                continue
                            target = shared if d.shared else own
                            if p not in target.setdefault(d.name, set()):
                                target[d.name].add(p)
                                changed = True
    return shared, local


def Resolve(expression, scope):
    """The ids an argument gives; None when it cannot be resolved."""
    e = expression.strip()
    while e.startswith("(") and e.endswith(")") and Arguments("(" + e[1:-1] + ")", 0) == [e[1:-1].strip()]:
        e = e[1:-1].strip()
    e = re.sub(r"^(?:static_cast<\s*\w+\s*>|int32_t|int)\s*\((.*)\)$", r"\1", e)
    if INTEGER.match(e):
        return {int(e)}
    m = re.match(r"^[^?]*\?(.*)$", e, re.S)
    if m:
        branches = m.group(1)
        depth = 0
        for i, c in enumerate(branches):
            depth += c in "([{"
            depth -= c in ")]}"
            if c == ":" and depth == 0 and branches[i - 1:i + 1] != "::" and branches[i:i + 2] != "::":
                a, b = Resolve(branches[:i], scope), Resolve(branches[i + 1:], scope)
                return None if a is None and b is None else (a or set()) | (b or set())
        return None
    m = re.match(r"^(.*?)\s*\+\s*(.+)$", e)
    if m:
        base, offset = Resolve(m.group(1), scope), m.group(2).strip()
        if base is None:
            return None
        step = Resolve(offset, scope)
        if step is not None and len(step) == 1:
            return {b + next(iter(step)) for b in base}
        return base   # a computed offset: at least the base exists
    m = re.match(r"^.*(?:\.|->)\s*(" + IDENT + r")$", e, re.S)
    if m and m.group(1) in scope.fields:
        return set(scope.fields[m.group(1)])
    m = re.match(r"^(" + IDENT + r")\s*\[.*\]$", e)
    if m and m.group(1) in scope.arrays:
        return set(scope.arrays[m.group(1)])
    if re.match(r"^" + IDENT + r"$", e):
        if e in scope.constants:
            return {scope.constants[e]}
    return None


class Scope:
    """The constants and arrays a source sees: its own and its includes'."""
    def __init__(self, source, byInclude):
        self.constants, self.arrays, self.fields = {}, {}, {}
        seen, todo = set(), [source]
        while todo:
            s = todo.pop()
            if s.path in seen:
                continue
            seen.add(s.path)
            for name, value in s.constants.items():
                self.constants.setdefault(name, value)
            for name, values in s.arrays.items():
                self.arrays.setdefault(name, values)
            for name, values in s.fields.items():
                self.fields.setdefault(name, values)
            todo.extend(byInclude[i] for i in s.includes if i in byInclude)
        # The file's own definitions win over its includes'.
        self.constants.update(source.constants)
        self.arrays.update(source.arrays)
        self.fields.update(source.fields)


def UsedIds(root):
    sources = []
    for folder in SOURCE_FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    sources.append(Source(root, os.path.join(dirpath, name)))
    byInclude = {}
    for s in sources:
        for folder in SOURCE_FOLDERS:
            prefix = folder + "/"
            if s.path.startswith(prefix):
                byInclude[s.path[len(prefix):]] = s
    shared, local = FindSinks(sources)
    used, unresolved = {}, 0
    for source in sources:
        scope = Scope(source, byInclude)
        mine = {d.name for d in source.definitions if not d.shared}
        sinks = {name: indices for name, indices in shared.items() if name not in mine}
        sinks.update(local[source.path])
        for sink, paren, line in Calls(source.text, sinks):
            args = Arguments(source.text, paren)
            for index in sinks[sink]:
                if index >= len(args) or not args[index] or DECLARATION.match(args[index]):
                    continue
                ids = Resolve(args[index], scope)
                if ids is None:
                    unresolved += 1
                    continue
                for i in ids:
                    used.setdefault(i, f"{source.path}:{line}")
    return used, unresolved


def LanguageTexts(path):
    texts = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            number, _, text = line.partition("\t")
            texts[int(number)] = text
    return texts


def Placeholders(text):
    return sorted(PLACEHOLDER.findall(text)), text.count("xxx"), text.count("#")


def Findings(root):
    found = []
    files = {name: LanguageTexts(os.path.join(root, name)) for name in LANGUAGE_FILES}
    first, *others = LANGUAGE_FILES
    for other in others:
        for i in sorted(set(files[first]) ^ set(files[other])):
            where = first if i in files[first] else other
            found.append(f"text {i} is in {where} only")
        for i in sorted(set(files[first]) & set(files[other])):
            a, b = Placeholders(files[first][i]), Placeholders(files[other][i])
            if a != b:
                found.append(f"text {i}: placeholders differ: {first} {files[first][i]!r}, "
                             f"{other} {files[other][i]!r}")
    used, _ = UsedIds(root)
    for i, where in sorted(used.items()):
        for name in LANGUAGE_FILES:
            if i not in files[name]:
                found.append(f"{where}: text {i} is missing from {name}")
    return found


def SelfTest():
    planted = {
        "src/a/ids.h": "enum : int32_t { txShared = 700 };\n",
        "src/a/one.cpp": ('#include "a/ids.h"\n'
                          "constexpr int32_t Titles[] = {501, 502};\n"
                          "struct TRow { const char *Name; int Left, Top; int32_t Caption; };\n"
                          "constexpr TRow Rows[] = {{\"a\", 1, 2, 901}, {\"b\", 3, 4, 902}};\n"
                          "enum : int32_t { txOwn = 600 };\n"
                          "void Hint(QWidget *w, int32_t id) { w->setToolTip(TranslateE(id)); }\n"
                          "void Ask(int kind, int32_t id) { Show(kind, Translate(id, \"\")); }\n"
                          "void F(bool b) {\n"
                          "    TranslateE(100); // TranslateE(999) in a comment\n"
                          "    Hint(nullptr, 200);\n"
                          "    Ask(1, 300);\n"
                          "    TranslateE(b ? 401 : 402);\n"
                          "    TranslateE(Titles[b]);\n"
                          "    TranslateE(txOwn + 1);\n"
                          "    TranslateE(txShared);\n"
                          "    auto label = [](int32_t id) { return TranslateE(id) + \":\"; };\n"
                          "    label(800);\n"
                          "    const char *s = \"TranslateE(998)\";\n"
                          "    for (const TRow &r : Rows) TranslateE(r.Caption);\n"
                          "}\n"),
        "data/lang/gb.txt": "# comment\n100\tA\n1\tone %1\n2\tsame xxx\n",
        "data/lang/d.txt": "100\tA\n1\teins\n2\tgleich xxx\n3\tnur hier\n",
    }
    expected = {200, 300, 401, 402, 501, 502, 601, 700, 800, 901, 902}
    with tempfile.TemporaryDirectory() as root:
        for name, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
        used, _ = UsedIds(root)
        found = Findings(root)
    ok = True
    if set(used) != expected | {100}:
        print(f"self-test: ids found {sorted(used)}, expected {sorted(expected | {100})}")
        ok = False
    for i in sorted(expected):
        if not any(f"text {i} is missing from data/lang/gb.txt" in line for line in found):
            print(f"self-test: missing text {i} not reported")
            ok = False
    for line in ("text 3 is in data/lang/d.txt only", "text 1: placeholders differ"):
        if not any(line in f for f in found):
            print(f"self-test: not reported: {line}")
            ok = False
    if any("text 100 " in f or "text 2:" in f for f in found):
        print("self-test: a sound text was reported")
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
        print(f"{len(found)} text ids missing or unlike")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
