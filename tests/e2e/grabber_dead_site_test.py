"""End-to-end tests of kavreltoxml against a site that is dead in one way or another: the run
gives up after a run of failed requests, keeps the installed guide, says why once on the error
stream and in the run log, and ends with status 2."""

import os
import shutil
import subprocess
import unittest

from grabber_support import BIN, GrabberCase, Run

CHANNELS = [("Nederland 1", "1"), ("Nederland 2", "2"), ("RTL 4", "rtl4")]


class DeadSiteTest(GrabberCase):
    def check_given_up(self, site_options, reason, **setup):
        site = self.site(*site_options)
        self.write_ini(self.setup_values(site, **setup), CHANNELS)
        with open(self.total, "wb") as f:
            f.write(b"installed guide")
        run = self.run_grabber(timeout=120)
        self.assertEqual(run.status, 2, run.stderr)
        # The first channel's two passes of four requests each, nothing more.
        self.assertEqual(site.stats()["listing"], 8)
        self.assertEqual(site.stats()["listing_by_station"], {"1": 8})
        line = b"kavreltoxml: gave up: " + reason + b"; the installed guide is kept\n"
        self.assertEqual(run.stderr.count(b"gave up"), 1, run.stderr)
        self.assertIn(line, run.stderr)
        self.assertEqual(self.log_messages()[-1], "Kavrel_to_xml is gestopt door een fout: " + reason.decode())
        self.assertEqual(self.read(), b"installed guide")
        self.assertEqual(os.listdir(self.path("days")), [])
        self.assertEqual([n for n in os.listdir(self.work) if n.startswith("Kavrel_temp")], [])

    def test_a_site_that_answers_500(self):
        self.check_given_up(["--status", "500"], b"the site answered 500 to the last 8 requests")

    def test_a_site_that_redirects(self):
        self.check_given_up(["--status", "302"], b"the site answered 302 to the last 8 requests")

    def test_a_site_that_never_answers(self):
        self.check_given_up(["--stall"], b"the last 8 requests to the site failed (the last: nothing received for "
                            b"300 ms)", ReadTimeout=300)

    def test_a_site_that_resets_the_connection(self):
        self.check_given_up(["--reset"], b"the last 8 requests to the site failed (the last: Recv failure: "
                            b"Connection reset by peer)")

    def test_a_site_that_fails_now_and_then_keeps_its_retries(self):
        site = self.site("--fail-first", "3")
        self.write_ini(self.setup_values(site, Download_Comming_Number_of_days=1), CHANNELS)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        self.assertNotIn(b"gave up", run.stderr)
        self.assertEqual(site.stats()["listing"], 3 + 3)
        self.assertGreater(self.programme_lines(self.read()), 0)


class CertificateTest(GrabberCase):
    """A site with a self-signed certificate: refused at once (as a refused login is) unless the
    user names the certificate to trust."""

    def setUp(self):
        super().setUp()
        if shutil.which("openssl") is None:
            self.skipTest("no openssl program to make a certificate")
        self.cert = self.path("cert.pem")
        key = self.path("key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                        self.cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        self.tls = self.site("--tls", self.cert + ":" + key)
        self.base = self.tls.base_url

    def run_env(self, **env):
        environment = dict(os.environ, KAVREL_PAUSE_SCALE="0")
        for name in ("SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE"):
            environment.pop(name, None)
        environment.update(env)
        p = subprocess.run([BIN, "--ini", self.ini], cwd=self.path("start"), env=environment,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        return Run(p.returncode, p.stdout, p.stderr)

    def write(self, **extra):
        self.write_ini(self.setup_values(None, BaseURL=self.base, Download_Comming_Number_of_days=1,
                                         MinimumProgsPerChannelPerDay=1, **extra), CHANNELS)

    def test_an_untrusted_certificate_ends_the_run_after_the_first_requests_retries(self):
        self.write()
        with open(self.total, "wb") as f:
            f.write(b"installed guide")
        run = self.run_env()
        self.assertEqual(run.status, 2, run.stderr)
        self.assertIn(b"kavreltoxml: gave up: the certificate of 127.0.0.1 cannot be checked (SSL certificate "
                      b"problem: self-signed certificate); name the certificates to trust with SSL_CERT_FILE, "
                      b"SSL_CERT_DIR or the setting CaCertificateFile; the installed guide is kept\n", run.stderr)
        # The first request and its three retries, each logged; no other page is tried.
        messages = self.log_messages()
        self.assertEqual(len([m for m in messages if m.startswith("Connectiefout")]), 4)
        self.assertEqual(self.tls.stats()["listing"], 0)
        self.assertEqual(self.read(), b"installed guide")

    def test_a_certificate_named_by_the_environment_or_the_settings_is_trusted(self):
        folder = self.path("certs")
        os.makedirs(folder)
        shutil.copy(self.cert, folder)
        subprocess.run(["openssl", "rehash", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        for setting, env in (({}, {"SSL_CERT_FILE": self.cert}), ({}, {"CURL_CA_BUNDLE": self.cert}),
                             ({}, {"SSL_CERT_DIR": folder}), ({"CaCertificateFile": self.cert}, {})):
            with self.subTest(setting=setting, env=env):
                self.tls.reset()
                self.write(ReusePreviousFiles=0, **setting)
                run = self.run_env(**env)
                self.assertEqual(run.status, 0, run.stderr)
                self.assertEqual(self.tls.stats()["listing"], len(CHANNELS))
                self.assertGreater(self.programme_lines(self.read()), 0)


if __name__ == "__main__":
    unittest.main()
