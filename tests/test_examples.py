"""Every example runs, and type-checks against the stubs."""
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
EXAMPLES = sorted((ROOT / "examples").glob("*.py"))


@pytest.mark.parametrize("script", EXAMPLES, ids=lambda p: p.name)
def test_example_runs(script):
    done = subprocess.run([sys.executable, str(script)], capture_output=True, text=True, timeout=120,
                          env={**os.environ, "NO_COLOR": "1"})
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip()


def test_examples_type_check_against_the_stubs(tmp_path):
    """mypy on the examples with the repository's stubs first on its path, so
    the stubs are checked whether or not an installed copy exists."""
    pytest.importorskip("mypy")
    shutil.copy(ROOT / "python" / "vuzad_core-stubs" / "__init__.pyi", tmp_path / "vuzad_core.pyi")
    shutil.copy(ROOT / "python" / "_lib-stubs" / "__init__.pyi", tmp_path / "_lib.pyi")
    done = subprocess.run(
        [sys.executable, "-m", "mypy", "--no-incremental", "--cache-dir", os.devnull,
         # pandas ships no types of its own
         "--disable-error-code=import-untyped", *map(str, EXAMPLES)],
        capture_output=True, text=True, timeout=300, cwd=tmp_path, env={**os.environ, "MYPYPATH": str(tmp_path)})
    assert done.returncode == 0, done.stdout + done.stderr
