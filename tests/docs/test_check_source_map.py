#!/usr/bin/env python3
"""The README map check on small trees of its own: what counts as a pair, and as named."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_source_map  # noqa: E402

README = """# Kiosk

## Settings

`Orphan` is named here, outside the map.

## Architecture

- `src/core`: `LinkPolicy` and `KioskSettings::LocalPage`; the `WebKitBrowserControl`.

## Watching many kiosks
"""


class UnnamedPairsTest(unittest.TestCase):
    # (what the tree holds, the pairs the check reports)
    CASES = [
        ("a pair named in the map", ["core/LinkPolicy.h", "core/LinkPolicy.cpp"], []),
        ("a pair named as a class with a member", ["core/KioskSettings.h", "core/KioskSettings.cpp"], []),
        ("a pair not named", ["app/IdleReset.h", "app/IdleReset.cpp"], ["app/IdleReset"]),
        ("a pair named only outside the map", ["core/Orphan.h", "core/Orphan.cpp"], ["core/Orphan"]),
        # A name inside a longer name is not the pair's name.
        ("a pair whose name is part of another", ["platform/BrowserControl.h",
                                                  "platform/BrowserControl.cpp"],
         ["platform/BrowserControl"]),
        ("a header alone", ["platform/Platform.h"], []),
        ("a source alone", ["app/main.cpp"], []),
        ("a pair in a deeper folder", ["platform/webkit/OptionMenu.h",
                                       "platform/webkit/OptionMenu.cpp"],
         ["platform/webkit/OptionMenu"]),
    ]

    def test_cases(self):
        for name, files, expected in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for f in files:
                    path = pathlib.Path(root, f)
                    path.parent.mkdir(parents=True, exist_ok=True)
                    path.write_text("", encoding="utf-8")
                found = check_source_map.unnamed_pairs(root, README)
                self.assertEqual([str(p) for p in found], expected)

    def test_readme_without_map(self):
        with tempfile.TemporaryDirectory() as root:
            with self.assertRaises(ValueError):
                check_source_map.unnamed_pairs(root, "# Kiosk\n\n## Settings\n")


if __name__ == "__main__":
    unittest.main()
