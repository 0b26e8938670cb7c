"""Where the package finds its library: installed by cmake --install into a prefix of its
own and used from outside the source tree, from the source tree, or where VYNHW_LIBRARY says;
and where cmake --install puts the package."""

import importlib.util
import json
import re
import subprocess
import sys

import pytest

import support

INSTALL_DIR_SPEC = importlib.util.spec_from_file_location(
    "install_dir", support.ROOT / "python" / "cmake" / "install_dir.py")
install_dir = importlib.util.module_from_spec(INSTALL_DIR_SPEC)
INSTALL_DIR_SPEC.loader.exec_module(install_dir)

READ_FIRST_BARCODE = """
import json, sys
sys.path.insert(0, sys.argv[1])
import vynhw
with vynhw.Library() as lib:
    lib.configure(lib.default_configuration())
    barcode = lib.read()
print(json.dumps({"package": vynhw.__file__, "library": str(vynhw.library_path()),
                  "origin": vynhw.library_origin(), "read": barcode.text}))
"""

INSTALLED_PLUGIN_TEST = """
import pytest

@pytest.mark.vynhw_scenario(barcodes=[(0x01, "INSTALLED")])
def test_the_fixture_of_the_installed_plugin(vynhw_library):
    vynhw_library.configure(vynhw_library.default_configuration())
    assert vynhw_library.read().text == "*INSTALLED*"
"""


def cache_value(name):
    text = (support.BUILD / "CMakeCache.txt").read_text()
    return re.search(rf"^{name}:\w+=(.*)$", text, re.MULTILINE).group(1)


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    prefix = tmp_path_factory.mktemp("installed") / "prefix"
    subprocess.run(["cmake", "--install", str(support.BUILD), "--prefix", str(prefix)],
                   check=True, capture_output=True, timeout=support.PROCESS_TIMEOUT_S)
    return prefix


def outside_the_tree(prefix, **changes):
    """An environment that knows neither the source tree nor this build."""
    return support.python_environment(PYTHONPATH=str(prefix / cache_value("VYNHW_PYTHON_INSTALL_DIR")),
                                      VYNHW_LIBRARY=None, **changes)


def test_the_installed_package_reads_outside_the_source_tree(prefix, tmp_path):
    settings = tmp_path / "settings.ini"
    settings.write_text(f"[sim]\nscenario = {prefix}/share/doc/VynHw/examples/demo.scn\n")
    python_dir = prefix / cache_value("VYNHW_PYTHON_INSTALL_DIR")
    done = subprocess.run(
        [sys.executable, "-I", "-c", READ_FIRST_BARCODE, str(python_dir)], cwd=tmp_path,
        env=outside_the_tree(prefix, VYNHW_SETTINGS=str(settings)),
        capture_output=True, text=True, timeout=support.PROCESS_TIMEOUT_S,
    )
    assert done.returncode == 0, done.stderr
    found = json.loads(done.stdout)
    assert found["package"] == str(python_dir / "vynhw" / "__init__.py")
    assert found["library"] == str(prefix / cache_value("CMAKE_INSTALL_LIBDIR") / "libVynHw.so.1")
    assert (found["origin"], found["read"]) == ("installed", "*VYN428*")


def test_the_installed_plugin_is_found_by_its_entry_point(prefix, tmp_path):
    (tmp_path / "test_installed.py").write_text(INSTALLED_PLUGIN_TEST)
    done = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "test_installed.py"],
        cwd=tmp_path, env=outside_the_tree(prefix), capture_output=True, text=True,
        timeout=support.PROCESS_TIMEOUT_S,
    )
    assert done.returncode == 0, done.stdout + done.stderr
    assert "1 passed" in done.stdout


def test_the_installed_examples_run(prefix, tmp_path):
    done = subprocess.run(
        [sys.executable, str(prefix / "share/doc/VynHw/examples/python/read.py"), "--scenario",
         str(prefix / "share/doc/VynHw/examples/demo.scn"), "--count", "1"],
        cwd=tmp_path, env=outside_the_tree(prefix), capture_output=True, text=True,
        timeout=support.PROCESS_TIMEOUT_S,
    )
    assert done.returncode == 0, done.stderr
    assert "'*VYN428*'" in done.stdout


# site.getsitepackages() of Debian's python3.11 and of Fedora's python3.12.
DEBIAN_SITE = ["/usr/local/lib/python3.11/dist-packages", "/usr/lib/python3/dist-packages",
               "/usr/lib/python3.11/dist-packages"]
FEDORA_SITE = ["/usr/local/lib64/python3.12/site-packages",
               "/usr/local/lib/python3.12/site-packages", "/usr/lib64/python3.12/site-packages",
               "/usr/lib/python3.12/site-packages"]


@pytest.mark.parametrize("prefix, site_folders, folder", [
    ("/usr/local", DEBIAN_SITE, "lib/python3.11/dist-packages"),
    ("/usr", DEBIAN_SITE, "lib/python3/dist-packages"),  # not local/lib/..., which is /usr/local's
    ("/usr/", DEBIAN_SITE, "lib/python3/dist-packages"),
    ("/usr/local", FEDORA_SITE, "lib64/python3.12/site-packages"),
    ("/opt/vynhw", DEBIAN_SITE, "FALLBACK"),  # a prefix Python does not look in
    ("/usr/lib", DEBIAN_SITE, "FALLBACK"),
    ("/", DEBIAN_SITE, "FALLBACK"),
])
def test_the_package_goes_where_python_looks_in_the_prefix(prefix, site_folders, folder):
    assert install_dir.relative_site_folder(prefix, site_folders, "FALLBACK") == folder


def python_says(code, **changes):
    return subprocess.run([sys.executable, "-c", code], cwd="/",
                          env=support.python_environment(**changes), capture_output=True,
                          text=True, timeout=support.PROCESS_TIMEOUT_S)


@pytest.mark.skipif(support.BUILD != support.ROOT / "build" / "release",
                    reason="the source tree's own build is build/release")
def test_from_the_source_tree_the_package_loads_the_release_build():
    done = python_says("import vynhw; print(vynhw.library_path(), vynhw.library_origin())",
                       VYNHW_LIBRARY=None)
    assert done.stdout.split() == [str(support.LIBRARY), "build", "tree"]


def test_a_library_named_by_vynhw_library_is_the_only_choice(tmp_path):
    missing = tmp_path / "libVynHw.so.1"
    done = python_says("import vynhw; vynhw.library_path()", VYNHW_LIBRARY=str(missing))
    assert done.returncode == 1
    assert f"no libVynHw found: {missing} (VYNHW_LIBRARY): no such file" in done.stderr
    done = python_says("import runpy; runpy.run_module('vynhw', run_name='__main__')")
    assert f"library: {support.LIBRARY} (VYNHW_LIBRARY)" in done.stdout
