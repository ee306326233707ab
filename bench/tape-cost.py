#!/usr/bin/env python3
"""What the tape and a recording add to the command-line player: CPU time and peak memory of
`quorventale-cli play URL`, of the same with the tape on (`--tape`, at its shortest and longest),
and of `record URL` (tape plus one file per title), against the local stream server's ICY station.

    bench/tape-cost.py CLI FIXTURES_DIR [--seconds 30] [--reps 3]

Runs are interleaved (rep 1 of every variant, then rep 2, ...) so that the machine's drift hits all
alike; each plays to SDL's dummy output. Prints the medians and each variant beside plain play.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SERVER = HERE.parent / "tests" / "servers" / "stream_server.py"


def start_server(fixtures):
    server = subprocess.Popen([sys.executable, str(SERVER), "--root", fixtures, "--port", "0"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline().strip()
    if not line.startswith("PORT "):
        server.kill()
        raise SystemExit(f"the stream server did not start: {line!r}")
    return server, int(line.split()[1])


def run(arguments):
    """CPU seconds (user + system) and peak resident memory in MB of one run of the tool."""
    environment = dict(os.environ, SDL_AUDIODRIVER="dummy")
    child = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=environment)
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{' '.join(arguments)} failed with {status}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("fixtures")
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--reps", type=int, default=3)
    options = parser.parse_args()

    server, port = start_server(options.fixtures)
    url = f"http://127.0.0.1:{port}/icy/music.mp3?metaint=16000&every=10"
    seconds = str(options.seconds)
    with tempfile.TemporaryDirectory() as folder:
        variants = {
            "play": [options.cli, "play", url, "--seconds", seconds],
            "play --tape 1": [options.cli, "play", url, "--seconds", seconds, "--tape", "1"],
            "play --tape 240": [options.cli, "play", url, "--seconds", seconds, "--tape", "240"],
            "record": [options.cli, "record", url, "--seconds", seconds, "--dir", folder],
        }
        results = {name: [] for name in variants}
        try:
            for _ in range(options.reps):
                for name, arguments in variants.items():
                    results[name].append(run(arguments))
                    time.sleep(0.5)
        finally:
            server.stdin.close()
            server.terminate()
            server.wait(timeout=10)

    plain_cpu = statistics.median(cpu for cpu, _ in results["play"])
    plain_rss = statistics.median(rss for _, rss in results["play"])
    print(f"{options.seconds} s of the local ICY MP3 (128 kbit/s), median of {options.reps}")
    print("| Variant | CPU s | vs play | Peak RSS MB | vs play |")
    print("|---|---|---|---|---|")
    for name, runs in results.items():
        cpu = statistics.median(c for c, _ in runs)
        rss = statistics.median(r for _, r in runs)
        print(f"| {name} | {cpu:.3f} | {100 * (cpu / plain_cpu - 1):+.1f} % | {rss:.1f} | {rss - plain_rss:+.2f} MB |")


if __name__ == "__main__":
    main()
