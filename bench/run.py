#!/usr/bin/env python3
"""Measures the tool against the work it cannot avoid.

Builds a release build in build-bench/, makes a 6000 by 4000 greymap with
16-bit and one with 8-bit samples (a smooth scene plus a few bits of noise),
and runs, several times each, the tool and the baseline (read the greymap,
compress the same image data with zlib and the same parameters, write it).
Prints the median wall times, their ratio, and the tool's peak memory
against the buffers that the reduction needs at once: the greymap bytes, the
64-bit sample table, the 16-bit pixel buffer and the compressed stream.

Usage: bench/run.py [RUNS]
"""

import os
import statistics
import struct
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(TOP, "build-bench")
DATA = os.path.join(BUILD, "data")
WIDTH, HEIGHT = 6000, 4000
MIB = 1 << 20


def build():
    subprocess.run(["cmake", "-S", TOP, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j%d" % os.cpu_count()], check=True, stdout=subprocess.DEVNULL)


def greymap(bits):
    path = os.path.join(DATA, "scene-%d.pgm" % bits)
    if not os.path.exists(path):
        os.makedirs(DATA, exist_ok=True)
        subprocess.run([os.path.join(BUILD, "bench", "make_greymap"), str(WIDTH), str(HEIGHT), str(bits), path],
                       check=True)
    return path


def timed_run(command):
    """(wall seconds, peak resident KiB) of one run of `command`."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=DATA, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        raise SystemExit("%s failed" % command)
    return elapsed, usage.ru_maxrss


def measure(bits, runs):
    source = greymap(bits)
    tool = os.path.join(BUILD, "mosaicshrink")
    png = os.path.join(DATA, "scene-%d.png" % bits)
    tool_runs = [timed_run([tool, source, png]) for _ in range(runs)]

    baseline = os.path.join(BUILD, "bench", "baseline")
    baseline_times = []
    for _ in range(runs):
        out = subprocess.run([baseline, source, png, os.path.join(DATA, "baseline.z")], check=True,
                             capture_output=True, text=True).stdout.split()
        baseline_times.append(float(out[0]))

    with open(png, "rb") as f:
        head = f.read(41)
    width, height = struct.unpack(">II", head[16:24])
    (stream,) = struct.unpack(">I", head[33:37])
    buffers = os.path.getsize(source) + 8 * WIDTH * HEIGHT + 6 * width * height + stream

    tool_time = statistics.median(t for t, _ in tool_runs)
    base_time = statistics.median(baseline_times)
    peak = max(kib for _, kib in tool_runs) * 1024
    print("%2d-bit %dx%d: tool %.3f s, baseline %.3f s, ratio %.3f; peak memory %.1f MiB, "
          "required buffers %.1f MiB (+%.1f MiB)"
          % (bits, WIDTH, HEIGHT, tool_time, base_time, tool_time / base_time, peak / MIB, buffers / MIB,
             (peak - buffers) / MIB))


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    build()
    for bits in (16, 8):
        measure(bits, runs)


if __name__ == "__main__":
    main()
