"""Where the vynhw package is installed, relative to the install prefix: the folder of the
prefix where the Python that runs this looks for packages, printed for CMake.

    python3 install_dir.py PREFIX FALLBACK

FALLBACK is printed for a prefix this Python does not look in (then PYTHONPATH must name it).
"""

import re
import site
import sys

# A site folder of a prefix: lib/python3.11/dist-packages (Debian, under /usr/local),
# lib/python3/dist-packages (Debian, under /usr), lib64/python3.12/site-packages (Fedora).
SITE_FOLDER = re.compile(r"lib(32|64)?/python3[^/]*/(dist|site)-packages")


def relative_site_folder(prefix, site_folders, fallback):
    """The first of `site_folders` inside `prefix`, relative to it, or `fallback`."""
    base = prefix.rstrip("/") + "/"
    for folder in site_folders:
        relative = folder[len(base):] if folder.startswith(base) else ""
        if SITE_FOLDER.fullmatch(relative):
            return relative
    return fallback


if __name__ == "__main__":
    print(relative_site_folder(sys.argv[1], site.getsitepackages(), sys.argv[2]))
