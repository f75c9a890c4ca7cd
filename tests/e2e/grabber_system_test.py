"""End-to-end tests of kavreltoxml on the system it runs on: guide targets that are not plain
files, the plain grabber call, giving up on a refused proxy login, "~" in the settings, no
writes into the program folder, one run at a time. The real program as a process against the
sample guide site on loopback, pauses scaled to 0 unless a test needs a run to last."""

import base64
import datetime
import http.server
import os
import shutil
import socket
import stat
import subprocess
import threading
import time
import unittest

from grabber_support import BIN, HomeCase, Run, progress_lines, without_progress

CHANNELS = [("Nederland 1", "1"), ("RTL 4", "rtl4")]
STATIONS = [s for _, s in CHANNELS]


class RefusingProxy:
    """A forward proxy on loopback that answers 407 to every request whose login is not
    jan:Geheim77, and counts the requests."""

    def __init__(self):
        owner = self
        self.requests = 0
        want = "Basic " + base64.b64encode(b"jan:Geheim77").decode()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests += 1
                if self.headers.get("Proxy-Authorization") != want:
                    self.send_response(407)
                    self.send_header("Proxy-Authenticate", 'Basic realm="proxy"')
                else:
                    self.send_response(502)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class GrabberSystemTest(HomeCase):
    def run_env(self, args, env=None, binary=None, cwd=None):
        p = subprocess.run([binary or BIN] + args, cwd=cwd or self.path("start"), env=env or self.env(),
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        return Run(p.returncode, p.stdout, p.stderr)

    def guide_args(self, output):
        return ["--config-file", self.ini, "--days", "1", "--quiet", "--output", output]

    def assert_guide(self, data):
        self.assertTrue(data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\r\n<tv'), data[:80])
        self.assertTrue(data.endswith(b"</tv>\r\n"), data[-40:])
        self.assertGreater(self.programme_lines(data), 0)

    def no_temporary_files(self, folder):
        return [n for n in os.listdir(folder) if n.startswith("Kavrel_temp") or ".kavrel-new" in n]

    # ---- where the guide goes ---------------------------------------------------------------

    def test_output_onto_a_link_a_fifo_a_socket_a_device_and_a_missing_folder(self):
        site = self.site()
        self.write_ini(self.setup_values(site), CHANNELS)

        # A symbolic link stays a link; the file it names gets the guide.
        os.makedirs(self.path("real"))
        with open(self.path("real", "guide.xml"), "wb") as f:
            f.write(b"old guide")
        link = self.path("out", "guide.xml")
        os.symlink(self.path("real", "guide.xml"), link)
        run = self.run_env(self.guide_args(link))
        self.assertEqual((run.status, run.stderr), (0, b""))
        self.assertTrue(os.path.islink(link))
        self.assert_guide(self.read("real", "guide.xml"))
        self.assertEqual(self.no_temporary_files(self.path("real")), [])

        # A FIFO with a reader: the reader gets the whole guide, the FIFO stays.
        fifo = self.path("out", "guide.fifo")
        os.mkfifo(fifo)
        got = {}

        def read_fifo():
            with open(fifo, "rb") as f:
                got["fifo"] = f.read()
        reader = threading.Thread(target=read_fifo)
        reader.start()
        time.sleep(0.1)  # the reader opens first, as a media centre that waits for a guide does
        run = self.run_env(self.guide_args(fifo))
        reader.join(30)
        self.assertEqual((run.status, run.stderr), (0, b""))
        self.assert_guide(got["fifo"])
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))

        # A listening Unix socket (tvheadend's xmltv.sock): the guide is streamed into it.
        sock_path = self.path("out", "xmltv.sock")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(sock_path)
        listener.listen(1)

        def serve():
            peer, _ = listener.accept()
            chunks = []
            while True:
                chunk = peer.recv(65536)
                if not chunk:
                    break
                chunks.append(chunk)
            peer.close()
            got["socket"] = b"".join(chunks)
        server = threading.Thread(target=serve)
        server.start()
        run = self.run_env(self.guide_args(sock_path))
        server.join(30)
        listener.close()
        self.assertEqual((run.status, run.stderr), (0, b""))
        self.assert_guide(got["socket"])
        self.assertTrue(stat.S_ISSOCK(os.stat(sock_path).st_mode))

        # A device is written into and stays a device.
        run = self.run_env(self.guide_args("/dev/null"))
        self.assertEqual((run.status, run.stderr), (0, b""))
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))

        # A folder that does not exist: status 2 and the cause.
        missing = self.path("no", "such", "guide.xml")
        run = self.run_env(self.guide_args(missing))
        self.assertEqual(run.status, 2)
        self.assertIn(b"No such file or directory", run.stderr)
        self.assertIn(missing.encode(), run.stderr)
        self.assertEqual(self.no_temporary_files(self.work), [])

    def test_a_total_file_behind_a_link_keeps_the_link(self):
        site = self.site()
        os.makedirs(self.path("real"))
        os.symlink(self.path("real", "Kavrel.xml"), self.total)  # dangling: the target is made
        self.write_ini(self.setup_values(site, Download_Previous_Number_of_days=0,
                                         Download_Comming_Number_of_days=1, MinimumProgsPerChannelPerDay=1),
                       CHANNELS)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertTrue(os.path.islink(self.total))
        self.assertGreater(self.programme_lines(self.read("real", "Kavrel.xml")), 0)

    # ---- the plain call ---------------------------------------------------------------------

    def test_the_plain_grabber_call_succeeds_on_a_normal_day(self):
        site = self.site()
        config = self.path("cfg", "kavreltoxml")
        os.makedirs(config)
        self.ini = os.path.join(config, "kavreltoxml.INI")
        self.write_ini(self.setup_values(site), CHANNELS)
        link = self.path("bin", "tv_grab_nl_kavrel")
        os.makedirs(os.path.dirname(link))
        os.symlink(BIN, link)
        env = self.env(XDG_CONFIG_HOME=self.path("cfg"))
        for args in ([], ["--quiet"]):
            run = self.run_env(args, env=env, binary=link)
            # Off a terminal a line for each channel's day, unless --quiet.
            self.assertEqual((run.status, without_progress(run.stderr)), (0, b""), args)
            self.assertEqual(len(progress_lines(run.stderr)), 0 if args else 7 * len(CHANNELS), run.stderr)
            self.assert_guide(run.stdout)
            # Today to six days ahead, all the site offers; yesterday is not in it.
            days = sorted({line.split(b'start="')[1][:8] for line in run.stdout.split(b"\r\n")
                           if line.startswith(b"<programme")})
            today = site.today()
            self.assertEqual(days[0], today.strftime("%Y%m%d").encode())
            self.assertIn((today + datetime.timedelta(days=6)).strftime("%Y%m%d").encode(), days)
            self.assertEqual(self.no_temporary_files(config), [])

    # ---- giving up --------------------------------------------------------------------------

    def test_a_proxy_that_refuses_the_password_ends_the_run_after_the_first_requests_retries(self):
        proxy = RefusingProxy()
        self.addCleanup(proxy.stop)
        with open(self.total, "wb") as f:
            f.write(b"installed guide")
        self.write_ini(self.setup_values(None, BaseURL="http://gids.invalid/", Proxy="127.0.0.1:%d" % proxy.port,
                                         ProxyUsername="jan", ProxyPassword="Fout99"), CHANNELS)
        run = self.run_grabber()
        self.assertEqual(run.status, 2, run.stderr)
        self.assertEqual(proxy.requests, 4)  # one request and its three retries; no other page or day
        lines = run.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("the proxy refused user name or password", lines[0])
        messages = self.log_messages()
        self.assertEqual(messages[-1], "Kavrel_to_xml is gestopt door een fout: the proxy refused user name or "
                                       "password (HTTP status 407)")
        self.assertEqual(self.read(), b"installed guide")
        self.assertNotIn(b"Fout99", run.stderr + self.read("kavreltoxml.log"))

    # ---- files ------------------------------------------------------------------------------

    def test_a_tilde_in_the_settings_is_the_home_folder(self):
        site = self.site()
        os.makedirs(os.path.join(self.home, "guide"))
        os.makedirs(os.path.join(self.home, "dagen"))
        self.write_ini(self.setup_values(site, TotalEpgFileName="~/guide/Kavrel.xml", SingleDayFilePath="~/dagen/",
                                         Download_Previous_Number_of_days=0, Download_Comming_Number_of_days=1,
                                         MinimumProgsPerChannelPerDay=1), CHANNELS)
        run = self.run_env(["--ini", self.ini])
        self.assertEqual(run.status, 0, run.stderr)
        with open(os.path.join(self.home, "guide", "Kavrel.xml"), "rb") as f:
            self.assertGreater(self.programme_lines(f.read()), 0)
        self.assertIn(self.day_name(site.today()), os.listdir(os.path.join(self.home, "dagen")))

    def test_an_installed_program_without_settings_says_so_and_writes_nothing(self):
        # The program as installed, run (as root when the tests are) in a folder of the test's.
        folder = self.path("usr", "bin")
        os.makedirs(folder)
        binary = os.path.join(folder, "kavreltoxml")
        shutil.copy2(BIN, binary)
        run = self.run_env([], binary=binary)
        # No settings, no channels: the run names the places it looked and writes nothing.
        self.assertEqual(run.status, 2, run.stderr)
        self.assertIn(b"no settings file (looked for " + os.path.join(folder, "kavreltoxml.INI").encode(), run.stderr)
        self.assertIn(os.path.join(self.home, ".config", "kavreltoxml", "kavreltoxml.INI").encode(), run.stderr)
        self.assertEqual(os.listdir(folder), ["kavreltoxml"])
        state = os.path.join(self.home, ".local", "state", "kavreltoxml")
        self.assertEqual(os.listdir(state) if os.path.isdir(state) else [], [])
        self.assertEqual([n for n in os.listdir(self.path("start")) if n != "DownloadOK.txt"], [])

    def test_old_day_files_and_a_long_log_do_not_grow_for_ever(self):
        site = self.site()
        today = site.today()
        days = self.path("days")
        old = [today - datetime.timedelta(days=k) for k in (16, 200, 3000)]
        kept = [today - datetime.timedelta(days=k) for k in (2, 15)]  # within 14 days of yesterday
        for day in old + kept:
            with open(os.path.join(days, self.day_name(day)), "wb") as f:
                f.write(b"<tv>\r\n</tv>\r\n")
        mine = ["Kavrel_oud.xml", "notities.txt", self.day_name(old[0]) + ".bak"]
        for name in mine:
            with open(os.path.join(days, name), "wb") as f:
                f.write(b"mine")
        with open(self.log, "wb") as f:
            f.write(b"1-1-2026 3:00 oude regel\r\n" * (5 * 1024 * 1024 // 26 + 1))
        self.write_ini(self.setup_values(site), CHANNELS)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        names = set(os.listdir(days))
        for day in old:
            self.assertNotIn(self.day_name(day), names)
        for name in [self.day_name(d) for d in kept] + mine:
            self.assertIn(name, names)
        # The 5 MiB log became kavreltoxml.log.1; the run's lines start a new log.
        self.assertGreater(os.path.getsize(self.log + ".1"), 5 * 1024 * 1024)
        self.assertLess(os.path.getsize(self.log), 4096)
        self.assertEqual(self.log_messages()[0], "Kavrel_to_xml is gestart, build 76")

    # ---- settings ---------------------------------------------------------------------------

    def test_huge_and_endless_settings_are_refused_quickly(self):
        many = [("%x" % (i % 4096), "1") for i in range(100000)]
        self.write_ini(self.setup_values(None), many)
        self.assertLess(os.path.getsize(self.ini), 1024 * 1024)
        started = time.time()
        run = self.run_env(["--ini", self.ini])
        self.assertEqual(run.status, 2)
        self.assertIn(b"more than 70 channels", run.stderr)
        self.assertLess(time.time() - started, 20)  # a bound far above the fraction of a second it takes

        with open(self.ini, "ab") as f:
            f.write(b";" * (1024 * 1024))
        run = self.run_env(["--ini", self.ini])
        self.assertEqual(run.status, 2)
        self.assertIn(b"larger than 1 MiB", run.stderr)

        existed = os.path.exists("/dev/kavreltoxml.log")
        run = self.run_env(["--ini", "/dev/zero"])
        self.assertEqual(run.status, 2)
        self.assertIn(b"/dev/zero: the settings file is not a regular file", run.stderr)
        self.assertEqual(os.path.exists("/dev/kavreltoxml.log"), existed)
        self.assertFalse(os.path.exists("/dev/zero.lock"))

    # ---- one run at a time ------------------------------------------------------------------

    def test_a_grabber_run_waits_for_the_unattended_run_on_the_same_settings(self):
        site = self.site()
        self.write_ini(self.setup_values(site, MinimumProgsPerChannelPerDay=1), CHANNELS)
        # The unattended run with its pauses at a twentieth: it lasts a few seconds.
        unattended = subprocess.Popen([BIN, "--ini", self.ini], cwd=self.path("start"),
                                      env=self.env(KAVREL_PAUSE_SCALE="0.05"), stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        lock = self.ini + ".lock"
        deadline = time.time() + 30
        def held():
            if not os.path.exists(lock):
                return False
            with open(lock, "rb") as f:
                return b"unattended run" in f.read()
        while not held():
            self.assertLess(time.time(), deadline, "the unattended run took no lock")
            time.sleep(0.02)
        grab = self.run_env(["--config-file", self.ini, "--days", "2", "--quiet", "--output", self.path("guide.xml")],
                            env=self.env(KAVREL_PAUSE_SCALE="0.05"))
        out, err = unattended.communicate(timeout=60)
        self.assertEqual(unattended.returncode, 0, err)
        self.assertEqual(grab.status, 0, grab.stderr)
        self.assertIn(b"waiting for the run of process %d, unattended run" % unattended.pid, grab.stderr)
        # Each run installed its own complete document.
        total = self.read()
        summary = [m for m in self.log_messages() if m.startswith("Kavrel_to_xml is gestopt, totaal: ")]
        self.assertEqual(summary[0].split()[4], str(self.programme_lines(total)))
        self.assert_total_matches_site(site, STATIONS, [site.today() + datetime.timedelta(days=k) for k in range(7)])
        self.assert_guide(self.read("guide.xml"))
        self.assertEqual(self.no_temporary_files(self.work), [])


if __name__ == "__main__":
    unittest.main()
