#!/usr/bin/env python3
"""Checks that the sample guide site holds what it claims: the rows that a reader following the
grabber's rules (day window, table markers, progTip rows, next_page links, evening rule) takes
from the listing pages are exactly the programmes that /_expected reports."""

import argparse
import datetime
import html
import os
import re
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guidesite  # noqa: E402

TODAY = "2008-03-14"


def make_site(**overrides):
    options = dict(today=TODAY, listing_start=-1, listing_days=8, status=0, stall=None,
                   truncate=False, empty_day=[], long_page=False, page_rows=0, proxy_auth=None,
                   fail_first=0, crlf=False, thin_day=[], notice_first=0, broken_detail=[],
                   pages=[], charset="windows-1252", control_title=[])
    options.update(overrides)
    return guidesite.Site(argparse.Namespace(**options))


def is_heading(line, day):
    text = line.lower()
    return ("<h4>" in text and "%02d " % day.day in text
            and guidesite.DUTCH_MONTHS[day.month - 1] in text and str(day.year) in text)


def day_window(body, day):
    """The lines kept for a day: behind its heading up to the next day's heading, each CR and
    each LF ending a line, at most 1000."""
    lines, start, found = [], 0, False
    following = day + datetime.timedelta(days=1)
    for i, c in enumerate(body):
        if c not in "\r\n":
            continue
        line, start = body[start:i], i + 1
        last = i == len(body) - 1
        if not found:
            found = not last and is_heading(line, day)
            continue
        lines.append("" if last else line)
        if last or is_heading(line, following) or len(lines) >= 1000:
            break
    return lines


def read_rows(lines, page):
    """(time text, link, title) of the rows, and the next page announced (or None)."""
    def at(i):
        return lines[i - 1] if 1 <= i <= len(lines) else ""
    rows, i, in_table, next_page = [], 1, False, None
    count = len(lines)
    while i < count - 1 and "</body>" not in at(i).lower():
        i += 1
        line = at(i)
        if "next_page=" in line:
            number = line.split("next_page=", 1)[1].split('">', 1)[0]
            if number.isdigit():
                if int(number) > page and next_page is None:
                    next_page = page + 1
            else:
                next_page = None
        if not in_table and "programma:" in line.lower() and "zender:" in at(i + 1).lower():
            in_table = True
        if (in_table and "<tr" in line.lower() and "<th" not in at(i + 1).lower()
                and '<tr class="progtip"' not in line.lower()):
            in_table = False
        if in_table and "<tr" in line.lower():
            if '<tr class="progtip"' in line.lower():
                i += 1
            i += 1
            time_text = at(i).split(">", 1)[1].split("<", 1)[0] if ">" in at(i) else ""
            i += 1
            link = title = ""
            if '<a href="/' in at(i):
                rest = at(i).split('<a href="/', 1)[1]
                link, rest = rest.split('">', 1)
                title = rest.split("<", 1)[0]
            rows.append((time_text, link, title))
    return rows, next_page


def stamps(day, time_texts):
    pairs = []
    for text in time_texts:
        start, stop = [part.strip() for part in text.split("-")]
        to_min = lambda t: int(t.split(":")[0]) * 60 + int(t.split(":")[1])  # noqa: E731
        pairs.append((to_min(start), to_min(stop) + (1440 if to_min(stop) < to_min(start) else 0)))
    return guidesite.grabber_stamps(day, pairs)


def grab_day(site, station, day):
    rows, page = [], 1
    while True:
        body = site.listing_page(station, page).decode("cp1252")
        found, next_page = read_rows(day_window(body, day), page)
        rows += found
        if next_page is None:
            break
        page = next_page
    result = stamps(day, [r[0] for r in rows])
    return [(start, stop, title, link) for (start, stop), (_, link, title) in zip(result, rows)]


def expected_rows(site, station, day):
    return [(p["start"], p["stop"], p["title_raw"].encode("cp1252", "xmlcharrefreplace").decode("cp1252"), p["link"])
            for p in site.expected(station, day)]


class ListingTest(unittest.TestCase):
    def test_reader_takes_exactly_the_expected_rows(self):
        for options in ({}, {"page_rows": 7}, {"page_rows": 40}, {"empty_day": ["20080315"]}):
            site = make_site(**options)
            for station in ("1", "NED1", "rtl-4", "x"):
                for day in site.listing_dates():
                    with self.subTest(options=options, station=station, day=day):
                        self.assertEqual(grab_day(site, station, day), expected_rows(site, station, day))

    def test_days_have_15_to_30_rows_from_morning_to_after_midnight(self):
        site = make_site()
        for station in ("1", "2", "NED3"):
            for day in site.listing_dates():
                rows = site.channel_day(station, day)
                self.assertTrue(15 <= len(rows) <= 30)
                self.assertTrue(all(a["stop_min"] == b["start_min"] for a, b in zip(rows, rows[1:])))
                self.assertTrue(any(r["start_min"] < 1440 < r["stop_min"] for r in rows))
                self.assertTrue(any(r["start_min"] > 1440 for r in rows))
                self.assertTrue(6 * 60 <= rows[0]["start_min"] <= 7 * 60)

    def test_stamps_are_the_real_times(self):
        site = make_site()
        for day in site.listing_dates():
            midnight = datetime.datetime.combine(day, datetime.time())
            for row, programme in zip(site.channel_day("NED1", day), site.day_programmes("NED1", day)):
                real = [(midnight + datetime.timedelta(minutes=row[k])).strftime("%Y%m%d%H%M%S")
                        for k in ("start_min", "stop_min")]
                self.assertEqual([programme["start"], programme["stop"]], real)

    def test_the_oracle_moves_a_morning_row_after_the_evening_from_where_each_stamp_stood(self):
        day = datetime.date(2008, 3, 14)
        rows = [(20 * 60, 21 * 60), (23 * 60 + 45, 24 * 60 + 15), (60, 120), (16 * 60, 25 * 60)]
        self.assertEqual(guidesite.grabber_stamps(day, rows), [
            ("20080314200000", "20080314210000"),
            ("20080314234500", "20080315001500"),
            ("20080315010000", "20080315020000"),
            ("20080315160000", "20080316010000"),  # "16:00 - 01:00": the stop stays after the start
        ])

    def test_empty_day_has_a_table_without_rows(self):
        site = make_site(empty_day=["20080315"])
        day = datetime.date(2008, 3, 15)
        window = day_window(site.listing_page("1", 1).decode("cp1252"), day)
        self.assertTrue(any("Programma:" in line for line in window))
        self.assertEqual(read_rows(window, 1)[0], [])

    def test_thin_day_keeps_rows_for_one_station_only(self):
        site = make_site(thin_day=["20080315:rtl4"])
        thin, other = datetime.date(2008, 3, 15), datetime.date(2008, 3, 16)
        self.assertEqual(site.expected("1", thin), [])
        self.assertGreater(len(site.expected("rtl4", thin)), 0)
        self.assertGreater(len(site.expected("1", other)), 0)
        self.assertEqual(read_rows(day_window(site.listing_page("1", 1).decode("cp1252"), thin), 1)[0], [])

    def test_control_title_changes_one_row_of_one_station_and_day(self):
        site = make_site(control_title=["20080315:rtl4"])
        day, other = datetime.date(2008, 3, 15), datetime.date(2008, 3, 16)
        titles = [p["title_raw"] for p in site.expected("rtl4", day)]
        self.assertEqual(titles[0], guidesite.CONTROL_TITLE)
        self.assertNotIn(guidesite.CONTROL_TITLE, titles[1:])
        self.assertNotIn(guidesite.CONTROL_TITLE, [p["title_raw"] for p in site.expected("rtl4", other)])
        self.assertNotIn(guidesite.CONTROL_TITLE, [p["title_raw"] for p in site.expected("1", day)])
        page = site.listing_page("rtl4", 1)
        self.assertEqual(page.count(b"Bel &#1; een\x01 twee\x1b drie&#x0B; vier&#xFFFF; vijf"), 1)

    def test_long_page_cuts_every_window_at_1000_lines(self):
        site = make_site(long_page=True)
        lost = 0
        for day in site.listing_dates():
            window = day_window(site.listing_page("NED1", 1).decode("cp1252"), day)
            self.assertEqual(len(window), 1000)
            for programme in site.expected("NED1", day):
                if programme["line"] <= 1000:
                    self.assertEqual(window[programme["line"] - 1], '<tr class="progTip" id="p%d">' % programme["id"])
                else:
                    lost += 1
        self.assertGreater(lost, 0)

    def test_crlf_pages_keep_the_line_numbers_right(self):
        site = make_site(crlf=True)
        day = datetime.date(2008, 3, 14)
        window = day_window(site.listing_page("1", 1).decode("cp1252"), day)
        for programme in site.expected("1", day):
            self.assertEqual(window[programme["line"] - 1], '<tr class="progTip" id="p%d">' % programme["id"])

    def test_pages_are_windows_1252_with_the_special_letters(self):
        site = make_site()
        body = b"".join(site.listing_page(s, 1) for s in ("1", "2", "3", "4", "5", "6", "7", "8"))
        for letter in "éëüïóàç’":
            self.assertTrue(letter.encode("cp1252") in body, letter)
        self.assertFalse("é".encode("utf-8") in body)
        self.assertIn(b"&amp;", body)
        self.assertIn(b" & ", body)


class CharsetTest(unittest.TestCase):
    def test_the_same_guide_in_utf8_and_in_windows_1252(self):
        day = datetime.date(2008, 3, 14)
        sites = {c: make_site(charset=c) for c in guidesite.CHARSETS}
        pages = {c: site.listing_page("NED1", 1) + b"".join(
            site.detail_page(int(p["link"].split("/")[1]), p["link"].split("/")[2])
            for p in site.expected("NED1", day)) for c, site in sites.items()}
        text = {c: html.unescape(pages[c].decode("cp1252" if c == "windows-1252" else "utf-8"))
                for c in pages}
        meta = re.compile(r"<meta [^>]*>")
        self.assertEqual(meta.sub("", text["utf-8"]), meta.sub("", text["windows-1252"]))
        self.assertEqual(text["utf-8"], text["utf-8-meta"].replace(
            '<meta charset="utf-8" />', '<meta http-equiv="Content-Type" content="text/html; charset=utf-8" />'))
        self.assertIn("Pet&#337;fi".encode(), pages["windows-1252"] + b"".join(
            site.listing_page(s, 1) for site in [sites["windows-1252"]] for s in "12345678"))
        self.assertEqual(sites["utf-8"].content_type(), "text/html; charset=utf-8")
        self.assertEqual(sites["utf-8-meta"].content_type(), "text/html")
        self.assertNotIn(b"&#", pages["utf-8"].replace(b"&#8216;", b"").replace(b"&#233;", b"").replace(
            b"&#8217;", b""))

    def test_a_mislabelled_site_sends_windows_1252_bytes_and_says_utf8(self):
        right, wrong = make_site(charset="windows-1252"), make_site(charset=guidesite.MISLABELLED)
        page = wrong.listing_page("NED1", 1)
        meta = re.compile(rb"<meta [^>]*>")
        self.assertEqual(meta.sub(b"", page), meta.sub(b"", right.listing_page("NED1", 1)))
        self.assertIn(b'<meta http-equiv="Content-Type" content="text/html; charset=utf-8" />', page)
        self.assertEqual(wrong.content_type(), "text/html; charset=utf-8")
        with self.assertRaises(UnicodeDecodeError):
            b"".join(wrong.listing_page(s, 1) for s in "12345678").decode("utf-8")


class DetailTest(unittest.TestCase):
    def test_every_label_appears_and_the_slug_must_match(self):
        site = make_site()
        labels = ['<p class="inleiding">', '<p class="meerLinks">', "Genre:", "Acteurs:", "Presentatie:",
                  "Titel aflevering:", "Kijkwijzer", "Bijzonderheden:"]
        seen = set()
        for programme in site.expected("NED1", datetime.date(2008, 3, 14)) + site.expected("2", datetime.date(2008, 3, 15)):
            pid, slug = programme["link"].split("/")[1:]
            page = site.detail_page(int(pid), slug).decode("cp1252")
            seen |= {label for label in labels if label in page}
            self.assertIn("<td><div>%s</div></td>" % programme["detail"]["genre"], page)
            self.assertIsNone(site.detail_page(int(pid), slug + "x"))
        self.assertEqual(seen, set(labels))

    def test_a_broken_page_lacks_its_closing_markers_and_others_keep_them(self):
        programmes = make_site().expected("NED1", datetime.date(2008, 3, 14))
        with_credits = next(p for p in programmes if p["detail"]["actors"] or p["detail"]["presenters"])
        site = make_site(broken_detail=[with_credits["id"]])
        for programme in programmes:
            pid, slug = programme["link"].split("/")[1:]
            page = site.detail_page(int(pid), slug).decode("cp1252")
            broken = programme["id"] == with_credits["id"]
            self.assertEqual('<p class="meerLinks">' in page, not broken)
            self.assertEqual("</div>\n</td>" in page, not broken and bool(
                programme["detail"]["actors"] or programme["detail"]["presenters"]))


if __name__ == "__main__":
    unittest.main()
