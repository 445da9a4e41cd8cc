#!/usr/bin/env python3
"""Checks the layering of the libraries under src/.

The layers are listed, bottom to top, in the comment of src/CMakeLists.txt
between "Layers:" and "End of layers.". A folder may link (sonavia_library
DEPS) and include only folders of its own layer or below. Beyond that order,
neither the link graph nor the include graph between folders (sub-folders such
as song/events counted apart) may hold a cycle. Lines "# Never: a -> b"
after the list forbid layer a to link or include layer b even though it lies
below (song never reaches the MIDI engine); "# Never: a -> Qt6::X" forbids
the libraries of layer a to link that Qt library, directly or through the
libraries they link. A line "# Headless: t1 t2 ..." names CMake targets
anywhere in the tree (libraries, tools, test programs) that may not link a
sound library (ALSA, RtMidi, FluidSynth), directly or through the libraries
they link; a line "# No widgets: t1 t2 ..." targets that may not link Qt
Widgets or Qt PrintSupport (which stands on Widgets) that way. Either kind of
line may be repeated. A test program counts the test main it is built with:
the one without widgets when a "No widgets:" line names it.

Everything draws through the drawing surface: a line "# Painter: f1 f2 ..."
names the folders below src/ whose sources alone may name Qt's painter
(QPainter, QStylePainter) in code, comments aside; no other source under
src/ or app/ may, nor call a painter's drawing or state functions (drawLine,
fillRect, setCompositionMode, ...) or Qt's qDraw helpers on one it reaches
without naming it.

Usage: check_layering.py <source root>. Exit status 1 lists every violation.
With --self-test it shows that a planted painter is found.
"""
import os
import re
import sys
import tempfile


def read_layers(root):
    text = open(os.path.join(root, "src", "CMakeLists.txt"), encoding="utf-8").read()
    block = re.search(r"^# Layers:\n(.*?)^# End of layers\.", text, re.S | re.M)
    if not block:
        sys.exit("src/CMakeLists.txt: no 'Layers:' ... 'End of layers.' comment")
    never = re.findall(r"^# Never: (\S+) -> (\S+)", text, re.M)
    def targets(label):
        return [t for line in re.findall(rf"^# {label}: (.*)$", text, re.M) for t in line.split()]
    return re.findall(r"^#   (\S+)", block.group(1), re.M), never, targets("Headless"), targets("No widgets")


PAINTER = re.compile(r"\bQ(?:Style)?Painter(?:StateGuard)?\b")
# What only Qt's painter offers: a call of one of these on an object reached
# through auto or a painter lent by a function.
PAINTER_CALL = re.compile(r"(?:->|\.)\s*(draw(?:Arc|Chord|ConvexPolygon|Ellipse|GlyphRun|Image|Line|Lines|Path|Picture|"
                          r"Pie|Pixmap|PixmapFragments|Point|Points|Polygon|Polyline|Rect|Rects|RoundedRect|"
                          r"StaticText|Text|TiledPixmap)|fillPath|fillRect|eraseRect|strokePath|setCompositionMode|"
                          r"setRenderHints?|setClipRect|setClipPath|setClipRegion|setWorldTransform|"
                          r"beginNativePainting)\s*\(|\b(qDraw\w+)\s*\(")
COMMENT = re.compile(r"//.*?$|/\*.*?\*/", re.S | re.M)


def painter_folders(root):
    text = open(os.path.join(root, "src", "CMakeLists.txt"), encoding="utf-8").read()
    return [f for line in re.findall(r"^# Painter: (.*)$", text, re.M) for f in line.split()]


def painter_uses(root, allowed):
    """Every line of a source outside the allowed folders that names Qt's painter."""
    found = []
    for top in ("src", "app"):
        base = os.path.join(root, top)
        for folder, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, base).replace(os.sep, "/")
                if top == "src" and any(rel.startswith(f + "/") for f in allowed):
                    continue
                text = open(full, encoding="utf-8", errors="replace").read()
                text = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
                for number, line in enumerate(text.splitlines(), 1):
                    named, called = PAINTER.search(line), PAINTER_CALL.search(line)
                    if named or called:
                        what = f"names {named.group(0)}" if named else \
                            f"calls the painter's {called.group(1) or called.group(2)}"
                        found.append(f"{top}/{rel}:{number}: {what} outside "
                                     f"{' '.join(allowed) or 'every folder'}; draw through the drawing surface")
    return found


def layer_of(path, layers):
    """The layer a path below src/ belongs to: the longest matching folder."""
    best = None
    for layer in layers:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def source_files(src):
    for folder, _, files in os.walk(src):
        for name in files:
            if name.endswith((".h", ".cpp")):
                full = os.path.join(folder, name)
                yield os.path.relpath(full, src).replace(os.sep, "/"), full


def include_edges(src):
    """(including file, included path below src/) for every quoted include."""
    pattern = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    for rel, full in source_files(src):
        for included in pattern.findall(open(full, encoding="utf-8", errors="replace").read()):
            if os.path.exists(os.path.join(src, included)):
                yield rel, included
            else:
                # A path relative to the including file's folder.
                local = os.path.normpath(os.path.join(os.path.dirname(rel), included)).replace(os.sep, "/")
                if os.path.exists(os.path.join(src, local)):
                    yield rel, local


def link_edges(src):
    """(folder, folder of a linked sonavia library) for every library."""
    call = re.compile(r"sonavia_library\(\s*(\w+)([^)]*)\)", re.S)
    folder_of_target, deps_of_target = {}, {}
    for folder, _, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        text = open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8").read()
        text = re.sub(r"#.*", "", text)
        for target, rest in call.findall(text):
            folder_of_target[target] = os.path.relpath(folder, src).replace(os.sep, "/")
            deps = rest.split("DEPS", 1)[1].split() if "DEPS" in rest else []
            deps_of_target[target] = [d for d in deps if d.startswith("sonavia_")]
    for target, deps in deps_of_target.items():
        for dep in deps:
            if dep not in folder_of_target:
                yield folder_of_target[target], None, f"{target} links unknown library {dep}"
            else:
                yield folder_of_target[target], folder_of_target[dep], None


SOUND_LIBRARIES = ("PkgConfig::ALSA", "PkgConfig::RTMIDI", "PkgConfig::FLUIDSYNTH")
WIDGET_LIBRARIES = ("Qt6::Widgets", "Qt6::PrintSupport")
# Every test program (sonavia_test) is linked with one of them, the second when
# a "No widgets:" line names it (cmake/Sonavia.cmake).
TEST_MAIN = "sonavia_testmain"
HEADLESS_TEST_MAIN = "sonavia_headlessmain"


def target_links(root, widgetless=()):
    """Every CMake target of the tree (sonavia_library, sonavia_test,
    add_executable) with what it links: sonavia targets, Qt and sound
    libraries; with the folder below the root of each sonavia_library."""
    links, folders = {}, {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(("build", "."))]
        if "CMakeLists.txt" not in files:
            continue
        text = re.sub(r"#.*", "", open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8").read())
        for kind, target, rest in re.findall(r"sonavia_(library|test)\(\s*(\w+)([^)]*)\)", text, re.S):
            deps = rest.split("DEPS", 1)[1].split() if "DEPS" in rest else []
            links.setdefault(target, set()).update(deps)
            if kind == "test":
                links[target].add(HEADLESS_TEST_MAIN if target in widgetless else TEST_MAIN)
            else:
                folders[target] = os.path.relpath(folder, root).replace(os.sep, "/")
        for target, rest in re.findall(r"target_link_libraries\(\s*(\S+)([^)]*)\)", text, re.S):
            links.setdefault(target, set()).update(rest.split())
        for target in re.findall(r"add_executable\(\s*(\w+)", text):
            links.setdefault(target, set())
    return links, folders


def link_path(links, target, goals):
    """The chain from the target to one of the goal libraries, or None."""
    todo, came = [target], {target: None}
    while todo:
        node = todo.pop()
        for dep in links.get(node, ()):
            if dep in came:
                continue
            came[dep] = node
            if dep in goals:
                chain = [dep]
                while came[chain[-1]] is not None:
                    chain.append(came[chain[-1]])
                return list(reversed(chain))
            todo.append(dep)
    return None


def find_cycle(edges):
    """One cycle of the directed graph as a list of nodes, or None."""
    graph = {}
    for a, b in edges:
        if a != b:
            graph.setdefault(a, set()).add(b)
    state, stack = {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check(root):
    src = os.path.join(root, "src")
    layers, never, headless, widgetless = read_layers(root)
    rank = {layer: i for i, layer in enumerate(layers)}
    errors = []

    for folder in sorted({os.path.dirname(rel) for rel, _ in source_files(src)}):
        if folder and layer_of(folder, layers) is None:
            errors.append(f"src/{folder} belongs to no layer of src/CMakeLists.txt")

    link_graph = []
    for own, dep, problem in link_edges(src):
        if problem:
            errors.append(problem)
            continue
        a, b = layer_of(own, layers), layer_of(dep, layers)
        if a is None or b is None:
            continue
        link_graph.append((a, b))
        if rank[b] > rank[a]:
            errors.append(f"library of {a} links {b}, a higher layer")
    links, library_folders = target_links(root, widgetless)
    for a, b in never:
        if "::" in b:   # a library outside the tree
            for target, folder in sorted(library_folders.items()):
                if layer_of(folder.removeprefix("src/"), layers) != a:
                    continue
                chain = link_path(links, target, (b,))
                if chain:
                    errors.append(f"library of {a} links {b}: " + " -> ".join(chain))
        elif reaches(link_graph, a, b):
            errors.append(f"library of {a} links {b}, directly or through another library")

    folder_graph = []
    for rel, included in include_edges(src):
        a, b = layer_of(rel, layers), layer_of(included, layers)
        if a is None or b is None:
            continue
        folder_graph.append((os.path.dirname(rel), os.path.dirname(included)))
        if rank[b] > rank[a]:
            errors.append(f"src/{rel} includes {included}, a higher layer")
        elif (a, b) in never:
            errors.append(f"src/{rel} includes {included}: {a} never reaches {b}")
        elif a != b and not reaches(link_graph, a, b):   # directly or through what it links
            errors.append(f"src/{rel} includes {included} of {b}, which {a} does not link")

    rules = (("headless", headless, SOUND_LIBRARIES, "a sound library"),
             ("widgetless", widgetless, WIDGET_LIBRARIES, "Qt widgets"))
    for kind, targets, goals, what in rules:
        for target in targets:
            if target not in links:
                errors.append(f"{kind} target {target} is not a target of the tree")
                continue
            chain = link_path(links, target, goals)
            if chain:
                errors.append(f"{target} links {what}: " + " -> ".join(chain))

    for name, graph in (("link", link_graph), ("include", folder_graph)):
        cycle = find_cycle(graph)
        if cycle:
            errors.append(f"{name} cycle: " + " -> ".join(cycle))

    allowed = painter_folders(root)
    if not allowed:
        errors.append("src/CMakeLists.txt: no '# Painter:' line names the folder of the drawing surface")
    errors.extend(painter_uses(root, allowed))
    return errors


def reaches(edges, start, goal):
    seen, todo = set(), [start]
    while todo:
        node = todo.pop()
        if node == goal:
            return True
        if node not in seen:
            seen.add(node)
            todo.extend(b for a, b in edges if a == node)
    return False


def self_test():
    planted = {
        "src/CMakeLists.txt": "# Painter: platform/canvas\n",
        "src/platform/canvas/surface.cpp": "#include <QPainter>\nQPainter *Painter();\n",
        "src/controls/planted.cpp": "// A QPainter in a comment is fine,\nvoid F() { QPainter painter(this); }\n"
                                    "/* so is a QStylePainter\n   here */ QPainterPath path;\n",
        "src/dialogs/planted.h": "#pragma once\n#include <QStylePainter>\n",
        "src/platform/canvasextra/planted.cpp": "void G(QPainter *p);\n",
        "app/main.cpp": "int main() { QPainter::CompositionMode mode; }\n",
        "src/controls/lent.cpp": "void H(TVcl_Canvas &c) {\n    auto *p = c.StylePainter();\n"
                                 "    p->drawLine(0, 0, 4, 4);\n    c.DrawLine(0, 0, 4, 4, 0);\n    qDrawShadePanel(p, r, pal);\n"
                                 "    style()->drawControl(QStyle::CE_PushButton, &o, c.StylePainter(), this);\n}\n",
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        found = sorted(line.split(": ")[0] for line in painter_uses(root, painter_folders(root)))
        return found == ["app/main.cpp:1", "src/controls/lent.cpp:3", "src/controls/lent.cpp:5",
                         "src/controls/planted.cpp:2",
                         "src/dialogs/planted.h:2", "src/platform/canvasextra/planted.cpp:1"]


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        ok = self_test()
        print("self-test", "passed" if ok else "FAILED")
        return 0 if ok else 1
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    errors = check(root)
    for error in errors:
        print(error)
    if errors:
        return 1
    print("layering: no cycle, no upward link or include, no painter outside the drawing surface")
    return 0


if __name__ == "__main__":
    sys.exit(main())
