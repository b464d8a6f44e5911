"""Loads the indicator module from the library file that also serves ``vuzad_core``.

The library exports two module entry points. This file finds that library
without importing ``vuzad_core``, loads it again under the name ``_lib``, and
replaces itself in ``sys.modules`` with the module it creates. The dynamic
loader hands back the copy already loaded, so both modules share one set of
type objects.
"""

import importlib.machinery as _machinery
import importlib.util as _util
import sys as _sys


def _load():
    found = _util.find_spec("vuzad_core")
    if found is None or not found.origin:
        raise ImportError("the library file of vuzad_core was not found", name="_lib")
    loader = _machinery.ExtensionFileLoader("_lib", found.origin)
    spec = _util.spec_from_file_location("_lib", found.origin, loader=loader)
    module = _util.module_from_spec(spec)
    loader.exec_module(module)
    _sys.modules["_lib"] = module
    return module


_load()
