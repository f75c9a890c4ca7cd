"""End-to-end tests of kavreltoxml's guide as data: a title with characters XML cannot hold
costs only those characters, never the guide. The real program as a process against the sample
site on loopback, pauses scaled to 0, two days per run."""

import datetime
import os
import shutil
import unittest
import xml.etree.ElementTree as ET

from grabber_support import GrabberCase

TWO_DAYS = {"Download_Previous_Number_of_days": 0, "Download_Comming_Number_of_days": 1}
CHANNELS = [("Nederland 1", "1"), ("RTL 4", "rtl4")]
STATIONS = [s for _, s in CHANNELS]
# The sample site's control title without the characters XML cannot hold.
CLEAN_TITLE = "Bel  een twee drie vier vijf"
DROPPED_LINE = "Ongeldige tekens verwijderd, Kanaal = 1, (Nederland 1) Dag = 0, 5 teken(s) die XML niet toestaat"


class GrabberGuideDataTest(GrabberCase):
    def clear_outputs(self):
        shutil.rmtree(self.path("days"))
        os.makedirs(self.path("days"))
        for name in (self.total, self.log):
            if os.path.exists(name):
                os.remove(name)

    def test_a_title_with_characters_xml_cannot_hold_costs_only_those_characters(self):
        probe = self.site()
        today = probe.today()
        site = self.site("--control-title", "%s:1" % today.strftime("%Y%m%d"))
        days = [today, today + datetime.timedelta(days=1)]
        for strict in (0, 1):
            with self.subTest(strict=strict):
                self.clear_outputs()
                self.write_ini(self.setup_values(site, UseStrictCharacters=strict, **TWO_DAYS), CHANNELS)
                run = self.run_grabber()
                self.assertEqual(run.status, 0, run.stderr)
                # Every programme of both channels and days is in the installed guide.
                self.assert_total_matches_site(site, STATIONS, days)
                titles = [p.findtext("title") for p in ET.fromstring(self.read()).findall("programme")]
                self.assertEqual(titles.count(CLEAN_TITLE), 1, titles[:5])
                # Strict cleaning keeps its own character set before the writer sees the text.
                dropped = [m for m in self.log_messages() if m.startswith("Ongeldige tekens")]
                self.assertEqual(dropped, [DROPPED_LINE] if not strict else [])
                # The day file holds the title without them and is reused by the next run.
                day_file = self.read("days", self.day_name(today))
                self.assertNotIn(b"\x01", day_file)
                self.assertNotIn(b"&#65535;", day_file)
                ET.fromstring(day_file)
                before = site.stats()["listing"]
                run = self.run_grabber()
                self.assertEqual(run.status, 0, run.stderr)
                self.assertEqual(site.stats()["listing"], before)


if __name__ == "__main__":
    unittest.main()
