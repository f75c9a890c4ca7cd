"""End-to-end tests of kavreltoxml against a site that is dead in one way or another: the run
gives up after a run of failed requests, keeps the installed guide, says why once on the error
stream and in the run log, and ends with status 2."""

import os
import unittest

from grabber_support import GrabberCase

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


if __name__ == "__main__":
    unittest.main()
