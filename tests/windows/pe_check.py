"""pe_check.py BIN: checks the PE headers of every .exe and .dll in a Windows build's bin folder.

Every file must be built for the build's processor (KB_WIN_ARCH in the build's CMakeCache.txt:
i686 gives 32-bit x86 files, x86_64 64-bit ones). kavreltoxml.exe must be a GUI program, so
Windows opens no console window and no taskbar button for it; every other program is a
console program; PVRUSB.DLL must be a DLL. kavreltoxml.exe must carry its own icon (the icon
group MAINICON in its resources, which Explorer shows and the tray loads). One line per file; exit status 1 on any mismatch."""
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


RT_GROUP_ICON = 14
ICON_OWNERS = {"kavreltoxml.exe": "MAINICON"}  # programs with an icon of their own, by resource name


def icon_group_names(path):
    """The names of the icon groups in a PE file's resources (empty when it has none)."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)  # data directory 2: resources
    if rsrc_rva == 0:
        return []
    table = optional + optional_size
    for i in range(sections):
        _, vsize, va, raw_size, raw_ptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if va <= rsrc_rva < va + max(vsize, raw_size):
            base = raw_ptr + (rsrc_rva - va)
            break
    else:
        return []

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, base + offset + 12)
        for k in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * k)
            yield name, target

    def name_text(name):
        if not name & 0x80000000:
            return name
        at = base + (name & 0x7FFFFFFF)
        length, = struct.unpack_from("<H", data, at)
        return data[at + 2:at + 2 + 2 * length].decode("utf-16-le")

    for kind, target in entries(0):
        if kind == RT_GROUP_ICON and target & 0x80000000:
            return [name_text(name) for name, _ in entries(target & 0x7FFFFFFF)]
    return []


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
    if name in ICON_OWNERS and ICON_OWNERS[name] not in icon_group_names(path):
        found.append("no icon resource %s" % ICON_OWNERS[name])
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
