"""The line format of settings, scenario and configuration files, as the library reads it.

``#`` or ``;`` starts a comment at the start of a line or after a blank,
outside double quotes; ``[section]`` starts a section; every other line that
is not blank is ``key = value``. Sections and keys compare without regard to
case; values keep their case, and one pair of surrounding quotes is removed.
"""

from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path
from typing import Iterator, List, Optional

#: Files of this format are read only up to this size, as the library does.
TEXT_FILE_LIMIT = 1 << 20

_BLANKS = " \t\r"


@dataclass(frozen=True)
class Line:
    """One line that is not blank or a comment."""

    number: int
    #: The section it belongs to, folded to lower case ("" before any section).
    section: str
    #: For a ``[section]`` line: None. Otherwise the key as written, trimmed.
    key: Optional[str]
    #: The value, trimmed, comment removed, quotes kept.
    value: str
    #: Why the line is not ``key = value`` or ``[section]`` ("" when it is).
    problem: str = ""


def without_comment(line: str) -> str:
    """The line up to a ``#`` or ``;`` that starts it or follows a blank, outside quotes."""
    quoted = False
    i = 0
    while i < len(line):
        c = line[i]
        if quoted:
            if c == "\\":
                i += 1
            elif c == '"':
                quoted = False
        elif c == '"':
            quoted = True
        elif c in "#;" and (i == 0 or line[i - 1] in _BLANKS):
            return line[:i]
        i += 1
    return line


def unquote(value: str) -> str:
    """The value without one pair of surrounding double quotes."""
    if len(value) >= 2 and value[0] == '"' and value[-1] == '"':
        return value[1:-1]
    return value


def read_lines(text: str) -> Iterator[Line]:
    """The lines of ``text`` that are not blank or comments, in order."""
    section = ""
    for number, raw_line in enumerate(text.split("\n"), start=1):
        line = without_comment(raw_line).strip()
        if not line:
            continue
        if line.startswith("["):
            if not line.endswith("]"):
                section = "["  # what follows a broken header belongs to no section
                yield Line(number, section, None, "", "a section header ends with ']'")
                continue
            section = line[1:-1].strip().lower()
            yield Line(number, section, None, "")
            continue
        key, equals, value = line.partition("=")
        if not equals or not key.strip():
            yield Line(number, section, None, "", "expected key = value")
            continue
        yield Line(number, section, key.strip(), value.strip())


def read_file(path: Path) -> Optional[str]:
    """The text of a regular file within the size limit, or None."""
    try:
        if not path.is_file() or path.stat().st_size > TEXT_FILE_LIMIT:
            return None
        # utf-8-sig: a byte order mark before the first line is skipped, as the library does.
        return path.read_text(encoding="utf-8-sig", errors="replace")
    except OSError:
        return None


def last_value(text: str, section: str, key: str) -> Optional[str]:
    """The last value given to ``key`` in ``section`` (both compared without case), unquoted."""
    found = None
    for line in read_lines(text):
        if line.key is not None and line.section == section and line.key.lower() == key:
            found = unquote(line.value)
    return found


YES_WORDS = ("yes", "true", "on", "1")


def is_yes(value: Optional[str]) -> bool:
    """Whether a yes/no value says yes."""
    return value is not None and value.strip().lower() in YES_WORDS


def entries(text: str) -> List[Line]:
    """Every ``key = value`` line."""
    return [line for line in read_lines(text) if line.key is not None]
