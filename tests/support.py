"""Shared helpers for the process-level tests: run the built tool in a fresh
temporary directory with a controlled environment, make greymaps, and read
PNG files back strictly."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib

BINARY = os.environ.get("MOSAICSHRINK", "")

USAGE = (
    b"Usage: mosaicshrink [OPTION...] INPUTFILE [OUTPUTFILE]\n"
    b"  -h, -?     --help           display this help.\n"
    b"  -f Filter  --filter=Filter  write RGB filter. like '-f RGGB' '-f RGGBRGGBRGGBRGGB' default is 'RGGB'\n"
)

PNG_START = bytes([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13])


_ptrace_allowed = None


def ptrace_allowed():
    """Whether strace can trace a process here (containers may forbid ptrace)."""
    global _ptrace_allowed
    if _ptrace_allowed is None:
        strace = shutil.which("strace", path="/usr/bin:/bin")
        _ptrace_allowed = strace is not None and subprocess.run(
            [strace, "-qq", "-o", "/dev/null", "/bin/true"], capture_output=True).returncode == 0
    return _ptrace_allowed


def environment(path="/usr/bin:/bin", **extra):
    """PATH as given, no locale variables unless asked for."""
    env = {"PATH": path}
    env.update(extra)
    return env


class ToolTestCase(unittest.TestCase):
    """Each test gets its own empty working directory."""

    def setUp(self):
        if not BINARY:
            self.skipTest("MOSAICSHRINK names no built tool")
        self.fresh_dir()

    def fresh_dir(self):
        """A new empty working directory for the next run (without symbolic links in its path)."""
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix="mosaicshrink-test-"))
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def listing(self):
        return sorted(os.listdir(self.dir))

    def run_tool(self, *args, argv0="mosaicshrink", env=None, timeout=120, **popen):
        """Runs the tool with byte or str arguments; returns the CompletedProcess."""
        return subprocess.run(
            [argv0, *args],
            executable=BINARY,
            cwd=self.dir,
            env=environment() if env is None else env,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=timeout,
            **popen,
        )

    def run_interrupted(self, syscall, path, *args, when=1, env=None):
        """Runs the tool under strace, which delivers SIGINT to it exactly when
        its `when`-th call of `syscall` on `path` returns."""
        return self.run_injected(syscall, path, "signal=SIGINT", *args, when=when, env=env)

    def run_injected(self, syscall, path, injection, *args, when=1, env=None):
        """Runs the tool under strace, which applies `injection` (strace's
        words, such as signal=SIGINT or retval=0) to its `when`-th call of
        `syscall` on `path`.

        For `openat` the path must be given as the tool names it; for `read`
        strace matches the file descriptor, so an absolute path serves. Either
        way it must name no existing file through a relative path or a
        symbolic link, or strace reports on standard error how it resolved it."""
        if not ptrace_allowed():
            self.skipTest("strace cannot trace processes here")
        command = ["strace", "-qq", "-o", "/dev/null", "-P", path, "-e", "trace=" + syscall,
                   "-e", "inject=%s:%s:when=%d" % (syscall, injection, when), BINARY, *args]
        return subprocess.run(command, cwd=self.dir, env=environment() if env is None else env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120)

    def assertReport(self, result, message, status=1):
        """The run failed with exactly this report (bytes, without the prefix)."""
        self.assertEqual(
            (result.returncode, result.stdout, result.stderr),
            (status, b"", b"mosaicshrink: " + message + b"\n"),
        )

    def assertSuccess(self, result, output=b"output.png"):
        self.assertEqual(
            (result.returncode, result.stdout, result.stderr),
            (0, b"output to: " + output + b"\n", b""),
        )


def pgm(width, height, samples, maxval=255, header=None):
    """A binary greymap; `samples` are row-major values."""
    head = header if header is not None else b"P5 %d %d %d\n" % (width, height, maxval)
    if maxval < 256:
        body = bytes(samples)
    else:
        body = b"".join(struct.pack(">H", v) for v in samples)
    return head + body


def floor_means(width, height, samples, filter_string="RGGB"):
    """The expected pixels: per cell and colour, the floor of the mean."""
    side = int(round(len(filter_string) ** 0.5))
    out_w, out_h = width // side, height // side
    pixels = []
    for y in range(out_h):
        row = []
        for x in range(out_w):
            sums = {"R": [], "G": [], "B": []}
            for i in range(side):
                for j in range(side):
                    letter = filter_string[j * side + i]
                    sums[letter].append(samples[(y * side + i) * width + x * side + j])
            row.append(tuple(sum(sums[c]) // len(sums[c]) for c in "RGB"))
        pixels.append(row)
    return out_w, out_h, pixels


def read_chunks(data):
    """The chunks of a PNG file as (type, payload), checking signature, lengths and CRCs."""
    if data[:8] != PNG_START[:8]:
        raise ValueError("no PNG signature")
    chunks, at = [], 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        payload = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if len(payload) != length or zlib.crc32(kind + payload) != crc:
            raise ValueError("bad chunk %r" % kind)
        chunks.append((kind, payload))
        at += 12 + length
    return chunks


def decode_png(data):
    """(width, height, rows of (r, g, b)) of a 16-bit truecolour PNG as the tool writes it."""
    chunks = read_chunks(data)
    kinds = [kind for kind, _ in chunks]
    if kinds != [b"IHDR", b"IDAT", b"IEND"]:
        raise ValueError("unexpected chunks %r" % kinds)
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, compression, filtering, interlace) != (16, 2, 0, 0, 0):
        raise ValueError("not 16-bit truecolour")
    raw = zlib.decompress(chunks[1][1])
    stride = 1 + 6 * width
    if len(raw) != height * stride:
        raise ValueError("image data of %d bytes" % len(raw))
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        if line[0] != 0:
            raise ValueError("filter type %d" % line[0])
        values = struct.unpack(">%dH" % (3 * width), line[1:])
        rows.append([tuple(values[3 * x:3 * x + 3]) for x in range(width)])
    return width, height, rows
