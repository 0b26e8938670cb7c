"""How long a polling loop over an export may go on.

``LSCHwGetDecodeResult`` and ``LSCHwGetCalibResult`` each wait a fixed time
for the engine's first byte (32 ms and 10 ms) before they report that nothing
came. On the simulated terminal those waits are the library's own and move
the virtual clock, so a time limit is counted in them: a loop may make
``ceil(timeout / wait)`` calls that find nothing, whatever the wall clock
says, and a silent engine costs no real time. On the host the limit is real
time on the monotonic clock, and a call that comes back sooner than its wait
(a closed or hung-up port) is followed by a pause to the end of that wait, so
the loop never spins.
"""

from __future__ import annotations

import math
import time


class PollBudget:
    """The calls a loop may still make before its time limit runs out."""

    def __init__(self, timeout_s: float, wait_s: float, simulated: bool) -> None:
        if timeout_s < 0:
            raise ValueError(f"a time limit of {timeout_s} s")
        self._simulated = simulated
        self._wait_s = wait_s
        # A limit shorter than one wait still makes one call.
        self._calls_left = max(1, math.ceil(timeout_s / wait_s - 1e-9))
        self._deadline = time.monotonic() + timeout_s
        self._call_began = self._deadline

    def call_begins(self) -> None:
        """Marks the start of one call of the export."""
        self._call_began = time.monotonic()

    def nothing_came(self) -> bool:
        """After a call that found nothing: whether another one may be made."""
        if self._simulated:
            self._calls_left -= 1
            return self._calls_left > 0
        now = time.monotonic()
        rest = min(self._call_began + self._wait_s, self._deadline) - now
        if rest > 0:
            time.sleep(rest)
        return time.monotonic() < self._deadline
