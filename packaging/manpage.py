#!/usr/bin/env python3
"""Makes an installed manual page from its source in this folder.

Usage: manpage.py SOURCE VERSION CHANGELOG OUTPUT

SOURCE is a page in roff with the placeholders @VERSION@ and @DATE@; the date is that of the
newest entry of the Debian CHANGELOG (yyyy-mm-dd), so a rebuild makes the same page. An OUTPUT
ending in ".gz" is written compressed, without a time stamp in the gzip header."""

import email.utils
import gzip
import sys


def changelog_date(path):
    """The date (yyyy-mm-dd) of the newest entry: its trailer line " -- NAME <MAIL>  DATE"."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith(" -- ") and "  " in line[4:]:
                when = email.utils.parsedate_to_datetime(line[4:].split("  ", 1)[1].strip())
                return when.strftime("%Y-%m-%d")
    sys.exit("manpage.py: no dated entry in %s" % path)


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    source, version, changelog, output = argv[1:]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("@VERSION@", version).replace("@DATE@", changelog_date(changelog))
    if "@" + "VERSION@" in text or "@" + "DATE@" in text:
        sys.exit("manpage.py: a placeholder is left in %s" % source)
    data = text.encode("utf-8")
    if output.endswith(".gz"):
        with open(output, "wb") as f, gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0, compresslevel=9) as z:
            z.write(data)
    else:
        with open(output, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv)
