"""End-to-end tests of kavreltoxml against a misbehaving site, a proxy, stop signals and bad
settings: the real program as a process, pauses scaled to 0 unless a test needs time."""

import datetime
import os
import signal
import subprocess
import time
import unittest

from grabber_support import BIN, GrabberCase

ONE = [("Nederland 1", "1")]


class GrabberFaultsTest(GrabberCase):
    def test_refused_site_counts_requests_and_log_lines(self):
        site = self.site("--status", "503")
        self.write_ini(self.setup_values(site), ONE)
        with open(self.total, "wb") as f:
            f.write(b"old total")
        run = self.run_grabber()
        # Day 0's two passes of four requests each all fail: the site counts as dead.
        self.assertEqual(run.status, 2)
        self.assertEqual(site.stats()["listing"], 8)
        messages = self.log_messages()
        tail = " van : Kanaal = 1, (Nederland 1) Dag = 0"
        self.assertEqual(messages.count("Connectiefout, Kanaal = 1, (Nederland 1) Dag = 0"), 2)
        for r in (1, 2, 3):
            self.assertEqual(messages.count("Connectiefout, RetryNR %d%s" % (r, tail)), 2)
        self.assertEqual(messages[-1], "Kavrel_to_xml is gestopt door een fout: the site answered 503 to the last 8 "
                                       "requests")
        self.assertIn(b"kavreltoxml: gave up: the site answered 503 to the last 8 requests; the installed guide is "
                      b"kept\n", run.stderr)
        self.assertEqual(self.read(), b"old total")
        self.assertEqual(os.listdir(self.path("days")), [])

    def test_empty_day_is_tried_twice_per_channel(self):
        site = self.site("--empty-day", datetime.date.today().strftime("%Y%m%d"))
        channels = ONE + [("RTL 4", "rtl4")]
        self.write_ini(self.setup_values(site, MinimumProgsPerChannelPerDay=5), channels)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        messages = self.log_messages()
        for k, (name, _) in enumerate(channels, start=1):
            head = "Lege dag, Kanaal = %d, (%s) Dag = 0" % (k, name)
            self.assertEqual(messages.count(head + ",  Pagina wordt overnieuw geprobeerd (retry empty page nr:1)"), 1)
            self.assertEqual(messages.count(head + ",  Pagina wordt niet overnieuw geprobeerd (retry empty page nr:2)"), 1)
        self.assertEqual(site.stats()["listing"], 2)  # repeats read the cached first page
        self.assertFalse(os.path.exists(self.path("days", self.day_name(datetime.date.today()))))

    def test_too_few_programmes_leave_the_old_total_file(self):
        site = self.site()
        self.write_ini(self.setup_values(site, MinimumProgsPerChannelPerDay=1000), ONE)
        with open(self.total, "wb") as f:
            f.write(b"old total")
        run = self.run_grabber()
        self.assertEqual(run.status, 1)
        self.assertEqual(self.read(), b"old total")
        self.assertEqual(os.listdir(self.path("days")), [])
        self.assertTrue(any(m.startswith("Kavrel_to_xml is gestopt, niks opgeslagen, te weinig programmas: ")
                            for m in self.log_messages()))

    def test_proxy_without_credentials(self):
        proxy = self.site()
        self.write_ini(self.setup_values(None, BaseURL="http://gids.invalid/",
                                         Proxy="127.0.0.1:%d" % proxy.port), ONE)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(proxy.stats()["listing"], 1)
        self.assertIn("Proxy ip: 127.0.0.1, Proxy port: %d, Proxy username: [NONE]" % proxy.port, self.log_messages())

    def test_proxy_with_credentials_and_the_password_stays_secret(self):
        proxy = self.site("--proxy-auth", "jan:Geheim77")
        setup = self.setup_values(None, BaseURL="http://gids.invalid/", Proxy="127.0.0.1:%d" % proxy.port,
                                  ProxyUsername="jan", ProxyPassword="Geheim77")
        self.write_ini(setup, ONE)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(proxy.stats()["listing"], 1)
        self.assertIn("Proxy ip: 127.0.0.1, Proxy port: %d, Proxy username: jan" % proxy.port, self.log_messages())
        # Wrong password: the proxy refuses, the run installs nothing, and the password is in
        # no log line and no error text.
        setup["ProxyPassword"] = "Fout99"
        setup["RetriesOnFailedConnection"] = 0
        setup["ReusePreviousFiles"] = 0
        self.write_ini(setup, ONE)
        run = self.run_grabber()
        self.assertEqual(run.status, 2)  # no retry changes a refused login: the run gives up
        log = self.read("kavreltoxml.log")
        for secret in (b"Geheim77", b"Fout99"):
            self.assertNotIn(secret, log)
            self.assertNotIn(secret, run.stderr + run.stdout)
        self.assertIn(b"Connectiefout, Kanaal = 1, (Nederland 1) Dag = 0", log)

    def test_sigterm_before_the_run_ends_the_program_without_a_run(self):
        site = self.site()
        self.write_ini(self.setup_values(site), ONE)
        with open(self.path("start", "DownloadOK.txt"), "wb") as f:
            f.write(b"ok")
        env = dict(os.environ, KAVREL_PAUSE_SCALE="1")
        started = time.time()
        p = subprocess.Popen([BIN, "--ini", self.ini], cwd=self.path("start"), env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(0.7)
        p.send_signal(signal.SIGTERM)
        _, err = p.communicate(timeout=60)
        self.assertNotEqual(p.returncode, 0, err)
        self.assertEqual(p.returncode, 1, err)
        self.assertLess(time.time() - started, 20)
        self.assertEqual(site.stats()["listing"], 0)
        self.assertEqual(os.listdir(self.path("days")), [])
        self.assertFalse(os.path.exists(self.total))
        self.assertFalse(os.path.exists(self.log))
        self.assertFalse(os.path.exists(self.path("Kavrel_temp.xml")))
        self.assertTrue(os.path.exists(self.path("start", "DownloadOK.txt")))

    def stop_in_the_first_request(self, site, stop):
        """Starts a run, sends it the signal stop while its first request waits on the site, and
        returns its status, its error stream and the seconds from the signal to its end."""
        p = subprocess.Popen([BIN, "--ini", self.ini], cwd=self.path("start"),
                             env=dict(os.environ, KAVREL_PAUSE_SCALE="0"),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.time() + 20
        while site.stats()["listing"] == 0 and time.time() < deadline:
            time.sleep(0.05)
        stopped = time.time()
        p.send_signal(stop)
        _, err = p.communicate(timeout=60)
        return p.returncode, err, time.time() - stopped

    def test_sigterm_during_the_run_stops_fetching(self):
        # Every request stalls and fails after the read time-out of 1 s. The stop comes while
        # the first request waits: no retry and no later day follows, and nothing is saved.
        site = self.site("--stall")
        self.write_ini(self.setup_values(site, ReadTimeout=1000), ONE)
        with open(self.total, "wb") as f:
            f.write(b"old total")
        status, err, _ = self.stop_in_the_first_request(site, signal.SIGTERM)
        self.assertEqual(status, 1, err)
        self.assertEqual(site.stats()["listing"], 1)
        self.assertEqual(self.read(), b"old total")
        self.assertEqual(os.listdir(self.path("days")), [])
        messages = self.log_messages()
        self.assertIn("Binnenhalen tv programmas dag: 0 is stopgezet door gebruiker", messages)
        for dag in range(1, 8):
            self.assertNotIn("Binnenhalen tv programmas dag: %d is stopgezet door gebruiker" % dag, messages)
        self.assertTrue(messages[-2].startswith("Kavrel_to_xml is gestopt, niks opgeslagen"))

    def test_sigterm_ends_a_request_in_progress_at_once(self):
        # A read time-out of a minute: only the stop can end the stalled request quickly. A
        # closed terminal (SIGHUP) stops the run as SIGTERM does; no file of the run is left.
        for stop in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=stop):
                site = self.site("--stall")
                self.write_ini(self.setup_values(site, ReadTimeout=60000), ONE)
                status, err, took = self.stop_in_the_first_request(site, stop)
                self.assertEqual(status, 1, err)
                self.assertLess(took, 10)
                self.assertEqual(site.stats()["listing"], 1)
                self.assertEqual(os.listdir(self.path("days")), [])
                self.assertEqual([n for n in os.listdir(self.work) if n.startswith("Kavrel_temp")], [])
                self.assertIn("Binnenhalen tv programmas dag: 0 is stopgezet door gebruiker", self.log_messages())

    def test_stalled_requests_time_out_and_are_retried(self):
        site = self.site("--stall")
        self.write_ini(self.setup_values(site, ReadTimeout=400, RetriesOnFailedConnection=1, RetriesOnEmptyPage=0,
                                         Download_Comming_Number_of_days=0), ONE)
        started = time.time()
        run = self.run_grabber(timeout=60)
        self.assertEqual(run.status, 1)
        self.assertLess(time.time() - started, 30)
        self.assertEqual(site.stats()["listing"], 2)
        messages = self.log_messages()
        self.assertIn("Connectiefout, Kanaal = 1, (Nederland 1) Dag = 0", messages)
        self.assertIn("Connectiefout, RetryNR 1 van : Kanaal = 1, (Nederland 1) Dag = 0", messages)

    def test_update_epg_receiver_missing_is_logged_and_the_run_succeeds(self):
        site = self.site()
        self.write_ini(self.setup_values(site, UpdateEPGMessageForm="Geen Zo'n Venster"), ONE)
        env_display = os.environ.pop("DISPLAY", None)
        try:
            run = self.run_grabber()
        finally:
            if env_display is not None:
                os.environ["DISPLAY"] = env_display
        self.assertEqual(run.status, 0, run.stderr)
        messages = self.log_messages()
        self.assertEqual(messages.count("UpdateEPG message is niet verzonden naar: Geen Zo'n Venster"), 1)
        self.assertTrue(messages[-1].startswith("Kavrel_to_xml is gestopt, totaal: "))

    def test_unusable_settings_end_with_status_two(self):
        for setup, text in (({"Proxy": "10.0.0.1"}, b"Proxy"),
                            ({"BaseURL": "http://127.0.0.1:9"}, b"BaseURL"),
                            ({"ReDownload_Days": "0,x"}, b"'x'"),
                            ({"Download_Comming_Number_of_days": "-5"}, b"Download_Comming_Number_of_days"),
                            ({"MinimumProgsPerChannelPerDay": "2147483647"}, b"MinimumProgsPerChannelPerDay")):
            self.write_ini(setup, ONE)
            run = self.run_grabber()
            self.assertEqual(run.status, 2, setup)
            self.assertIn(b"kavreltoxml: ", run.stderr)
            self.assertIn(text, run.stderr)
        too_many = [("K%d" % i, str(i)) for i in range(71)]
        self.write_ini({}, too_many)
        self.assertEqual(self.run_grabber().status, 2)
        run = self.run_grabber(args=["--bogus"])
        self.assertEqual(run.status, 2)
        self.assertIn(b"--bogus", run.stderr)
        # A settings file named on the command line that does not exist, and every settings
        # error reaches the run log as well.
        run = self.run_grabber(args=["--ini", self.path("missing.INI")])
        self.assertEqual(run.status, 2)
        self.assertIn(b"does not exist", run.stderr)
        self.assertFalse(os.path.exists(self.path("Kavrel_temp.xml")))
        self.assertFalse(os.path.exists(self.path("days", self.day_name(datetime.date.today()))))
        errors = [m for m in self.log_messages() if m.startswith("Instellingen niet bruikbaar, ")]
        self.assertEqual(len(errors), 6, self.log_messages())


if __name__ == "__main__":
    unittest.main()
