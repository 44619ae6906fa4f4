#!/usr/bin/env python3
"""Fails when a file pair under src/ (X.h beside X.cpp) is not named in the README's map of the
code (its Architecture section), so that a reader who starts from the README finds every part.

Usage: check_source_map.py --readme README.md --src src
"""
import argparse
import pathlib
import re
import sys

MAP_HEADING = "## Architecture"


def map_section(readme_text):
    """The README's Architecture section, up to the next second-level heading."""
    start = readme_text.find("\n" + MAP_HEADING + "\n")
    if start < 0:
        raise ValueError(f"the README has no '{MAP_HEADING}' section")
    rest = readme_text[start + len(MAP_HEADING) + 2:]
    end = re.search(r"^## ", rest, re.MULTILINE)
    return rest[: end.start()] if end else rest


def file_pairs(src_dir):
    """Each X.h with an X.cpp beside it, as paths relative to src_dir without the suffix."""
    src_dir = pathlib.Path(src_dir)
    return sorted(
        header.relative_to(src_dir).with_suffix("")
        for header in src_dir.rglob("*.h")
        if header.with_suffix(".cpp").is_file()
    )


def unnamed_pairs(src_dir, readme_text):
    """The file pairs whose name the README's map does not hold as a word of its own."""
    section = map_section(readme_text)
    return [
        pair
        for pair in file_pairs(src_dir)
        if not re.search(r"(?<![A-Za-z0-9_])" + re.escape(pair.name) + r"(?![A-Za-z0-9_])", section)
    ]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    parser.add_argument("--src", required=True)
    args = parser.parse_args()
    readme_text = pathlib.Path(args.readme).read_text(encoding="utf-8")
    missing = unnamed_pairs(args.src, readme_text)
    for pair in missing:
        print(f"{args.readme}: the map ({MAP_HEADING}) does not name src/{pair}.h/.cpp")
    if missing:
        return 1
    print(f"every file pair under {args.src} is named in the map of {args.readme}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
