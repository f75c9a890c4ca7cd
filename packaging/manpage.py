#!/usr/bin/env python3
"""Makes a manual page from a program's help text, so that the two cannot drift apart.

Usage: manpage.py NAME SECTION SUMMARY VERSION CHANGELOG EXTRA OUTPUT -- PROGRAM [ARGS...]

Runs PROGRAM ARGS, takes what it prints as the help text, appends the text of the file EXTRA
(sections the help text leaves out, such as FILES and EXAMPLE) and writes the page to OUTPUT:
the lines before the first blank line are the synopsis, a line at the left margin that ends
in ":" starts a section, and all other text keeps its layout. The page's date is that of the
newest entry of the Debian CHANGELOG, so a rebuild makes the same page. An OUTPUT ending in
".gz" is written compressed, without a time stamp in the gzip header."""

import email.utils
import gzip
import subprocess
import sys


def escape(line):
    line = line.replace("\\", "\\e").replace("-", "\\-")
    if line.startswith((".", "'")):
        line = "\\&" + line
    return line


def changelog_date(path):
    """The date (yyyy-mm-dd) of the newest entry: its trailer line " -- NAME <MAIL>  DATE"."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith(" -- ") and "  " in line[4:]:
                when = email.utils.parsedate_to_datetime(line[4:].split("  ", 1)[1].strip())
                return when.strftime("%Y-%m-%d")
    sys.exit("manpage.py: no dated entry in %s" % path)


def is_heading(line):
    heading = line.strip()
    return bool(line) and not line[0].isspace() and heading.endswith(":") and len(heading.split()) <= 3


def sections(lines):
    """[(heading or None, lines)]: the text before the first heading, then one per heading."""
    result = [(None, [])]
    for line in lines:
        if is_heading(line):
            result.append((line.strip()[:-1].upper(), []))
        else:
            result[-1][1].append(line.rstrip())
    return result


def page(name, section, summary, version, date, help_text, extra_text=""):
    lines = help_text.replace("\r\n", "\n").split("\n")
    while lines and not lines[-1].strip():
        lines.pop()
    out = ['.TH %s %s %s "%s %s" "User Commands"' % (name.upper(), section, date, name, version),
           ".SH NAME", "%s \\- %s" % (escape(name), escape(summary)), ".SH SYNOPSIS", ".nf"]
    i = 0
    while i < len(lines) and lines[i].strip():
        out.append(escape(lines[i].strip()))
        i += 1
    # The extra text's sections go to the end of the help text's section of the same name,
    # or after the help text.
    body = sections(lines[i:])
    body[0] = ("DESCRIPTION", body[0][1])
    for heading, extra in sections(extra_text.split("\n"))[1:]:
        for known, text in body:
            if known == heading:
                while text and not text[-1]:
                    text.pop()
                text += [""] + extra
                break
        else:
            body.append((heading, extra))
    for heading, text in body:
        out += [".SH " + escape(heading), ".nf"]
        out += [escape(line) if line.strip() else "" for line in text]
        out.append(".fi")
    # Blank lines inside .nf are kept as they are; drop the ones right after a heading and
    # the ones before its end.
    text = "\n".join(out) + "\n"
    while "\n\n.fi" in text or ".nf\n\n" in text:
        text = text.replace(".nf\n\n", ".nf\n").replace("\n\n.fi", "\n.fi")
    return text


def main(argv):
    if len(argv) < 10 or argv[8] != "--":
        sys.exit(__doc__)
    name, section, summary, version, changelog, extra, output = argv[1:8]
    result = subprocess.run(argv[9:], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, check=False)
    help_text = result.stdout.decode("cp1252")
    if not help_text.strip():
        sys.exit("manpage.py: %s printed no help text" % argv[9])
    extra_text = ""
    if extra != "-":
        with open(extra, encoding="utf-8") as f:
            extra_text = f.read()
    text = page(name, section, summary, version, changelog_date(changelog), help_text, extra_text)
    text = text.encode("utf-8")
    if output.endswith(".gz"):
        with open(output, "wb") as f, gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0) as z:
            z.write(text)
    else:
        with open(output, "wb") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv)
