"""The committed Unicode tables: one stated version, regenerated only on
purpose, and only from an interpreter with that version."""

import importlib
import sys
import unicodedata

import pytest

from conftest import ROOT, committed_table

TABLES = [
    ("gen_text_escape", "src/market/text_escape_table.inc"),
    ("gen_display_width", "src/console/display_width_table.inc"),
]


@pytest.fixture
def tools(monkeypatch):
    """Imports a generator of tools/ by name."""
    monkeypatch.syspath_prepend(str(ROOT / "tools"))
    return importlib.import_module


@pytest.mark.parametrize("tool, path", TABLES)
def test_each_table_states_the_one_unicode_version(tools, tool, path):
    version, tables = committed_table(path)
    assert version == tools("unicode_tables").UNICODE_VERSION
    for ranges in tables.values():
        # Sorted and disjoint, as the native binary search needs them.
        assert ranges and all(lo <= hi < next_lo for (lo, hi), (next_lo, _) in zip(ranges, ranges[1:] + [(1 << 21, 0)]))


@pytest.mark.parametrize("tool, path", TABLES)
def test_regenerating_from_the_stated_version_changes_nothing(tools, tool, path):
    version, _ = committed_table(path)
    if unicodedata.unidata_version != version:
        pytest.skip(f"this interpreter has Unicode {unicodedata.unidata_version}, the tables {version}")
    assert tools(tool).render() == (ROOT / path).read_text(encoding="ascii")


def test_a_generator_refuses_another_unicode_version_unless_forced(tools, monkeypatch, tmp_path, capsys):
    unicode_tables = tools("unicode_tables")
    monkeypatch.setattr(unicode_tables, "UNICODE_VERSION", "1.1.0")
    out = tmp_path / "table.inc"

    def render():
        return f"// Unicode {unicodedata.unidata_version}\n"

    monkeypatch.setattr(sys, "argv", ["gen_x.py", str(out)])
    with pytest.raises(SystemExit) as info:
        unicode_tables.main("gen_x.py", "unused.inc", render)
    assert f"unicodedata is Unicode {unicodedata.unidata_version}" in str(info.value)
    assert "stated as Unicode 1.1.0" in str(info.value) and not out.exists()
    monkeypatch.setattr(sys, "argv", ["gen_x.py", "--force", str(out)])
    unicode_tables.main("gen_x.py", "unused.inc", render)
    assert out.read_text() == render()
    assert "as forced" in capsys.readouterr().err
