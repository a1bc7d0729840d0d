#!/usr/bin/env python3
"""Measures the tool against the plainest whole reduction.

Builds a release build in build-bench/ and makes greymaps that look like a
sensor's (a smooth scene plus a few bits of noise): 6000 by 4000 and 12000
by 8000, each with 16-bit and with 8-bit samples. It also writes two thin
greymaps of 19 bytes whose headers claim far more than they hold: 2 by
100000000 and 0 by 400000000 samples, no data at all.

The baseline (bench/baseline.cpp) is the whole reduction done the plainest
way: create the output, read the greymap whole, fold its RGGB cells into
the image data (for a thin greymap, take zeroed memory instead), compress
them in one deflate call with the tool's zlib parameters, take zlib's CRCs
and write the PNG. Both the tool and the baseline run as whole processes
under bench/measure, so that both pay for starting, reading, allocating and
writing alike.

Each greymap goes to two targets: /dev/null, the work alone, and a file in
build-bench/data, the work plus the writing. For each, the tool and the
baseline run in interleaved pairs (tool, baseline, tool, baseline ...), so
that a change in the machine's load falls on both, and all on one
processor, so that neither is moved between processors mid-run; one warm-up
pair comes first and is not counted. Printed per greymap and target: the median wall
seconds of each, the median of the pair-by-pair ratios tool / baseline with
their least and greatest, the median user and system seconds of each, and
the peak resident memory of each. After the runs to a file, the tool's PNG
must equal the baseline's byte for byte.

Usage: bench/run.py [RUNS]    (RUNS counted pairs per row, 7 if not given)
"""

import filecmp
import os
import statistics
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(TOP, "build-bench")
DATA = os.path.join(BUILD, "data")
TOOL = os.path.join(BUILD, "mosaicshrink")
BASELINE = os.path.join(BUILD, "bench", "baseline")
MEASURE = os.path.join(BUILD, "bench", "measure")
MIB = 1 << 20

SCENES = [(6000, 4000, 16), (6000, 4000, 8), (12000, 8000, 16), (12000, 8000, 8)]
THIN = [b"P5 2 100000000 255\n", b"P5 0 400000000 255\n"]
TARGETS = ["null", "file"]


def build():
    subprocess.run(["cmake", "-S", TOP, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j%d" % os.cpu_count()], check=True, stdout=subprocess.DEVNULL)


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def bracketed(path):
    """The chosen word of a kernel setting such as "always [madvise] never"."""
    text = read_text(path)
    start, end = text.find("["), text.find("]")
    return text[start + 1:end] if 0 <= start < end else "unknown"


def pin_to_one_processor():
    """Runs this script and every command it starts on one processor; gives its number."""
    processor = max(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {processor})
    return processor


def machine():
    cpu = "unknown CPU"
    for line in read_text("/proc/cpuinfo").splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    huge_pages = "/sys/kernel/mm/transparent_hugepage/"
    return "machine: %s, %d cores, transparent huge pages: enabled %s, defrag %s" % (
        cpu, os.cpu_count(), bracketed(huge_pages + "enabled"), bracketed(huge_pages + "defrag"))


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
    """(wall, user, system seconds, peak resident bytes) of one run of `command`, taken by bench/measure."""
    result = subprocess.run([MEASURE, "--discard-output", *command], cwd=DATA, stdout=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise SystemExit("%s failed with exit status %d" % (" ".join(command), result.returncode))
    wall, user, system, peak = result.stdout.splitlines()[-1].split()
    return float(wall), float(user), float(system), int(peak)


def outputs(source, target):
    """Where the tool and the baseline write their PNGs."""
    if target == "null":
        return os.devnull, os.devnull
    stem = os.path.splitext(source)[0]
    return stem + ".tool.png", stem + ".baseline.png"


def measure(source, target, runs):
    tool_png, baseline_png = outputs(source, target)
    tool_runs, baseline_runs = [], []
    for pair in range(runs + 1):  # pair 0 warms up
        tool = timed_run([TOOL, source, tool_png])
        baseline = timed_run([BASELINE, source, baseline_png])
        if pair > 0:
            tool_runs.append(tool)
            baseline_runs.append(baseline)
    if target == "file" and not filecmp.cmp(tool_png, baseline_png, shallow=False):
        raise SystemExit("the tool's PNG differs from the baseline's for %s" % source)

    def median(figures, index):
        return statistics.median(figure[index] for figure in figures)

    ratios = [tool[0] / baseline[0] for tool, baseline in zip(tool_runs, baseline_runs)]
    print("%-23s %-4s %7.3f %7.3f   %5.3f %5.3f-%5.3f   %6.3f %6.3f   %5.3f %5.3f   %7.1f %7.1f"
          % (os.path.basename(source), target, median(tool_runs, 0), median(baseline_runs, 0),
             statistics.median(ratios), min(ratios), max(ratios), median(tool_runs, 1), median(baseline_runs, 1),
             median(tool_runs, 2), median(baseline_runs, 2), max(run[3] for run in tool_runs) / MIB,
             max(run[3] for run in baseline_runs) / MIB), flush=True)


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    if runs < 1:
        raise SystemExit("usage: bench/run.py [RUNS]  (RUNS at least 1)")
    print(machine(), flush=True)
    build()
    os.makedirs(DATA, exist_ok=True)
    greymaps = [scene(*size) for size in SCENES] + [thin(header) for header in THIN]
    print("all runs on processor %d" % pin_to_one_processor(), flush=True)
    print("%d pairs per row after one warm-up pair; seconds are medians, memory the peak resident MiB" % runs)
    print("%-23s %-4s %7s %7s   %-17s   %6s %6s   %5s %5s   %7s %7s"
          % ("greymap", "to", "tool", "base", "ratio (min-max)", "user", "base", "sys", "base", "peak", "base"))
    for source in greymaps:
        for target in TARGETS:
            measure(source, target, runs)


if __name__ == "__main__":
    main()
