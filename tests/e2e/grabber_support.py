"""Support for the end-to-end tests of kavreltoxml: the sample guide site as a child process,
a work folder with a settings file, runs of the real program, and reading back its files."""

import datetime
import json
import os
import re
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("KB_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))
BIN = os.environ.get("KAVRELTOXML_BIN", "")
SITE_SCRIPT = os.path.join(SOURCE, "testsite", "guidesite.py")

# A log line: "d-m-yyyy h:nn message" or, at exactly midnight, "d-m-yyyy message".
LOG_LINE = re.compile(rb"^(\d{1,2})-(\d{1,2})-(\d{4})(?: (\d{1,2}):(\d{2}))? (.*)$")


class GuideSite:
    """testsite/guidesite.py on a free loopback port, stopped by stop()."""

    def __init__(self, *options):
        self.folder = tempfile.mkdtemp(prefix="kavrel_site_")
        port_file = os.path.join(self.folder, "port")
        self.process = subprocess.Popen(
            [sys.executable, SITE_SCRIPT, "--port", "0", "--port-file", port_file,
             "--exit-with-parent"] + list(options),
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.time() + 20
        while not os.path.exists(port_file):
            if self.process.poll() is not None or time.time() > deadline:
                raise RuntimeError("guide site did not start: %s" % self.process.stderr.read())
            time.sleep(0.05)
        with open(port_file) as f:
            self.port = int(f.read().strip())
        # With --tls the site speaks https; the tests' own requests take its certificate as it is.
        self.tls = "--tls" in options
        self.base_url = "%s://127.0.0.1:%d/" % ("https" if self.tls else "http", self.port)

    def get(self, path):
        context = ssl._create_unverified_context() if self.tls else None
        with urllib.request.urlopen(self.base_url + path.lstrip("/"), timeout=30, context=context) as r:
            return r.read()

    def json(self, path):
        return json.loads(self.get(path).decode("ascii"))

    def stats(self):
        return self.json("/_stats")

    def reset(self):
        self.get("/_reset")

    def today(self):
        return datetime.datetime.strptime(self.get("/_today").decode().strip(), "%Y%m%d").date()

    def expected(self, station, day):
        """The programmes the site lists for a station and day, stamps by the grabber's rules."""
        return self.json("/_expected?station=%s&date=%s" % (station, day.strftime("%Y%m%d")))["programmes"]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def ini_text(setup=None, channels=(), details=None):
    """A settings file: SETUP and PROGRAM_DETAILS as dicts, channels as (name, station)."""
    lines = ["[SETUP]"]
    for key, value in (setup or {}).items():
        lines.append("%s=%s" % (key, value))
    if details:
        lines.append("[PROGRAM_DETAILS]")
        for key, value in details.items():
            lines.append("%s=%s" % (key, value))
    lines.append("[CHANNEL_ID]")
    for name, station in channels:
        lines.append("%s=%s" % (name, station))
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


# The line a run off a terminal writes when a channel's day is done.
PROGRESS_LINE = re.compile(rb"^kavreltoxml: channel (\d+) of (\d+) \((.*)\), day (-?\d+): (\d+) programmes$")


def progress_lines(stderr):
    """The progress lines of an error stream, each as its match."""
    return [m for m in (PROGRESS_LINE.match(line) for line in stderr.split(b"\n")) if m]


def without_progress(stderr):
    """The error stream without its progress lines."""
    return b"".join(line + b"\n" for line in stderr.split(b"\n")[:-1] if not PROGRESS_LINE.match(line)) + \
        stderr.split(b"\n")[-1]


class Run:
    """The outcome of one program run."""

    def __init__(self, status, stdout, stderr):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr


class GrabberCase(unittest.TestCase):
    """A fresh work folder per test: settings in work/, days in work/days/, the total file in
    work/out/Kavrel.xml, the program started from work/start/."""

    def setUp(self):
        if not BIN or not os.path.exists(BIN):
            self.fail("KAVRELTOXML_BIN must name the built kavreltoxml program")
        self.work = tempfile.mkdtemp(prefix="kavrel_e2e_")
        for sub in ("days", "out", "start"):
            os.makedirs(os.path.join(self.work, sub))
        self.ini = self.path("kavreltoxml.INI")
        self.total = self.path("out", "Kavrel.xml")
        self.log = self.path("kavreltoxml.log")
        self.sites = []

    def tearDown(self):
        for site in self.sites:
            site.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def site(self, *options):
        site = GuideSite(*options)
        self.sites.append(site)
        return site

    def setup_values(self, site, **extra):
        values = {
            "BaseURL": site.base_url if site else "http://127.0.0.1:9/",
            "SingleDayFilePath": self.path("days") + "/",
            "TotalEpgFileName": self.total,
            "Timezone": "+0100",
        }
        values.update({k: v for k, v in extra.items()})
        return values

    def write_ini(self, setup, channels, details=None):
        with open(self.ini, "wb") as f:
            f.write(ini_text(setup, channels, details))

    def run_grabber(self, args=None, scale="0", timeout=300, binary=None, cwd=None):
        env = dict(os.environ)
        env["KAVREL_PAUSE_SCALE"] = scale
        cmd = [binary or BIN] + (args if args is not None else ["--ini", self.ini])
        p = subprocess.run(cmd, cwd=cwd or self.path("start"), env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        return Run(p.returncode, p.stdout, p.stderr)

    # ---- reading back ----------------------------------------------------------------------

    def read(self, *parts):
        with open(self.path(*parts) if parts else self.total, "rb") as f:
            return f.read()

    def log_messages(self):
        """The messages of the run log, each line checked for date format and CR LF."""
        data = self.read("kavreltoxml.log")
        self.assertTrue(data.endswith(b"\r\n"), "log lines end with CR LF")
        messages = []
        for line in data[:-2].split(b"\r\n"):
            match = LOG_LINE.match(line)
            self.assertIsNotNone(match, line)
            day, month = int(match.group(1)), int(match.group(2))
            self.assertTrue(1 <= day <= 31 and 1 <= month <= 12, line)
            if match.group(4) is None:
                pass  # exactly midnight
            else:
                self.assertFalse(match.group(4).startswith(b"0") and len(match.group(4)) > 1, line)
            messages.append(match.group(6).decode("cp1252"))
        return messages

    def consumer(self, path=None):
        """The total file as the XMLTV consumer from npm reads it."""
        p = subprocess.run(["node", os.path.join(HERE, "xmltv_check.js"), path or self.total],
                           cwd=HERE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(p.returncode, 0, p.stderr.decode(errors="replace"))
        return json.loads(p.stdout)

    @staticmethod
    def day_name(day):
        return "Kavrel_%s.xml" % day.strftime("%Y%m%d")

    @staticmethod
    def programme_lines(data):
        return sum(1 for line in data.split(b"\r\n") if b"<programme" in line.lower())

    @staticmethod
    def utc_iso(stamp, zone_hours=1):
        t = datetime.datetime.strptime(stamp, "%Y%m%d%H%M%S") - datetime.timedelta(hours=zone_hours)
        return t.strftime("%Y-%m-%dT%H:%M:%S.000Z")

    def expected_set(self, site, stations, days):
        """(channel, start, stop) of every programme the site lists for these stations and days."""
        want = []
        for station in stations:
            for day in days:
                for p in site.expected(station, day):
                    want.append((station, self.utc_iso(p["start"]), self.utc_iso(p["stop"])))
        return want

    def assert_total_matches_site(self, site, stations, days):
        data = self.consumer()
        self.assertEqual(data["channels"], list(stations))
        got = sorted((p[0], p[1], p[2]) for p in data["programmes"])
        want = sorted(self.expected_set(site, stations, days))
        self.assertEqual(len(got), len(want))
        self.assertEqual(got, want)
        return data


class HomeCase(GrabberCase):
    """A grabber case with a fresh, empty home folder: no settings anywhere but where a test puts
    them, and no XDG folder of the machine's user."""

    def setUp(self):
        super().setUp()
        self.home = self.path("home")
        os.makedirs(self.home)

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update({"HOME": self.home, "KAVREL_PAUSE_SCALE": "0"})
        env.update(extra)
        return env
