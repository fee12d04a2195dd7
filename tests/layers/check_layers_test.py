#!/usr/bin/python3
"""The layers check on a small tree with one fault of each kind (fixture/)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixture')


class CheckLayers(unittest.TestCase):
    def test_each_fault_is_named_once(self):
        targets = check_layers.fresh_reply(FIXTURE)
        problems = check_layers.check(FIXTURE, targets,
                                      *check_layers.read_layers(os.path.join(FIXTURE, 'layers.txt')))
        self.assertEqual(sorted(problems), sorted([
            'src/CMakeLists.txt:7: low (layer bottom) links high (layer top, above it)',
            'src/app/app.h:4: #include "other/other.h": app does not link other',
            'stray (src) sits in no layer: add it to a layer in src/CMakeLists.txt',
            'src/CMakeLists.txt excuses src/app/app.h including "gone/gone.h", which is no longer'
            ' a problem: remove the exception',
        ]))


if __name__ == '__main__':
    unittest.main()
