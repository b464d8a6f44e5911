"""What every case is given: the sizes and repeats, the data, the peers, and
the collected rows, floors and notes."""

import string
from dataclasses import dataclass, field

from .measure import best_of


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
    _list_floor: dict = field(default_factory=dict)

    def add(self, row):
        self.rows.append(row)
        return row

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
        return self._list_floor[n], self.floor_key("a list of n new floats (ndarray.tolist())")
