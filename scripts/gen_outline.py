#!/usr/bin/env python3
"""Writes a large Markdown outline for measuring the program on big maps.

  gen_outline.py random <items> [seed]   items of random depth (0 to 6, so up
                                         to 7 levels): half the time one level
                                         deeper than the item before, else
                                         any level up to its own; about a
                                         quarter are top-level items
  gen_outline.py pairs <items>           top-level items with one child each
  gen_outline.py flat <items>            one root with every other item under it

Titles are a few words each, every fifth item carries a line of body text.
The same arguments always give the same outline.
"""
import random
import sys

WORDS = ("reading notes paper method result figure proof model data survey "
         "theory review chapter section claim source idea draft").split()


def title(rng, i):
    return f"{' '.join(rng.choice(WORDS) for _ in range(rng.randint(2, 5)))} {i}"


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("random", "pairs", "flat"):
        sys.exit(__doc__)
    kind, items = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 14)
    out = []
    level = 0
    for i in range(items):
        if kind == "random":
            if i and level < 6 and rng.random() < 0.5:
                level += 1
            elif i:
                level = rng.randint(0, level)
        elif kind == "pairs":
            level = i % 2
        else:
            level = 1 if i else 0
        out.append("  " * level + "- " + title(rng, i))
        if i % 5 == 0:
            out.append("  " * level + "  " + " ".join(rng.choice(WORDS) for _ in range(8)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
