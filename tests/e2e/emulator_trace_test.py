"""The emulated receiver seen from outside: boxferry runs as a process with libpvrusb.so
beside it, and the emulator's packet trace (PVRSIM_TRACE) shows the exchanges."""

import os
import shutil
import subprocess
import tempfile
import unittest

from boxferry_support import BIN, TRACE_LINE as LINE


class EmulatorTrace(unittest.TestCase):
    def setUp(self):
        if not BIN or not os.path.exists(BIN):
            self.fail("BOXFERRY_BIN or KB_BIN_DIR must lead to the built boxferry program")
        self.tmp = tempfile.mkdtemp(prefix="emulator_e2e_")
        self.disk = os.path.join(self.tmp, "disk")
        self.pc = os.path.join(self.tmp, "pc")
        os.makedirs(os.path.join(self.disk, "Video"))
        os.makedirs(self.pc)
        self.trace = os.path.join(self.tmp, "trace.txt")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_boxferry(self, *args, faults=None):
        env = dict(os.environ, PVRSIM_DISK=self.disk, PVRSIM_TRACE=self.trace)
        env.pop("PVRSIM_FAULTS", None)
        if faults:
            env["PVRSIM_FAULTS"] = faults
        out = subprocess.run([BIN, *args], env=env, capture_output=True, timeout=120)
        self.assertEqual(out.returncode, 0)
        return out.stdout.decode("latin-1").splitlines()

    def packets(self):
        with open(self.trace) as f:
            lines = f.read().splitlines()
        parsed = []
        for line in lines:
            m = LINE.match(line)
            self.assertIsNotNone(m, "trace line: %r" % line)
            parsed.append((m.group(1), int(m.group(2), 16), int(m.group(3))))
        return parsed

    def test_download_is_listing_then_blocks_of_at_most_65024_bytes(self):
        data = bytes((i * 7) & 0xFF for i in range(200000))
        with open(os.path.join(self.disk, "Video", "film.rec"), "wb") as f:
            f.write(data)
        lines = self.run_boxferry("#:\\Video\\film.rec", self.pc + "/")
        self.assertIn("1 files copied.", lines)
        with open(os.path.join(self.pc, "film.rec"), "rb") as f:
            self.assertEqual(f.read(), data)
        p = self.packets()
        self.assertEqual(p[0], ("recv", 0x0102, 4), "turbo state sent on connection")
        self.assertIn(("recv", 0x1002, len("\\Video\\") + 1), p)
        self.assertIn(("recv", 0x1008, len("\\Video\\film.rec") + 12), p)
        blocks = [n - 8 for d, c, n in p if d == "send" and c == 0x100A]
        self.assertTrue(blocks and max(blocks) <= 65024, blocks)
        self.assertGreaterEqual(sum(blocks), len(data))
        for d, c, n in p:
            if d == "send":
                self.assertLess(n + 8, 65536, "every reply fits its 16-bit length field")

    def test_upload_writes_header_blocks_and_end(self):
        data = bytes((i * 13) & 0xFF for i in range(70000))
        with open(os.path.join(self.pc, "up.rec"), "wb") as f:
            f.write(data)
        lines = self.run_boxferry(os.path.join(self.pc, "up.rec"), "#:\\Video\\")
        self.assertIn("1 files copied.", lines)
        with open(os.path.join(self.disk, "Video", "up.rec"), "rb") as f:
            self.assertEqual(f.read(), data)
        p = self.packets()
        received = [(c, n) for d, c, n in p if d == "recv"]
        self.assertIn((0x1009, 114), received)
        self.assertIn((0x100A, 65024 + 8), received)
        self.assertIn((0x100A, 70000 - 65024 + 8), received)
        self.assertIn((0x100B, 0), received)

    def test_damaged_replies_are_repeated_and_the_copy_is_exact(self):
        data = bytes((i * 31 + 5) & 0xFF for i in range(300000))
        with open(os.path.join(self.disk, "Video", "film.rec"), "wb") as f:
            f.write(data)
        lines = self.run_boxferry("#:\\Video\\film.rec", self.pc + "/", faults="crc=9")
        self.assertIn("1 files copied.", lines)
        with open(os.path.join(self.pc, "film.rec"), "rb") as f:
            self.assertEqual(f.read(), data)
        p = self.packets()
        self.assertGreater(sum(1 for d, c, n in p if d == "recv" and c == 0x1008), 1)


if __name__ == "__main__":
    unittest.main()
