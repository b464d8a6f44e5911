"""What every case is given: the sizes and repeats, the data, the peers, and
the collected rows, floors and notes."""

import string
from dataclasses import dataclass, field

from .measure import best_of


FLOAT_FLOOR = "a list of n new floats (ndarray.tolist())"


@dataclass
class Goal:
    text: str
    value: float  # None when not measured
    limit: float
    unit: str  # "x" for a ratio, "ns/bar", "B/bar"
    below: bool

    def met(self):
        if self.value is None:
            return None
        return self.value < self.limit if self.below else self.value <= self.limit

    def line(self):
        met = self.met()
        mark = "n/a" if met is None else ("ok" if met else "MISSED")
        shown = "not measured" if self.value is None else f"{self.value:.2f} {self.unit}"
        bound = f"{'below' if self.below else 'at most'} {self.limit:g} {self.unit}"
        return f"  {mark:<6} {self.text:<64} {shown:>14}  ({bound})"


@dataclass
class Bench:
    market: object  # data.Market
    peers: object  # peers.Peers
    repeat: int  # runs per figure, the best counts
    slow_repeat: int  # runs per figure of a case that takes seconds
    quick: bool
    rows: list = field(default_factory=list)
    floors: dict = field(default_factory=dict)  # description -> key
    notes: list = field(default_factory=list)
    goals: list = field(default_factory=list)  # Goal, in the order set
    _list_floor: dict = field(default_factory=dict)

    def add(self, row):
        self.rows.append(row)
        return row

    def goal(self, text, value, limit, unit="x", below=False):
        """A target figure measured in this run: `value` at most `limit`
        (strictly below it with `below`); a missing value (a peer not
        installed) is reported as not measured."""
        self.goals.append(Goal(text, value, limit, unit, below))

    def note(self, text):
        self.notes.append(text)

    def floor_key(self, description):
        """The footnote key of a floor, given once per description."""
        if description not in self.floors:
            self.floors[description] = string.ascii_lowercase[len(self.floors)]
        return self.floors[description]

    def list_floor(self, array):
        """The cost of a list of len(array) new floats made from a float
        array: the least any call returning such a list can cost."""
        n = len(array)
        if n not in self._list_floor:
            self._list_floor[n] = best_of(self.repeat, array.tolist)[0]
        return self._list_floor[n], self.floor_key(FLOAT_FLOOR)
