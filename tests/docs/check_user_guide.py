#!/usr/bin/env python3
"""Checks that the user guide's contents and synopsis are complete.

Usage: check_user_guide.py PROGRAM USER_GUIDE_MD

- Contents: the list before the first section names every section (##) and subsection (###) of
  the guide, in order, each linked to its heading's anchor.
- Synopsis: the first code block of "The command line" has a line `quarn SUBCOMMAND ...` (with
  its indented continuation lines) for every subcommand that `PROGRAM --help` lists, naming
  every option of `PROGRAM SUBCOMMAND --help` and no option that the program lacks; the
  program's own options (--help, --version) stand on lines of their own.
Prints every fault and exits 1 when there is one.
"""
import re
import subprocess
import sys

HEADING = re.compile(r"^(#{2,3}) (.+)$")
CONTENTS_ENTRY = re.compile(r"^\s*(?:\d+\.|-) \[(.+)\]\(#([^)]*)\)\s*$")
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")


def anchor(text):
    """The anchor of a heading as GitHub and most Markdown readers make it."""
    text = re.sub(r"[^\w\- ]", "", text.strip().lower())
    return text.replace(" ", "-")


def headings(lines):
    found, fenced, seen = [], False, {}
    for number, line in enumerate(lines, 1):
        if line.startswith("```"):
            fenced = not fenced
        m = None if fenced else HEADING.match(line)
        if m:
            slug = anchor(m.group(2))
            count = seen.get(slug, 0)
            seen[slug] = count + 1
            found.append((number, m.group(0), slug if count == 0 else "%s-%d" % (slug, count)))
    return found


def check_contents(lines, faults):
    sections = [h for h in headings(lines)]
    first = sections[0][0] if sections else len(lines)
    entries = [m.groups() for m in map(CONTENTS_ENTRY.match, lines[:first - 1]) if m]
    if not entries:
        faults.append("no contents list before the first section")
        return
    for text, link in entries:
        if link not in {slug for _, _, slug in sections}:
            faults.append("the contents entry [%s](#%s) links to no heading" % (text, link))
    listed = [link for _, link in entries]
    for number, heading, slug in sections:
        if slug not in listed:
            faults.append("line %d: %s is missing from the contents" % (number, heading))
    order = [slug for _, _, slug in sections if slug in listed]
    if [link for link in listed if link in order] != order:
        faults.append("the contents list the sections in another order than the guide")


def help_options(program, *command):
    """The options of `program [command] --help`, from its Options section, each as the tuple of
    its names (`-o`, `--output-dir`), and the subcommands."""
    text = subprocess.run([program, *command, "--help"], capture_output=True, text=True, check=True).stdout
    options, subcommands, part = [], [], None
    for line in text.splitlines():
        if line and not line.startswith(" "):
            part = line.rstrip(":")
        elif part == "Options" and line.lstrip().startswith("-"):
            options.append(tuple(line.split()[0].split(",")))
        elif part == "Subcommands" and line.strip():
            subcommands.append(line.split()[0])
    return options, subcommands


def synopsis(lines):
    """The synopsis block: the first code block after the heading of the command line."""
    start = next(i for i, line in enumerate(lines) if line.startswith("## ") and "command line" in line)
    begin = next(i for i in range(start, len(lines)) if lines[i].startswith("```"))
    end = next(i for i in range(begin + 1, len(lines)) if lines[i].startswith("```"))
    return lines[begin + 1:end]


def check_synopsis(program, lines, faults):
    block = synopsis(lines)
    entries, current = {}, None
    for line in block:
        if line.startswith("quarn "):
            words = line.split()
            current = words[1] if re.match(r"[a-z]+$", words[1]) else None
            if current:
                entries[current] = entries.get(current, "") + " " + line
        elif line.startswith(" ") and current:
            entries[current] += " " + line
        else:
            current = None
    top_options, subcommands = help_options(program)
    for names in top_options:
        if not any(re.search(r"^quarn %s(?![\w-])" % re.escape(name), line) for line in block for name in names):
            faults.append("the synopsis has no line for `quarn %s`" % names[-1])
    for sub in subcommands:
        if sub not in entries:
            faults.append("the synopsis has no line for `quarn %s`" % sub)
            continue
        options, _ = help_options(program, sub)
        options = [names for names in options if "--help" not in names]
        named = set(OPTION.findall(entries[sub]))
        # One name of an option is enough (-o or --output-dir).
        for names in options:
            if not named.intersection(names):
                faults.append("`quarn %s --help` lists %s, which the synopsis does not name" % (sub, names[-1]))
        for option in sorted(named - {name for names in options for name in names}):
            faults.append("the synopsis names %s for `quarn %s`, which the program does not have" % (option, sub))
    for sub in sorted(set(entries) - set(subcommands)):
        faults.append("the synopsis names `quarn %s`, which `quarn --help` does not list" % sub)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    program, guide = sys.argv[1:]
    lines = open(guide, encoding="utf-8").read().splitlines()
    faults = []
    check_contents(lines, faults)
    check_synopsis(program, lines, faults)
    for fault in faults:
        print("%s: %s" % (guide, fault))
    if not faults:
        print("%s: the contents and the synopsis are complete" % guide)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
