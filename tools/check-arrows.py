#!/usr/bin/env python3
"""The arrows between the project's folders, checked against the layer
table of docs/architecture.md, which is their one source.

Each row of that table names a folder and the folders it may use. A file
belongs to the deepest folder the table names that holds it. The checker
follows every arrow the sources and build files draw and fails on any the
table does not list:

- an include of the project's (quoted or angled, from the root or
  relative) in a C or C++ source or an assembler file;
- in a CMakeLists.txt or .cmake file: a path to a file or folder of
  another folder (add_subdirectory, target_sources, add_library,
  add_executable, include, ...), and a target of another folder's build
  file that a target links (target_link_libraries).

The root CMakeLists.txt puts the folders together and is no folder's. A
folder that holds sources or a build file and is in no row fails too, as
does a row that names a folder that does not exist.

    tools/check-arrows.py [SOURCE_DIR]
"""

import os
import re
import sys

TABLE_DOC = "docs/architecture.md"
TABLE_SECTION = "## Which depends on which"
SOURCES = (".c", ".cc", ".cpp", ".h", ".inc", ".S")
BUILD_FILES = ("CMakeLists.txt",)
SKIPPED = {".git", "node_modules", "dist"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
# A path as a build file writes it: from the project's root, from the
# file's own folder, or relative.
ROOTS = re.compile(r"\$\{(PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR)\}/")
HERE = re.compile(
    r"\$\{(CMAKE_CURRENT_SOURCE_DIR|CMAKE_CURRENT_LIST_DIR|"
    r"CMAKE_CURRENT_FUNCTION_LIST_DIR)\}/?")
BINARY = re.compile(r"\$\{(CMAKE_BINARY_DIR|CMAKE_CURRENT_BINARY_DIR|"
                    r"PROJECT_BINARY_DIR)\}")
TARGET_DEFINED = re.compile(r"\badd_(?:library|executable)\s*\(\s*([\w.+-]+)")
LINKS = re.compile(r"\btarget_link_libraries\s*\(([^)]*)\)", re.S)
LINK_WORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC",
              "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}


def read_table(root):
    """{folder: set of folders it may use} from the layer table; '*' is
    every folder."""
    with open(os.path.join(root, TABLE_DOC), encoding="utf-8") as doc:
        text = doc.read()
    start = text.find(TABLE_SECTION)
    if start < 0:
        sys.exit(f"check-arrows: no '{TABLE_SECTION}' in {TABLE_DOC}")
    end = text.find("\n## ", start + 1)
    rows = {}
    for line in text[start:end if end > 0 else None].splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.startswith("| `") or len(cells) < 2:
            continue
        folders = re.findall(r"`([^`]+)`", cells[0])
        uses = set(re.findall(r"`([^`]+)`", cells[1]))
        for folder in folders:
            rows[folder.rstrip("/")] = {use.rstrip("/") for use in uses}
    if not rows:
        sys.exit(f"check-arrows: no layer table under '{TABLE_SECTION}'")
    return rows


def owner(path, folders):
    """The deepest folder of the table that holds `path` (relative to the
    root), or None."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def files_of(root):
    for top, dirs, names in os.walk(root):
        rel_top = os.path.relpath(top, root)
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED and
                         not (rel_top == "." and d.startswith("build")))
        for name in sorted(names):
            rel = os.path.normpath(os.path.join(rel_top, name))
            if name.endswith(SOURCES) or name in BUILD_FILES or \
                    name.endswith(".cmake"):
                yield rel


def strip_cmake_comments(text):
    return "\n".join(re.sub(r"(^|\s)#.*$", "", line)
                     for line in text.splitlines())


def build_paths(text, here):
    """The paths of the project that a build file names, relative to the
    root."""
    found = []
    for token in re.findall(r'[^\s()"]+', text):
        if BINARY.search(token) or "$<" in token:
            continue
        if ROOTS.match(token):
            path = ROOTS.sub("", token, count=1)
        elif HERE.match(token):
            path = os.path.join(here, HERE.sub("", token, count=1))
        elif "${" in token or not ("/" in token or token == ".."):
            continue
        else:
            path = os.path.join(here, token)
        found.append(os.path.normpath(path))
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    table = read_table(root)
    folders = set(table)
    # The top folders of the table's: an angled include under none of them
    # that the tree does not hold is a system header.
    tops = {folder.split("/")[0] for folder in folders}
    wrong = []

    for folder in sorted(folders):
        if not os.path.isdir(os.path.join(root, folder)):
            wrong.append(f"{TABLE_DOC}: the table names {folder}/, "
                         "which does not exist")

    def arrow(where, source_folder, target, what):
        """Notes `what` in `where` unless source_folder may use target."""
        if target is None or target == source_folder:
            return
        uses = table.get(source_folder, set())
        if "*" in uses or target in uses:
            return
        wrong.append(f"{where}: {source_folder} -> {target}: {what}")

    # Which folder's build file defines each target.
    targets = {}
    build_files = []
    for rel in files_of(root):
        folder = owner(rel, folders)
        is_build = rel.endswith(BUILD_FILES) or rel.endswith(".cmake")
        if folder is None and rel != "CMakeLists.txt":
            wrong.append(f"{rel}: in no folder of the layer table")
            continue
        with open(os.path.join(root, rel), encoding="utf-8",
                  errors="replace") as source:
            text = source.read()
        if is_build:
            text = strip_cmake_comments(text)
            if rel != "CMakeLists.txt":
                build_files.append((rel, folder, text))
                for target in TARGET_DEFINED.findall(text):
                    targets.setdefault(target, set()).add(folder)
            else:
                # A target the root defines is the folder's its first
                # source is in.
                for match in TARGET_DEFINED.finditer(text):
                    rest = text[match.end():text.find(")", match.end())]
                    paths = build_paths(rest, "")
                    if paths and owner(paths[0], folders):
                        targets.setdefault(match.group(1), set()).add(
                            owner(paths[0], folders))
            continue
        here = os.path.dirname(rel)
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(2)
            local = os.path.normpath(os.path.join(here, name))
            if match.group(1) == '"' and (name.startswith(".") or
                                         os.path.exists(os.path.join(
                                             root, local))):
                path = local
            elif "/" in name:
                path = os.path.normpath(name)
            else:
                continue  # the folder's own, or on an include path
            if path.startswith(".."):
                wrong.append(f"{rel}:{number}: includes {name}, outside the "
                             "project")
                continue
            top = path.split("/")[0]
            if match.group(1) == "<" and not os.path.exists(
                    os.path.join(root, path)) and top not in tops:
                continue  # a system header
            arrow(f"{rel}:{number}", folder, owner(path, folders),
                  f"includes {name}")

    for rel, folder, text in build_files:
        here = os.path.dirname(rel)
        for path in build_paths(text, here):
            if path.startswith(".."):
                wrong.append(f"{rel}: names {path}, outside the project")
                continue
            arrow(rel, folder, owner(path, folders), f"names {path}")
        for links in LINKS.findall(text):
            words = links.split()[1:]
            for word in words:
                if word in LINK_WORDS or "::" in word or "$" in word:
                    continue
                defined = targets.get(word, set())
                if folder in defined:
                    continue  # its own (each backend has a platform_inline)
                for target_folder in sorted(defined):
                    arrow(rel, folder, target_folder, f"links {word}")

    if wrong:
        print("arrows that the layer table of docs/architecture.md does not "
              "list:")
        print("\n".join(wrong))
        return 1
    print("every arrow between the folders is in the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
