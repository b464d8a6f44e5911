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


@pytest.fixture
def mypy_run(tmp_path):
    """Runs a mypy module (`mypy`, `mypy.stubtest`) with the repository's stubs
    first on its path, as plain `vuzad_core.pyi` and `_lib.pyi`, so they are
    checked whether or not an installed copy exists; pandas ships no types of
    its own, so its untyped import is no error. Skips without mypy."""
    import os
    import pathlib
    import shutil
    import subprocess
    import sys

    pytest.importorskip("mypy")
    root = pathlib.Path(__file__).resolve().parent.parent
    shutil.copy(root / "python" / "vuzad_core-stubs" / "__init__.pyi", tmp_path / "vuzad_core.pyi")
    shutil.copy(root / "python" / "_lib-stubs" / "__init__.pyi", tmp_path / "_lib.pyi")
    (tmp_path / "mypy.ini").write_text("[mypy]\ndisable_error_code = import-untyped\n")

    def run(module, *args):
        config = "--mypy-config-file" if module == "mypy.stubtest" else "--config-file"
        return subprocess.run(
            [sys.executable, "-m", module, config, str(tmp_path / "mypy.ini"), *map(str, args)],
            capture_output=True, text=True, timeout=300, cwd=tmp_path,
            env={**os.environ, "MYPYPATH": str(tmp_path)})

    return run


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
