"""End-to-end tests of boxferry: the real program as a process, with the emulated receiver
library (libpvrusb.so beside the program) on a temporary disk folder."""

import os
import re
import resource
import shutil
import signal
import subprocess
import time
import unittest
from datetime import datetime, timedelta

from boxferry_support import BIN, DETECTED, DONE, STATUS_PLAIN, BoxferryCase, partial_name, payload


class Directions(BoxferryCase):
    def test_pc_to_pc_with_wildcards(self):
        a = self.put(self.pc_in, "a.rec", payload(3_000_000, 1))
        self.put(self.pc_in, "b.rec", payload(17, 2))
        self.put(self.pc_in, "c.txt", b"not matched")
        os.makedirs(os.path.join(self.pc_in, "sub.rec"))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "*.rec"), self.pc_out + "/")
        self.assertEqual(rc, 0, lines)
        self.assert_file_lines(lines, [("a.rec", 3_000_000), ("b.rec", 17)])
        self.assertEqual(sorted(os.listdir(self.pc_out)), ["a.rec", "b.rec"])
        self.assertEqual(self.read(self.pc_out, "a.rec"), self.read(self.pc_in, "a.rec"))
        self.assertEqual(self.read(self.pc_out, "b.rec"), payload(17, 2))
        self.assertTrue(os.path.exists(a))

    def test_pc_to_receiver_and_back_and_across(self):
        sizes = {"Journaal 20:00.rec": 2_500_000, "Nieuws.rec": 4096 * 3, "leeg.rec": 0}
        for i, (name, size) in enumerate(sizes.items()):
            self.put(self.pc_in, name, payload(size, i))
        # /N keeps the colon, which the receiver's names may hold.
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "*.rec"), "#:\\DataFiles\\", "/N")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(lines[:2], DETECTED)
        self.assertEqual(lines[-1], "3 files copied.")
        for name in sizes:
            self.assertEqual(self.read(self.data, name), self.read(self.pc_in, name), name)

        rc, lines = self.run_boxferry("#:\\DataFiles\\*.rec", self.pc_out + "/*.*")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(lines[-1], "3 files copied.")
        # The colon cannot stand in a PC file name and is stripped.
        self.assertEqual(self.read(self.pc_out, "Journaal 2000.rec"), self.read(self.pc_in, "Journaal 20:00.rec"))
        self.assertEqual(self.read(self.pc_out, "Nieuws.rec"), self.read(self.pc_in, "Nieuws.rec"))
        self.assertEqual(self.read(self.pc_out, "leeg.rec"), b"")

        os.makedirs(os.path.join(self.disk, "Backup"))
        rc, lines = self.run_boxferry("#:/DataFiles/Nieuws.rec", "#:/Backup/Copy.rec")
        self.assertEqual(rc, 0, lines)
        self.assert_file_lines(lines[2:], [("Nieuws.rec", 4096 * 3)])
        self.assertEqual(self.read(os.path.join(self.disk, "Backup"), "Copy.rec"), self.read(self.pc_in, "Nieuws.rec"))

    def test_receiver_names_differing_in_case_are_two_files(self):
        self.put(self.data, "t.rec", payload(1000, 3))
        rc, lines = self.run_boxferry("#:\\DataFiles\\t.rec", "#:\\DataFiles\\T.rec")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.data, "T.rec"), payload(1000, 3))

    def test_destination_masks(self):
        self.put(self.pc_in, "Test.rec", payload(100, 4))
        self.put(self.pc_in, "Other.rec", payload(50, 5))
        cases = [("*.bak", ["Other.rec.bak", "Test.rec.bak"], 0), ("??.*", ["Ot.rec", "Te.rec"], 0),
                 ("new.*", ["new.rec"], 1)]
        for mask, expected, status in cases:
            out = self.mk("out_" + mask.replace("*", "s").replace("?", "q"))
            rc, lines = self.run_boxferry(os.path.join(self.pc_in, "*.rec"), out + "/" + mask)
            self.assertEqual(rc, status, (mask, lines))
            self.assertEqual(sorted(os.listdir(out)), expected, mask)
        # Both sources map to new.rec: the first (sorted order: Other, Test) is written, the
        # second is skipped rather than overwrite it.
        self.assertIn('Skipping "Test.rec": "%s" was already written in this run.' % (out + "/new.rec"), lines)
        self.assertEqual(self.read(self.tmp + "/out_new.s", "new.rec"), payload(50, 5))

    def test_destination_omitted_uses_the_current_directory(self):
        self.put(self.data, "x.rec", payload(777, 6))
        rc, lines = self.run_boxferry("#:\\DataFiles\\x.rec", cwd=self.pc_out)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.pc_out, "x.rec"), payload(777, 6))
        # "." names the current folder.
        os.remove(os.path.join(self.pc_out, "x.rec"))
        rc, lines = self.run_boxferry("#:\\DataFiles\\x.rec", ".", cwd=self.pc_out)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.pc_out, "x.rec"), payload(777, 6))
        rc, lines = self.run_boxferry(os.path.join(self.pc_out, "x.rec"), "#:\\DataFiles\\..")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.disk, "x.rec"), payload(777, 6))

    def test_accented_names_are_the_same_on_both_sides(self):
        """Receiver names are Windows-1252 bytes (the emulator keeps them so in its folder);
        Linux names are UTF-8: café.rec is café.rec on both sides."""
        def shown(text):  # as the output lines are read here
            return text.encode("utf-8").decode("latin-1")
        data, pc_in, pc_out = os.fsencode(self.data), os.fsencode(self.pc_in), os.fsencode(self.pc_out)
        cafe = "café.rec"
        self.put(data, cafe.encode("cp1252"), payload(1500, 60))
        rc, lines = self.run_boxferry(("#:\\DataFiles\\" + cafe).encode(), self.pc_out + "/")
        self.assertEqual(rc, 0, lines)
        self.assert_file_lines(lines[2:], [(shown(cafe), 1500)])
        self.assertEqual(os.listdir(pc_out), [cafe.encode()])
        self.assertEqual(self.read(pc_out, cafe.encode()), payload(1500, 60))

        creme = "crème brûlée €5.rec"
        self.put(pc_in, creme.encode(), payload(2000, 61))
        rc, lines = self.run_boxferry(os.path.join(pc_in, creme.encode()), "#:\\DataFiles\\")
        self.assertEqual(rc, 0, lines)
        self.assert_file_lines(lines[2:], [(shown(creme), 2000)])
        self.assertEqual(sorted(os.listdir(data)), sorted([cafe.encode("cp1252"), creme.encode("cp1252")]))
        self.assertEqual(self.read(data, creme.encode("cp1252")), payload(2000, 61))

        rc, lines = self.run_boxferry("#:\\DataFiles\\", "/L")
        self.assertEqual(rc, 0, lines)
        names = sorted(line.split("  ")[-1] for line in lines[2:-1])
        self.assertEqual(names, sorted([shown(cafe), shown(creme)]))

        # A name the receiver's characters cannot spell is refused, not mangled.
        self.put(pc_in, "日本.rec".encode(), b"x")
        rc, lines = self.run_boxferry(os.path.join(pc_in, "日本.rec".encode()), "#:\\DataFiles\\")
        self.assertEqual(rc, 1, lines)
        self.assertEqual(lines[2:], [shown('Skipping "日本.rec": the receiver\'s names are Windows-1252 (Western '
                                           'European) characters.'), "", "0 files copied."])
        self.assertEqual(len(os.listdir(data)), 2)

    def test_a_question_mark_is_one_letter_on_both_sides(self):
        """"?" takes one letter of an accented name, in a source mask and in a destination mask,
        on the PC as on the receiver; no name is cut inside a letter."""
        data, pc_in = os.fsencode(self.data), os.fsencode(self.pc_in)
        for name in ("café.rec", "Ä.rec"):
            self.put(data, name.encode("cp1252"), name.encode())
            self.put(pc_in, name.encode(), name.encode())
        up = os.fsencode(self.mk("disk/Up"))
        cases = [  # (source, destination mask, destination folder, the names it must hold)
            (os.path.join(pc_in, b"caf?.rec"), "o1", None, ["café.rec"]),
            (b"#:\\DataFiles\\caf?.rec", "o2", None, ["café.rec"]),
            (os.path.join(pc_in, b"?.rec"), "o3", "?.*", ["Ä.rec"]),
            (b"#:\\DataFiles\\?.rec", "o4", "?.*", ["Ä.rec"]),
        ]
        for source, out, mask, want in cases:
            with self.subTest(source=source, mask=mask):
                folder = os.fsencode(self.mk(out))
                rc, lines = self.run_boxferry(source, folder + b"/" + (mask or "").encode())
                self.assertEqual(rc, 0, lines)
                self.assertEqual(sorted(os.listdir(folder)), [n.encode() for n in want])
                self.assertEqual(self.read(folder, want[0].encode()), want[0].encode())
        # Towards the receiver the same mask keeps the letter, which Windows-1252 can spell.
        rc, lines = self.run_boxferry(os.path.join(pc_in, b"?.rec"), "#:\\Up\\?.*")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(os.listdir(up), ["Ä.rec".encode("cp1252")])

    def test_slash_in_a_receiver_name_is_part_of_the_name(self):
        """A recording named "24/7.rec" (kept as 24%2F7.rec in the emulator's folder): listed
        whole, opened by its whole name, and the "/" stripped from the PC name."""
        self.put(self.data, "24%2F7.rec", payload(3000, 70))
        rc, lines = self.run_boxferry("#:\\DataFiles\\", "/L")
        self.assertEqual(rc, 0, lines)
        self.assertTrue(lines[2].endswith("  24/7.rec"), lines)
        rc, lines = self.run_boxferry("#:\\DataFiles\\24*.rec", self.pc_out + "/")
        self.assertEqual(rc, 0, lines)
        self.assert_file_lines(lines[2:], [("24/7.rec", 3000)])  # the source as it is named
        self.assertEqual(os.listdir(self.pc_out), ["247.rec"])
        self.assertEqual(self.read(self.pc_out, "247.rec"), payload(3000, 70))
        # Back onto the receiver under a name with "/" typed by the user: there "/" separates.
        rc, lines = self.run_boxferry(os.path.join(self.pc_out, "247.rec"), "#:/DataFiles/Copy.rec")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.data, "Copy.rec"), payload(3000, 70))

    def test_unsafe_receiver_name_is_skipped(self):
        self.put(self.data, "ok.rec", b"ok")
        self.put(self.data, "up\\evil.rec", b"evil")  # "\" separates on the receiver
        rc, lines = self.run_boxferry("#:\\DataFiles\\*", self.pc_out + "/")
        self.assertNotEqual(rc, 0)
        self.assertIn('Skipping unsafe name: "up\\evil.rec"', lines)
        self.assertEqual(os.listdir(self.pc_out), ["ok.rec"])
        self.assertEqual(lines[-1], "1 files copied.")


class Filters(BoxferryCase):
    def test_date_filter(self):
        now = datetime.now()
        midnight = now.replace(hour=0, minute=0, second=0, microsecond=0)
        self.put(self.pc_in, "old.rec", b"o", midnight - timedelta(days=2))
        self.put(self.pc_in, "yesterday.rec", b"y", midnight - timedelta(days=1))  # exactly 00:00
        self.put(self.pc_in, "today.rec", b"t", midnight + timedelta(minutes=1))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "*.rec"), self.pc_out + "/", "/D:-1")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(sorted(os.listdir(self.pc_out)), ["today.rec", "yesterday.rec"])
        shutil.rmtree(self.pc_out)
        os.makedirs(self.pc_out)
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "*.rec"), self.pc_out + "/", "-d")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(os.listdir(self.pc_out), ["today.rec"])

    def test_date_filter_on_receiver_files(self):
        midnight = datetime.now().replace(hour=0, minute=0, second=0, microsecond=0)
        self.put(self.data, "old.rec", b"o", midnight - timedelta(days=3))
        self.put(self.data, "new.rec", b"n", midnight + timedelta(minutes=5))
        rc, lines = self.run_boxferry("#:\\DataFiles\\*.rec", self.pc_out + "/", "/D")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(os.listdir(self.pc_out), ["new.rec"])
        # Nothing due yet is no failure.
        rc, lines = self.run_boxferry("#:\\DataFiles\\*.rec", self.pc_out + "/", "/D:5")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(lines, DETECTED + ["0 files copied."])


class Failures(BoxferryCase):
    def test_same_file_is_refused(self):
        self.put(self.pc_in, "a.rec", b"keep me")
        os.symlink(os.path.join(self.pc_in, "a.rec"), os.path.join(self.pc_in, "link.rec"))
        # On Linux "A.REC" would be another file (see test_linux_names); these name this one.
        for dest in (os.path.join(self.pc_in, "a.rec"), os.path.join(self.pc_in, ".", "a.rec"),
                     os.path.join(self.pc_in, "link.rec")):
            rc, lines = self.run_boxferry(os.path.join(self.pc_in, "a.rec"), dest)
            self.assertNotEqual(rc, 0)
            self.assertEqual(lines, ["Can not copy file %s." % os.path.join(self.pc_in, "a.rec"),
                                     "Source and destination must be different.", "", "0 files copied."])
        self.assertEqual(self.read(self.pc_in, "a.rec"), b"keep me")
        self.put(self.data, "r.rec", b"receiver")
        rc, lines = self.run_boxferry("#:\\DataFiles\\r.rec", "#:/DataFiles/r.rec")
        self.assertNotEqual(rc, 0)
        self.assertEqual(lines[2:], ["Can not copy file #:\\DataFiles\\r.rec.",
                                     "Source and destination must be different.", "", "0 files copied."])
        self.assertEqual(self.read(self.data, "r.rec"), b"receiver")

    def test_missing_source(self):
        src = os.path.join(self.pc_in, "nothing*.rec")
        rc, lines = self.run_boxferry(src, self.pc_out + "/")
        self.assertNotEqual(rc, 0)
        self.assertEqual(lines, ['File not found: "%s".' % src, "0 files copied."])
        rc, lines = self.run_boxferry("#:\\DataFiles\\none.rec", self.pc_out + "/")
        self.assertNotEqual(rc, 0)
        self.assertEqual(lines, DETECTED + ['File not found: "#:\\DataFiles\\none.rec".', "0 files copied."])

    def test_destination_cannot_be_created(self):
        self.put(self.pc_in, "a.rec", b"x")
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "a.rec"), "#:\\NoSuchDir\\a.rec")
        self.assertNotEqual(rc, 0)
        self.assertEqual(lines[2:], ["Can not create file #:\\NoSuchDir\\a.rec.", "", "0 files copied."])

    def test_syntax_errors_and_help(self):
        for args in ([], ["/X", "a"], ["a", "b", "c"], ["a", "/B:0"], ["a", "/S:abc"]):
            rc, lines = self.run_boxferry(*args)
            self.assertEqual(rc, 2, args)
            self.assertEqual(lines, ["Syntax error.", "Invalid parameters."], args)
            self.assertIn("Usage: boxferry Source", self.stderr)
        rc, lines = self.run_boxferry("a", "b", "c")
        self.assertIn('boxferry: cannot use the argument "c".', self.stderr)
        for args in (["/?"], ["-?"], ["/X", "/?"]):
            rc, lines = self.run_boxferry(*args)
            self.assertEqual(rc, 0)
            self.assertEqual(len(lines), 150)
            self.assertEqual(lines[0], "BOXFERRY Source Destination [/A] [B | B:Size] [/D | /D:Days] [/N]")

    def test_library_missing(self):
        alone = self.mk("alone")
        binary = shutil.copy(BIN, os.path.join(alone, "boxferry"))
        self.put(self.pc_in, "a.rec", b"x")
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "a.rec"), "#:\\DataFiles\\", binary=binary)
        self.assertEqual(rc, 3, lines)
        self.assertEqual(lines, ["Can not find PVRUSB.DLL."])
        self.assertIn("libpvrusb.so", self.stderr)
        self.assertEqual(os.listdir(self.data), [])
        # A copy between PC folders needs no receiver library.
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "a.rec"), self.pc_out + "/", binary=binary)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.pc_out, "a.rec"), b"x")
        self.assertEqual(self.stderr, "")
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "a.rec"), "#:\\DataFiles\\", binary=binary)
        # Which file to install and where, in Linux terms; the folder is the program's own.
        self.assertEqual(self.stderr, "boxferry: the receiver library libpvrusb.so was not found beside the program "
                                      "or on the library path.\n"
                                      "boxferry: install the receiver maker's libpvrusb.so beside the program (%s) or "
                                      "in /usr/local/lib (then run ldconfig) or in a folder named by LD_LIBRARY_PATH.\n"
                                      % alone)
        # A library that is there but cannot be loaded: the loader's own reason.
        self.put(alone, "libpvrusb.so", b"not a library")
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "a.rec"), "#:\\DataFiles\\", binary=binary)
        self.assertEqual((rc, lines), (3, ["Can not find PVRUSB.DLL."]))
        self.assertRegex(self.stderr, r"\Aboxferry: the receiver library libpvrusb.so could not be loaded: "
                                      r"[^\n]*libpvrusb\.so: (invalid ELF header|file too short)\n\Z")


class Modes(BoxferryCase):
    def test_turbo(self):
        self.put(self.data, "t.rec", payload(600_000, 7))
        rc, lines = self.run_boxferry("#:\\DataFiles\\t.rec", self.pc_out + "/", "/T")
        self.assertEqual(rc, 0, lines)
        self.assert_file_lines(lines[2:], [("t.rec", 600_000)],
                               "Status: Turbo Mode = [ON], Assist Mode = [OFF], Buffer Size = [2097152 Byte]")
        self.assertEqual(self.read(self.pc_out, "t.rec"), payload(600_000, 7))

    def test_turbo_between_pc_paths_is_off(self):
        self.put(self.pc_in, "t.rec", b"abc")
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "t.rec"), self.pc_out + "/", "/T", "/A")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(lines[0], STATUS_PLAIN)

    def test_smart_turbo(self):
        self.put(self.pc_in, "s.rec", payload(300_000, 8))
        trace = os.path.join(self.tmp, "trace.txt")
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "s.rec"), "#:\\DataFiles\\", "/S:0", "/B:65536",
                                      trace=trace)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(lines[2], "Status: Turbo Mode = [ON], Assist Mode = [OFF], Buffer Size = [65536 Byte]")
        self.assertEqual(self.read(self.data, "s.rec"), payload(300_000, 8))
        # Turbo commands: once on connecting, on for the status line, off and on again between
        # the five blocks, and off at the end.
        with open(trace) as f:
            turbo = [line for line in f if line.split()[:2] == ["recv", "0x0102"]]
        self.assertEqual(len(turbo), 1 + 1 + 2 * 4 + 1)

    def test_smart_turbo_pauses_between_blocks(self):
        self.put(self.data, "p.rec", payload(3 * 65536 - 1, 15))
        rc, lines = self.run_boxferry("#:\\DataFiles\\p.rec", self.pc_out + "/", "/S:150", "/B:65536")
        self.assertEqual(rc, 0, lines)
        elapsed = int(re.search(r"\((\d+) msec\)$", lines[4]).group(1))
        self.assertGreaterEqual(elapsed, 2 * 150)
        self.assertEqual(self.read(self.pc_out, "p.rec"), payload(3 * 65536 - 1, 15))

    def test_assist_both_ways(self):
        self.put(self.pc_in, "up.rec", payload(1_200_000, 9))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "up.rec"), "#:\\DataFiles\\", "/A")
        self.assertEqual(rc, 0, lines)
        self.assert_file_lines(lines[2:], [("up.rec", 1_200_000)],
                               "Status: Turbo Mode = [OFF], Assist Mode = [ON], Buffer Size = [NONE]")
        self.assertEqual(self.read(self.data, "up.rec"), payload(1_200_000, 9))
        rc, lines = self.run_boxferry("#:\\DataFiles\\up.rec", self.pc_out + "/down.rec", "/A")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.pc_out, "down.rec"), payload(1_200_000, 9))

    def test_assist_between_receiver_paths_fails(self):
        self.put(self.data, "r.rec", b"r")
        rc, lines = self.run_boxferry("#:\\DataFiles\\r.rec", "#:\\DataFiles\\s.rec", "/A")
        self.assertNotEqual(rc, 0)
        self.assertEqual(lines[-4:], ["Copy file: r.rec (1 Bytes)", "Copy failed!", "", "0 files copied."])

    def test_receiver_attached_late(self):
        late = os.path.join(self.tmp, "late_disk")
        self.put(self.pc_in, "l.rec", payload(5000, 10))
        proc = subprocess.Popen([BIN, os.path.join(self.pc_in, "l.rec"), "#:\\l.rec"], stdout=subprocess.PIPE,
                                env=self.env(disk=late), cwd=self.tmp)
        try:
            first = [proc.stdout.readline().decode("latin-1").rstrip("\n") for _ in range(2)]
            self.assertEqual(first, ["Try to detect PVR device...", "Waiting for PVR device..."])
            time.sleep(0.3)
            self.assertIsNone(proc.poll())  # still waiting
            os.makedirs(late)
            rest, _ = proc.communicate(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        lines = rest.decode("latin-1").split("\n")[:-1]
        self.assertEqual(proc.returncode, 0, lines)
        self.assertEqual(lines[0], "PVR device found. Ready to copy file.")
        self.assertEqual(lines[-1], "1 files copied.")
        self.assertEqual(self.read(late, "l.rec"), payload(5000, 10))


class Faults(BoxferryCase):
    def round_trip(self, faults, size, buffer):
        original = payload(size, 11)
        self.put(self.pc_in, "f.rec", original)
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "f.rec"), "#:\\DataFiles\\", "/B:%d" % buffer,
                                      faults=faults)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.data, "f.rec"), original)
        rc, lines = self.run_boxferry("#:\\DataFiles\\f.rec", self.pc_out + "/", "/B:%d" % buffer, faults=faults)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.pc_out, "f.rec"), original)

    def test_bad_check_values_are_retried(self):
        self.round_trip("crc=7", 400_000, 8192)

    def test_lost_replies_are_retried(self):
        self.round_trip("drop=9", 400_000, 8192)

    def test_unplug_during_copy_fails(self):
        self.put(self.data, "u.rec", payload(3_000_000, 12))
        for mode in ([], ["/A"]):
            rc, lines = self.run_boxferry("#:\\DataFiles\\u.rec", self.pc_out + "/", *mode,
                                          faults="unplug-after=1000000", timeout=60)
            self.assertNotEqual(rc, 0, (mode, lines))
            self.assertEqual(lines[-4:], ["Copy file: u.rec (3000000 Bytes)", "Copy failed!", "", "0 files copied."],
                             mode)
            # The cause goes to standard error, one line; standard output keeps its fixed lines.
            self.assertRegex(self.stderr, r"\Aboxferry: [^\n]*u\.rec[^\n]*\n\Z", mode)

    def test_unplug_while_writing_fails(self):
        self.put(self.pc_in, "w.rec", payload(3_000_000, 13))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "w.rec"), "#:\\DataFiles\\", "/B:65536",
                                      faults="unplug-after=500000", timeout=60)
        self.assertNotEqual(rc, 0, lines)
        self.assertEqual(lines[-3:], ["Copy failed!", "", "0 files copied."])
        # The receiver's own text of the failure follows its number.
        self.assertRegex(self.stderr, r"\Aboxferry: writing #:\\DataFiles\\w\.rec failed "
                                      r"\(0 of 65536 Bytes of the block written, error -\d+: [^\n)]+\); "
                                      r"the receiver file #:\\DataFiles\\w\.rec holds at least \d+ of 3000000 Bytes "
                                      r"and is kept for /R\n\Z")


    def test_a_stop_signal_ends_the_copy_after_the_block_in_progress(self):
        """SIGINT (Ctrl+C) and SIGTERM to the real process in the middle of a turbo copy."""
        size = 2_000_000
        self.put(self.data, "s.rec", payload(size, 14))
        partial = os.path.join(self.pc_out, partial_name("s.rec"))
        for sig, switches in ((signal.SIGINT, []), (signal.SIGTERM, []), (signal.SIGINT, ["/A"])):
            with self.subTest(sig=sig, switches=switches):
                trace = os.path.join(self.tmp, "trace-%d-%d.txt" % (sig, len(switches)))
                proc = subprocess.Popen([BIN, "#:\\DataFiles\\s.rec", self.pc_out + "/", "/T", "/B:65536", *switches],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=self.env(faults="data-ms=20", trace=trace), cwd=self.tmp)
                seen = b""
                while b"Copy file: " not in seen:
                    chunk = os.read(proc.stdout.fileno(), 4096)
                    self.assertTrue(chunk, seen)
                    seen += chunk
                # Once the first blocks are at the destination.
                deadline = time.monotonic() + 10
                while not (os.path.exists(partial) and os.path.getsize(partial) > 0) and time.monotonic() < deadline:
                    time.sleep(0.01)
                proc.send_signal(sig)
                out, err = proc.communicate(timeout=30)
                lines = (seen + out).decode("latin-1").split("\n")[:-1]
                self.assertEqual(proc.returncode, 130, lines)
                self.assertEqual(lines[-4:], ["Copy file: s.rec (%d Bytes)" % size, "Copy stopped.", "",
                                              "0 files copied."])
                self.assertFalse(os.path.exists(os.path.join(self.pc_out, "s.rec")))
                self.assertTrue(0 < os.path.getsize(partial) < size)
                # What the partial file holds, as the disk has it.
                self.assertEqual(err.decode("latin-1"), "boxferry: stopped; the partial file %s holds %d of %d Bytes "
                                 "and is kept for /R\n" % (partial, os.path.getsize(partial), size))
                with open(trace) as f:
                    commands = [line.split()[1] for line in f.read().splitlines() if line.startswith("recv")]
                # The last command the receiver got is the turbo switch (off), after the data.
                self.assertEqual(commands[-1], "0x0102", commands[-5:])

    def test_a_stop_signal_ends_a_listing_that_waits_for_the_receiver(self):
        """Ctrl+C while /L waits for a receiver that is not plugged in."""
        proc = subprocess.Popen([BIN, "#:\\DataFiles\\*", "/L"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=self.env(disk=os.path.join(self.tmp, "unplugged")), cwd=self.tmp)
        seen = b""
        while b"Waiting for PVR device..." not in seen:
            chunk = os.read(proc.stdout.fileno(), 4096)
            self.assertTrue(chunk, seen)
            seen += chunk
        proc.send_signal(signal.SIGINT)
        try:
            out, err = proc.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            self.fail("the listing did not end after SIGINT")
        self.assertEqual(proc.returncode, 130, seen + out)
        self.assertEqual((seen + out).decode("latin-1").split("\n")[:-1],
                         ["Try to detect PVR device...", "Waiting for PVR device..."])
        self.assertEqual(err, b"boxferry: stopped while waiting for the receiver\n")


class Stops(BoxferryCase):
    """Every way a user ends a run is a stop: after the block in progress, turbo off, the
    partial file kept for /R, status 130."""
    MODES = {"stream": [], "turbo": ["/T"], "smart": ["/S:5000"], "assist": ["/A"]}

    def fill(self, size):
        originals = {}
        for i, name in enumerate(("s1.rec", "s2.rec")):
            originals[name] = payload(size, 60 + i)
            self.put(self.data, name, originals[name])
        return originals

    def resume_and_check(self, originals, switches):
        switches = ["/S:0" if switch.startswith("/S") else switch for switch in switches]  # no pauses now
        rc, lines = self.run_boxferry("#:\\DataFiles\\s*.rec", self.pc_out + "/", "/B:65536", "/R", *switches)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(lines[-1], "2 files copied.")
        for name, original in originals.items():
            self.assertEqual(self.read(self.pc_out, name), original, name)
        self.assertEqual(sorted(os.listdir(self.pc_out)), ["s1.rec", "s2.rec"])
        return lines

    def test_the_terminal_closing_stops_in_every_mode(self):
        size = 2_000_000
        partial = os.path.join(self.pc_out, partial_name("s1.rec"))
        for mode, switches in self.MODES.items():
            with self.subTest(mode):
                shutil.rmtree(self.pc_out)
                os.makedirs(self.pc_out)
                originals = self.fill(size)
                trace = os.path.join(self.tmp, "hup-%s.txt" % mode)
                started = []

                def hang_up(proc):
                    started.append(time.monotonic())
                    proc.send_signal(signal.SIGHUP)
                rc, lines, err = self.stopped_midway(
                    ["#:\\DataFiles\\s*.rec", self.pc_out + "/", "/B:65536", *switches],
                    lambda: os.path.exists(partial) and os.path.getsize(partial) > 0, hang_up, trace=trace)
                # A pause of the smart turbo ends at the stop, not after its 5 s.
                self.assertLess(time.monotonic() - started[0], 4.5, mode)
                self.assertEqual(rc, 130, (mode, lines, err))
                self.assertEqual(lines[-4:], ["Copy file: s1.rec (%d Bytes)" % size, "Copy stopped.", "",
                                              "0 files copied."])
                held = os.path.getsize(partial)
                self.assertTrue(0 < held < size, held)
                self.assertEqual(err, "boxferry: stopped; the partial file %s holds %d of %d Bytes and is kept "
                                      "for /R\n" % (partial, held, size))
                self.assertEqual(self.receiver_commands(trace)[-1], "0x0102", "turbo switched off last")
                lines = self.resume_and_check(originals, switches)
                self.assertIn("Resume: s1.rec from %d Bytes." % held, lines)

    def test_a_closed_pipe_stops_the_batch_in_every_mode(self):
        """`boxferry ... | head -3`: the reader goes; the next line cannot be written, and the run
        stops before the next file instead of dying."""
        size = 600_000
        for mode, switches in self.MODES.items():
            if mode == "smart":
                switches = ["/S:0"]
            with self.subTest(mode):
                shutil.rmtree(self.pc_out)
                os.makedirs(self.pc_out)
                originals = self.fill(size)
                trace = os.path.join(self.tmp, "pipe-%s.txt" % mode)
                partial = os.path.join(self.pc_out, partial_name("s1.rec"))

                def close_pipe(proc):
                    proc.stdout.close()
                    proc.stdout = None
                rc, lines, err = self.stopped_midway(
                    ["#:\\DataFiles\\s*.rec", self.pc_out + "/", "/B:65536", *switches],
                    lambda: os.path.exists(partial) and os.path.getsize(partial) > 0, close_pipe, trace=trace)
                self.assertEqual(rc, 130, (mode, err))
                # The file under way was finished, the next one not begun.
                self.assertEqual(sorted(os.listdir(self.pc_out)), ["s1.rec"])
                self.assertEqual(err, "boxferry: stopped before #:\\DataFiles\\s2.rec\n")
                self.assertEqual(self.receiver_commands(trace)[-1], "0x0102", "turbo switched off last")
                lines = self.resume_and_check(originals, switches)
                self.assertIn("Resume: s1.rec already complete.", lines)

    def test_standard_output_closed_at_start_takes_no_file(self):
        original = payload(100_000, 62)
        self.put(self.pc_in, "a.rec", original)
        proc = subprocess.run([BIN, os.path.join(self.pc_in, "a.rec"), self.pc_out + "/"], stdin=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, env=self.env(), cwd=self.tmp, timeout=60,
                              preexec_fn=lambda: os.close(1))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        # Its lines went to the null device, not into the file it opened first.
        self.assertEqual(self.read(self.pc_out, "a.rec"), original)
        self.assertEqual(proc.stderr, b"boxferry: standard output was closed; its lines go nowhere\n")


class Causes(BoxferryCase):
    """A receiver that went away or answers badly is said so, in words, for the folder or file
    asked for; never a missing file, an invalid name or a bare number."""

    def test_unplugged_damaged_and_lost_replies_say_what_happened(self):
        self.put(self.data, "Clip.rec", payload(1_500_000, 70))
        self.put(self.pc_in, "A.rec", payload(300_000, 71))
        self.mk("disk/Up")
        no_answer = "the receiver did not answer"
        bad_check = "the receiver's reply failed its check value"
        upload = (os.path.join(self.pc_in, "A.rec"), "#:\\Up\\")
        listing = ("#:\\DataFiles", "/L")
        cases = [
            # (faults, arguments, the line on standard output, the cause on standard error)
            ("crc=1", upload, "Can not create file #:\\Up\\A.rec.", "boxferry: #:\\Up\\A.rec: " + bad_check),
            ("drop=1", upload, "Can not create file #:\\Up\\A.rec.", "boxferry: #:\\Up\\A.rec: " + no_answer),
            ("unplug-at=2", upload, "Can not create file #:\\Up\\A.rec.",
             "boxferry: #:\\Up\\A.rec: " + no_answer),
            ("crc=1", listing, 'Can not read folder "#:\\DataFiles": %s.' % bad_check, None),
            ("drop=1", listing, 'Can not read folder "#:\\DataFiles": %s.' % no_answer, None),
            ("unplug-at=1", listing, 'Can not read folder "#:\\DataFiles": %s.' % no_answer, None),
        ]
        for faults, args, line, cause in cases:
            with self.subTest(faults=faults, args=args):
                rc, lines = self.run_boxferry(*args, faults=faults, timeout=60)
                self.assertEqual(rc, 1, lines)
                self.assertIn(line, lines)
                if cause is not None:
                    self.assertEqual(self.stderr, cause + "\n")
        # A download cut by the receiver's unplugging: the receiver did not answer, not a
        # missing file.
        rc, lines = self.run_boxferry("#:\\DataFiles\\Clip.rec", self.pc_out + "/", "/B:65536",
                                      faults="unplug-after=600000", timeout=60)
        self.assertEqual(rc, 1, lines)
        self.assertRegex(self.stderr, r"\Aboxferry: reading #:\\DataFiles\\Clip\.rec failed \(error -\d+: "
                                      r"(the receiver did not answer|the receiver is not connected)\); the partial "
                                      r"file \S+ holds \d+ of 1500000 Bytes and is kept for /R\n\Z")


class UnfinishedUploads(BoxferryCase):
    def test_a_stopped_upload_keeps_the_receivers_date_until_it_is_finished(self):
        size = 2_000_000
        when = datetime(2026, 11, 30, 20, 15, 30)
        original = payload(size, 40)
        self.put(self.pc_in, "pcclip.rec", original, mtime=when)
        up = self.mk("disk/Up")
        dest = os.path.join(up, "pcclip.rec")
        rc, lines, err = self.stopped_midway(
            [os.path.join(self.pc_in, "pcclip.rec"), "#:\\Up\\", "/B:65536"],
            lambda: os.path.exists(dest) and os.path.getsize(dest) > 0, lambda p: p.send_signal(signal.SIGINT))
        self.assertEqual(rc, 130, lines)
        self.assertEqual(lines[-3:], ["Copy stopped.", "", "0 files copied."])
        held = os.path.getsize(dest)
        self.assertTrue(0 < held < size, held)
        self.assertEqual(err, "boxferry: stopped; the receiver file #:\\Up\\pcclip.rec holds %d of %d Bytes and is "
                              "kept for /R\n" % (held, size))
        # Not the source's date: a listing and /R do not take it for the finished file.
        self.assertNotEqual(os.path.getmtime(dest), when.timestamp())
        rc, lines = self.run_boxferry("#:\\Up\\pcclip.rec", "/L")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(lines[:2], DETECTED)
        self.assertTrue(lines[2].endswith("  %d  pcclip.rec" % held), lines)
        self.assertFalse(lines[2].startswith("30-11-2026  20:15:30"), lines)
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "pcclip.rec"), "#:\\Up\\", "/B:65536", "/R")
        self.assertEqual(rc, 0, lines)
        self.assertIn("Resume: pcclip.rec from %d Bytes." % held, lines)
        self.assertEqual(self.read(up, "pcclip.rec"), original)
        self.assertEqual(os.path.getmtime(dest), when.timestamp())
        rc, lines = self.run_boxferry("#:\\Up\\pcclip.rec", "/L")
        self.assertEqual(lines[2], "30-11-2026  20:15:30  %15d  pcclip.rec" % size)

    def test_a_failed_upload_says_what_the_receiver_holds(self):
        """An upload over a whole file that an unplugged receiver cuts short: the count is never
        more than the file holds."""
        self.put(self.pc_in, "A.rec", payload(1_000_000, 41))
        up = self.mk("disk/Up")
        self.put(up, "A.rec", payload(1_000_000, 42))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "A.rec"), "#:\\Up\\", "/B:65536",
                                      faults="unplug-after=300000", timeout=60)
        self.assertEqual(rc, 1, lines)
        self.assertEqual(lines[-3:], ["Copy failed!", "", "0 files copied."])
        m = re.search(r"the receiver file #:\\Up\\A\.rec holds (at least )?(\d+) of 1000000 Bytes and is kept "
                      r"for /R\n\Z", self.stderr)
        self.assertIsNotNone(m, self.stderr)
        if m.group(1):  # the receiver went away: at least what the copy saw written
            self.assertLessEqual(int(m.group(2)), os.path.getsize(os.path.join(up, "A.rec")))
        else:
            self.assertEqual(int(m.group(2)), os.path.getsize(os.path.join(up, "A.rec")))


class Mends(BoxferryCase):
    def test_a_name_without_extension_is_not_its_look_alike(self):
        folder = self.mk("disk/D")
        self.put(folder, "Clip", payload(3_000_000, 20))
        self.put(folder, "Clip.rec", payload(10, 21))
        source = payload(5_000_000, 22)
        self.put(self.pc_in, "Clip", source)
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "Clip"), "#:\\D\\", "/B:1048576")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(lines[-1], "1 files copied.")
        self.assertEqual(self.read(folder, "Clip"), source)
        self.assertEqual(self.read(folder, "Clip.rec"), payload(10, 21))
        # And back: the copy off the receiver is the file of that name.
        rc, lines = self.run_boxferry("#:\\D\\Clip", self.pc_out + "/", "/B:1048576")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.pc_out, "Clip"), source)

    def test_a_new_name_beside_a_look_alike_is_created(self):
        folder = self.mk("disk/D")
        self.put(folder, "Film.rec", payload(700, 23))
        self.put(self.pc_in, "Film", payload(900, 24))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "Film"), "#:\\D\\")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(folder, "Film"), payload(900, 24))
        self.assertEqual(self.read(folder, "Film.rec"), payload(700, 23))
        # A folder "D.old" is not the folder "D".
        shutil.rmtree(folder)
        self.mk("disk/D.old")
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "Film"), "#:\\D\\Film")
        self.assertNotEqual(rc, 0, lines)
        self.assertIn("Can not create file #:\\D\\Film.", lines)
        self.assertEqual(os.listdir(os.path.join(self.disk, "D.old")), [])

    def test_wildcard_characters_in_receiver_names_are_ordinary(self):
        self.put(self.data, "ShowB?.rec", payload(5_000_000, 25))
        self.put(self.data, "ShowB1.rec", payload(4_194_304, 26))
        rc, lines = self.run_boxferry("#:\\DataFiles\\ShowB?.rec", self.pc_out + "/")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.pc_out, "ShowB.rec"), payload(5_000_000, 25))
        self.assertEqual(self.read(self.pc_out, "ShowB1.rec"), payload(4_194_304, 26))
        self.put(self.pc_in, "Wie is de Mol?.rec", payload(3000, 27))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "Wie is de Mol?.rec"), "#:\\DataFiles\\", "/N")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.data, "Wie is de Mol?.rec"), payload(3000, 27))

    def test_wildcards_mean_the_same_on_both_sides(self):
        names = ["Aflevering 1.rec", "Aflevering 11.rec", "Aflevering 12.rec"]
        for i, name in enumerate(names):
            self.put(self.data, name, payload(100 + i, 40 + i))
            self.put(self.pc_in, name, payload(100 + i, 40 + i))
        for source in ("#:\\DataFiles\\*1.rec", os.path.join(self.pc_in, "*1.rec")):
            out = self.mk("out_" + str(len(os.listdir(self.tmp))))
            rc, lines = self.run_boxferry(source, out + "/")
            self.assertEqual(rc, 0, lines)
            self.assertEqual(sorted(os.listdir(out)), ["Aflevering 1.rec", "Aflevering 11.rec"], source)
            self.assertEqual(self.read(out, "Aflevering 11.rec"), payload(101, 41))

    def test_names_longer_than_the_receiver_keeps_are_refused(self):
        """Such a name is skipped with its reason, and the batch goes on."""
        longest, too_long = "n" * 90 + ".rec", "n" * 91 + ".rec"
        self.put(self.pc_in, longest, payload(2000, 28))
        self.put(self.pc_in, too_long, payload(2000, 29))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "n*.rec"), "#:\\DataFiles\\")
        self.assertEqual(rc, 1, lines)
        self.assertEqual(lines[-5:], ["Copy file: %s (2000 Bytes)" % longest, lines[-4],
                                      'Skipping "%s": the name is longer than the 94 characters a receiver keeps.'
                                      % too_long, "", "1 files copied."])
        self.assertEqual(os.listdir(self.data), [longest])
        self.assertEqual(self.read(self.data, longest), payload(2000, 28))

    def test_an_existing_destination_survives_a_buffer_that_cannot_be_had(self):
        self.skip_if_sanitized()
        self.put(self.pc_in, "small.rec", payload(5000, 30))
        self.put(self.pc_out, "small.rec", payload(5000, 31))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "small.rec"), self.pc_out + "/", "/B:1000000000",
                                      address_space=512 * 1024 * 1024)
        self.assertEqual(rc, 1, lines)
        self.assertEqual(lines, ["Not enough memory for a buffer of 1000000000 Bytes.", "", "0 files copied."])
        self.assertEqual(self.read(self.pc_out, "small.rec"), payload(5000, 31))

    def test_a_large_buffer_for_a_small_file_costs_no_memory(self):
        self.skip_if_sanitized()
        self.put(self.pc_in, "small.rec", payload(5000, 32))
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "small.rec"), self.pc_out + "/", "/B:2147483647")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.pc_out, "small.rec"), payload(5000, 32))
        peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        self.assertLess(max(before, peak_kib), 200 * 1024, "peak resident memory in KiB")

    def test_sources_that_strip_to_one_name_are_written_once(self):
        self.put(self.data, "News?.rec", payload(100, 33))
        self.put(self.data, "News:.rec", payload(200, 34))
        self.put(self.data, "???.rec", payload(300, 35))
        rc, lines = self.run_boxferry("#:\\DataFiles\\*.rec", self.pc_out + "/")
        self.assertEqual(rc, 1, lines)
        written = {name: self.read(self.pc_out, name) for name in os.listdir(self.pc_out)}
        self.assertEqual(sorted(written), ["News.rec", "unnamed.rec"])
        self.assertIn(written["News.rec"], (payload(100, 33), payload(200, 34)))
        self.assertEqual(written["unnamed.rec"], payload(300, 35))
        self.assertEqual(len([l for l in lines if l.startswith("Skipping ")]), 1, lines)
        self.assertEqual(lines[-1], "2 files copied.")

    def test_without_a_destination_every_file_keeps_its_name(self):
        self.put(self.pc_in, "a.rec", payload(10, 36))
        self.put(self.pc_in, "b.rec", payload(20, 37))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "*.rec"), cwd=self.pc_out)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(sorted(os.listdir(self.pc_out)), ["a.rec", "b.rec"])
        self.assertEqual(self.read(self.pc_out, "b.rec"), payload(20, 37))

    def test_linux_names(self):
        self.put(self.pc_in, "a.rec", payload(30, 50))
        # Letter case tells two files apart on Linux.
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "a.rec"), os.path.join(self.pc_in, "A.rec"))
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.pc_in, "A.rec"), payload(30, 50))
        self.assertEqual(self.read(self.pc_in, "a.rec"), payload(30, 50))
        # An existing folder named without a final "/" is that folder.
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "a.rec"), "out", cwd=self.tmp)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.read(self.pc_out, "a.rec"), payload(30, 50))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "*.rec"), self.mk("abs"))
        self.assertEqual(rc, 0, lines)
        self.assertEqual(sorted(os.listdir(os.path.join(self.tmp, "abs"))), ["A.rec", "a.rec"])

    def test_a_receiver_that_does_not_answer_is_no_missing_file(self):
        self.put(self.data, "x.rec", payload(10, 38))
        rc, lines = self.run_boxferry("#:\\DataFiles\\x.rec", self.pc_out + "/", faults="crc=1")
        self.assertEqual(rc, 1, lines)
        self.assertEqual(lines[-2:], ['Can not read folder "#:\\DataFiles\\": the receiver\'s reply failed its check value.',
                                      "0 files copied."])

    def test_assist_mode_over_many_small_files_within_an_address_space_limit(self):
        self.skip_if_sanitized()
        for i in range(300):
            self.put(self.pc_in, "s%03d.rec" % i, payload(100 + i, i))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "*.rec"), "#:\\DataFiles\\", "/A",
                                      address_space=1024 * 1024 * 1024, timeout=300)
        self.assertEqual(rc, 0, lines[-5:])
        self.assertEqual(lines[-1], "300 files copied.")
        for i in range(300):
            self.assertEqual(self.read(self.data, "s%03d.rec" % i), payload(100 + i, i))


class LinuxCommandLine(BoxferryCase):
    def test_the_forms_a_linux_user_tries(self):
        rc, help_lines = self.run_boxferry("/?", disk=False)
        self.assertEqual(rc, 0)
        rc, lines = self.run_boxferry("-h", disk=False)
        self.assertEqual((rc, lines), (0, help_lines))
        self.assertTrue(any("libpvrusb.so" in line for line in help_lines[101:]))
        self.assertFalse(any("libpvrusb.so" in line for line in help_lines[:101]))
        rc, lines = self.run_boxferry("--version", disk=False)
        self.assertEqual(rc, 0)
        self.assertRegex("\n".join(lines), r"\Aboxferry \d+\.\d+\.\d+\Z")

        self.put(self.tmp, "-dash.rec", payload(5000, 80))
        rc, lines = self.run_boxferry("--buffer=4096", "--smart=0", "--", "-dash.rec", "#:\\DataFiles\\")
        self.assertEqual(rc, 0, (lines, self.stderr))
        self.assertIn("Status: Turbo Mode = [ON], Assist Mode = [OFF], Buffer Size = [4096 Byte]", lines)
        self.assertEqual(self.read(self.data, "-dash.rec"), payload(5000, 80))

    def test_a_folder_name_copies_its_files_as_the_listing_shows_them(self):
        folder = self.mk("in/F")
        for name in ("a.rec", "b.ts"):
            self.put(folder, name, name.encode())
        self.mk("in/F/deeper")
        rc, listed = self.run_boxferry(folder, "/L", disk=False)
        self.assertEqual(rc, 0, listed)
        self.assertEqual(listed[-1], "2 files, 9 Bytes, 1 folder")
        rc, lines = self.run_boxferry(folder, self.pc_out, disk=False)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(lines[-1], "2 files copied.")
        self.assertEqual(sorted(os.listdir(self.pc_out)), ["a.rec", "b.ts"])
        # The same on the receiver.
        os.makedirs(os.path.join(self.data, "F"))
        self.put(os.path.join(self.data, "F"), "c.rec", b"c")
        out = self.mk("out2")
        rc, lines = self.run_boxferry("#:\\DataFiles\\F", out)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(os.listdir(out), ["c.rec"])


class Terminal(BoxferryCase):
    def test_progress_on_a_terminal_is_erased(self):
        self.put(self.pc_in, "p.rec", payload(2_000_000, 14))
        text = self.on_terminal(os.path.join(self.pc_in, "p.rec"), "#:\\DataFiles\\", "/B:4096")
        self.assertIn("%", text)
        self.assertIn("\b", text)
        # What the terminal ends up showing: the plain lines.
        screen = []
        for line in text.split("\n"):
            cells, cursor = [], 0
            for ch in line:
                if ch == "\b":
                    cursor = max(0, cursor - 1)
                    continue
                if cursor < len(cells):
                    cells[cursor] = ch
                else:
                    cells.append(ch)
                cursor += 1
            screen.append("".join(cells).rstrip())
        self.assertEqual(screen[3], "Copy file: p.rec (2000000 Bytes)")
        self.assertRegex(screen[4], DONE)


if __name__ == "__main__":
    unittest.main()
