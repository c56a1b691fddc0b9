#!/usr/bin/env python3
"""Runs the commands of a worked example of the user guide and compares what they print.

Usage: run_guide_example.py PROGRAM USER_GUIDE_MD EXAMPLES_DIR "HEADING" SCRATCH

The example is the ### section titled HEADING: its first ```sh block is run line by line in
SCRATCH (with `quarn` the given program and `examples` the examples directory), standard
output and error together, and compared with its first ```text block. Exits 77 (skipped) when
a command the block uses is missing from the machine, 1 on any difference.
"""
import os
import shutil
import subprocess
import sys


def blocks(lines, heading):
    start = lines.index("### " + heading)
    end = next((k for k in range(start + 1, len(lines)) if lines[k].startswith("#") and not lines[k].startswith("####")), len(lines))
    found, kind, body = {}, None, []
    for line in lines[start + 1:end]:
        if kind is None and line.startswith("```"):
            kind, body = line[3:].strip(), []
        elif kind is not None and line.startswith("```"):
            found.setdefault(kind, body)
            kind = None
        elif kind is not None:
            body.append(line)
    return found


def main():
    program, guide, examples, heading, scratch = sys.argv[1:6]
    lines = open(guide, encoding="utf-8").read().split("\n")
    found = blocks(lines, heading)
    commands, expected = found["sh"], found["text"]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, "bin"))
    os.symlink(os.path.abspath(program), os.path.join(scratch, "bin", "quarn"))
    os.symlink(os.path.abspath(examples), os.path.join(scratch, "examples"))
    env = dict(os.environ, PATH=os.path.join(scratch, "bin") + os.pathsep + os.environ["PATH"])
    for command in commands:
        if shutil.which(command.split()[0], path=env["PATH"]) is None:
            print("skipped: %s is not installed" % command.split()[0])
            return 77
    printed = []
    for command in commands:
        done = subprocess.run(command, shell=True, cwd=scratch, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        printed += done.stdout.rstrip("\n").split("\n") if done.stdout else []
        if done.returncode != 0:
            print("%s: exit status %d\n%s" % (command, done.returncode, done.stdout))
            return 1
    if printed != expected:
        print("the example prints:\n" + "\n".join(printed) + "\nthe guide shows:\n" + "\n".join(expected))
        return 1
    print("%s: %d commands print what the guide shows" % (heading, len(commands)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
