#!/usr/bin/env python3
"""Measures the tool against the work it cannot avoid.

Builds a release build in build-bench/ and makes greymaps that look like a
sensor's (a smooth scene plus a few bits of noise): 6000 by 4000 and 12000
by 8000, each with 16-bit and with 8-bit samples. It also writes two thin
greymaps of 21 bytes whose headers claim far more than they hold: 2 by
100000000 and 0 by 400000000 samples.

Each greymap is reduced by the tool several times, and the baseline is run
as often: it reads the greymap file, compresses the PNG's image data (taken
beforehand from the tool's PNG) with zlib and the same parameters in one
deflate call, and writes the result. Printed: the median wall times and their
ratio, and the tool's peak memory against the buffers the reduction needs at
once, the greymap bytes and the compressed stream.

Usage: bench/run.py [RUNS]
"""

import os
import statistics
import struct
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(TOP, "build-bench")
DATA = os.path.join(BUILD, "data")
MIB = 1 << 20

SCENES = [(6000, 4000, 16), (6000, 4000, 8), (12000, 8000, 16), (12000, 8000, 8)]
THIN = [b"P5 2 100000000 255\n", b"P5 0 400000000 255\n"]


def build():
    subprocess.run(["cmake", "-S", TOP, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j%d" % os.cpu_count()], check=True, stdout=subprocess.DEVNULL)


def scene(width, height, bits):
    path = os.path.join(DATA, "scene-%dx%d-%d.pgm" % (width, height, bits))
    if not os.path.exists(path):
        subprocess.run([os.path.join(BUILD, "bench", "make_greymap"), str(width), str(height), str(bits), path],
                       check=True)
    return path


def thin(header):
    width, height = header.split()[1:3]
    path = os.path.join(DATA, "thin-%sx%s.pgm" % (width.decode(), height.decode()))
    with open(path, "wb") as f:
        f.write(header)
    return path


def timed_run(command):
    """(wall seconds, peak resident bytes) of one run of `command`, taken by bench/measure."""
    result = subprocess.run([os.path.join(BUILD, "bench", "measure"), *command], cwd=DATA,
                            stdout=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise SystemExit("%s failed" % command)
    seconds, peak = result.stdout.split()[-2:]
    return float(seconds), int(peak)


def measure(source, runs):
    png = os.path.splitext(source)[0] + ".png"
    tool_runs = [timed_run([os.path.join(BUILD, "mosaicshrink"), source, png]) for _ in range(runs)]
    baseline = os.path.join(BUILD, "bench", "baseline")
    baseline_times = [float(subprocess.run([baseline, source, png, os.path.join(DATA, "baseline.z")], check=True,
                                           capture_output=True, text=True).stdout.split()[0])
                      for _ in range(runs)]
    with open(png, "rb") as f:
        head = f.read(41)
    (stream,) = struct.unpack(">I", head[33:37])
    tool_time = statistics.median(t for t, _ in tool_runs)
    base_time = statistics.median(baseline_times)
    peak = max(rss for _, rss in tool_runs)
    buffers = os.path.getsize(source) + stream
    print("%-24s tool %6.3f s  baseline %6.3f s  ratio %.3f  peak %7.1f MiB  buffers %7.1f MiB  (%+.1f MiB)"
          % (os.path.basename(source), tool_time, base_time, tool_time / base_time, peak / MIB, buffers / MIB,
             (peak - buffers) / MIB), flush=True)


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    build()
    os.makedirs(DATA, exist_ok=True)
    for width, height, bits in SCENES:
        measure(scene(width, height, bits), runs)
    for header in THIN:
        measure(thin(header), runs)


if __name__ == "__main__":
    main()
