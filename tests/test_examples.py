"""Every example runs (tests/test_typing.py type-checks them)."""

import multiprocessing
import os
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
EXAMPLES = sorted((ROOT / "examples").glob("*.py"))


@pytest.mark.parametrize("script", EXAMPLES, ids=lambda p: p.name)
def test_example_runs(script):
    done = subprocess.run(
        [sys.executable, str(script)], capture_output=True, text=True, timeout=120, env={**os.environ, "NO_COLOR": "1"}
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip()


def test_readme_quick_start_code_runs():
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    code = readme.partition("## Quick start")[2].partition("```python\n")[2].partition("```")[0]
    done = subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True, timeout=120, env={**os.environ, "NO_COLOR": "1"}
    )
    assert done.returncode == 0, done.stderr
    assert "| Net Profit" in done.stdout


def run_sweep(symbols, *options, timeout):
    """The sweep example on a small grid of two workers."""
    grid = ["--bars", "300", "--fast", "5:8", "--slow", "20:24", "--workers", "2"]
    script = str(ROOT / "examples" / "parameter_sweep.py")
    command = [sys.executable, script, "--symbols", symbols, *grid, *options]
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout)


@pytest.mark.parametrize("method", ["fork", "spawn"])
def test_parameter_sweep_gives_the_serial_figures_across_processes(method):
    """The sweep on a small grid, with workers that load their own bars; the
    script itself asserts that both ways give the same figures."""
    if method not in multiprocessing.get_all_start_methods():
        pytest.skip(f"no {method} start method here")
    done = run_sweep("ACME", "--start-method", method, timeout=120)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0] == "ACME: 12 runs of SMA(fast) x SMA(slow) over 300 daily bars"
    assert lines[1].startswith("serial: ")
    assert lines[2].startswith(f"2 worker processes ({method}): ")
    assert lines[3] == "best by net profit:"
    assert len(lines) == 9 and all(line.startswith("  SMA(") for line in lines[4:])


def test_parameter_sweep_gives_the_serial_figures_on_dask():
    """The sweep over two symbols on a local Dask cluster of two worker
    processes, on loopback; the script asserts that it gives the serial
    figures, and shuts the cluster down before it prints them."""
    pytest.importorskip("dask.distributed")
    done = run_sweep("ACME,BOLT", "--dask", timeout=240)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0] == "ACME, BOLT: 24 runs of SMA(fast) x SMA(slow) over 300 daily bars each"
    assert lines[3].startswith("Dask, 2 worker processes of 1 thread: ")
    assert lines[4] == "best by net profit:"
    # No task's object freed on a thread it does not belong to.
    assert "unsendable" not in done.stderr, done.stderr
