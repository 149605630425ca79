#!/usr/bin/env python3
"""Reads the includes of the product's sources and fails on an include from a
lower folder up to a higher one; with --circles also on a circle of modules
(a module is a file pair, name.h and name.cpp, of one folder).

    check_layers.py [--circles] SOURCE_DIR
"""
import os
import re
import sys

# Lowest first; a folder may include its own and lower folders only.
FOLDERS = ["text", "term", "render", "widgets", "player", "engine", "shell", "proof", "browser", "serve", "program"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def modules(root):
    """{module: set of modules it includes}, a module named folder/stem."""
    graph = {}
    faults = []
    for folder in FOLDERS:
        path = os.path.join(root, folder)
        for name in sorted(os.listdir(path)):
            stem, ext = os.path.splitext(name)
            if ext not in (".h", ".cpp"):
                continue
            module = folder + "/" + stem
            graph.setdefault(module, set())
            with open(os.path.join(path, name), encoding="latin-1") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    target_folder = target.split("/")[0]
                    if target_folder not in FOLDERS:
                        continue
                    if FOLDERS.index(target_folder) > FOLDERS.index(folder):
                        faults.append(f"{folder}/{name}:{number}: includes {target}, which is in a higher folder")
                    target_module = os.path.splitext(target)[0]
                    if target_module != module:
                        graph[module].add(target_module)
    return graph, faults


def circles(graph):
    """Every circle of modules, each found once, as a list of modules."""
    found = []
    state = {}
    stack = []

    def visit(module):
        state[module] = "open"
        stack.append(module)
        for nxt in sorted(graph.get(module, ())):
            if state.get(nxt) == "open":
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[module] = "done"

    for module in sorted(graph):
        if module not in state:
            visit(module)
    return found


def main():
    args = sys.argv[1:]
    with_circles = "--circles" in args
    args = [a for a in args if a != "--circles"]
    root = args[0] if args else "."
    graph, faults = modules(root)
    if with_circles:
        for circle in circles(graph):
            faults.append("circle: " + " -> ".join(circle))
    for fault in faults:
        print(fault)
    print(f"{len(graph)} modules in {len(FOLDERS)} folders; {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
