#!/usr/bin/env python3
"""Makes a manual page from a program's help text, so that the two cannot drift apart.

Usage: manpage.py NAME SECTION SUMMARY VERSION OUTPUT -- PROGRAM [ARGS...]

Runs PROGRAM ARGS, takes what it prints as the help text and writes the page to OUTPUT:
the lines before the first blank line are the synopsis, a line at the left margin that ends
in ":" starts a section, and all other text keeps its layout."""

import subprocess
import sys


def escape(line):
    line = line.replace("\\", "\\e").replace("-", "\\-")
    if line.startswith((".", "'")):
        line = "\\&" + line
    return line


def page(name, section, summary, version, help_text):
    lines = help_text.replace("\r\n", "\n").split("\n")
    while lines and not lines[-1].strip():
        lines.pop()
    out = ['.TH %s %s "" "%s %s" "User Commands"' % (name.upper(), section, name, version),
           ".SH NAME", "%s \\- %s" % (escape(name), escape(summary)), ".SH SYNOPSIS", ".nf"]
    i = 0
    while i < len(lines) and lines[i].strip():
        out.append(escape(lines[i].strip()))
        i += 1
    out += [".fi", ".SH DESCRIPTION", ".nf"]
    for line in lines[i:]:
        heading = line.strip()
        if line and not line[0].isspace() and heading.endswith(":") and len(heading.split()) <= 3:
            out += [".fi", ".SH " + escape(heading[:-1].upper()), ".nf"]
        else:
            out.append(escape(line.rstrip()) if line.strip() else "")
    out.append(".fi")
    # Blank lines inside .nf are kept as they are; drop the ones right after a heading.
    text = "\n".join(out) + "\n"
    return text.replace(".nf\n\n", ".nf\n").replace("\n\n.fi", "\n.fi")


def main(argv):
    if len(argv) < 8 or argv[6] != "--":
        sys.exit(__doc__)
    name, section, summary, version, output = argv[1:6]
    result = subprocess.run(argv[7:], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, check=False)
    help_text = result.stdout.decode("cp1252")
    if not help_text.strip():
        sys.exit("manpage.py: %s printed no help text" % argv[7])
    with open(output, "w", encoding="utf-8") as f:
        f.write(page(name, section, summary, version, help_text))


if __name__ == "__main__":
    main(sys.argv)
