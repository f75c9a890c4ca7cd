"""End-to-end tests of kavreltoxml's letters and hours: the same guide served in Windows-1252
and in UTF-8 (named by the header, or by a <meta> only) gives the same files byte for byte,
every title reads as the site means it, a site that says UTF-8 but sends Windows-1252 is named in a
warning, and with Timezone=auto a July run carries +0200."""

import calendar
import datetime
import html
import os
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

from grabber_support import BIN, GrabberCase

SHIM = os.environ.get("KAVREL_CLOCK_SHIM", "")

# Titles the chosen stations must list today: accented and quoted starts, references, and a
# letter Windows-1252 lacks.
WANTED = ["Één tegen 100", "‘t Schaep met de 5 pooten", "Caf&eacute; Weltschmerz", "Petőfi en de Poesta"]


def site_text(value):
    """A text of /_expected (Windows-1252 bytes as code points) as the site means it."""
    return html.unescape(value.encode("latin-1").decode("cp1252"))


class GrabberLettersTest(GrabberCase):
    def stations_with_wanted_titles(self, site, day):
        chosen, missing = [], {html.unescape(t) for t in WANTED}
        for number in range(1, 60):
            station = "L%d" % number
            titles = {site_text(p["title_raw"]) for p in site.expected(station, day)}
            if titles & missing:
                chosen.append(station)
                missing -= titles
            if not missing:
                return chosen
        self.fail("no stations list %s" % missing)

    def grab(self, site, stations, strict):
        """Day files and total of a run of today, with details when strict mode is off; the day
        files of an earlier run are removed first."""
        for name in os.listdir(self.path("days")):
            os.remove(self.path("days", name))
        self.write_ini(self.setup_values(site, FastMode=strict, Download_Previous_Number_of_days=0,
                                         Download_Comming_Number_of_days=0, UseStrictCharacters=strict,
                                         MinimumProgsPerChannelPerDay=1),
                       [(s, s) for s in stations], {"Description": 1, "Credits": 1, "Category": 1})
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        files = {name: self.read("days", name) for name in os.listdir(self.path("days"))}
        files["total"] = self.read()
        return files

    def test_utf8_and_windows_1252_sites_give_the_same_files(self):
        sites = {charset: self.site("--charset", charset) for charset in ("windows-1252", "utf-8", "utf-8-meta")}
        day = sites["utf-8"].today()
        stations = self.stations_with_wanted_titles(sites["windows-1252"], day)
        for strict in (0, 1):
            with self.subTest(strict=strict):
                files = {charset: self.grab(site, stations, strict) for charset, site in sites.items()}
                self.assertEqual(len(files["windows-1252"]), 2)
                self.assertEqual(files["utf-8"], files["windows-1252"])
                self.assertEqual(files["utf-8-meta"], files["windows-1252"])
                if not strict:
                    self.assert_titles_as_meant(files["utf-8"]["total"], sites["utf-8"], stations, day)

    def test_a_site_that_says_utf8_but_sends_windows_1252_is_named_in_one_warning(self):
        warning = ("kavreltoxml: warning: the pages of channel %d (%s) hold bytes that are no utf-8, "
                   "the charset they declare; such letters become U+FFFD")
        for charset, warned in (("utf-8-mislabelled", True), ("windows-1252", False)):
            with self.subTest(charset=charset):
                for name in os.listdir(self.path("days")):  # no day of the other site is reused
                    os.remove(self.path("days", name))
                site = self.site("--charset", charset)
                stations = self.stations_with_wanted_titles(site, site.today())[:2]
                channels = [("Kanaal %s" % s, s) for s in stations]
                self.write_ini(self.setup_values(site, FastMode=1, UseStrictCharacters=0, Download_Previous_Number_of_days=0,
                                                 Download_Comming_Number_of_days=1, MinimumProgsPerChannelPerDay=1),
                               channels)
                run = self.run_grabber()
                self.assertEqual(run.status, 0, run.stderr)
                lines = run.stderr.decode("utf-8", "replace").splitlines()
                want = [warning % (k, name) for k, (name, _) in enumerate(channels, 1)]
                # One line a channel for the whole run, though both days' pages hold such bytes.
                self.assertEqual([l for l in lines if "warning: the pages" in l], want if warned else [])
                # The letters the wrong label cost are U+FFFD in the guide ("Caf\ufffd de Wereld").
                total = self.read()
                self.assertEqual(b"&#65533;" in total or b"\xef\xbf\xbd" in total, warned, total[:800])

    def assert_titles_as_meant(self, total, site, stations, day):
        """Every title of the total, read by an XML parser in its declared encoding, is the
        site's title with its references decoded; no letter or quote is lost."""
        self.assertTrue(total.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'), total[:60])
        self.assertIn(b"&#337;", total)  # the letter Windows-1252 lacks, as a reference
        tree = ElementTree.fromstring(total)
        got = [(p.get("channel"), p.findtext("title")) for p in tree.iter("programme")]
        want = [(s, site_text(p["title_raw"]).strip()) for s in stations for p in site.expected(s, day)]
        self.assertEqual(got, want)
        titles = {t for _, t in got}
        for title in WANTED:
            self.assertIn(html.unescape(title), titles)

    @unittest.skipUnless(SHIM, "needs the clock shim (KAVREL_CLOCK_SHIM)")
    def test_a_july_run_carries_summer_time_whatever_the_machine_zone(self):
        day = datetime.date(2026, 7, 15)
        site = self.site("--today", day.isoformat(), "--charset", "utf-8")
        setup = self.setup_values(site, Download_Previous_Number_of_days=0, Download_Comming_Number_of_days=1)
        del setup["Timezone"]  # a missing key means auto
        self.write_ini(setup, [("Nederland 1", "1")])
        noon = calendar.timegm((day.year, day.month, day.day, 12, 0, 0))
        for zone in ("UTC", "America/New_York"):
            with self.subTest(machine_zone=zone):
                env = dict(os.environ, KAVREL_PAUSE_SCALE="0", TZ=zone, LD_PRELOAD=SHIM,
                           KAVREL_SHIM_BEFORE=str(noon), KAVREL_SHIM_AFTER=str(noon),
                           ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
                env.pop("DISPLAY", None)
                p = subprocess.run([BIN, "--ini", self.ini], cwd=self.path("start"), env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   timeout=300)
                self.assertEqual(p.returncode, 0, p.stderr)
                tree = ElementTree.fromstring(self.read())
                stamps = [p.get(a) for p in tree.iter("programme") for a in ("start", "stop")]
                want = [s["start"] for d in (day, day + datetime.timedelta(days=1)) for s in site.expected("1", d)]
                self.assertEqual(stamps[0::2], [s + " +0200" for s in want])
                self.assertTrue(all(s.endswith(" +0200") for s in stamps), stamps)


if __name__ == "__main__":
    unittest.main()
