"""What the boxferry end-to-end scripts share: the program under test, the emulated receiver's
settings, a test case with a fresh PC and receiver disk folder, and the fixed output lines."""

import os
import pty
import re
import resource
import select
import shutil
import subprocess
import tempfile
import time
import unittest

BIN = os.environ.get("BOXFERRY_BIN") or os.path.join(os.environ.get("KB_BIN_DIR", ""), "boxferry")
# The emulated receiver's packet byte order for this run ("big" or "little"); every test runs
# in both, so a field the copier writes by hand instead of through the library shows up.
BYTEORDER = os.environ.get("BOXFERRY_E2E_BYTEORDER", "big")

STATUS_PLAIN = "Status: Turbo Mode = [OFF], Assist Mode = [OFF], Buffer Size = [2097152 Byte]"
DETECTED = ["Try to detect PVR device...", "PVR device found. Ready to copy file."]
# One line of the emulator's packet trace (PVRSIM_TRACE): direction, command code, length.
TRACE_LINE = re.compile(r"^(recv|send) 0x([0-9a-f]{4}) (\d+)$")
DONE = re.compile(r"^Copy done: (\d+ hour )?(\d+ min )?(\d+ sec )?(\d+ msec )?\(\d+ msec\)$")


def partial_name(name):
    """The hidden name a PC destination grows under: ".boxferry-" and the 64-bit FNV-1a hash of
    the destination's name (its bytes as the file system holds them) in hexadecimal."""
    h = 14695981039346656037
    for b in name.encode():
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return ".boxferry-%016x.part" % h


def payload(size, seed):
    """Deterministic bytes that differ from file to file."""
    block = bytes((i * 131 + seed * 17 + (i >> 8)) & 0xFF for i in range(4096))
    return (block * (size // len(block) + 1))[:size]


class BoxferryCase(unittest.TestCase):
    def setUp(self):
        if not BIN or not os.path.exists(BIN):
            self.fail("BOXFERRY_BIN must name the built boxferry program")
        self.tmp = tempfile.mkdtemp(prefix="boxferry_e2e_")
        self.pc_in = self.mk("in")
        self.pc_out = self.mk("out")
        self.disk = os.path.join(self.tmp, "disk")
        self.data = os.path.join(self.disk, "DataFiles")
        os.makedirs(self.data)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def mk(self, name):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, exist_ok=True)
        return path

    def put(self, folder, name, content, mtime=None):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(content)
        if mtime is not None:
            stamp = mtime.timestamp()
            os.utime(path, (stamp, stamp))
        return path

    def read(self, folder, name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    def env(self, disk=True, faults=None, trace=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("PVRSIM_")}
        if disk:
            env["PVRSIM_DISK"] = self.disk if disk is True else disk
        if faults:
            env["PVRSIM_FAULTS"] = faults
        if trace:
            env["PVRSIM_TRACE"] = trace
        env["PVRSIM_BYTEORDER"] = BYTEORDER
        return env

    def run_boxferry(self, *args, faults=None, disk=True, trace=None, cwd=None, binary=None, timeout=120,
                     address_space=None):
        """Runs the program; address_space limits its virtual memory (bytes)."""
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        proc = subprocess.run([binary or BIN, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=self.env(disk, faults, trace), cwd=cwd or self.tmp, timeout=timeout,
                              preexec_fn=limit if address_space else None)
        self.stderr = proc.stderr.decode("latin-1")
        return proc.returncode, proc.stdout.decode("latin-1").split("\n")[:-1]

    def stopped_midway(self, args, ready, stop, faults="data-ms=20", trace=None, stdout=subprocess.PIPE):
        """Starts boxferry, waits until ready() holds (a copy under way), then calls stop(proc)
        (a signal, a closed pipe); returns the status, standard output's lines (None when
        stdout is not a pipe of ours) and standard error."""
        proc = subprocess.Popen([BIN, *args], stdout=stdout, stderr=subprocess.PIPE,
                                env=self.env(faults=faults, trace=trace), cwd=self.tmp)
        deadline = time.monotonic() + 30
        while not ready() and time.monotonic() < deadline and proc.poll() is None:
            time.sleep(0.01)
        self.assertIsNone(proc.poll(), "the copy ended before it could be stopped")
        stop(proc)
        try:
            out, err = proc.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            self.fail("boxferry did not end after the stop")
        lines = out.decode("latin-1").split("\n")[:-1] if out is not None else None
        return proc.returncode, lines, err.decode("latin-1")

    def receiver_commands(self, trace):
        """The command codes the receiver got, in order, from the emulator's trace."""
        with open(trace) as f:
            return [line.split()[1] for line in f.read().splitlines() if line.startswith("recv")]

    def on_terminal(self, *args):
        """What boxferry writes with a terminal as its standard output; it must end with 0."""
        master, slave = pty.openpty()
        proc = subprocess.Popen([BIN, *args], stdout=slave, stderr=subprocess.DEVNULL, env=self.env(), cwd=self.tmp)
        os.close(slave)
        raw = b""
        while True:
            ready, _, _ = select.select([master], [], [], 30)
            if not ready:
                break
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            raw += chunk
        proc.wait(timeout=30)
        os.close(master)
        self.assertEqual(proc.returncode, 0)
        return raw.decode("latin-1").replace("\r\n", "\n")

    def skip_if_sanitized(self):
        """A sanitizer reserves terabytes of address space: limits on it cannot be tested there."""
        with open(BIN, "rb") as f:
            if b"__asan_init" in f.read():
                self.skipTest("address-space limits do not apply to a sanitizer build")

    def assert_file_lines(self, lines, files, status=STATUS_PLAIN):
        """Status line, then a Copy file / Copy done pair per (name, size), then the count."""
        self.assertEqual(lines[0], status)
        for i, (name, size) in enumerate(files):
            self.assertEqual(lines[1 + 2 * i], "Copy file: %s (%d Bytes)" % (name, size))
            self.assertRegex(lines[2 + 2 * i], DONE)
        self.assertEqual(lines[1 + 2 * len(files):], ["%d files copied." % len(files)])
