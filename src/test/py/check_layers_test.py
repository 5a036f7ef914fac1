#!/usr/bin/python3
"""Cases of the layer checker on a made-up tree: it must name each fault."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check_layers.py')
DOC = """# Architecture

## Libraries, lowest first

| library | folders | what it holds |
|---|---|---|
| `lib_low` | `low/` | the bottom |
| `lib_mid` | `mid/`, `mid2/` | the middle, two folders |
| `lib_top` | `top/` | the top |

## Threads
"""
CMAKE = {'low': 'vestralon_library(lib_low a.cpp)', 'mid': 'vestralon_library(lib_mid b.cpp)',
         'mid2': 'vestralon_sources(lib_mid c.cpp)', 'top': 'vestralon_library(lib_top d.cpp)'}


def make_tree(root, files, cmake=CMAKE):
    os.makedirs(os.path.join(root, 'doc'))
    with open(os.path.join(root, 'doc', 'architecture.md'), 'w') as fh:
        fh.write(DOC)
    for folder, text in cmake.items():
        os.makedirs(os.path.join(root, 'src', folder), exist_ok=True)
        with open(os.path.join(root, 'src', folder, 'CMakeLists.txt'), 'w') as fh:
            fh.write(text + '\n')
    for rel, text in files.items():
        path = os.path.join(root, 'src', rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as fh:
            fh.write(text)


def run(files, cmake=CMAKE):
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, files, cmake)
        p = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return p.returncode, p.stdout


GOOD = {
    'low/a.h': '#include <vector>\n', 'low/a.cpp': '#include <low/a.h>\n',
    'mid/b.h': '#include <low/a.h>\n#include <mid2/c.h>\n', 'mid/b.cpp': '#include <mid/b.h>\n',
    'mid2/c.h': '#include <mid/b.h>\n', 'mid2/c.cpp': '#include "mid2/c.h"\n',
    'top/d.cpp': '#include <mid/b.h>\n#include <ui_generated.h>\n',
    'test/t_tests.cpp': '#include <top/d.h>\n',
}


class LayerCheck(unittest.TestCase):
    def test_sound_tree_passes(self):
        code, out = run(GOOD)
        self.assertEqual(code, 0, out)

    def test_faults_are_named(self):
        cases = [
            ({'low/a.cpp': '#include <low/a.h>\n#include <top/d.h>\n', 'top/d.h': ''},
             'src/low/a.cpp:2: low/a.cpp (lib_low) includes top/d.h of lib_top, a higher layer'),
            ({'mid/b.cpp': '#include "b.h"\n'}, 'src/mid/b.cpp:1: includes "b.h"; write its path from src/: mid/b.h'),
            ({'top/x.h': ''}, 'header base name x.h stands 2 times'),
            ({'stray/e.cpp': ''}, 'src/stray/e.cpp: its folder is not in the table'),
            ({'top.cpp': ''}, 'src/top.cpp: its folder is not in the table'),
        ]
        for extra, fault in cases:
            files = dict(GOOD)
            files.update(extra)
            if 'top/x.h' in extra:
                files['low/x.h'] = ''
            code, out = run(files)
            self.assertEqual(code, 1, fault)
            self.assertIn(fault, out)

    def test_folder_building_another_library(self):
        cmake = dict(CMAKE)
        cmake['mid2'] = 'vestralon_sources(lib_top c.cpp)'
        code, out = run(GOOD, cmake)
        self.assertEqual(code, 1)
        self.assertIn('src/mid2/CMakeLists.txt: builds lib_top, the table says lib_mid', out)


if __name__ == '__main__':
    unittest.main()
