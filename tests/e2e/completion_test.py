"""The bash completion files of packaging/completion, run by a real bash as bash-completion
runs them (the function named by `complete`, with COMP_WORDS and COMP_CWORD): every option
the programs' own help names is offered, and settings files for --config-file."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("KB_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))
COMPLETIONS = os.path.join(SOURCE, "packaging", "completion")
KAVRELTOXML = os.environ.get("KAVRELTOXML_BIN", "")
BOXFERRY = os.environ.get("BOXFERRY_BIN", "")


def complete(program, words, cwd, home):
    """The words bash would offer for the last of words (the command line typed so far)."""
    script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); '
              'fn=$(complete -p "${COMP_WORDS[0]}" | sed -E "s/.*-F ([^ ]+).*/\\1/"); "$fn"; '
              'printf "%s\\n" "${COMPREPLY[@]}"')
    p = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "bash", os.path.join(COMPLETIONS, program)]
                       + list(words), cwd=cwd, env={"PATH": "/usr/bin:/bin", "HOME": home},
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    assert p.returncode == 0 and not p.stderr, p.stderr
    return [w for w in p.stdout.decode().split("\n") if w]


class CompletionTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="completion_")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.home = os.path.join(self.work, "home")
        self.config = os.path.join(self.home, ".config", "kavreltoxml")
        os.makedirs(self.config)
        for name in ("kavreltoxml.INI", "radio.ini", "notes.txt"):
            open(os.path.join(self.config, name), "w").close()
        for name in ("tv.INI", "Kavrel.xml"):
            open(os.path.join(self.work, name), "w").close()

    def offer(self, program, *words):
        return complete(program, words, self.work, self.home)

    def test_every_option_of_the_grabbers_help_is_offered(self):
        if not KAVRELTOXML:
            self.skipTest("KAVRELTOXML_BIN names no program")
        help_text = subprocess.run([KAVRELTOXML, "--help"], stdout=subprocess.PIPE, check=True).stdout.decode()
        options = set(re.findall(r"(?m)^  (?:.*, )?(--?[a-z][a-z-]*)", help_text))
        options |= set(re.findall(r", (--?[a-z][a-z-]*)", help_text))
        self.assertIn("--list-channels", options)
        for command in ("kavreltoxml", "tv_grab_nl_kavrel"):
            offered = set(complete("kavreltoxml", [command, "-"], self.work, self.home))
            self.assertEqual(options - offered, set(), command)
        self.assertEqual(self.offer("kavreltoxml", "kavreltoxml", "--li"), ["--list-channels"])

    def test_settings_files_for_the_config_file_options(self):
        for words in (["--config-file", ""], ["-c", ""], ["--ini", "=", ""], ["--config-file=", ]):
            offered = self.offer("kavreltoxml", "kavreltoxml", *words)
            self.assertIn(os.path.join(self.config, "kavreltoxml.INI"), offered, words)
            self.assertIn(os.path.join(self.config, "radio.ini"), offered, words)
            self.assertIn("tv.INI", offered, words)
            self.assertNotIn(os.path.join(self.config, "notes.txt"), offered, words)
        # A bare name finds the user's settings files that begin with it.
        self.assertEqual(self.offer("kavreltoxml", "kavreltoxml", "--config-file", "ra"),
                         [os.path.join(self.config, "radio.ini")])
        self.assertEqual(self.offer("kavreltoxml", "kavreltoxml", "--days", ""), [])

    def test_boxferry_switches_in_either_prefix_and_any_case_and_pc_paths(self):
        self.assertEqual(self.offer("boxferry", "boxferry", "-b"), ["-B:", "-BUFFER:"])
        self.assertEqual(self.offer("boxferry", "boxferry", "/q"), ["/Q", "/QUIET"])
        self.assertEqual(self.offer("boxferry", "boxferry", "-?"), ["-?"])
        self.assertEqual(self.offer("boxferry", "boxferry", "--re"), ["--resume"])
        self.assertEqual(self.offer("boxferry", "boxferry", "#:\\x", "Kav"), ["Kavrel.xml"])
        if BOXFERRY:
            usage = subprocess.run([BOXFERRY, "-?"], stdout=subprocess.PIPE, check=True).stdout.decode()
            switches = set(re.findall(r"^(/[A-Z?](?::)?)", usage, re.M))
            self.assertIn("/B:", switches)
            offered = set(self.offer("boxferry", "boxferry", "/"))
            self.assertEqual(switches - offered, set())
            # The long forms the help names ("--buffer:Size", "--date[:Days]").
            long_forms = {re.sub(r"[\[:].*", "", w) for w in re.findall(r"--[a-z][a-z:\[\]A-Za-z]*", usage)}
            self.assertIn("--resume", long_forms)
            offered = {w.rstrip(":=") for w in self.offer("boxferry", "boxferry", "--")}
            self.assertEqual(long_forms - offered, set())


if __name__ == "__main__":
    unittest.main()
