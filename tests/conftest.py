import contextlib
import datetime as dt
import pathlib
import re

import pytest

UTC = dt.timezone.utc


def utc(*args):
    """A timezone-aware UTC datetime."""
    return dt.datetime(*args, tzinfo=UTC)


@contextlib.contextmanager
def internal_fault(message=None):
    """Expects the library's panic exception (a BaseException subclass that no
    module exports), optionally with exactly `message`."""
    with pytest.raises(BaseException) as info:
        yield info
    assert type(info.value).__name__ == "InternalFault", repr(info.value)
    assert not isinstance(info.value, Exception)
    if message is not None:
        assert str(info.value) == message


ROOT = pathlib.Path(__file__).resolve().parent.parent


def committed_table(path):
    """The Unicode version stated at the top of a committed table file (a path
    below the source root) and its range tables: name -> [(first, last)]."""
    text = (ROOT / path).read_text(encoding="ascii")
    version = re.match(r"// Unicode (\d+\.\d+\.\d+):", text).group(1)
    tables = {}
    for name, body in re.findall(r"constexpr \w+ (\w+)\[\] = \{(.*?)\};", text, re.S):
        tables[name] = [(int(lo, 16), int(hi, 16)) for lo, hi in re.findall(r"\{(0x[0-9A-F]+), (0x[0-9A-F]+)\}", body)]
    return version, tables
