"""Write the display-width range tables of src/console/width.cpp.

Usage: gen_display_width.py [--force] [OUTPUT]   (default src/console/display_width_table.inc)

The tables come from the running interpreter's `unicodedata`, which must have
the Unicode version of tools/unicode_tables.py.
"""

import unicodedata

import unicode_tables

# Unassigned code points of these blocks are reserved for ideographs, which
# the East Asian Width property gives the default width W.
DEFAULT_WIDE_BLOCKS = ((0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF), (0x20000, 0x2FFFD), (0x30000, 0x3FFFD))

# Combining and enclosing marks (variation selectors among them), format
# characters (zero-width joiner and non-joiner, bidi controls) and controls.
ZERO_WIDTH_CATEGORIES = {"Mn", "Me", "Cf", "Cc"}

# Conjoining Hangul vowels and final consonants join the leading consonant
# into one syllable block, which already has the syllable's width.
CONJOINING_JAMO = ("HANGUL JUNGSEONG ", "HANGUL JONGSEONG ")

TABLE = "src/console/display_width_table.inc"


def classify(cp):
    ch = chr(cp)
    category = unicodedata.category(ch)
    if category == "Cn":
        # The interpreter reports no meaningful width for unassigned points.
        return "wide" if any(lo <= cp <= hi for lo, hi in DEFAULT_WIDE_BLOCKS) else None
    if category in ZERO_WIDTH_CATEGORIES:
        return "zero"
    if category == "Lo" and unicodedata.name(ch, "").startswith(CONJOINING_JAMO):
        return "zero"
    if unicodedata.east_asian_width(ch) in ("W", "F"):
        return "wide"
    return None


def render():
    classes = [classify(cp) for cp in range(0x110000)]
    table = unicode_tables.range_table
    return (
        unicode_tables.header("gen_display_width.py")
        + table("CodeRange", "zero_width_ranges", unicode_tables.merged_ranges(c == "zero" for c in classes))
        + table("CodeRange", "wide_ranges", unicode_tables.merged_ranges(c == "wide" for c in classes))
    )


if __name__ == "__main__":
    unicode_tables.main("gen_display_width.py", TABLE, render)
