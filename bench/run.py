#!/usr/bin/env python3
"""Measures the tool against the work it cannot avoid.

Builds a release build in build-bench/ and makes greymaps that look like a
sensor's (a smooth scene plus a few bits of noise): 6000 by 4000 and 12000
by 8000, each with 16-bit and with 8-bit samples. It also writes two thin
greymaps of 21 bytes whose headers claim far more than they hold: 2 by
100000000 and 0 by 400000000 samples.

Each greymap is reduced by the tool several times, each run followed by one
of the baseline (bench/baseline.cpp). For the scenes the baseline is the
plainest reduction: read the greymap, fold its RGGB cells into the image
data, compress them in one deflate call with the same zlib parameters, take
the CRC and write the stream. For the thin greymaps it only compresses
their image data (taken beforehand from the tool's PNG) in one deflate call.
The baseline's stream must equal the tool's IDAT data. Printed: the median
wall times and their ratio, and the tool's peak memory against the buffers
the reduction needs at once, the greymap bytes and the compressed stream.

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


def measure(source, baseline_mode, runs):
    png = os.path.splitext(source)[0] + ".png"
    stream_copy = os.path.join(DATA, "baseline.z")
    baseline_input = source if baseline_mode == "reduce" else png
    tool_runs, baseline_times = [], []
    for _ in range(runs):
        tool_runs.append(timed_run([os.path.join(BUILD, "mosaicshrink"), source, png]))  # the PNG "deflate" reads
        result = subprocess.run([os.path.join(BUILD, "bench", "baseline"), baseline_mode, baseline_input, stream_copy],
                                check=True, capture_output=True, text=True)
        baseline_times.append(float(result.stdout.split()[0]))
    with open(png, "rb") as f:
        data = f.read()
    (stream,) = struct.unpack(">I", data[33:37])
    with open(stream_copy, "rb") as f:
        if f.read() != data[41:41 + stream]:
            raise SystemExit("the baseline's stream differs from the tool's for %s" % source)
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
        measure(scene(width, height, bits), "reduce", runs)
    for header in THIN:
        measure(thin(header), "deflate", runs)


if __name__ == "__main__":
    main()
