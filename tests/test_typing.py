"""The stubs as a type checker reads them: the examples and the calls of
tests/typing_cases.py pass mypy --strict and pyright's strict mode, and every
call marked there with an ignore comment is refused by both (each checker
reports an ignore comment that silences nothing)."""

import json
import os
import shutil
import subprocess
import sys

import pytest

from conftest import ROOT

FILES = [*sorted((ROOT / "examples").glob("*.py")), ROOT / "tests" / "typing_cases.py"]


def test_mypy_strict_passes_the_examples_and_the_cases(mypy_run):
    done = mypy_run("mypy", "--strict", "--no-incremental", "--cache-dir", os.devnull, *FILES)
    assert done.returncode == 0, done.stdout + done.stderr


def test_pyright_strict_passes_the_examples_and_the_cases(tmp_path):
    """pyright reads the repository's stubs from its stub path, ahead of any
    installed copy; it runs on the node.js that the test extra installs, and
    does not look for a newer version of itself."""
    pytest.importorskip("pyright")
    for name, package in (("vuzad_core", "vuzad_core-stubs"), ("_lib", "_lib-stubs")):
        shutil.copy(ROOT / "python" / package / "__init__.pyi", tmp_path / f"{name}.pyi")
    config = tmp_path / "pyrightconfig.json"
    config.write_text(
        json.dumps(
            {
                "stubPath": str(tmp_path),
                "typeCheckingMode": "strict",
                "reportUnnecessaryTypeIgnoreComment": "error",
            }
        )
    )
    done = subprocess.run(
        [sys.executable, "-m", "pyright", "--project", str(config), "--pythonpath", sys.executable, *map(str, FILES)],
        capture_output=True,
        text=True,
        timeout=300,
        cwd=tmp_path,
        env={**os.environ, "PYRIGHT_PYTHON_IGNORE_WARNINGS": "1"},
    )
    assert done.returncode == 0, done.stdout + done.stderr
