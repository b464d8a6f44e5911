"""Write the range table of the characters that debug texts escape.

Usage: gen_text_escape.py [--force] [OUTPUT]   (default src/market/text_escape_table.inc)

A debug text writes a character as "\\u{...}" when it is not printable or when
it is a grapheme extender (it would otherwise fuse with the quote or the
character before it). Both sets come from the running interpreter's
`unicodedata`, which must have the Unicode version of tools/unicode_tables.py.
"""

import unicodedata

import unicode_tables

# Grapheme_Extend is defined as the categories Mn and Me plus the code points
# of the Other_Grapheme_Extend property. `unicodedata` has no access to that
# property, so its list is written here; it only ever grows, and the entries
# not yet assigned in the interpreter's Unicode version are left out. These
# are spacing vowel signs and length marks that still extend a cluster, the
# zero-width non-joiner, two Hangul tone marks, the halfwidth katakana sound
# marks, musical stem and flag marks, and the tag characters.
#
# Emoji modifiers (U+1F3FB..U+1F3FF, category Sk) and the zero-width joiner are
# not Grapheme_Extend: the modifiers are printable symbols and stand as they
# are; the joiner is a format character and is escaped as non-printable.
OTHER_GRAPHEME_EXTEND = (
    (0x09BE, 0x09BE),
    (0x09D7, 0x09D7),
    (0x0B3E, 0x0B3E),
    (0x0B57, 0x0B57),
    (0x0BBE, 0x0BBE),
    (0x0BD7, 0x0BD7),
    (0x0CC2, 0x0CC2),
    (0x0CD5, 0x0CD6),
    (0x0D3E, 0x0D3E),
    (0x0D57, 0x0D57),
    (0x0DCF, 0x0DCF),
    (0x0DDF, 0x0DDF),
    (0x1B35, 0x1B35),
    (0x200C, 0x200C),
    (0x302E, 0x302F),
    (0xFF9E, 0xFF9F),
    (0x1133E, 0x1133E),
    (0x11357, 0x11357),
    (0x114B0, 0x114B0),
    (0x114BD, 0x114BD),
    (0x115AF, 0x115AF),
    (0x11930, 0x11930),
    (0x1D165, 0x1D165),
    (0x1D16E, 0x1D172),
    (0xE0020, 0xE007F),
)

GRAPHEME_EXTEND_CATEGORIES = {"Mn", "Me"}

TABLE = "src/market/text_escape_table.inc"


def other_grapheme_extend():
    points = set()
    for lo, hi in OTHER_GRAPHEME_EXTEND:
        points.update(cp for cp in range(lo, hi + 1) if unicodedata.category(chr(cp)) != "Cn")
    return points


def escaped(cp, extra_extenders):
    ch = chr(cp)
    # str.isprintable() refuses controls, format characters, surrogates,
    # private use, unassigned points and every separator; of the separators a
    # plain space alone stands as it is in a debug text.
    if not ch.isprintable() and ch != " ":
        return True
    return unicodedata.category(ch) in GRAPHEME_EXTEND_CATEGORIES or cp in extra_extenders


def render():
    extra = other_grapheme_extend()
    ranges = unicode_tables.merged_ranges(escaped(cp, extra) for cp in range(0x110000))
    return unicode_tables.header("gen_text_escape.py") + unicode_tables.range_table(
        "EscapeRange", "escaped_ranges", ranges
    )


if __name__ == "__main__":
    unicode_tables.main("gen_text_escape.py", TABLE, render)
