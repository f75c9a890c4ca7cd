#!/usr/bin/env python3
"""Sets the Installed-Size field of Debian packages to the room their files take.

Usage: installed_size.py PACKAGE.deb...

Each package is unpacked and built again with the field computed as dpkg-gencontrol does:
every regular file counts its size in KiB rounded up, every other entry (folder, link) 1 KiB.
The files, their owners and modes stay as they are."""

import os
import shutil
import subprocess
import sys
import tempfile


def installed_size(root):
    total = 0
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not (folder == root and d == "DEBIAN")]
        for name in dirs + files:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                total += (os.lstat(path).st_size + 1023) // 1024
            else:
                total += 1
    return total


def fix(deb):
    work = tempfile.mkdtemp(prefix="installed_size_")
    try:
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-R", deb, root], check=True)
        control_path = os.path.join(root, "DEBIAN", "control")
        with open(control_path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        size = installed_size(root)
        lines = [("Installed-Size: %d" % size) if line.startswith("Installed-Size:") else line for line in lines]
        with open(control_path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        rebuilt = os.path.join(work, "package.deb")
        subprocess.run(["dpkg-deb", "--root-owner-group", "-b", root, rebuilt], check=True, stdout=subprocess.DEVNULL)
        shutil.move(rebuilt, deb)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for deb in sys.argv[1:]:
        fix(deb)


if __name__ == "__main__":
    main()
