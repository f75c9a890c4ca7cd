"""End-to-end tests of kavreltoxml's day files and settings: cached days belong to the channel
list that made them, settings files in one folder keep their own days, a failed refresh keeps
the old day, a guide that is no well-formed XML is never installed, and a UTF-8 settings file
keeps its letters. The real program as a process against the sample site, pauses scaled to 0,
two days per run so each case stays short."""

import os
import re
import unittest
import xml.etree.ElementTree as ET

from grabber_support import GrabberCase, ini_text

# Today and tomorrow only.
TWO_DAYS = {"Download_Previous_Number_of_days": 0, "Download_Comming_Number_of_days": 1}


class GrabberCacheTest(GrabberCase):
    def guide(self, data):
        """(channel ids in order, channel attribute of every programme) of an XMLTV document."""
        root = ET.fromstring(data)
        channels = [c.get("id") for c in root.findall("channel")]
        programmes = [p.get("channel") for p in root.findall("programme")]
        return channels, programmes

    def assert_guide_of(self, data, ids):
        """The guide lists exactly these channels, and every programme points at one of them and
        every channel has programmes."""
        channels, programmes = self.guide(data)
        self.assertEqual(channels, ids)
        self.assertTrue(programmes)
        self.assertEqual(set(programmes), set(ids))

    def test_a_changed_channel_list_fetches_the_cached_days_anew(self):
        site = self.site()
        steps = [
            # (channels, UseXMLTVIds, channel ids of the guide)
            ([("Nederland 1", "1"), ("RTL 4", "rtl4")], 0, ["1", "rtl4"]),
            ([("RTL 4", "rtl4"), ("Nederland 1", "1"), ("Nederland 2", "2")], 0, ["rtl4", "1", "2"]),
            ([("Nederland 2", "2")], 0, ["2"]),
            ([("Nederland 2", "2")], 1, ["2.127.0.0.1"]),
        ]
        for channels, xmltv_ids, ids in steps:
            with self.subTest(ids=ids):
                self.write_ini(self.setup_values(site, UseXMLTVIds=xmltv_ids, **TWO_DAYS), channels)
                before = site.stats()["listing"]
                logged = len(self.log_messages()) if os.path.exists(self.log) else 0
                run = self.run_grabber()
                self.assertEqual(run.status, 0, run.stderr)
                self.assert_guide_of(self.read(), ids)
                for name in os.listdir(self.path("days")):
                    self.assert_guide_of(self.read("days", name), ids)
                # Every step changed the list: both days fetched anew, one listing per channel.
                self.assertEqual(site.stats()["listing"] - before, len(channels))
                set_aside = [m for m in self.log_messages()[logged:]
                             if m.endswith(" wordt genegeerd omdat de zenders niet overeenkomen met de instellingen")]
                self.assertEqual(len(set_aside), 0 if logged == 0 else 2, set_aside)
        # The same list again: the day files are used and nothing is fetched.
        before = site.stats()["listing"]
        self.assertEqual(self.run_grabber().status, 0)
        self.assertEqual(site.stats()["listing"], before)
        self.assert_guide_of(self.read(), ["2.127.0.0.1"])

    def test_two_settings_files_in_one_folder_keep_their_own_day_files(self):
        site = self.site()
        folder = self.path("mythtv")
        os.makedirs(folder)
        sources = {"VS1.xmltv": [("Nederland 1", "1"), ("RTL 4", "rtl4")], "VS2.xmltv": [("Nederland 3", "3")]}
        for name, channels in sources.items():
            setup = self.setup_values(site, TotalEpgFileName=os.path.join(folder, name + ".xml"), **TWO_DAYS)
            del setup["SingleDayFilePath"]
            with open(os.path.join(folder, name), "wb") as f:
                f.write(ini_text(setup, channels))
        for _ in range(2):  # the second round reuses each one's own day files
            for name, channels in sources.items():
                run = self.run_grabber(args=["--ini", os.path.join(folder, name)])
                self.assertEqual(run.status, 0, run.stderr)
                self.assert_guide_of(self.read("mythtv", name + ".xml"), [s for _, s in channels])
        self.assertEqual(site.stats()["listing"], 3)
        today = site.today()
        for name in sources:
            self.assertTrue(os.path.exists(os.path.join(folder, name + "-" + self.day_name(today))))

    def test_a_failed_refresh_keeps_the_old_day(self):
        good = self.site()
        channels = [("Nederland 1", "1")]
        self.write_ini(self.setup_values(good, **TWO_DAYS), channels)
        self.assertEqual(self.run_grabber().status, 0)
        first = self.read()
        days = {name: self.read("days", name) for name in os.listdir(self.path("days"))}
        self.assertEqual(len(days), 2)
        # The site now refuses every page; today and tomorrow are to be fetched anew.
        refusing = self.site("--status", "503")
        self.write_ini(self.setup_values(refusing, ReDownload_Days="0,1", RetriesOnFailedConnection=0, **TWO_DAYS),
                       channels)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertGreater(refusing.stats()["listing"], 0)
        self.assertEqual(self.read(), first)
        for name, content in days.items():
            self.assertEqual(self.read("days", name), content)
        kept = [m for m in self.log_messages() if "kon niet opnieuw worden gedownload" in m]
        self.assertEqual(len(kept), 2, kept)

    def test_a_byte_that_names_no_character_costs_only_that_character(self):
        site = self.site()
        with open(self.total, "wb") as f:
            f.write(b"old total")
        # Byte 0x81 names no character in windows-1252: the name holds U+FFFD, which the
        # windows-1252 guide writes as its reference, so the guide stays well-formed XML.
        with open(self.ini, "wb") as f:
            f.write(ini_text(self.setup_values(site, GuideEncoding="Windows-1252", **TWO_DAYS), [("Nederland 1", "1")])
                    + b"Kanaal \x81=2\r\n")
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertNotIn(b"not well-formed XML", run.stderr)
        total = self.read()
        self.assertTrue(total.startswith(b'<?xml version="1.0" encoding="windows-1252"?>\r\n'), total[:80])
        self.assertIn(b"  <display-name>Kanaal &#65533;</display-name>\r\n", total)
        self.assertNotIn(b"\x81", total)
        self.assertFalse(any(m.startswith("De gids is geen correcte XML") for m in self.log_messages()))

    def test_a_utf8_settings_file_keeps_its_letters(self):
        site = self.site()
        for bom in (b"", b"\xef\xbb\xbf"):
            with self.subTest(bom=bom):
                setup = self.setup_values(site, ReusePreviousFiles=0, **TWO_DAYS)
                text = "[SETUP]\r\n%s[CHANNEL_ID]\r\n\u00c9\u00e9n=1\r\n" % "".join(
                    "%s=%s\r\n" % item for item in setup.items())
                with open(self.ini, "wb") as f:
                    f.write(bom + text.encode("utf-8"))
                run = self.run_grabber()
                self.assertEqual(run.status, 0, run.stderr)
                # The total file is UTF-8 and says so.
                total = self.read()
                self.assertTrue(total.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'))
                self.assertIn(b"<display-name>\xc3\x89\xc3\xa9n</display-name>", total)
                self.assertEqual(ET.fromstring(total).find("channel/display-name").text, "\u00c9\u00e9n")
        # A grabber-mode guide is UTF-8.
        run = self.run_grabber(args=["--config-file", self.ini, "--days", "1", "--quiet"])
        self.assertEqual(run.status, 0, run.stderr)
        self.assertIn(b"<display-name>\xc3\x89\xc3\xa9n</display-name>", run.stdout)
        # UTF-16 is refused with a message.
        with open(self.ini, "wb") as f:
            f.write(b"\xff\xfe" + text.encode("utf-16-le"))
        run = self.run_grabber()
        self.assertEqual(run.status, 2)
        self.assertIn(b"UTF-16", run.stderr)


if __name__ == "__main__":
    unittest.main()
