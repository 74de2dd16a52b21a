#!/usr/bin/env python3
"""Draws the Today item's icon: the viewer's picture as one 16x16 image of
256 colours, so the strip and the program look alike. Run it to rebuild
todayitem.ico beside it."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "viewer", "art"))

from make_art import write_icon  # noqa: E402  the viewer's own drawing

if __name__ == "__main__":
    write_icon(os.path.join(HERE, "todayitem.ico"), [16])
