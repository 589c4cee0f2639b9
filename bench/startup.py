#!/usr/bin/env python3
"""Start-up benchmark: a short session of onigawara (a name, 本能寺, Enter; input in
code page 932) against minimal_session, a C program doing the same I/O, timed
with hyperfine. Prints each program's time and its ratio to the C program's.

Usage: bench/startup.py [BUILD_DIR]   (default build/bench, built with
                                        -DONIGAWARA_BENCHMARKS=ON)

Each run is `with_input -c PROGRAM` (see with_input.c), with no shell in
between. The commands, with_input alone, the C program and each build of
onigawara, are timed in ROUNDS rounds one after the other, so that a slow spell
of the machine falls on all of them; a program's time is its median less the
median of with_input alone: the time from exec to exit for the whole session."""
import json
import os
import shlex
import statistics
import subprocess
import sys
import tempfile

ROUNDS = 25
RUNS = 80
SESSION = "太郎\n本能寺\n\n".encode("cp932")
BANNER = ("\n\n" + "　" * 22 + "－　完　－　").encode("cp932")


def measure(programs: dict, bench_dir: str) -> dict:
    """Times each of `programs` (a name for each build of onigawara, and its path)
    against bench_dir's minimal_session, launched by bench_dir's with_input."""
    minimal = os.path.join(bench_dir, "minimal_session")
    launcher = os.path.join(bench_dir, "with_input")
    for program in [minimal, *programs.values()]:  # each really runs the session to its end
        out = subprocess.run([program], input=SESSION, stdout=subprocess.PIPE, check=True, timeout=60).stdout
        if not out.endswith(BANNER):
            raise SystemExit(f"{program} did not finish the session")

    # hyperfine splits each command as a shell would: the paths are quoted.
    commands = [shlex.join([launcher, "-c", program]) for program in ["", minimal, *programs.values()]]
    times = [[] for _ in commands]
    with tempfile.NamedTemporaryFile(suffix=".txt") as session, tempfile.TemporaryDirectory() as work:
        session.write(SESSION)
        session.flush()
        report = os.path.join(work, "hyperfine.json")
        for _ in range(ROUNDS):
            run = subprocess.run(["hyperfine", "-N", "--style", "none", "--warmup", "50", "--runs", str(RUNS),
                                  "--export-json", report] + commands,
                                 env=dict(os.environ, BENCH_INPUT=session.name), capture_output=True, text=True)
            if run.returncode != 0:  # its warnings about outliers are expected here, and not shown
                raise SystemExit(run.stdout + run.stderr)
            with open(report) as f:
                for i, result in enumerate(json.load(f)["results"]):
                    times[i] += result["times"]
    launch, c_total, *totals = (statistics.median(t) for t in times)
    return {"minimal_us": (c_total - launch) * 1e6, "runs": ROUNDS * RUNS,
            "programs": [(name, (total - launch) * 1e6, (total - launch) / (c_total - launch))
                         for name, total in zip(programs, totals)]}


def describe(figures: dict) -> str:
    programs = "; ".join(f"{name} {us:.0f} us, ratio {ratio:.2f}" for name, us, ratio in figures["programs"])
    return (f"start-up, short session (medians of {figures['runs']} runs each): minimal C program "
            f"{figures['minimal_us']:.0f} us; onigawara: {programs}")


if __name__ == "__main__":
    build = sys.argv[1] if len(sys.argv) > 1 else "build/bench"
    print(describe(measure({build: os.path.join(build, "onigawara")}, os.path.join(build, "bench"))))
