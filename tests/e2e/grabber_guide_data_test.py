"""End-to-end tests of kavreltoxml's guide as data: a title with characters XML cannot hold
costs only those characters, never the guide; cached days follow the offset rule and the
encoding of the settings and hold only programmes of their own channels; the guide is UTF-8
and valid XMLTV; the days are Dutch days whatever the machine's zone. The real program as a
process against the sample site on loopback, pauses scaled to 0, two days per run."""

import calendar
import datetime
import html
import os
import re
import shutil
import subprocess
import unittest
import xml.etree.ElementTree as ET

from grabber_support import BIN, GrabberCase

SHIM = os.environ.get("KAVREL_CLOCK_SHIM", "")
# The attributes the XMLTV format defines for its root element.
XMLTV_ROOT_ATTRIBUTES = {"date", "source-info-url", "source-info-name", "source-data-url", "generator-info-name",
                         "generator-info-url"}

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

    def stamps(self, data):
        return [p.get(a) for p in ET.fromstring(data).findall("programme") for a in ("start", "stop")]

    def test_a_timezone_change_brings_the_cached_days_to_the_new_offsets_without_fetching(self):
        site = self.site()
        self.write_ini(self.setup_values(site, Timezone="+0000", **TWO_DAYS), CHANNELS)
        self.assertEqual(self.run_grabber().status, 0)
        self.assertTrue(all(s.endswith(" +0000") for s in self.stamps(self.read())))
        fetched = site.stats()["listing"]
        self.write_ini(self.setup_values(site, Timezone="auto", **TWO_DAYS), CHANNELS)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(site.stats()["listing"], fetched)  # nothing fetched again
        rewritten = [m for m in self.log_messages() if m.endswith(" wordt herschreven volgens de instellingen")]
        self.assertEqual(len(rewritten), 2, rewritten)
        cached = self.read()
        days = {name: self.read("days", name) for name in os.listdir(self.path("days"))}
        self.assertTrue(all(s[-6:] in (" +0100", " +0200") for s in self.stamps(cached)))
        # The same bytes as a run that fetches everything under the new rule.
        self.clear_outputs()
        self.assertEqual(self.run_grabber().status, 0)
        self.assertEqual(self.read(), cached)
        self.assertEqual({name: self.read("days", name) for name in os.listdir(self.path("days"))}, days)

    def test_a_past_day_in_an_older_form_survives_and_is_rewritten_in_the_new_form(self):
        # Yesterday cannot be fetched any more; its file is in the older form: Windows-1252, the
        # root attribute "generator", stamps without an offset.
        site = self.site()
        today = site.today()
        yesterday = today - datetime.timedelta(days=1)
        self.write_ini(self.setup_values(site, UseStrictCharacters=0, GuideEncoding="Windows-1252", Timezone="[NONE]",
                                         Download_Previous_Number_of_days=0, Download_Comming_Number_of_days=0),
                       [("Caf\xe9 TV", "1")])
        self.assertEqual(self.run_grabber().status, 0)
        data = self.read("days", self.day_name(today))
        self.assertIn(b"\xe9", data)
        data = data.replace(b"generator-info-name=", b"generator=")
        for day in (today, today + datetime.timedelta(days=1)):
            back = day - datetime.timedelta(days=1)
            data = data.replace(b'="' + day.strftime("%Y%m%d").encode(), b'="' + back.strftime("%Y%m%d").encode())
        self.clear_outputs()
        with open(self.path("days", self.day_name(yesterday)), "wb") as f:
            f.write(data)
        old_titles = [p.findtext("title") for p in ET.fromstring(data).findall("programme")]
        self.write_ini(self.setup_values(site, UseStrictCharacters=0, Timezone="auto", **TWO_DAYS | {
            "Download_Previous_Number_of_days": 1}), [("Caf\xe9 TV", "1")])
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertIn("Bestand %s wordt herschreven volgens de instellingen" % self.day_name(yesterday)[:-4],
                      self.log_messages())
        rewritten = self.read("days", self.day_name(yesterday))
        self.assertTrue(rewritten.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\r\n'
                                             b'<tv generator-info-name="Quillmoor KAVREL grabber">\r\n'))
        root = ET.fromstring(rewritten)
        self.assertEqual([p.findtext("title") for p in root.findall("programme")], old_titles)
        self.assertEqual(root.find("channel/display-name").text, "Caf\u00e9 TV")
        stamps = self.stamps(rewritten)
        self.assertTrue(stamps and all(s[-6:] in (" +0100", " +0200") for s in stamps), stamps[:4])
        # The installed guide holds yesterday's programmes and today's and tomorrow's.
        total = ET.fromstring(self.read())
        starts = {p.get("start")[:8] for p in total.findall("programme")}
        self.assertTrue({d.strftime("%Y%m%d") for d in (yesterday, today)} <= starts, starts)

    def test_a_day_file_with_a_programme_on_a_foreign_channel_is_fetched_anew(self):
        site = self.site()
        self.write_ini(self.setup_values(site, **TWO_DAYS), CHANNELS)
        self.assertEqual(self.run_grabber().status, 0)
        name = self.day_name(site.today())
        edited = self.read("days", name).replace(b'channel="rtl4"', b'channel="9"', 1)
        with open(self.path("days", name), "wb") as f:
            f.write(edited)
        fetched = site.stats()["listing"]
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(site.stats()["listing"] - fetched, len(CHANNELS))  # today only, every channel
        self.assertIn("Bestand %s wordt genegeerd omdat een programma een zender noemt die het bestand niet heeft"
                      % name[:-4], self.log_messages())
        for data in (self.read(), self.read("days", name)):
            root = ET.fromstring(data)
            self.assertEqual({p.get("channel") for p in root.findall("programme")}, set(STATIONS))
        self.assert_total_matches_site(site, STATIONS, [site.today(), site.today() + datetime.timedelta(days=1)])

    def test_the_default_guide_is_utf8_that_a_reader_ignoring_the_declaration_reads_right(self):
        site = self.site()
        self.write_ini(self.setup_values(site, UseStrictCharacters=0, **TWO_DAYS), [("Caf\xe9 TV", "1"), ("RTL 4", "rtl4")])
        self.assertEqual(self.run_grabber().status, 0)
        for data in [self.read()] + [self.read("days", n) for n in os.listdir(self.path("days"))]:
            self.assertTrue(data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\r\n'), data[:60])
            # Read as UTF-8 without the declaration's help, as Kodi reads it.
            text = data.decode("utf-8")
            raw_titles = [html.unescape(t) for t in re.findall(r"<title>(.*?)</title>", text)]
            parsed = [p.findtext("title") for p in ET.fromstring(data).findall("programme")]
            self.assertEqual(raw_titles, parsed)
            self.assertTrue(any(ord(c) > 127 for t in parsed for c in t), parsed)
            self.assertIn("<display-name>Caf\u00e9 TV</display-name>", text)
        # With GuideEncoding=Windows-1252 the files keep their Windows-1252 bytes.
        self.clear_outputs()
        self.write_ini(self.setup_values(site, UseStrictCharacters=0, GuideEncoding="Windows-1252", **TWO_DAYS),
                       [("Caf\xe9 TV", "1"), ("RTL 4", "rtl4")])
        self.assertEqual(self.run_grabber().status, 0)
        total = self.read()
        self.assertTrue(total.startswith(b'<?xml version="1.0" encoding="windows-1252"?>\r\n'))
        self.assertIn(b"<display-name>Caf\xe9 TV</display-name>", total)

    def test_the_root_element_carries_only_attributes_xmltv_defines(self):
        site = self.site()
        self.write_ini(self.setup_values(site, **TWO_DAYS), CHANNELS)
        self.assertEqual(self.run_grabber().status, 0)
        run = self.run_grabber(args=["--config-file", self.ini, "--days", "1", "--quiet"])
        self.assertEqual(run.status, 0, run.stderr)
        documents = [self.read(), run.stdout] + [self.read("days", n) for n in os.listdir(self.path("days"))]
        self.assertEqual(len(documents), 4)
        for data in documents:
            root = ET.fromstring(data)
            self.assertEqual(root.tag, "tv")
            self.assertLessEqual(set(root.attrib), XMLTV_ROOT_ATTRIBUTES)
            self.assertEqual(root.get("generator-info-name"), "Quillmoor KAVREL grabber")

    @unittest.skipUnless(SHIM, "needs the clock shim (KAVREL_CLOCK_SHIM)")
    def test_a_new_york_machine_at_2330_utc_files_its_programmes_under_the_dutch_date(self):
        # 23:30 UTC on 15 January is 18:30 in New York and 00:30 on 16 January in the Netherlands.
        day = datetime.date(2030, 1, 15)
        dutch_today = day + datetime.timedelta(days=1)
        site = self.site("--today", dutch_today.isoformat())
        self.write_ini(self.setup_values(site, **TWO_DAYS), CHANNELS)
        moment = calendar.timegm((day.year, day.month, day.day, 23, 30, 0))
        env = dict(os.environ, KAVREL_PAUSE_SCALE="0", TZ="America/New_York", LD_PRELOAD=SHIM,
                   KAVREL_SHIM_BEFORE=str(moment), KAVREL_SHIM_AFTER=str(moment),
                   ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
        env.pop("DISPLAY", None)
        p = subprocess.run([BIN, "--ini", self.ini], cwd=self.path("start"), env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        self.assertEqual(p.returncode, 0, p.stderr)
        days = [dutch_today, dutch_today + datetime.timedelta(days=1)]
        self.assertEqual(sorted(os.listdir(self.path("days"))), [self.day_name(d) for d in days])
        self.assert_total_matches_site(site, STATIONS, days)


if __name__ == "__main__":
    unittest.main()
