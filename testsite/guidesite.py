#!/usr/bin/env python3
"""A sample TV-guide website for tests and the demo, served on loopback.

It serves the guide's search-result listings and programme detail pages for any set of
channels: station ids are arbitrary tokens, and every programme is derived from the station id
and the date by a seeded random generator, so the same request always gives the same bytes.
Pages are Windows-1252 bytes (UTF-8 with --charset). Control paths starting with "/_" let tests
read what the site holds, count requests and switch the site into misbehaving modes. See
testsite/README.md.

Standard library only. Usage:
    python3 testsite/guidesite.py --port 0 --port-file F [options]
"""

import argparse
import base64
import datetime
import hashlib
import http.server
import json
import os
import random
import re
import signal
import socket
import ssl
import struct
import sys
import threading
import urllib.parse
import zlib

DUTCH_MONTHS = ["januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus",
                "september", "oktober", "november", "december"]
DUTCH_WEEKDAYS = ["maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag", "zondag"]

LISTING_QUERY_HEAD = "trefwoord=Titel+of+trefwoord&interval=0&timeslot=0&station="
LISTING_QUERY_TAIL = "&periode=7&genre&order=0"
LISTING_QUERY_RE = re.compile(
    r"^trefwoord=Titel\+of\+trefwoord&interval=0&timeslot=0&station=([^&]+)"
    r"&periode=7&genre&order=0(?:&next_page=([0-9]+))?$")
DETAIL_PATH_RE = re.compile(r"^/programma/([0-9]+)/([A-Za-z0-9-]+)$")

# Titles hold the Windows-1252 letters the grabber must cope with, ampersands both bare and as
# an entity, straight and typographic apostrophes. No title holds "<" or "//": the listing
# row ends a title at the first "<", and "//" starts a comment for the grabber's splitter.
TITLES = [
    "Journaal", "Café de Wereld", "Tom & Jerry", "Tom &amp; Jerry Kids", "Rock'n'roll Jaren",
    "Ëen Vandaag", "Mooi Weer in België", "Überleven in de Jungle", "Naïef en Nuchter",
    "Olé Olé, Cómo Estás", "À la carte", "Garçon!", "Mama’s Keuken", "Brandweerman Sam",
    "Sesamstraat", "NOS Sport", "Boer zoekt Vrouw", "Goede tijden, slechte tijden", "Lingo",
    "Wie is de Mol?", "Het Klokhuis", "Studio Sport: Eredivisie", "Zembla", "Netwerk",
    "Barend & Van Dorp", "Paul de Leeuw's Laat", "Jiskefet", "De Wereld Draait Door",
    "Dierenpraat", "Twee voor Twaalf", "Rondom Tien", "Het Weer", "Nova", "Kassa!",
    "Frasier", "Friends", "Baantjer", "Flikken Maastricht", "Zoop", "Man bijt Hond",
    "Het Müziekfeest", "Voilà, de Chef",
    # Titles that start with an accented letter or a curly quote, named and numeric references
    # and a letter Windows-1252 lacks (a reference on a Windows-1252 page).
    "Één tegen 100", "‘t Schaep met de 5 pooten", "Caf&eacute; Weltschmerz", "Pok&#233;mon",
    "&#8216;t Vliegend Hert&#8217;", "Petőfi en de Poesta", "“Zomergasten”",
    "Dr. Ørsted &ndash; de film", "Œuvre van Émile",
]
# Markup remains after the link, as the real guide writes them; the grabber's title cut stops
# before them.
# A title with characters XML cannot hold: a reference to U+0001, a raw 0x01 byte, an ESC, a
# reference to U+000B and one to U+FFFF.
CONTROL_TITLE = "Bel &#1; een\x01 twee\x1b drie&#x0B; vier&#xFFFF; vijf"

TITLE_TAILS = ["", "", "", "", " <i>(herhaling)</i>", " <b>Nieuw</b>", "<br />", " <i>(live)</i>"]
GENRES = ["Film", "Serie", "Nieuws", "Sport", "Amusement", "Informatief", "Kinderen",
          "Muziek", "Documentaire"]
NAMES = ["Jan Smit", "Piet Bos", "Loïs Lane", "Renée Fokker", "Jörgen Raymann", "Hélène Vos",
         "Mike & Molly", "Bart de Graaff", "Françoise Brüggen", "Joost Prinsen", "Anne-Wil Blankers",
         "Élodie Wałęsa", "Zo&euml; Ørsted"]
SENTENCES = [
    "Een <b>spannende</b> aflevering vol verrassingen.",
    "Vandaag te gast: de <i>bekende</i> chef uit Zaandam.",
    "Reportage over het leven in België en Frankrijk.",
    "Met de hulp van vrienden & familie lukt het bijna.<br />Of toch niet?",
    "Het café van Renée staat op de kop.",
    "Over zee, over land &amp; door de lucht.",
    "Naïeve vragen krijgen eerlijke antwoorden.",
    "Garçon Jürgen's laatste dag.",
    "Mama’s recept voor erwtensoep.",
    "Caf&eacute;-eigenaar &ldquo;Sjors&rdquo; vertelt&hellip;",
    "“Nooit meer,” zegt ze – en ze meent het.",
]
EPISODES = ["De terugkeer", "Het geheim", "Afscheid", "Een nieuw begin", "Oude liefde",
            "Ontmaskerd", "Zomer in Zeeland"]
RATINGS = [("/img/kijkwijzer/al.png", "Alle leeftijden"), ("/img/kijkwijzer/6.png", "6 jaar"),
           ("/img/kijkwijzer/12.png", "12 jaar"), ("/img/kijkwijzer/16.png", "16 jaar"),
           ("/img/kijkwijzer/geweld.png", "Geweld"), ("/img/kijkwijzer/angst.png", "Angst"),
           ("/img/kijkwijzer/taal.png", "Grof taalgebruik")]
FEATURES = ["Teletekst ondertiteld, Breedbeeld", "Teletekst ondertiteld", "Breedbeeld",
            "Stereo", "Herhaling, Breedbeeld"]

# The charsets the guide pages can be served in.
CHARSETS = ["windows-1252", "utf-8", "utf-8-meta"]
# A fault: Windows-1252 bytes on pages whose header and <meta> say UTF-8.
MISLABELLED = "utf-8-mislabelled"

# Rows per channel-day. In long-page mode filler lines stand before every row and after the
# last one, so every day window passes 1000 lines and the later rows of a long day lie past it.
MIN_ROWS, MAX_ROWS = 15, 30
LONG_PAGE_FILLER = 40
LONG_PAGE_TRAILER = 1001


# A 200 answer without any day heading, as a busy site sends it.
NOTICE_PAGE = (b"<html>\n<head><title>Even geduld</title></head>\n<body>\n"
               b"<p>De gids wordt bijgewerkt, probeer het over een minuut opnieuw.</p>\n</body>\n</html>\n")


def parse_pages(item):
    """'ID:PAGES' of --pages: the listing pages of station ID, one comma-separated entry per page
    from page 1 on. An entry is ROWS or ROWS>NEXT: the page holds the next ROWS rows of each
    day ("*": all rows left) and announces page NEXT. "=" serves the page before it again.
    Rows no entry takes are not listed; a page past the entries holds no rows and announces
    nothing."""
    station, layout = item.split(":", 1)
    chain = []
    for entry in layout.split(","):
        rows, _, following = entry.partition(">")
        if rows not in ("*", "="):
            rows = int(rows)
        chain.append((rows, int(following) if following else None))
    return station, chain


def page_entry_text(entry):
    rows, following = entry
    return str(rows) + (">%d" % following if following is not None else "")


def place_on_pages(programmes, chain):
    """The programmes of a day that the chain of pages lists, each with its page."""
    placed = []
    rest = list(programmes)
    for number, (rows, _) in enumerate(chain, start=1):
        if rows == "=":
            continue
        take = len(rest) if rows == "*" else rows
        for programme in rest[:take]:
            programme["page"] = number
            placed.append(programme)
        rest = rest[take:]
    return placed


def html_escape_attr(text):
    return text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")


def day_heading(day):
    return "<h4>%s %02d %s %d</h4>" % (DUTCH_WEEKDAYS[day.weekday()], day.day,
                                        DUTCH_MONTHS[day.month - 1], day.year)


def slug_of(title):
    ascii_title = title.encode("ascii", "ignore").decode("ascii").lower()
    slug = re.sub(r"[^a-z0-9]+", "-", ascii_title).strip("-")
    return slug or "programma"


def programme_id(station, day, index):
    digest = hashlib.sha1(("%s|%s|%d" % (station, day.strftime("%Y%m%d"), index))
                          .encode("utf-8")).hexdigest()
    return 100000000 + int(digest, 16) % 900000000


def programme_facts(pid):
    """Everything about a programme that depends on its id alone: title and detail page."""
    rng = random.Random("programme|%d" % pid)
    title = rng.choice(TITLES)
    genre = rng.choice(GENRES)
    facts = {
        "title": title,
        "title_tail": rng.choice(TITLE_TAILS),
        "slug": slug_of(title),
        "genre": genre,
        "description_lines": rng.sample(SENTENCES, rng.randint(1, 3)),
        "actors": rng.sample(NAMES, rng.randint(2, 4)) if genre in ("Film", "Serie") else [],
        "presenters": (rng.sample(NAMES, rng.randint(1, 2))
                       if genre in ("Nieuws", "Sport", "Amusement", "Informatief") else []),
        "episode": rng.choice(EPISODES) if genre == "Serie" else "",
        "ratings": rng.sample(RATINGS, rng.randint(0, 2)),
        "features": rng.choice(FEATURES),
    }
    if facts["actors"] and rng.random() < 0.5:
        facts["actors"][-1] += " e.a."
    return facts


def grabber_stamps(day, rows):
    """Start and stop stamps of the rows of one channel-day, by the grabber's time rules:
    a stop earlier than its start lies on the next day, and once a start after 18:00 has been
    seen, every later start before 17:00 moves the programme one day on: start and stop each
    from where they stood, so a stop past midnight stays after its start."""
    stamps = []
    evening_seen = False
    for start_min, stop_min in rows:
        start = (start_min // 60 % 24, start_min % 60)
        stop = (stop_min // 60 % 24, stop_min % 60)
        start_day = day
        stop_day = day if start < stop or start == stop else day + datetime.timedelta(days=1)
        if start > (18, 0):
            evening_seen = True
        if evening_seen and start < (17, 0):
            start_day += datetime.timedelta(days=1)
            stop_day += datetime.timedelta(days=1)
        stamps.append((start_day.strftime("%Y%m%d") + "%02d%02d00" % start,
                       stop_day.strftime("%Y%m%d") + "%02d%02d00" % stop))
    return stamps


class Site:
    """The site's content and its switchable behaviour, shared by all request threads."""

    def __init__(self, args):
        self.lock = threading.Lock()
        self.stop_event = threading.Event()
        self.today = (datetime.date.fromisoformat(args.today) if args.today
                      else datetime.date.today())
        self.listing_start = args.listing_start
        self.listing_days = args.listing_days
        self.mode = {}
        self.set_mode_defaults()
        self.mode.update({
            "status": args.status,
            "stall": args.stall or "",
            "truncate": args.truncate,
            "reset": getattr(args, "reset", False),
            "empty_days": set(args.empty_day),
            "long_page": args.long_page,
            "page_rows": args.page_rows,
            "proxy_auth": args.proxy_auth or "",
            "fail_first": args.fail_first,
            "crlf": args.crlf,
            "thin_days": dict(item.split(":", 1) for item in args.thin_day),
            "notice_first": args.notice_first,
            "broken_details": set(args.broken_detail),
            "pages": dict(parse_pages(item) for item in args.pages),
            "charset": args.charset,
            "control_titles": dict(item.split(":", 1) for item in args.control_title),
        })
        self.reset_stats()

    def set_mode_defaults(self):
        self.mode = {"status": 0, "stall": "", "truncate": False, "reset": False, "empty_days": set(),
                     "long_page": False, "page_rows": 0, "proxy_auth": "", "fail_first": 0,
                     "crlf": False, "thin_days": {}, "notice_first": 0, "broken_details": set(),
                     "pages": {}, "charset": "windows-1252", "control_titles": {}}

    def reset_stats(self):
        self.stats = {"listing": 0, "detail": 0, "other": 0, "control": 0,
                      "listing_by_station": {}, "requests": []}

    def mode_json(self):
        mode = dict(self.mode)
        mode["empty_days"] = sorted(mode["empty_days"])
        mode["broken_details"] = sorted(mode["broken_details"])
        mode["pages"] = {station: ",".join(page_entry_text(item) for item in items)
                         for station, items in mode["pages"].items()}
        return mode

    # ---- content -------------------------------------------------------------------------

    # ---- charset --------------------------------------------------------------------------

    def encode(self, text):
        """A guide page's bytes: Windows-1252 with a character reference for a letter it lacks,
        or UTF-8."""
        if self.mode["charset"] in ("windows-1252", MISLABELLED):
            return text.encode("cp1252", "xmlcharrefreplace")
        return text.encode("utf-8")

    def content_type(self):
        """The Content-Type header of guide pages; in utf-8-meta mode only the page's <meta>
        names the charset."""
        if self.mode["charset"] == "utf-8-meta":
            return "text/html"
        if self.mode["charset"] == MISLABELLED:
            return "text/html; charset=utf-8"
        return "text/html; charset=%s" % self.mode["charset"]

    def meta_line(self):
        if self.mode["charset"] == "utf-8-meta":
            return '<meta charset="utf-8" />'
        if self.mode["charset"] == MISLABELLED:
            return '<meta http-equiv="Content-Type" content="text/html; charset=utf-8" />'
        return '<meta http-equiv="Content-Type" content="text/html; charset=%s" />' % self.mode["charset"]

    def listing_dates(self):
        first = self.today + datetime.timedelta(days=self.listing_start)
        return [first + datetime.timedelta(days=k) for k in range(self.listing_days)]

    def channel_day(self, station, day):
        """The rows of one channel-day as (start minute, stop minute) pairs counted from the
        day's midnight (stops and late starts beyond 1440 lie after midnight), with ids."""
        if day.strftime("%Y%m%d") in self.mode["empty_days"]:
            return []
        only = self.mode["thin_days"].get(day.strftime("%Y%m%d"))
        if only is not None and only != station:
            return []
        rng = random.Random("day|%s|%s" % (station, day.strftime("%Y%m%d")))
        count = rng.randint(MIN_ROWS, MAX_ROWS)
        late = rng.randint(1, 2)  # rows that start after midnight
        daytime = count - late - 1  # rows before the one that runs across midnight
        first = 6 * 60 + 5 * rng.randint(0, 6)
        evening_end = 23 * 60 + 5 * rng.randint(0, 10)
        weights = [rng.uniform(1.0, 4.0) for _ in range(daytime)]
        span_units = (evening_end - first) // 5
        bounds = [first]
        acc = 0.0
        for k in range(daytime - 1):
            acc += weights[k]
            bounds.append(first + 5 * int(round(span_units * acc / sum(weights))))
        bounds.append(evening_end)
        bounds.append(24 * 60 + 5 * rng.randint(2, 9))  # its stop wraps past 00:00
        for _ in range(late):
            bounds.append(bounds[-1] + 5 * rng.randint(6, 14))
        rows = []
        for k in range(count):
            pid = programme_id(station, day, k)
            rows.append({"id": pid, "start_min": bounds[k], "stop_min": bounds[k + 1]})
        return rows

    def day_programmes(self, station, day):
        rows = self.channel_day(station, day)
        stamps = grabber_stamps(day, [(r["start_min"], r["stop_min"]) for r in rows])
        programmes = []
        for row, (start, stop) in zip(rows, stamps):
            facts = programme_facts(row["id"])
            programmes.append({
                "id": row["id"],
                "link": "programma/%d/%s" % (row["id"], facts["slug"]),
                "time_text": "%02d:%02d - %02d:%02d" % (row["start_min"] // 60 % 24,
                                                        row["start_min"] % 60,
                                                        row["stop_min"] // 60 % 24,
                                                        row["stop_min"] % 60),
                "title_raw": facts["title"],
                "start": start,
                "stop": stop,
                "detail": {k: facts[k] for k in ("genre", "description_lines", "actors",
                                                 "presenters", "episode", "features")},
                "ratings": [{"src": s, "alt": a} for s, a in facts["ratings"]],
            })
        if programmes and self.mode["control_titles"].get(day.strftime("%Y%m%d")) == station:
            programmes[0]["title_raw"] = CONTROL_TITLE
        chain = self.mode["pages"].get(station)
        if chain is not None:
            return place_on_pages(programmes, chain)
        page_rows = self.mode["page_rows"]
        for index, programme in enumerate(programmes):
            programme["page"] = index // page_rows + 1 if page_rows > 0 else 1
        return programmes

    def announced_page(self, station, day_programmes, page):
        """The page that a listing page announces for a day, or None."""
        chain = self.mode["pages"].get(station)
        if chain is not None:
            return chain[page - 1][1] if page <= len(chain) else None
        return page + 1 if any(p["page"] > page for p in day_programmes) else None

    def listing_lines(self, station, page):
        """The listing page as (text, line end) pairs, plus the window slot of each row's
        first line, keyed by programme id."""
        crlf_all = self.mode["crlf"]
        crlf_head = crlf_all or zlib.crc32(station.encode("utf-8")) % 3 == 0
        station_html = html_escape_attr(station)
        head_end = "\r\n" if crlf_head else "\n"
        body_end = "\r\n" if crlf_all else "\n"
        lines = []

        def add(text, end=None):
            lines.append((text, end or body_end))

        for text in [
                '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN">',
                "<html>", "<head>",
                self.meta_line(),
                "<title>Zoeken - Kavrel TV-gids</title>", "</head>", "<body>",
                '<div id="kop"><h1>Kavrel TV-gids</h1></div>',
                '<form action="/zoeken/" method="get"><input name="trefwoord" /></form>',
                "<h3>Zoekresultaten voor zender %s</h3>" % station_html]:
            add(text, head_end)
        base_href = "/zoeken/?" + (LISTING_QUERY_HEAD + station + LISTING_QUERY_TAIL).replace(
            "&", "&amp;")
        row_index = {}
        slots = {}
        for day in self.listing_dates():
            programmes = self.day_programmes(station, day)
            on_page = [p for p in programmes if p["page"] == page]
            announced = self.announced_page(station, programmes, page)
            add(day_heading(day))
            heading_index = len(lines) - 1
            add('<table class="zoekresultaten">')
            add("<thead>")
            add('<th class="tijd">Tijd</th>')
            add('<th class="titel">Programma:</th>')
            add('<th class="zender">Zender:</th>')
            add("</thead>")
            for programme in on_page:
                if self.mode["long_page"]:
                    for _ in range(LONG_PAGE_FILLER):
                        add("<!-- advertentie -->")
                row_index[programme["id"]] = len(lines)
                tail = programme_facts(programme["id"])["title_tail"]
                add('<tr class="progTip" id="p%d">' % programme["id"])
                add('<td class="zender">%s</td>' % station_html)
                add('<td class="tijd">%s</td>' % programme["time_text"])
                add('<td><a href="/%s">%s</a>%s</td>' % (programme["link"],
                                                         programme["title_raw"], tail))
                add("</tr>")
            if self.mode["long_page"]:
                for _ in range(LONG_PAGE_TRAILER):
                    add("<!-- advertentie -->")
            add('<tr class="meer"><td colspan="3"><a href="%s">Meer van deze dag</a></td></tr>'
                % base_href)
            add("</table>")
            if page > 1:
                add('<p class="vorige"><a href="%s&amp;next_page=%d">Vorige pagina</a></p>'
                    % (base_href, page - 1))
            if announced is not None:
                add('<p class="volgende"><a href="%s&amp;next_page=%d">Volgende pagina</a></p>'
                    % (base_href, announced))
            # Window slot of each row: the line ends after the heading's first one, up to the
            # row's own line, each count one slot.
            for programme in on_page:
                index = row_index[programme["id"]]
                slots[programme["id"]] = len(lines[heading_index][1]) + sum(
                    len(end) for _, end in lines[heading_index + 1:index])
        add('<div id="voet">&copy; Kavrel TV-gids</div>')
        add("</body>")
        add("</html>")
        return lines, slots

    def listing_page(self, station, page):
        chain = self.mode["pages"].get(station)
        if chain is not None and 1 < page <= len(chain) and chain[page - 1][0] == "=":
            return self.listing_page(station, page - 1)
        lines, _ = self.listing_lines(station, page)
        return self.encode("".join(text + end for text, end in lines))

    def detail_page(self, pid, slug):
        facts = programme_facts(pid)
        if facts["slug"] != slug:
            return None
        lines = [
            "<html>", "<head>",
            self.meta_line(),
            "<title>%s - Kavrel TV-gids</title>" % facts["title"], "</head>", "<body>",
            '<div id="programma">',
            "<h2>%s</h2>" % facts["title"],
            '<p class="inleiding">',
        ]
        for k, sentence in enumerate(facts["description_lines"]):
            if k > 0:
                lines.append("<p>")
            lines.append(sentence)
            if k > 0:
                lines.append("</p>")
        broken = pid in self.mode["broken_details"]
        # A broken page lacks its closing markers: the meerLinks line and the credits' </div>.
        lines += ([] if broken else ['<p class="meerLinks">']) + [
                  '<a href="/zoeken/">Meer uitzendingen</a>', "</p>",
                  '<table class="details">',
                  "<tr>", "<th>Genre:</th>", "<td><div>%s</div></td>" % facts["genre"], "</tr>"]
        if facts["episode"]:
            lines += ["<tr>", "<th>Titel aflevering:</th>",
                      "<td><div>%s</div></td>" % facts["episode"], "</tr>"]
        for label, names in (("Acteurs:", facts["actors"]), ("Presentatie:", facts["presenters"])):
            if names:
                lines += ["<tr>", "<th>%s</th>" % label, "<td>", "<div>"]
                lines += ["%s<br />" % name for name in names]
                lines += (["</td>"] if broken else ["</div>", "</td>"]) + ["</tr>"]
        lines += ["<tr>", "<th>Kijkwijzer:</th>", "<td>"]
        lines += ['<img src="%s" alt="%s" />' % (src, alt) for src, alt in facts["ratings"]]
        lines += ["</td>", "</tr>",
                  "<tr>", "<th>Bijzonderheden:</th>",
                  "<td><div>%s</div></td>" % facts["features"], "</tr>",
                  "</table>", "</div>", "</body>", "</html>"]
        end = "\r\n" if self.mode["crlf"] else "\n"
        return self.encode("".join(line + end for line in lines))

    def expected(self, station, day):
        programmes = self.day_programmes(station, day)
        if programmes:
            slots_by_page = {}
            for page in sorted({p["page"] for p in programmes}):
                slots_by_page[page] = self.listing_lines(station, page)[1]
            for programme in programmes:
                programme["line"] = slots_by_page[programme["page"]][programme["id"]]
        return programmes


def latin1(text):
    """A Windows-1252 text as the string whose code points are its bytes, for JSON; a letter
    Windows-1252 lacks as its character reference, as a Windows-1252 page writes it."""
    return text.encode("cp1252", "xmlcharrefreplace").decode("latin-1")


def to_json_bytes(value):
    def convert(v):
        if isinstance(v, str):
            return latin1(v)
        if isinstance(v, list):
            return [convert(x) for x in v]
        if isinstance(v, dict):
            return {k: convert(x) for k, x in v.items()}
        return v
    return (json.dumps(convert(value), indent=1, sort_keys=True) + "\n").encode("ascii")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KavrelGids/1.0"
    # Head and body leave in separate writes; without TCP_NODELAY the body of an answer on a
    # kept-alive connection waits for the client's delayed acknowledgement (about 40 ms).
    disable_nagle_algorithm = True
    sys_version = ""

    def log_message(self, fmt, *args):  # quiet: tests read the stats instead
        pass

    @property
    def site(self):
        return self.server.site

    def do_GET(self):
        self.handle_request(head_only=False)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        self.handle_request(head_only=False)

    def do_HEAD(self):
        self.handle_request(head_only=True)

    # ---- responses --------------------------------------------------------------------------

    def send(self, status, body, content_type="text/html; charset=windows-1252", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_error_page(self, status, text):
        body = ("<html><body><h1>%d %s</h1></body></html>\n" % (status, text)).encode("cp1252")
        self.send(status, body)

    def endless(self, mib):
        """A body without a length that goes on for mib MiB (at most 1024) or until the client
        hangs up: a client must cap what it keeps."""
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=windows-1252")
        self.send_header("Connection", "close")
        self.end_headers()
        block = b"<p>" + b"x" * 65530 + b"</p>\n"
        try:
            for _ in range(min(mib, 1024) * 16):
                if self.site.stop_event.is_set():
                    break
                self.wfile.write(block)
        except OSError:
            pass
        self.close_connection = True

    def drip(self, interval_ms, count):
        """One body byte every interval_ms, count bytes in all (at most 10000): never silent
        long enough for a read time-out."""
        count = min(count, 10000)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=windows-1252")
        self.send_header("Content-Length", str(count))
        self.end_headers()
        try:
            for _ in range(count):
                self.wfile.write(b"x")
                self.wfile.flush()
                if self.site.stop_event.wait(interval_ms / 1000.0):
                    break
        except OSError:
            pass
        self.close_connection = True

    def stall(self, phase, body):
        """Misbehave by stalling: before anything, after the headers, or half-way the body."""
        if phase in ("headers", "body"):
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=windows-1252")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if phase == "body":
                self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
        self.site.stop_event.wait(600)
        self.close_connection = True

    def truncate(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=windows-1252")
        self.send_header("Content-Length", str(len(body) + 1000))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def reset_connection(self):
        """Ends the connection with a TCP reset instead of an answer: a zero linger time makes
        the close send RST, and closing here keeps the server from sending FIN first."""
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        self.close_connection = True

    # ---- dispatch ---------------------------------------------------------------------------

    def handle_request(self, head_only):
        target = self.path
        absolute = target.startswith("http://") or target.startswith("https://")
        parts = urllib.parse.urlsplit(target)
        path, query = parts.path or "/", parts.query
        if path.startswith("/_") and not absolute:
            return self.control(path, query)

        with self.site.lock:
            mode = dict(self.site.mode)
        if mode["proxy_auth"]:
            if not absolute:
                return self.send_error_page(400, "Only proxy requests here")
            expected = "Basic " + base64.b64encode(mode["proxy_auth"].encode("latin-1")).decode()
            if self.headers.get("Proxy-Authorization", "") != expected:
                return self.send(407, b"<html><body>Proxy authentication required</body></html>\n",
                                 headers=[("Proxy-Authenticate", 'Basic realm="kavrel-proxy"')])
        if path.startswith("/_"):
            return self.control(path, query)

        kind, content = self.guide_content(path, query)
        with self.site.lock:
            stats = self.site.stats
            stats[kind] += 1
            if len(stats["requests"]) < 10000:
                stats["requests"].append(path + ("?" + query if query else ""))
            if kind == "listing":
                station = LISTING_QUERY_RE.match(query).group(1)
                stats["listing_by_station"][station] = stats["listing_by_station"].get(station, 0) + 1
            failing = False
            if kind != "other" and self.site.mode["fail_first"] > 0:
                self.site.mode["fail_first"] -= 1
                failing = True
            notice = False
            if kind == "listing" and not failing and self.site.mode["notice_first"] > 0:
                self.site.mode["notice_first"] -= 1
                notice = True
        if content is None:
            return self.send_error_page(404, "Niet gevonden")
        if failing:
            return self.send_error_page(500, "Interne fout")
        if notice:
            return self.send(200, NOTICE_PAGE)
        if mode["status"]:
            return self.send_error_page(mode["status"], "Storing")
        if mode["stall"]:
            return self.stall(mode["stall"], content())
        if mode["truncate"]:
            return self.truncate(content())
        if mode["reset"]:
            return self.reset_connection()
        self.send(200, content(), self.site.content_type())

    def guide_content(self, path, query):
        """The kind of a guide request and a maker of its body (None for an unknown page)."""
        if path == "/zoeken/":
            match = LISTING_QUERY_RE.match(query)
            if match:
                station = urllib.parse.unquote_plus(match.group(1))
                page = int(match.group(2) or "1")
                return "listing", lambda: self.site.listing_page(station, page)
            return "other", None
        match = DETAIL_PATH_RE.match(path)
        if match:
            pid, slug = int(match.group(1)), match.group(2)
            if programme_facts(pid)["slug"] == slug:
                return "detail", lambda: self.site.detail_page(pid, slug)
        return "other", None

    def control(self, path, query):
        params = urllib.parse.parse_qs(query, keep_blank_values=True)

        def param(name, default=""):
            return params.get(name, [default])[0]

        site = self.site
        with site.lock:
            site.stats["control"] += 1
        if path == "/_expected":
            try:
                day = datetime.datetime.strptime(param("date"), "%Y%m%d").date()
            except ValueError:
                return self.send_error_page(400, "date=yyyymmdd expected")
            station = param("station")
            if not station:
                return self.send_error_page(400, "station expected")
            with site.lock:
                programmes = site.expected(station, day)
            if param("format") == "tsv":
                lines = ["%s\t%s\t%s\t%s\t%d\t%d\n" % (p["start"], p["stop"], p["title_raw"],
                                                       p["link"], p["page"], p["line"])
                         for p in programmes]
                return self.send(200, "".join(lines).encode("cp1252", "xmlcharrefreplace"),
                                 "text/plain; charset=windows-1252")
            return self.send(200, to_json_bytes({"station": station, "date": param("date"),
                                                 "programmes": programmes}),
                             "application/json")
        if path == "/_stats":
            with site.lock:
                body = to_json_bytes(site.stats)
            return self.send(200, body, "application/json")
        if path == "/_reset":
            with site.lock:
                site.reset_stats()
            return self.send(200, b"{}\n", "application/json")
        if path == "/_mode":
            with site.lock:
                if "clear" in params:
                    site.set_mode_defaults()
                for name in ("status", "page_rows", "fail_first", "notice_first"):
                    if name in params:
                        site.mode[name] = int(param(name) or "0")
                for name in ("truncate", "reset", "long_page", "crlf"):
                    if name in params:
                        site.mode[name] = param(name) not in ("", "0")
                if params.get("charset", [""])[0] in CHARSETS + [MISLABELLED]:
                    site.mode["charset"] = param("charset")
                for name in ("stall", "proxy_auth"):
                    if name in params:
                        site.mode[name] = param(name)
                if "empty_day" in params:
                    site.mode["empty_days"] = {d for d in params["empty_day"] if d}
                if "thin_day" in params:
                    site.mode["thin_days"] = dict(d.split(":", 1) for d in params["thin_day"] if d)
                if "pages" in params:
                    site.mode["pages"] = dict(parse_pages(d) for d in params["pages"] if d)
                if "broken_detail" in params:
                    site.mode["broken_details"] = {int(d) for d in params["broken_detail"] if d}
                body = to_json_bytes(site.mode_json())
            return self.send(200, body, "application/json")
        if path == "/_today":
            return self.send(200, site.today.strftime("%Y%m%d\n").encode("ascii"), "text/plain")
        # Paths for testing an HTTP client against plain HTTP behaviour.
        if path == "/_echo":
            text = self.requestline + "\n" + "".join(
                "%s: %s\n" % (name, value) for name, value in self.headers.items())
            return self.send(200, text.encode("latin-1"), "text/plain")
        if path == "/_bytes":
            body = bytes(range(256)) + "Café Ölmann ’s".encode("cp1252") + b"\r\n"
            return self.send(200, body, "application/octet-stream")
        if path == "/_empty":
            return self.send(200, b"")
        if path == "/_status":
            code = int(param("code", "500"))
            return self.send_error_page(code, "Status")
        if path == "/_redirect":
            return self.send(302, b"<html><body>Verhuisd</body></html>\n",
                             headers=[("Location", "/_echo?redirected=1")])
        if path == "/_cookie/set":
            cookies = [("Set-Cookie", "%s=%s; Path=/" % (name, values[0]))
                       for name, values in params.items()]
            return self.send(200, b"set\n", "text/plain", headers=cookies)
        if path == "/_cookie/get":
            return self.send(200, (self.headers.get("Cookie") or "").encode("latin-1"),
                             "text/plain")
        if path == "/_stall":
            return self.stall(param("phase", "nothing"), b"<html><body>" + b"x" * 4000 + b"</body></html>\n")
        if path == "/_truncate":
            return self.truncate(b"<html><body>kort</body></html>\n")
        if path == "/_endless":
            return self.endless(int(param("mib", "64")))
        if path == "/_drip":
            return self.drip(int(param("interval_ms", "500")), int(param("bytes", "120")))
        return self.send_error_page(404, "Niet gevonden")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that refuses the certificate or hangs up is part of a test, not a fault.
        if isinstance(sys.exc_info()[1], (ssl.SSLError, ConnectionError)):
            return
        super().handle_error(request, client_address)


def main(argv):
    parser = argparse.ArgumentParser(description="Sample TV-guide website on loopback.")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--port-file", help="write the port number to this file once listening")
    parser.add_argument("--today", help="yyyy-mm-dd; the site's idea of today (default: real date)")
    parser.add_argument("--listing-start", type=int, default=-1,
                        help="first day of a listing relative to today (default -1, yesterday)")
    parser.add_argument("--listing-days", type=int, default=8, help="days per listing (default 8)")
    parser.add_argument("--status", type=int, default=0, help="every guide page answers this status")
    parser.add_argument("--stall", nargs="?", const="nothing", choices=["nothing", "headers", "body"],
                        help="guide pages stall: before sending anything (default), after the "
                             "headers, or half-way the body")
    parser.add_argument("--truncate", action="store_true",
                        help="guide pages announce more bytes than they send, then close")
    parser.add_argument("--reset", action="store_true",
                        help="guide requests end with a TCP reset instead of an answer")
    parser.add_argument("--empty-day", action="append", default=[], metavar="YYYYMMDD",
                        help="that day's tables hold no rows (repeatable)")
    parser.add_argument("--long-page", action="store_true",
                        help="filler lines push every day window past 1000 lines")
    parser.add_argument("--page-rows", type=int, default=0,
                        help="split each day over listing pages of this many rows (0: one page)")
    parser.add_argument("--proxy-auth", metavar="USER:PASSWORD",
                        help="act as a forward proxy demanding basic authentication")
    parser.add_argument("--fail-first", type=int, default=0,
                        help="the first N guide requests answer 500")
    parser.add_argument("--crlf", action="store_true", help="CR LF line ends on every page")
    parser.add_argument("--thin-day", action="append", default=[], metavar="YYYYMMDD:STATION",
                        help="on that day only STATION's table holds rows (repeatable)")
    parser.add_argument("--notice-first", type=int, default=0,
                        help="the first N listing requests answer 200 with a notice without a day heading")
    parser.add_argument("--broken-detail", action="append", default=[], type=int, metavar="ID",
                        help="that programme's detail page lacks its closing markers (repeatable)")
    parser.add_argument("--control-title", action="append", default=[], metavar="YYYYMMDD:STATION",
                        help="that day's first row of station STATION has a title with characters "
                             "XML cannot hold (repeatable)")
    parser.add_argument("--charset", choices=CHARSETS + [MISLABELLED], default="windows-1252",
                        help="guide pages in Windows-1252 (default) or UTF-8, named by the "
                             "Content-Type header and a <meta>, or (utf-8-meta) by the <meta> only")
    parser.add_argument("--pages", action="append", default=[], metavar="STATION:PAGES",
                        help="station's listing pages, e.g. 4>2,0>3,*: rows per page and the "
                             "page each announces (repeatable)")
    parser.add_argument("--tls", metavar="CERT:KEY",
                        help="serve https with this certificate and key (PEM files)")
    parser.add_argument("--exit-with-parent", action="store_true",
                        help="end when the starting process ends")
    args = parser.parse_args(argv)

    site = Site(args)
    server = Server((args.host, args.port), Handler)
    server.site = site
    if args.tls:
        cert, key = args.tls.split(":", 1)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        # The handshake happens in the request's own thread, so a client that refuses the
        # certificate holds up no other.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)

    def stop(_signum, _frame):
        site.stop_event.set()
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    if args.exit_with_parent:
        parent = os.getppid()

        def watch_parent():
            while not site.stop_event.wait(0.5):
                if os.getppid() != parent:
                    os._exit(0)
        threading.Thread(target=watch_parent, daemon=True).start()

    if args.port_file:
        temporary = args.port_file + ".tmp"
        with open(temporary, "w") as f:
            f.write("%d\n" % server.server_address[1])
        os.replace(temporary, args.port_file)
    try:
        server.serve_forever(poll_interval=0.2)
    except SystemExit:
        pass
    finally:
        site.stop_event.set()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
