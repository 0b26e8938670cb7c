"""The pytest plugin: a fresh simulated terminal for every test.

The library is one instance per process and reads its settings once, so a
fresh terminal needs a fresh process. Every test that uses the
``vynhw_terminal`` fixture (or ``vynhw_library``, which starts the library on
it), or that carries the ``vynhw_process`` marker, runs in a child process
forked for it alone; its reports come back to the main process as usual. The
main process never loads the library's state, so each child starts clean.

Fixtures:

- ``vynhw_terminal``: a :class:`vynhw.sim.Terminal` built from the test's
  ``vynhw_scenario`` marker (the Terminal's arguments:
  ``@pytest.mark.vynhw_scenario(revision="Ver. TM10J01", barcodes=[(0x01, "ABC1")])``),
  in the test's temporary folder;
- ``vynhw_library``: the started :class:`vynhw.Library` on that terminal.

Installed by ``cmake --install``, the plugin is registered with pytest as the
entry point ``vynhw``; from the source tree, name it with
``-p vynhw.pytest_plugin`` or ``pytest_plugins = ["vynhw.pytest_plugin"]``.
"""

from __future__ import annotations

import os
import pickle
import signal
import sys
import traceback
from typing import Any, Iterator, List

import pytest
from _pytest.reports import TestReport
from _pytest.runner import runtestprotocol

from .library import Library
from .sim import Terminal

_OWN_PROCESS_FIXTURES = ("vynhw_terminal", "vynhw_library")
_CHILD_FAILED = 3


def pytest_configure(config: pytest.Config) -> None:
    config.addinivalue_line(
        "markers",
        "vynhw_scenario(scenario_file=None, **keywords): the simulated terminal of the "
        "vynhw_terminal fixture, as vynhw.sim.Terminal's arguments",
    )
    config.addinivalue_line(
        "markers", "vynhw_process: run the test in a process of its own, as every test "
        "using vynhw_terminal runs",
    )


@pytest.fixture
def vynhw_terminal(request: pytest.FixtureRequest, tmp_path: Any) -> Iterator[Terminal]:
    """A simulated terminal of the test's own, from its ``vynhw_scenario`` marker."""
    marker = request.node.get_closest_marker("vynhw_scenario")
    args = marker.args if marker else ()
    keywords = dict(marker.kwargs) if marker else {}
    keywords.setdefault("folder", tmp_path / "terminal")
    with Terminal(*args, **keywords) as terminal:
        yield terminal


@pytest.fixture
def vynhw_library(vynhw_terminal: Terminal) -> Iterator[Library]:
    """The library started on the test's terminal."""
    with vynhw_terminal.library() as library:
        yield library


def _needs_own_process(item: pytest.Item) -> bool:
    names = getattr(item, "fixturenames", ())
    return any(name in names for name in _OWN_PROCESS_FIXTURES) or (
        item.get_closest_marker("vynhw_process") is not None
    )


def _leave_the_main_processes_fixtures(item: pytest.Item) -> None:
    """In the child: what the main process set up before the fork is its own to
    tear down; the child tears down only what it sets up itself."""
    state = getattr(item.session, "_setupstate", None)
    for finalizers, _ in getattr(state, "stack", {}).values():
        finalizers.clear()
    manager = getattr(item.session, "_fixturemanager", None)
    for definitions in getattr(manager, "_arg2fixturedefs", {}).values():
        for definition in definitions:
            if definition.cached_result is not None:
                getattr(definition, "_finalizers", []).clear()


def _run_child(item: pytest.Item, write_end: int) -> None:
    code = 0
    try:
        _leave_the_main_processes_fixtures(item)
        # No next item: everything the child set up is torn down in it.
        reports = runtestprotocol(item, log=False)
        hook = item.config.hook
        payload = pickle.dumps(
            [hook.pytest_report_to_serializable(config=item.config, report=r) for r in reports]
        )
        view = memoryview(payload)
        while view:
            view = view[os.write(write_end, view):]
    except BaseException:
        traceback.print_exc()
        code = _CHILD_FAILED
    finally:
        sys.stdout.flush()
        sys.stderr.flush()
        os._exit(code)


def _child_failure(item: pytest.Item, status: int) -> TestReport:
    if os.WIFSIGNALED(status):
        number = os.WTERMSIG(status)
        how = f"ended by signal {number} ({signal.Signals(number).name})"
    else:
        how = f"exited with status {os.WEXITSTATUS(status)}"
    return TestReport(
        item.nodeid,
        item.location,
        {name: 1 for name in item.keywords},
        "failed",
        f"the test's own process {how} before it reported",
        "call",
    )


def _run_in_own_process(item: pytest.Item) -> List[TestReport]:
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        _run_child(item, write_end)
    os.close(write_end)
    chunks = []
    while True:
        chunk = os.read(read_end, 1 << 16)
        if not chunk:
            break
        chunks.append(chunk)
    os.close(read_end)
    _, status = os.waitpid(pid, 0)
    payload = b"".join(chunks)
    if not payload or status != 0:
        return [_child_failure(item, status)]
    hook = item.config.hook
    return [hook.pytest_report_from_serializable(config=item.config, data=d) for d in pickle.loads(payload)]


@pytest.hookimpl(tryfirst=True)
def pytest_runtest_protocol(item: pytest.Item, nextitem: Any) -> Any:
    if not _needs_own_process(item) or not hasattr(os, "fork"):
        return None
    hook = item.ihook
    hook.pytest_runtest_logstart(nodeid=item.nodeid, location=item.location)
    for report in _run_in_own_process(item):
        hook.pytest_runtest_logreport(report=report)
    hook.pytest_runtest_logfinish(nodeid=item.nodeid, location=item.location)
    # The main process set up nothing for this test; what earlier tests set up
    # there is torn down as their next test needs, as after any test.
    item.session._setupstate.teardown_exact(nextitem)
    return True
