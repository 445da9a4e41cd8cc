#!/usr/bin/env python3
"""Checks the layering of the libraries under src/.

The layers are listed, bottom to top, in the comment of src/CMakeLists.txt
between "Layers:" and "End of layers.". A folder may link (sonavia_library
DEPS) and include only folders of its own layer or below. Beyond that order,
neither the link graph nor the include graph between folders (sub-folders such
as song/events counted apart) may hold a cycle. Lines "# Never: a -> b"
after the list forbid layer a to link or include layer b even though it lies
below (song never reaches the MIDI engine). A line "# Headless: t1 t2 ..."
names CMake targets anywhere in the tree (libraries, tools, test programs)
that may not link a sound library (ALSA, RtMidi, FluidSynth), directly or
through the libraries they link.

Usage: check_layering.py <source root>. Exit status 1 lists every violation.
"""
import os
import re
import sys


def read_layers(root):
    text = open(os.path.join(root, "src", "CMakeLists.txt"), encoding="utf-8").read()
    block = re.search(r"^# Layers:\n(.*?)^# End of layers\.", text, re.S | re.M)
    if not block:
        sys.exit("src/CMakeLists.txt: no 'Layers:' ... 'End of layers.' comment")
    never = re.findall(r"^# Never: (\S+) -> (\S+)", text, re.M)
    headless = [t for line in re.findall(r"^# Headless: (.*)$", text, re.M) for t in line.split()]
    return re.findall(r"^#   (\S+)", block.group(1), re.M), never, headless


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


def target_links(root):
    """Every CMake target of the tree (sonavia_library, sonavia_test,
    add_executable) with what it links: sonavia targets and sound libraries."""
    links = {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(("build", "."))]
        if "CMakeLists.txt" not in files:
            continue
        text = re.sub(r"#.*", "", open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8").read())
        for target, rest in re.findall(r"sonavia_(?:library|test)\(\s*(\w+)([^)]*)\)", text, re.S):
            deps = rest.split("DEPS", 1)[1].split() if "DEPS" in rest else []
            links.setdefault(target, set()).update(deps)
        for target, rest in re.findall(r"target_link_libraries\(\s*(\S+)([^)]*)\)", text, re.S):
            links.setdefault(target, set()).update(rest.split())
        for target in re.findall(r"add_executable\(\s*(\w+)", text):
            links.setdefault(target, set())
    return links


def sound_path(links, target):
    """The chain from the target to a sound library, or None."""
    todo, came = [target], {target: None}
    while todo:
        node = todo.pop()
        for dep in links.get(node, ()):
            if dep in came:
                continue
            came[dep] = node
            if dep in SOUND_LIBRARIES:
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
    layers, never, headless = read_layers(root)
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
    for a, b in never:
        if reaches(link_graph, a, b):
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

    links = target_links(root)
    for target in headless:
        if target not in links:
            errors.append(f"headless target {target} is not a target of the tree")
            continue
        chain = sound_path(links, target)
        if chain:
            errors.append(f"{target} links a sound library: " + " -> ".join(chain))

    for name, graph in (("link", link_graph), ("include", folder_graph)):
        cycle = find_cycle(graph)
        if cycle:
            errors.append(f"{name} cycle: " + " -> ".join(cycle))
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


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    errors = check(root)
    for error in errors:
        print(error)
    if errors:
        return 1
    print("layering: no cycle, no upward link or include")
    return 0


if __name__ == "__main__":
    sys.exit(main())
