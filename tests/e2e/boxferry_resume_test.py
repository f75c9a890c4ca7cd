"""End-to-end tests of boxferry's resumed copies, neighbour files, listings, kernel copies and
quiet runs: the real program as a process with the emulated receiver library."""

import os
import re
import signal
import subprocess
import unittest
from datetime import datetime

from boxferry_support import BIN, TRACE_LINE, BoxferryCase, partial_name, payload

SIZE = 3_000_000
HALF = "unplug-after=1500000"
BLOCK = 65536
SAMPLED = 10  # blocks compared at most before a copy is resumed


class ResumeCase(BoxferryCase):
    def traced_file_bytes(self, trace):
        """File bytes that crossed the cable: the data packets' lengths less their offsets."""
        total = 0
        with open(trace) as f:
            for line in f.read().splitlines():
                m = TRACE_LINE.match(line)
                self.assertIsNotNone(m, line)
                if int(m.group(2), 16) == 0x100A:
                    total += int(m.group(3)) - 8
        return total

    def boxferry_traced(self, *args, faults=None):
        trace = os.path.join(self.tmp, "trace-%d.txt" % len(os.listdir(self.tmp)))
        rc, lines = self.run_boxferry(*args, faults=faults, trace=trace, timeout=120)
        return rc, lines, self.traced_file_bytes(trace) if os.path.exists(trace) else 0


class Resume(ResumeCase):
    def directions(self):
        """(name, source path, destination argument, partial file, final file, switches)"""
        backup = self.mk("disk/Backup")
        return [
            ("PC to receiver", os.path.join(self.pc_in, "r.rec"), "#:\\Backup\\",
             os.path.join(backup, "r.rec"), os.path.join(backup, "r.rec"), []),
            ("receiver to PC", "#:\\DataFiles\\r.rec", self.pc_out + "/",
             os.path.join(self.pc_out, partial_name("r.rec")), os.path.join(self.pc_out, "r.rec"), []),
            ("receiver to receiver", "#:\\DataFiles\\r.rec", "#:\\Backup\\",
             os.path.join(backup, "r.rec"), os.path.join(backup, "r.rec"), []),
            ("assist, PC to receiver", os.path.join(self.pc_in, "r.rec"), "#:\\Backup\\",
             os.path.join(backup, "r.rec"), os.path.join(backup, "r.rec"), ["/A"]),
            ("assist, receiver to PC", "#:\\DataFiles\\r.rec", self.pc_out + "/",
             os.path.join(self.pc_out, partial_name("r.rec")), os.path.join(self.pc_out, "r.rec"), ["/A"]),
        ]

    def test_unplugged_halfway_then_resumed_in_every_direction(self):
        original = payload(SIZE, 21)
        self.put(self.pc_in, "r.rec", original)
        self.put(self.data, "r.rec", original)
        for name, source, dest, partial, final, switches in self.directions():
            with self.subTest(name):
                for path in (partial, final):
                    if os.path.exists(path):
                        os.remove(path)
                rc, lines, _ = self.boxferry_traced(source, dest, "/B:%d" % BLOCK, *switches, faults=HALF)
                self.assertEqual(rc, 1, lines)
                self.assertEqual(lines[-3:], ["Copy failed!", "", "0 files copied."])
                kept = os.path.getsize(partial)
                self.assertTrue(0 < kept < SIZE, kept)
                if partial != final:
                    self.assertFalse(os.path.exists(final), "no partial file under the final name")

                rc, lines, moved = self.boxferry_traced(source, dest, "/B:%d" % BLOCK, "/R", *switches)
                self.assertEqual(rc, 0, lines)
                self.assertIn("Resume: r.rec from %d Bytes." % kept, lines)
                self.assertEqual(lines[-1], "1 files copied.")
                with open(final, "rb") as f:
                    self.assertEqual(f.read(), original)
                self.assertFalse(os.path.exists(os.path.join(self.pc_out, partial_name("r.rec"))))
                # Only the rest crossed the cable, besides the sampled blocks read back to
                # compare (at most ten, each with one receive block of slack for the 512-byte
                # alignment of reads). Between two receiver folders every byte crosses twice
                # (read, then written).
                crossings = 2 if source.startswith("#") and dest.startswith("#") else 1
                rest = crossings * (SIZE - kept)
                self.assertGreaterEqual(moved, rest)
                self.assertLessEqual(moved, rest + crossings * SAMPLED * (BLOCK + 65024),
                                     "only the rest is transferred")

    def test_a_source_changed_since_is_copied_anew(self):
        """A whole destination of the source's size: a changed byte in a sampled block, or a
        changed date, makes /R copy anew; in both directions of a receiver copy."""
        when = datetime(2026, 11, 30, 20, 15, 30)
        up = self.mk("disk/Up")
        for dest, folder in ((self.pc_out + "/", self.pc_out), ("#:\\Up\\", up)):
            for at, keep_date, note in ((1000, True, "differs from the source"),
                                        (70_000, False, "has another date and time than the source")):
                with self.subTest(dest=dest, at=at):
                    original = bytearray(payload(SIZE, 50))
                    source = self.put(self.pc_in, "c.rec", bytes(original), mtime=when)
                    rc, lines = self.run_boxferry(source, dest, "/B:%d" % BLOCK)
                    self.assertEqual(rc, 0, lines)
                    original[at] ^= 0xFF
                    self.put(self.pc_in, "c.rec", bytes(original), mtime=when if keep_date else datetime.now())
                    rc, lines = self.run_boxferry(source, dest, "/B:%d" % BLOCK, "/R")
                    self.assertEqual(rc, 0, lines)
                    self.assertIn("Resume: c.rec %s; copied anew." % note, lines)
                    self.assertEqual(self.read(folder, "c.rec"), bytes(original))
                    # Now it is whole: /R leaves it alone.
                    rc, lines = self.run_boxferry(source, dest, "/B:%d" % BLOCK, "/R")
                    self.assertIn("Resume: c.rec already complete.", lines)

    def test_a_partial_file_that_differs_early_is_copied_anew(self):
        original = payload(SIZE, 51)
        self.put(self.data, "p.rec", original)
        damaged = bytearray(original[:1_000_000])
        damaged[100] ^= 0xFF
        self.put(self.pc_out, partial_name("p.rec"), bytes(damaged))
        rc, lines = self.run_boxferry("#:\\DataFiles\\p.rec", self.pc_out + "/", "/B:%d" % BLOCK, "/R")
        self.assertEqual(rc, 0, lines)
        self.assertIn("Resume: p.rec differs from the source; copied anew.", lines)
        self.assertEqual(self.read(self.pc_out, "p.rec"), original)

    def test_pc_to_pc_resumes_a_partial_file(self):
        original = payload(SIZE, 22)
        self.put(self.pc_in, "p.rec", original)
        self.put(self.pc_out, partial_name("p.rec"), original[:1_234_567])
        trace = os.path.join(self.tmp, "copies.txt")
        env = dict(self.env(), BOXFERRY_TRACE=trace)
        out = subprocess.run([BIN, os.path.join(self.pc_in, "p.rec"), self.pc_out + "/", "/R"],
                             capture_output=True, env=env, timeout=60)
        self.assertEqual(out.returncode, 0, out.stdout)
        self.assertIn(b"Resume: p.rec from 1234567 Bytes.\n", out.stdout)
        self.assertEqual(self.read(self.pc_out, "p.rec"), original)
        self.assertEqual(sorted(os.listdir(self.pc_out)), ["p.rec"])
        with open(trace) as f:
            self.assertEqual(f.read().splitlines()[-1],
                             "kernel copy %s %d" % (os.path.join(self.pc_in, "p.rec"), SIZE - 1_234_567))

    def test_a_destination_whose_end_differs_is_copied_anew(self):
        original = payload(SIZE, 23)
        self.put(self.data, "d.rec", original)
        damaged = bytearray(original[:1_000_000])
        damaged[-10] ^= 0xFF
        for dest_folder, dest_arg, part_name in ((self.pc_out, self.pc_out + "/", partial_name("d.rec")),
                                                 (self.mk("disk/Backup"), "#:\\Backup\\", "d.rec")):
            with self.subTest(dest_arg):
                self.put(dest_folder, part_name, bytes(damaged))
                rc, lines, moved = self.boxferry_traced("#:\\DataFiles\\d.rec", dest_arg, "/R", "/B:%d" % BLOCK)
                self.assertEqual(rc, 0, lines)
                self.assertIn("Resume: d.rec differs from the source; copied anew.", lines)
                self.assertEqual(self.read(dest_folder, "d.rec"), original)
                self.assertGreaterEqual(moved, SIZE, "the whole file crossed again")

    def test_without_resume_the_copy_starts_over(self):
        original = payload(500_000, 24)
        self.put(self.data, "s.rec", original)
        self.put(self.pc_out, partial_name("s.rec"), original[:200_000])
        rc, lines, moved = self.boxferry_traced("#:\\DataFiles\\s.rec", self.pc_out + "/")
        self.assertEqual(rc, 0, lines)
        self.assertFalse(any(line.startswith("Resume:") for line in lines))
        self.assertEqual(self.read(self.pc_out, "s.rec"), original)
        self.assertGreaterEqual(moved, 500_000)


class PartialFile(ResumeCase):
    def test_part_file_appears_on_failure_and_goes_on_success(self):
        original = payload(SIZE, 25)
        self.put(self.data, "n.rec", original)
        self.put(self.pc_out, "n.rec", b"the previous complete copy")
        rc, lines = self.run_boxferry("#:\\DataFiles\\n.rec", self.pc_out + "/", faults=HALF)
        self.assertEqual(rc, 1, lines)
        self.assertEqual(sorted(os.listdir(self.pc_out)), sorted(["n.rec", partial_name("n.rec")]))
        self.assertEqual(self.read(self.pc_out, "n.rec"), b"the previous complete copy")
        self.assertEqual(original[:os.path.getsize(os.path.join(self.pc_out, partial_name("n.rec")))],
                         self.read(self.pc_out, partial_name("n.rec")))
        rc, lines = self.run_boxferry("#:\\DataFiles\\n.rec", self.pc_out + "/")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(sorted(os.listdir(self.pc_out)), ["n.rec"])
        self.assertEqual(self.read(self.pc_out, "n.rec"), original)

    def test_receiver_partial_file_keeps_its_name(self):
        original = payload(SIZE, 26)
        self.put(self.pc_in, "u.rec", original)
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "u.rec"), "#:\\DataFiles\\", faults=HALF)
        self.assertEqual(rc, 1, lines)
        self.assertEqual(os.listdir(self.data), ["u.rec"])
        self.assertLess(os.path.getsize(os.path.join(self.data, "u.rec")), SIZE)


    def test_partial_files_hurt_nothing(self):
        """A user's NAME.part is copied like any file, a link at the partial name is never
        written through, and a name at the file system's limit can be copied."""
        outside = self.put(self.tmp, "outside.bin", b"not to be touched")
        long_name = "L" * 251 + ".rec"
        files = {"f2.rec": payload(70_000, 31), "f2.rec.part": b"the user's own file", long_name: b"long"}
        for name, content in files.items():
            self.put(self.pc_in, name, content)
        os.symlink(outside, os.path.join(self.pc_out, partial_name("f2.rec")))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "*"), self.pc_out + "/", disk=False)
        self.assertEqual(rc, 0, lines + [self.stderr])
        self.assertEqual(lines[-1], "3 files copied.")
        for name, content in files.items():
            self.assertEqual(self.read(self.pc_out, name), content, name[:20])
        self.assertEqual(self.read(self.tmp, "outside.bin"), b"not to be touched")
        self.assertTrue(os.path.islink(os.path.join(self.pc_out, partial_name("f2.rec"))))

    def test_own_partial_files_are_no_sources_and_orphans_are_named(self):
        own = [partial_name("x.rec"), partial_name("x.rec")[:-5] + "-f31591a3.part"]
        for folder in (self.pc_in, self.data):
            self.put(folder, "a.rec", b"recording")
            self.put(folder, "b.rec.part", b"a user's file")
            for name in own:
                self.put(folder, name, b"partial")
        up = self.mk("disk/Up")
        for source, dest, folder in ((os.path.join(self.pc_in, "*"), "#:\\Up\\", up),
                                     ("#:\\DataFiles\\*", self.pc_out + "/", self.pc_out)):
            with self.subTest(source):
                rc, lines = self.run_boxferry(source, dest)
                self.assertEqual(rc, 0, lines)
                self.assertEqual(lines[-1], "2 files copied.")
                self.assertEqual(sorted(os.listdir(folder)), ["a.rec", "b.rec.part"])
        # A partial file with a random part that no run holds is named at the end of a run
        # into its folder, with its size, and stays.
        orphan = self.put(self.pc_out, partial_name("y.rec")[:-5] + "-0badf00d.part", bytes(917_504))
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "a.rec"), self.pc_out + "/")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(self.stderr, "boxferry: a partial file no run uses: %s (917504 Bytes); remove it when no "
                                      "copy is running\n" % orphan)
        self.assertTrue(os.path.exists(orphan))

    def test_the_partial_file_is_as_private_as_the_file_it_replaces_while_it_grows(self):
        self.put(self.data, "v.rec", payload(2_000_000, 52))
        dest = self.put(self.pc_out, "v.rec", b"old")
        os.chmod(dest, 0o600)
        partial = os.path.join(self.pc_out, partial_name("v.rec"))
        modes = []

        def look_then_stop(proc):
            modes.append(os.stat(partial).st_mode & 0o7777)
            proc.send_signal(signal.SIGINT)
        rc, _, _ = self.stopped_midway(["#:\\DataFiles\\v.rec", self.pc_out + "/", "/B:65536"],
                                       lambda: os.path.exists(partial) and os.path.getsize(partial) > 0,
                                       look_then_stop)
        self.assertEqual(rc, 130)
        self.assertEqual(modes, [0o600])
        self.assertEqual(self.read(self.pc_out, "v.rec"), b"old")

    def test_stream_copies_carry_the_sources_date_and_time(self):
        when = datetime(2026, 11, 30, 20, 15, 30)
        self.put(self.data, "t.rec", payload(100_000, 32), mtime=when)
        self.put(self.pc_in, "u.rec", payload(1000, 33), mtime=when)
        for source in ("#:\\DataFiles\\t.rec", os.path.join(self.pc_in, "u.rec")):
            with self.subTest(source):
                rc, lines = self.run_boxferry(source, self.pc_out + "/")
                self.assertEqual(rc, 0, lines)
                name = "t.rec" if source.startswith("#") else "u.rec"
                self.assertEqual(os.path.getmtime(os.path.join(self.pc_out, name)), when.timestamp())

    def test_a_read_only_destination_is_refused_and_a_replaced_one_keeps_its_mode(self):
        self.put(self.pc_in, "a.rec", b"new a")
        self.put(self.pc_in, "b.rec", b"new b")
        for name, mode in (("a.rec", 0o444), ("b.rec", 0o640)):
            os.chmod(self.put(self.pc_out, name, b"old"), mode)
        # As an ordinary user: root may write any file, as cp does.
        as_user = None
        if os.geteuid() == 0:
            for folder in (self.tmp, self.pc_in, self.pc_out):
                os.chmod(folder, 0o777)
            for name in os.listdir(self.pc_out):
                os.chown(os.path.join(self.pc_out, name), 65534, 65534)

            def as_user():
                os.setgid(65534)
                os.setuid(65534)
        runs = {}
        for name, status, content in (("a.rec", 1, b"old"), ("b.rec", 0, b"new b")):
            with self.subTest(name):
                runs[name] = subprocess.run([BIN, os.path.join(self.pc_in, name), self.pc_out + "/"],
                                            capture_output=True, env=self.env(disk=False), timeout=60,
                                            preexec_fn=as_user)
                self.assertEqual(runs[name].returncode, status, runs[name].stdout)
                self.assertEqual(self.read(self.pc_out, name), content)
        self.assertEqual(runs["a.rec"].stdout.decode().splitlines(),
                         ["Can not create file %s/a.rec." % self.pc_out, "", "0 files copied."])
        self.assertEqual(runs["a.rec"].stderr.decode(), "boxferry: %s/a.rec: Permission denied\n" % self.pc_out)
        self.assertEqual(sorted(os.listdir(self.pc_out)), ["a.rec", "b.rec"])
        self.assertEqual(os.stat(os.path.join(self.pc_out, "a.rec")).st_mode & 0o7777, 0o444)
        self.assertEqual(os.stat(os.path.join(self.pc_out, "b.rec")).st_mode & 0o7777, 0o640)
        if os.geteuid() == 0:
            self.assertEqual(os.stat(os.path.join(self.pc_out, "b.rec")).st_uid, 65534)

class Listing(ResumeCase):
    NAMES = {"Journaal.rec": 4096, "Wie is de Mol?.rec": 1_000_001, "  spaced  name.rec": 1,
             "#hash.rec": 0, "ctrl\x1b[31m.rec": 7, "notes.txt": 12}
    WHEN = datetime(2026, 12, 1, 20, 15, 30)

    def fill(self, folder):
        for i, (name, size) in enumerate(self.NAMES.items()):
            self.put(folder, name, payload(size, 30 + i), mtime=self.WHEN)
        sub = os.path.join(folder, "Sub folder.rec")
        os.makedirs(sub)
        stamp = self.WHEN.timestamp()
        os.utime(sub, (stamp, stamp))

    def expected(self, mask_rec):
        rows = []
        for name, size in self.NAMES.items():
            if mask_rec and not name.endswith(".rec"):
                continue
            rows.append((name.replace("\x1b", "\\x1B"), "%15d" % size))
        rows.append(("Sub folder.rec", "%15s" % "<DIR>"))
        return {"01-12-2026  20:15:30  %s  %s" % (size, name) for name, size in rows}

    def check(self, lines, mask_rec):
        entries, total = lines[:-1], lines[-1]
        self.assertEqual(set(entries), self.expected(mask_rec))
        self.assertEqual(len(entries), len(self.expected(mask_rec)))
        files = {n: s for n, s in self.NAMES.items() if not mask_rec or n.endswith(".rec")}
        self.assertEqual(total, "%d files, %d Bytes, 1 folder" % (len(files), sum(files.values())))

    def test_receiver_folder(self):
        self.fill(self.data)
        for args, mask_rec in ((["#:\\DataFiles\\*.rec", "/L"], True), (["#:/DataFiles", "-l"], False),
                               (["--list", "#:\\DataFiles\\"], False)):
            with self.subTest(args):
                rc, lines = self.run_boxferry(*args)
                self.assertEqual(rc, 0, lines)
                self.assertEqual(lines[:2], ["Try to detect PVR device...", "PVR device found. Ready to copy file."])
                self.check(lines[2:], mask_rec)

    def test_pc_folder(self):
        self.fill(self.pc_in)
        rc, lines = self.run_boxferry(os.path.join(self.pc_in, "*.rec"), "/L")
        self.assertEqual(rc, 0, lines)
        self.check(lines, True)
        rc, lines = self.run_boxferry(self.pc_in, "-l", disk=False)  # a PC listing needs no receiver
        self.assertEqual(rc, 0, lines)
        self.check(lines, False)

    def test_folder_that_cannot_be_read(self):
        rc, lines = self.run_boxferry("#:\\Nowhere\\*", "/L")
        self.assertEqual(rc, 1, lines)
        self.assertTrue(lines[-1].startswith('Can not read folder "#:\\Nowhere\\"'), lines)
        rc, lines = self.run_boxferry(os.path.join(self.tmp, "nowhere", "*"), "/L")
        self.assertEqual(rc, 1, lines)
        self.assertTrue(lines[-1].startswith('Can not read folder "'), lines)
        rc, lines = self.run_boxferry("#:\\DataFiles\\*.none", "/L")
        self.assertEqual((rc, lines[-1]), (0, "0 files, 0 Bytes, 0 folders"))


class KernelCopy(ResumeCase):
    def copy_trace(self, *args):
        trace = os.path.join(self.tmp, "copies.txt")
        if os.path.exists(trace):
            os.remove(trace)
        env = dict(self.env(), BOXFERRY_TRACE=trace)
        out = subprocess.run([BIN, *args], capture_output=True, env=env, timeout=60)
        self.assertEqual(out.returncode, 0, out.stdout)
        with open(trace) as f:
            return f.read().splitlines()

    def test_pc_to_pc_goes_through_the_kernel_and_the_receiver_through_the_stream(self):
        original = payload(5_000_000, 40)
        source = self.put(self.pc_in, "k.rec", original)
        self.assertEqual(self.copy_trace(source, self.pc_out + "/"), ["kernel copy %s 5000000" % source])
        self.assertEqual(self.read(self.pc_out, "k.rec"), original)
        self.assertEqual(self.copy_trace(source, "#:\\DataFiles\\"), ["buffer copy %s 5000000" % source])
        self.assertEqual(self.read(self.data, "k.rec"), original)
        self.assertEqual(self.copy_trace("#:\\DataFiles\\k.rec", self.pc_out + "/back.rec"),
                         ["buffer copy #:\\DataFiles\\k.rec 5000000"])
        self.assertEqual(self.read(self.pc_out, "back.rec"), original)


class QuietTerminal(ResumeCase):
    def test_progress_shows_time_left_and_quiet_turns_it_off(self):
        self.put(self.pc_in, "q.rec", payload(2_000_000, 41))
        # Smart turbo's pauses (200 ms between 8 blocks) make the copy last long enough
        # for several updates.
        text = self.on_terminal(os.path.join(self.pc_in, "q.rec"), "#:\\DataFiles\\", "/B:262144", "/S:200")
        self.assertRegex(text, r" \d+ Bytes \d+% \d+ KiB/s \d+:\d\d left")
        text = self.on_terminal(os.path.join(self.pc_in, "q.rec"), "#:\\DataFiles\\", "/B:4096", "/Q")
        self.assertNotIn("\b", text)
        self.assertNotIn("KiB/s", text)
        self.assertIn("Copy file: q.rec (2000000 Bytes)\n", text)


if __name__ == "__main__":
    unittest.main()
