"""pe_check.py BIN: checks the PE headers of every .exe and .dll in a Windows build's bin folder.

Every file must be built for the build's processor (KB_WIN_ARCH in the build's CMakeCache.txt:
i686 gives 32-bit x86 files, x86_64 64-bit ones). kavreltoxml.exe must be a GUI program, so
Windows opens no console window and no taskbar button for it; every other program is a
console program; PVRUSB.DLL must be a DLL. One line per file; exit status 1 on any mismatch."""
import os
import struct
import sys

MACHINES = {"i686": (0x014C, 0x10B, "x86 (32-bit)"), "x86_64": (0x8664, 0x20B, "x86-64")}
SUBSYSTEMS = {2: "GUI", 3: "console"}
GUI_PROGRAMS = {"kavreltoxml.exe"}
REQUIRED = ("kavreltoxml.exe", "boxferry.exe", "PVRUSB.DLL")
IMAGE_FILE_DLL = 0x2000


def headers(path):
    """(machine, optional header magic, subsystem, characteristics) of a PE file."""
    with open(path, "rb") as f:
        data = f.read(4096)
    if data[:2] != b"MZ":
        raise ValueError("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    machine, = struct.unpack_from("<H", data, pe + 4)
    characteristics, = struct.unpack_from("<H", data, pe + 22)
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    subsystem, = struct.unpack_from("<H", data, optional + 68)  # the same offset in PE32 and PE32+
    return machine, magic, subsystem, characteristics


def problems(name, path, arch):
    machine, magic, subsystem, characteristics = headers(path)
    want_machine, want_magic, arch_text = MACHINES[arch]
    found = []
    if (machine, magic) != (want_machine, want_magic):
        found.append("machine 0x%04X/0x%X, not %s" % (machine, magic, arch_text))
    if name.lower().endswith(".dll"):
        if not characteristics & IMAGE_FILE_DLL:
            found.append("not marked as a DLL")
    else:
        want = 2 if name in GUI_PROGRAMS else 3
        if subsystem != want:
            found.append("subsystem %s, not %s" % (SUBSYSTEMS.get(subsystem, subsystem), SUBSYSTEMS[want]))
    found_arch = next((text for m, _, text in MACHINES.values() if m == machine), "machine 0x%04X" % machine)
    kind = "DLL" if name.lower().endswith(".dll") else SUBSYSTEMS.get(subsystem, "subsystem %d" % subsystem)
    return found, "%s %s" % (found_arch, kind)


def main():
    bin_dir = sys.argv[1]
    cache = os.path.join(bin_dir, os.pardir, "CMakeCache.txt")
    with open(cache) as f:
        arch = next(line.split("=", 1)[1].strip() for line in f if line.startswith("KB_WIN_ARCH:"))
    names = sorted(n for n in os.listdir(bin_dir) if n.lower().endswith((".exe", ".dll")))
    failed = ["%s: missing" % n for n in REQUIRED if n not in names]
    for name in names:
        found, what = problems(name, os.path.join(bin_dir, name), arch)
        print("pe_check: %s: %s%s" % (name, what, "".join("; " + p for p in found)))
        failed += ["%s: %s" % (name, p) for p in found]
    if failed:
        print("pe_check: %d wrong in %s: %s" % (len(failed), bin_dir, ", ".join(failed)), file=sys.stderr)
        sys.exit(1)
    print("pe_check: %d files in %s are right for %s" % (len(names), bin_dir, arch))


if __name__ == "__main__":
    main()
