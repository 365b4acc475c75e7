#!/usr/bin/env python3
"""Checks an AppStream metainfo against the changelog it was made from.

  check_metainfo.py METAINFO CHANGELOG [--id ID] [--bindir DIR] [--screenshots DIR]

appstreamcli validate --no-net --pedantic must find no error, warning or pedantic remark
(an information passes: the validator does not know every top-level domain). The releases
must be the changelog's entries as dpkg-parsechangelog reads them, newest first: version,
the date where it was written, and the entry's items as the release's list. Given --id, the
id and the launchable are that id; given --bindir, the binaries provided are that folder's
programs; given --screenshots, every screenshot is one of the repository's docs/screenshots.
"""

import argparse
import email.utils
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def changelog_entries(path):
    """[(version, YYYY-MM-DD, [item, ...])] as dpkg-parsechangelog gives them."""
    out = subprocess.run(["dpkg-parsechangelog", "-l", path, "--all", "--format", "rfc822"],
                         check=True, capture_output=True, text=True).stdout
    entries = []
    for block in out.strip().split("\n\n"):
        version = re.search(r"^Version: (.*)$", block, re.M).group(1)
        date = email.utils.parsedate_to_datetime(re.search(r"^Date: (.*)$", block, re.M).group(1))
        items = []
        for line in block.split("\nChanges:\n", 1)[1].splitlines():
            if line.startswith("   * "):
                items.append(line[5:].strip())
            elif line.startswith("     ") and items:
                items[-1] += " " + line.strip()
        entries.append((version, date.date().isoformat(), items))
    return entries


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("metainfo")
    parser.add_argument("changelog")
    parser.add_argument("--id")
    parser.add_argument("--bindir")
    parser.add_argument("--screenshots")
    args = parser.parse_args()
    faults = []

    validate = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", args.metainfo],
                              capture_output=True, text=True)
    remarks = [l for l in validate.stdout.splitlines() if re.match(r"[EWP]: ", l)]
    if validate.returncode != 0 or remarks:
        faults.append("appstreamcli validate:\n" + validate.stdout + validate.stderr)

    def check(what, got, want):
        if got != want:
            faults.append(f"{what}: {got!r}, wanted {want!r}")

    component = ET.parse(args.metainfo).getroot()
    releases = []
    for release in component.findall("releases/release"):
        items = ["".join(li.itertext()) for li in release.findall("description/ul/li")]
        releases.append((release.get("version"), release.get("date"), items))
    check("releases", releases, changelog_entries(args.changelog))

    if args.id:
        check("id", component.findtext("id"), args.id)
        check("launchable", [l.text for l in component.findall("launchable")],
              [args.id + ".desktop"])
    if args.bindir:
        check("provided binaries", sorted(b.text for b in component.findall("provides/binary")),
              sorted(os.listdir(args.bindir)))
    # What a user reads comes in English and in Russian.
    for tag in ("summary", "description/p", "screenshots/screenshot/caption"):
        check(tag + " languages", sorted({str(e.get(LANG)) for e in component.findall(tag)}),
              ["None", "ru"])
    if args.screenshots:
        images = [i.text for i in component.findall("screenshots/screenshot/image")]
        if not images:
            faults.append("no screenshots")
        for url in images:
            folder, name = url.rsplit("/", 1)
            if not folder.endswith("/docs/screenshots"):
                faults.append(f"screenshot {url} is not the repository's docs/screenshots")
            if not os.path.isfile(os.path.join(args.screenshots, name)):
                faults.append(f"screenshot {name} is not in {args.screenshots}")
    if component.find("content_rating[@type='oars-1.1']") is None:
        faults.append("no OARS content rating")

    for fault in faults:
        print(f"{args.metainfo}: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
