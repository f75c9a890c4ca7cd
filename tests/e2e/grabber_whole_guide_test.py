"""End-to-end tests that every total file kavreltoxml installs is whole: well-formed for
xmllint and the npm XMLTV reader, each programme once, and every day file holding the day it is
named after; with many channels, a thin later day, a run across midnight, a broken detail page,
a first page without a day heading and a day folder that does not exist."""

import calendar
import datetime
import os
import subprocess
import unittest

from grabber_support import BIN, GrabberCase

SHIM = os.environ.get("KAVREL_CLOCK_SHIM", "")


def channels(count):
    return [("Zender %d" % k, "s%d" % k) for k in range(1, count + 1)]


class WholeGuideTest(GrabberCase):
    def assert_whole(self, path=None):
        """The file is well-formed for xmllint and the XMLTV reader and holds no programme
        twice; returns what the reader understood."""
        path = path or self.total
        p = subprocess.run(["xmllint", "--noout", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(p.returncode, 0, p.stderr.decode(errors="replace")[:2000])
        data = self.consumer(path)
        keys = [tuple(p[:3]) for p in data["programmes"]]
        self.assertEqual(len(keys), len(set(keys)), "a programme is in the guide twice")
        return data

    def assert_day_files(self, site, stations, days):
        """Each day file is whole and holds exactly the site's programmes of its own date."""
        for day in days:
            path = self.path("days", self.day_name(day))
            data = self.assert_whole(path)
            got = sorted(tuple(p[:3]) for p in data["programmes"])
            self.assertEqual(got, sorted(self.expected_set(site, stations, [day])), day)

    def days(self, today, first, last):
        return [today + datetime.timedelta(days=k) for k in range(first, last + 1)]

    def test_seventy_channels_over_several_days(self):
        site = self.site()
        chans = channels(70)
        stations = [s for _, s in chans]
        self.write_ini(self.setup_values(site, Download_Comming_Number_of_days=2), chans)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assert_whole()
        self.assert_total_matches_site(site, stations, self.days(site.today(), 0, 2))
        self.assert_day_files(site, stations, self.days(site.today(), 0, 2))
        # A second run builds the total from the three day files alone.
        site.reset()
        before = self.read()
        self.assertEqual(self.run_grabber().status, 0)
        self.assertEqual(site.stats()["listing"], 0)
        self.assertEqual(self.read(), before)

    def test_a_thin_later_day(self):
        # Tomorrow only the first of thirty channels answers: the day is too thin for a day
        # file but goes into the total, and the total stays whole.
        site = self.site("--thin-day", "%s:s1" % (datetime.date.today() + datetime.timedelta(days=1)).strftime("%Y%m%d"))
        chans = channels(30)
        stations = [s for _, s in chans]
        self.write_ini(self.setup_values(site, Download_Comming_Number_of_days=2, RetriesOnEmptyPage=0,
                                         MinimumProgsPerChannelPerDay=5), chans)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        today = site.today()
        self.assertFalse(os.path.exists(self.path("days", self.day_name(today + datetime.timedelta(days=1)))))
        self.assert_whole()
        self.assert_total_matches_site(site, stations, self.days(today, 0, 2))

    @unittest.skipUnless(SHIM, "needs the clock shim (KAVREL_CLOCK_SHIM)")
    def test_a_run_across_midnight_files_every_day_under_its_own_date(self):
        # The run starts at 23:59:50 Dutch time and fetches every page after midnight.
        day = datetime.date(2030, 1, 15)
        site = self.site("--today", day.isoformat())
        chans = channels(2)
        stations = [s for _, s in chans]
        self.write_ini(self.setup_values(site), chans)
        start = calendar.timegm((day.year, day.month, day.day, 22, 59, 50))  # 23:59:50 +0100
        env = dict(os.environ, KAVREL_PAUSE_SCALE="0", TZ="Europe/Amsterdam", LD_PRELOAD=SHIM,
                   KAVREL_SHIM_BEFORE=str(start), KAVREL_SHIM_AFTER=str(start + 20),
                   ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
        env.pop("DISPLAY", None)
        p = subprocess.run([BIN, "--ini", self.ini], cwd=self.path("start"), env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        self.assertEqual(p.returncode, 0, p.stderr)
        # The log shows both dates: the run did cross midnight.
        log = self.read("kavreltoxml.log").split(b"\r\n")
        self.assertTrue(log[0].startswith(b"15-1-2030 23:59 "), log[0])
        self.assertTrue(log[-2].startswith(b"16-1-2030 "), log[-2])
        self.assert_day_files(site, stations, self.days(day, 0, 6))
        self.assert_whole()
        self.assert_total_matches_site(site, stations, self.days(day, 0, 6))

    def test_a_broken_detail_page_costs_only_its_own_details(self):
        site = self.site()
        today = site.today()
        first = site.expected("s1", today)[0]
        site.stop()
        self.sites.remove(site)
        site = self.site("--broken-detail", str(first["id"]))
        chans = channels(2)
        stations = [s for _, s in chans]
        self.write_ini(self.setup_values(site, FastMode=0, Download_Comming_Number_of_days=0), chans,
                       {"Category": 1, "Description": 1, "Credits": 1})
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        data = self.assert_whole()
        self.assert_total_matches_site(site, stations, [today])
        broken_start = self.utc_iso(first["start"])
        categories = {(p[0], p[1]): p[4] for p in data["programmes"]}
        for station in stations:
            for programme in site.expected(station, today):
                key = (station, self.utc_iso(programme["start"]))
                if key == ("s1", broken_start):
                    continue
                self.assertEqual(categories[key], programme["detail"]["genre"], key)
        self.assert_day_files(site, stations, [today])

    def test_a_first_page_without_a_day_heading_is_fetched_again(self):
        site = self.site("--notice-first", "1")
        chans = channels(1)
        self.write_ini(self.setup_values(site), chans)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(site.stats()["listing"], 2)  # the notice, then the page that is kept
        self.assert_whole()
        self.assert_total_matches_site(site, ["s1"], self.days(site.today(), 0, 6))
        self.assertIn("Lege dag, Kanaal = 1, (Zender 1) Dag = 0,  Pagina wordt overnieuw geprobeerd "
                      "(retry empty page nr:1)", self.log_messages())

    def test_a_missing_day_folder_is_logged_and_the_guide_still_installed(self):
        site = self.site()
        chans = channels(2)
        stations = [s for _, s in chans]
        missing = self.path("nowhere") + "/"
        self.write_ini(self.setup_values(site, SingleDayFilePath=missing), chans)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertFalse(os.path.exists(missing))
        self.assert_whole()
        self.assert_total_matches_site(site, stations, self.days(site.today(), 0, 6))
        messages = self.log_messages()
        for offset in range(7):
            name = missing + self.day_name(site.today() + datetime.timedelta(days=offset))
            self.assertTrue(any(m.startswith("Bestand %s is niet opgeslagen: " % name) for m in messages), name)

    def test_a_day_file_cut_short_is_fetched_again(self):
        site = self.site()
        chans = channels(2)
        stations = [s for _, s in chans]
        self.write_ini(self.setup_values(site), chans)
        self.assertEqual(self.run_grabber().status, 0)
        today_file = self.path("days", self.day_name(site.today()))
        with open(today_file, "rb") as f:
            whole = f.read()
        with open(today_file, "wb") as f:
            f.write(whole[:len(whole) // 2])  # a disk that filled up while writing
        site.reset()
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(site.stats()["listing"], 2)
        self.assertEqual(self.read("days", self.day_name(site.today())), whole)
        self.assert_whole()
        self.assert_total_matches_site(site, stations, self.days(site.today(), 0, 6))

    def test_texts_are_escaped_once_in_both_modes(self):
        # Titles with "&amp;", bare "&" and Windows-1252 letters; channel names from the
        # settings with "&" and an accented letter; strict mode on and off.
        site = self.site()
        chans = [("Comedy Central & Nick", "s1"), ("Caf\xe9 <TV>", "s2")]
        for strict in (1, 0):
            self.write_ini(self.setup_values(site, UseStrictCharacters=strict, ReusePreviousFiles=0,
                                             Download_Comming_Number_of_days=1), chans)
            run = self.run_grabber()
            self.assertEqual(run.status, 0, run.stderr)
            self.assert_whole()
            total = self.read()
            self.assertNotIn(b"&amp;amp", total)
            self.assertIn(b"<display-name>Comedy Central &amp; Nick</display-name>", total)
            self.assertTrue(total.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\r\n'))
            self.assertIn("<display-name>Caf\u00e9 &lt;TV&gt;</display-name>".encode("utf-8"), total)


if __name__ == "__main__":
    unittest.main()
