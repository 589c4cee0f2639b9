#!/usr/bin/env python3
"""The program needs the C library alone: readelf -d names libc.so.6 as its only
NEEDED library, and ldd finds nothing else to load but the dynamic loader and the
kernel's vDSO. No libstdc++, libm or libgcc_s: each would be one more library for
the dynamic loader to map and bind at every start.

Usage: needed_libraries.py PROGRAM...   (prints what each needs; exits 1 when one
needs more than the C library)"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sessions import run  # noqa: E402

ONLY_THE_C_LIBRARY = ["libc.so.6"]


def output(command: list) -> str:
    result = run(command, timeout=60)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(command)} exited with {result.returncode}:\n{result.stderr.decode(errors='replace')}")
    return result.stdout.decode(errors="replace")


def needed(program: str) -> list:
    """The libraries that `program`'s dynamic section names, in its order."""
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", output(["readelf", "-d", "-W", program]))


def loaded(program: str) -> list:
    """The libraries that ldd says the dynamic loader maps for `program`, but for the
    loader itself and the vDSO."""
    names = [line.split()[0] for line in output(["ldd", program]).splitlines() if line.strip()]
    return [name for name in names if not name.startswith("linux-vdso.so") and "/ld-linux" not in name]


def problems(program: str) -> list:
    """What `program` needs beyond the C library, said in words; [] when nothing."""
    found = []
    for tool, libraries in (("readelf -d", needed(program)), ("ldd", loaded(program))):
        if libraries != ONLY_THE_C_LIBRARY:
            found.append(f"{program}: {tool} shows {', '.join(libraries) or 'no library'}, not libc.so.6 alone")
    return found


def main(programs: list) -> int:
    if not programs:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    failed = False
    for program in programs:
        print(f"{program}:\n  NEEDED: {' '.join(needed(program))}\n  ldd: {' '.join(loaded(program))}")
        for problem in problems(program):
            print(problem, file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
