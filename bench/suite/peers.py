"""The peer libraries, each imported on first use; one that cannot be imported
is reported once and its cells read "not installed"."""

import importlib
import os
import time

# backtesting.py draws a progress bar per run on standard error.
os.environ.setdefault("TQDM_DISABLE", "1")

PEERS = {
    # name in the table: (module, package in bench/requirements.txt)
    "TA-Lib": ("talib", "ta-lib"),
    "talipp": ("talipp.indicators", "talipp"),
    "backtesting.py": ("backtesting", "backtesting"),
    "vectorbt": ("vectorbt", "vectorbt"),
}


class Peers:
    def __init__(self):
        self.modules = {}
        self.missing = {}
        self.import_seconds = {}

    def get(self, name):
        """The peer's module, or None when it cannot be imported."""
        if name in self.modules:
            return self.modules[name]
        if name in self.missing:
            return None
        module_name, _ = PEERS[name]
        start = time.perf_counter()
        try:
            module = importlib.import_module(module_name)
        except Exception as e:  # any failure to import makes the peer absent
            self.missing[name] = f"{type(e).__name__}: {e}"
            return None
        self.import_seconds[name] = time.perf_counter() - start
        self.modules[name] = module
        return module

    def version(self, name):
        module = self.modules.get(name)
        if module is None:
            return None
        try:
            from importlib.metadata import version

            return version(PEERS[name][1])
        except Exception:
            return getattr(module, "__version__", "?")
