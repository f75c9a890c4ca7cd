"""End-to-end tests of kavreltoxml on a healthy sample guide site: the real program as a
process, the site on loopback, pauses scaled to 0, the total file read back by an XMLTV
consumer from npm and compared with what the site lists."""

import datetime
import os
import shutil
import unittest

from grabber_support import GrabberCase, progress_lines, without_progress

CHANNELS = [("Nederland 1", "1"), ("RTL 4", "rtl4"), ("Caf\xe9 TV", "cafe")]
STATIONS = [s for _, s in CHANNELS]


class GrabberRunTest(GrabberCase):
    def days(self, site, first, last):
        today = site.today()
        return [today + datetime.timedelta(days=k) for k in range(first, last + 1)]

    def test_fast_mode_over_the_default_nine_days(self):
        site = self.site()
        self.write_ini(self.setup_values(site), CHANNELS)
        # Another run (other settings, the same total file and day folder) is writing: its
        # files in progress beside the targets stay its own.
        today = site.today()
        others = [self.total + ".kavrel-new", self.path("days", self.day_name(today)) + ".kavrel-new"]
        for name in others:
            os.makedirs(os.path.dirname(name), exist_ok=True)
            with open(name, "wb") as f:
                f.write(b"another run, half written")
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(without_progress(run.stderr), b"")
        # Off a terminal one line for each channel of each fetched day (0..6; day 7 is past
        # the site's listing and costs no channel), in channel order within a day.
        lines = [(int(m.group(4)), int(m.group(1)), int(m.group(2))) for m in progress_lines(run.stderr)]
        self.assertEqual(lines, [(day, k, len(CHANNELS)) for day in range(7) for k in range(1, len(CHANNELS) + 1)])
        # The site lists yesterday to six days ahead: days 0..6 are saved, day 7 has nothing,
        # yesterday is never fetched.
        for offset in range(-1, 8):
            day = today + datetime.timedelta(days=offset)
            self.assertEqual(os.path.exists(self.path("days", self.day_name(day))), 0 <= offset <= 6, offset)
        data = self.assert_total_matches_site(site, STATIONS, self.days(site, 0, 6))
        self.assertTrue(all(p[3] for p in data["programmes"]), "every programme has a title")
        # One listing request per channel for the whole run: later days use the cached page.
        stats = site.stats()
        self.assertEqual(stats["listing"], 3)
        self.assertEqual(stats["detail"], 0)
        # Fast mode: three lines per programme.
        total = self.read()
        lines = total.split(b"\r\n")
        for i, line in enumerate(lines):
            if line.startswith(b"<programme"):
                self.assertTrue(lines[i + 1].startswith(b"  <title>"))
                self.assertEqual(lines[i + 2], b"</programme>")
        for name in others:
            self.assertEqual(self.read(name), b"another run, half written", name)
        for folder in (os.path.dirname(self.total), self.path("days")):
            self.assertEqual([n for n in os.listdir(folder) if ".kavrel-new-" in n], [], folder)
        # The run's own temporary file is gone; the lock file of the settings stays.
        self.assertEqual([n for n in os.listdir(self.work) if n.startswith("Kavrel_temp")], [])
        self.assertTrue(os.path.exists(self.ini + ".lock"))

    def test_log_lines_of_a_default_run(self):
        site = self.site()
        self.write_ini(self.setup_values(site), CHANNELS)
        self.assertEqual(self.run_grabber().status, 0)
        total = self.programme_lines(self.read())
        day7 = site.today() + datetime.timedelta(days=7)
        want = ["Kavrel_to_xml is gestart, build 76", "Geen proxy ingesteld", "Fastmode ingesteld"]
        # Day 7 is past the site's listing: one line for the day, not two per channel.
        want += [
            "Lege dag, Dag = 7, de gids heeft deze dag (nog) niet",
            "Binnenhalen halen van dag:7 is mislukt, er zijn:0 programmas gedownload, dat is minder dan "
            "het minimum van: 36 programmas per dag",
            "Bestand Kavrel_%s wordt niet opgeslagen omdat het aantal progammas (0) kleiner is dan het "
            "minimum (36)" % day7.strftime("%Y%m%d"),
            "Kavrel_to_xml is gestopt, totaal: %d programmas opgeslagen,  benodigde minimum is: 288" % total,
        ]
        self.assertEqual(self.log_messages(), want)
        # A second run appends to the same log.
        self.assertEqual(self.run_grabber().status, 0)
        messages = self.log_messages()
        self.assertEqual(messages[:len(want)], want)
        self.assertEqual(messages[len(want)], want[0])
        self.assertTrue(messages[-1].startswith("Kavrel_to_xml is gestopt, totaal: "))

    def test_detail_mode_with_every_detail_switch(self):
        site = self.site()
        details = {k: 1 for k in ("Episode", "Category", "Description", "Kijkwijzer", "Website", "Omroep",
                                  "Presentatie", "Kenmerken", "OnderTitel", "AspectRatio", "Credits")}
        self.write_ini(self.setup_values(site, FastMode=0), CHANNELS[:2], details)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        days = self.days(site, 0, 6)
        data = self.assert_total_matches_site(site, STATIONS[:2], days)
        # Every listed programme's detail page was read once, and its genre became the category.
        genre = {}
        for station in STATIONS[:2]:
            for day in days:
                for p in site.expected(station, day):
                    genre[(station, self.utc_iso(p["start"]))] = p["detail"]["genre"]
        self.assertEqual(site.stats()["detail"], len(genre))
        for channel, start, _, _, category in data["programmes"]:
            self.assertEqual(category, genre[(channel, start)])
        total = self.read()
        for element in (b"  <desc>", b"  <sub-title>", b"    <actor>", b"    <presenter>", b"  <kenmerken>",
                        b'  <subtitles type="teletekst" />', b"    <aspect>16:9</aspect>",
                        b'  <rating system="Kijkwijzer">', b'    <icon src="/img/kijkwijzer/'):
            self.assertIn(element, total)
        self.assertIn("Detailmode ingesteld", self.log_messages())

    def test_day_files_are_reused_and_redownload_days_fetched_again(self):
        site = self.site()
        self.write_ini(self.setup_values(site, LogConnect=1), CHANNELS[:1])
        self.assertEqual(self.run_grabber().status, 0)
        first_total = self.read()
        today = site.today()
        # Give yesterday a day file (today's, moved one day back), so the reuse of past days shows.
        data = self.read("days", self.day_name(today))
        for day in (today, today + datetime.timedelta(days=1)):
            back = day - datetime.timedelta(days=1)
            data = data.replace(b'="' + day.strftime("%Y%m%d").encode(), b'="' + back.strftime("%Y%m%d").encode())
        with open(self.path("days", self.day_name(today - datetime.timedelta(days=1))), "wb") as f:
            f.write(data)
        today_count = self.programme_lines(self.read("days", self.day_name(today)))

        site.reset()
        open(self.log, "wb").close()
        self.assertEqual(self.run_grabber().status, 0)
        stats = site.stats()
        self.assertEqual(stats["listing"], 1)  # day 7 only: nothing else is fetched
        self.assertEqual(self.programme_lines(self.read()), self.programme_lines(first_total) + today_count)
        messages = self.log_messages()
        loaded = [m for m in messages if " is geladen, het heeft " in m]
        self.assertEqual(len(loaded), 8)
        self.assertFalse(any("is niet gevonden" in m and self.day_name(today) in m for m in messages))

        site.reset()
        open(self.log, "wb").close()
        self.write_ini(self.setup_values(site, LogConnect=1, ReDownload_Days="0"), CHANNELS[:1])
        os.utime(self.path("days", self.day_name(today)), (0, 0))
        self.assertEqual(self.run_grabber().status, 0)
        messages = self.log_messages()
        today_file = self.path("days", self.day_name(today))
        self.assertIn("Bestand %s wordt genegeerd, en overnieuw gedownload" % today_file, messages)
        self.assertIn("Bestand %s is niet gevonden, wordt nu geprobeerd te downloaden" % today_file, messages)
        self.assertGreater(os.path.getmtime(today_file), 0)  # written again
        self.assertEqual(site.stats()["listing"], 1)  # day 0 and day 7 share the cached page

    def test_later_pages_of_a_day_are_followed(self):
        site = self.site("--page-rows", "6")
        self.write_ini(self.setup_values(site), CHANNELS[:2])
        self.assertEqual(self.run_grabber().status, 0)
        days = self.days(site, 0, 6)
        self.assert_total_matches_site(site, STATIONS[:2], days)
        # The first page once per channel; every later page of every day once.
        later = 0
        for station in STATIONS[:2]:
            for day in days:
                later += max(p["page"] for p in site.expected(station, day)) - 1
        self.assertEqual(site.stats()["listing"], 2 + later)

    def test_settings_beside_a_copy_of_the_program(self):
        site = self.site()
        folder = self.path("install")
        os.makedirs(folder)
        binary = os.path.join(folder, "kavreltoxml")
        shutil.copy2(self.BIN(), binary)
        setup = self.setup_values(site)
        del setup["SingleDayFilePath"]
        del setup["TotalEpgFileName"]
        with open(os.path.join(folder, "kavreltoxml.INI"), "wb") as f:
            from grabber_support import ini_text
            f.write(ini_text(setup, CHANNELS[:1]))
        run = self.run_grabber(args=[], binary=binary)
        self.assertEqual(run.status, 0, run.stderr)
        # Day files (named after the settings file) and log beside the program (the temporary file
        # is gone); the total file in the start folder.
        today = site.today()
        self.assertTrue(os.path.exists(os.path.join(folder, "kavreltoxml.INI-" + self.day_name(today))))
        self.assertFalse([n for n in os.listdir(folder) if n.startswith("Kavrel_temp")])
        self.assertTrue(os.path.exists(os.path.join(folder, "kavreltoxml.log")))
        self.assertTrue(os.path.exists(self.path("start", "Kavrel.xml")))

    @staticmethod
    def BIN():
        from grabber_support import BIN
        return BIN


if __name__ == "__main__":
    unittest.main()
