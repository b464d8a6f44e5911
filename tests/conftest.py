import contextlib
import datetime as dt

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
