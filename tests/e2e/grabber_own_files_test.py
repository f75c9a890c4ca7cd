"""End-to-end tests of kavreltoxml and its own files and the files it writes: guide targets that
name a file of the run, the protection of a replaced guide, a missing settings file or day
folder, closed and broken standard streams."""

import os
import unittest

from grabber_support import GrabberCase

ONE = [("Nederland 1", "1")]


class OwnFilesTest(GrabberCase):
    def grab_args(self, output):
        return ["--config-file", self.ini, "--days", "1", "--quiet", "--output", output]

    def test_output_onto_the_settings_file_or_the_log_is_refused(self):
        site = self.site()
        self.write_ini(self.setup_values(site), ONE)
        with open(self.ini, "rb") as f:
            settings = f.read()
        with open(self.log, "wb") as f:
            f.write(b"")
        for target, what in ((self.ini, b"is the settings file"), (self.log, b"is the run log"),
                             (self.path("out", "..", "kavreltoxml.INI"), b"is the settings file")):
            with self.subTest(target=target):
                run = self.run_grabber(self.grab_args(target))
                self.assertEqual(run.status, 2, run.stderr)
                self.assertIn(b"--output " + target.encode() + b" " + what, run.stderr)
                self.assertEqual(self.read("kavreltoxml.INI"), settings)
        self.assertEqual(site.stats()["listing"], 0)
        self.assertNotIn(b"<programme", self.read("kavreltoxml.log"))

    def test_a_total_file_that_is_the_settings_file_is_refused(self):
        site = self.site()
        self.write_ini(self.setup_values(site, TotalEpgFileName="[CURRENTDIR]/kavreltoxml.INI"), ONE)
        with open(self.ini, "rb") as f:
            settings = f.read()
        run = self.run_grabber()
        self.assertEqual(run.status, 2, run.stderr)
        self.assertIn(b"TotalEpgFileName", run.stderr)
        self.assertIn(b"is the settings file", run.stderr)
        self.assertEqual(self.read("kavreltoxml.INI"), settings)
        self.assertEqual(site.stats()["listing"], 0)


if __name__ == "__main__":
    unittest.main()
