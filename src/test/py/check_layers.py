#!/usr/bin/python3
"""The layer rule, read from the library table of doc/architecture.md.

Each table row is one library, lowest first, with the folders it owns. A
product file may include headers of its own layer and of the layers listed
above it, never of those below. Also checked: every product folder is in the
table and its CMakeLists.txt builds the library the table names; project
headers are included by their path from src/; no two headers in the tree
share a base name. Prints one line per fault (file:line) and exits 1 on any.

Usage: check_layers.py TOP   (the checkout's top folder)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LIB_CALL = re.compile(r'\bvestralon_(?:library|sources)\(\s*(\w+)')
# Folders under src/ that hold no product code.
NOT_PRODUCT = ('test', 'bench', 'qt/test', 'qt/bench')
SOURCE_EXT = ('.h', '.cpp', '.c')


def read_table(doc):
    """[(library, [folder, ...])] in table order."""
    rows, in_section = [], False
    with open(doc, encoding='utf-8') as fh:
        for line in fh:
            if line.startswith('## '):
                in_section = line.strip() == '## Libraries, lowest first'
                continue
            if not in_section or not line.startswith('| `'):
                continue
            cells = [c.strip() for c in line.strip().strip('|').split('|')]
            lib = cells[0].strip('`')
            folders = [f.rstrip('/') for f in re.findall(r'`([^`]+/)`', cells[1])]
            rows.append((lib, folders))
    return rows


def is_product(rel):
    return not any(rel == d or rel.startswith(d + '/') for d in NOT_PRODUCT)


def main(top):
    src = os.path.join(top, 'src')
    rows = read_table(os.path.join(top, 'doc', 'architecture.md'))
    faults = []
    if not rows:
        print('doc/architecture.md: no library table under "## Libraries, lowest first"')
        return 1
    layer_of = {}
    for index, (lib, folders) in enumerate(rows):
        for folder in folders:
            layer_of[folder] = (index, lib)

    def layer(rel):
        """The table row of the folder a file (path from src/) lies in."""
        parts = rel.split('/')
        for n in range(len(parts) - 1, 0, -1):
            folder = '/'.join(parts[:n])
            if folder in layer_of:
                return layer_of[folder]
        return None

    # Each folder's build list names the library the table gives it.
    for folder, (_, lib) in sorted(layer_of.items()):
        cmake = os.path.join(src, folder, 'CMakeLists.txt')
        if not os.path.isfile(cmake):
            faults.append('src/%s: the table names this folder, which has no CMakeLists.txt' % folder)
            continue
        with open(cmake, encoding='utf-8') as fh:
            named = set(LIB_CALL.findall(fh.read()))
        if lib not in named:
            faults.append('src/%s/CMakeLists.txt: builds %s, the table says %s'
                          % (folder, ', '.join(sorted(named)) or 'no layer library', lib))

    headers = {}
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_EXT):
                continue
            rel = os.path.relpath(os.path.join(root, name), src)
            if name.endswith('.h'):
                headers.setdefault(name, []).append(rel)
            if not is_product(rel):
                continue
            own = layer(rel)
            if own is None:
                faults.append('src/%s: its folder is not in the table of doc/architecture.md' % rel)
                continue
            with open(os.path.join(src, rel), encoding='utf-8', errors='replace') as fh:
                for number, line in enumerate(fh, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    form, target = m.groups()
                    if not os.path.isfile(os.path.join(src, target)):
                        beside = os.path.normpath(os.path.join(os.path.dirname(rel), target))
                        if form == '"' and os.path.isfile(os.path.join(src, beside)):
                            faults.append('src/%s:%d: includes "%s"; write its path from src/: %s'
                                          % (rel, number, target, beside))
                        continue  # a system, library or generated header
                    theirs = layer(target)
                    if theirs is None:
                        faults.append('src/%s:%d: includes %s, which is in no layer folder' % (rel, number, target))
                    elif theirs[0] > own[0]:
                        faults.append('src/%s:%d: %s (%s) includes %s of %s, a higher layer'
                                      % (rel, number, rel, own[1], target, theirs[1]))

    for name, places in sorted(headers.items()):
        if len(places) > 1:
            faults.append('header base name %s stands %d times: %s' % (name, len(places), ', '.join(places)))

    for fault in faults:
        print(fault)
    print('layer check: %d product folders in %d libraries, %d faults' % (len(layer_of), len(rows), len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..', '..')))
