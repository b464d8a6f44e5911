"""Carry per-class prose from a version of the indicator catalog into the C++ sections.

Usage: carry_catalog_prose.py CATALOG FIELD[=MEMBER]...

CATALOG is a Python file with an `INDICATORS` tuple of rows in the shape
tools/indicator_catalog.py once had (each row a named tuple with the class
name in `cls`). For every row, each string FIELD of it is written into the
`about` declaration of the class's section (`static constexpr rt::About
about{...}`) as the designated initialiser `.MEMBER = "..."` (MEMBER defaults
to FIELD): replaced where the section already has it, appended otherwise.
A new member goes last, so it must be the last of `rt::About`
(src/runtime/params.hpp), which designated initialisers follow in order.
The sections are then formatted with clang-format; run the script again with
the same arguments and nothing changes.
"""

import importlib.util
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SECTIONS = sorted((ROOT / "src" / "indicators").rglob("*.hpp")) + [ROOT / "src" / "lib" / "main_script.hpp"]
WIDTH = 120


def cpp_literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def literal_lines(text, first, rest):
    """`text` as adjacent C++ string literals: the first line after `first`
    (its leading text), the others after `rest` columns; every line within
    the width, leaving room for the trailing comma."""
    words = re.split(r"(?<= )", text)
    lines, current, lead = [], "", len(first)
    for word in words:
        if current and lead + len(cpp_literal(current + word)) + 1 > WIDTH:
            lines.append(current)
            current, lead = word, rest
        else:
            current += word
    lines.append(current)
    out = [first + cpp_literal(lines[0])]
    out += [" " * rest + cpp_literal(line) for line in lines[1:]]
    return out


def member_lines(member, text, indent=8):
    first = " " * indent + f".{member} = "
    return literal_lines(text, first, len(first))


def section_span(lines, cls):
    """The line range of the struct of class `cls`."""
    start = next(i for i, line in enumerate(lines) if re.match(rf"struct {cls}\b", line))
    end = next(i for i in range(start, len(lines)) if lines[i] == "};")
    return start, end


def set_member(lines, cls, member, text):
    start, end = section_span(lines, cls)
    try:
        open_ = next(i for i in range(start, end) if lines[i].strip() == "static constexpr rt::About about{")
    except StopIteration:
        raise SystemExit(f"{cls}: no `static constexpr rt::About about{{` in its section") from None
    close = next(i for i in range(open_, end) if lines[i] == "    };")
    new = member_lines(member, text)
    # An initialiser runs from its `.member =` line to the line before the next one.
    heads = [i for i in range(open_ + 1, close) if re.match(r"\s{8}\.\w+ =", lines[i])] + [close]
    for head, following in zip(heads, heads[1:]):
        if re.match(rf"\s{{8}}\.{member} =", lines[head]):
            new[-1] += ","
            lines[head:following] = new
            return
    new[-1] += ","
    lines[close:close] = new


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    spec = importlib.util.spec_from_file_location("carried_catalog", argv[1])
    catalog = importlib.util.module_from_spec(spec)
    sys.path.insert(0, str(pathlib.Path(argv[1]).resolve().parent))
    spec.loader.exec_module(catalog)
    fields = [arg.partition("=")[::2] for arg in argv[2:]]
    texts = {path: path.read_text(encoding="utf-8").split("\n") for path in SECTIONS}
    for row in catalog.INDICATORS:
        (path,) = [p for p, lines in texts.items() if any(re.match(rf"struct {row.cls}\b", x) for x in lines)]
        for field, member in fields:
            text = getattr(row, field)
            if isinstance(text, str):
                set_member(texts[path], row.cls, member or field, text)
    for path, lines in texts.items():
        old = path.read_text(encoding="utf-8")
        path.write_text("\n".join(lines), encoding="utf-8")
        # The house style decides where an initialiser's literals break.
        subprocess.run(["clang-format", "-i", str(path)], check=True)
        if path.read_text(encoding="utf-8") != old:
            print(f"wrote {path.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
