"""Camera raw inputs end to end: the real dcraw on DNG files that the tests
write themselves, and a stand-in dcraw on PATH for what the real one cannot
show (awkward argument bytes, exit statuses, signals, a missing converter)."""

import math
import os
import random
import re
import resource
import shlex
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from dng import dng
from support import BINARY, ToolTestCase, decode_png, environment, floor_means, pgm

REAL_PATH = "/usr/bin:/bin"

EMPTY_GREYMAP = (b'ignore convert because: "Failed to parse PGM." (line 1, column 1):\n'
                 b"unexpected end of input\nexpecting magic number")

DCRAW_OPTIONS = [b"-D", b"-6", b"-W", b"-c"]

# What the stand-in converters write, and the one pixel row it folds into.
GREYMAP = pgm(4, 2, [10, 20, 31, 40, 50, 61, 70, 80])
GREYMAP_PIXELS = floor_means(4, 2, [10, 20, 31, 40, 50, 61, 70, 80])


def _output_curve():
    """dcraw's output curve under -6 -W: the BT.709 gamma (power 0.45, toe
    slope 4.5) over the white point 65536, computed as dcraw computes it."""
    power, slope = 0.45, 4.5
    low, high = 0.0, 1.0
    for _ in range(48):
        knee = (low + high) / 2
        if (math.pow(knee / slope, -power) - 1) / power - 1 / knee > -1:
            high = knee
        else:
            low = knee
    toe, offset = knee / slope, knee * (1 / power - 1)
    table = []
    for value in range(0x10000):
        r = value / 0x10000
        table.append(int(0x10000 * (r * slope if r < toe else math.pow(r, power) * (1 + offset) - offset)))
    return table


CURVE = _output_curve()


def dcraw_greymap(width, height, stored):
    """The greymap that dcraw -D -6 -W -c writes for a DNG holding `stored`."""
    return b"P5\n%d %d\n65535\n" % (width, height) + b"".join(CURVE[v].to_bytes(2, "big") for v in stored)


def greymap_samples(data):
    """(width, height, samples) of a 16-bit greymap as dcraw writes it."""
    match = re.fullmatch(rb"P5\n(\d+) (\d+)\n65535\n(.*)", data, re.DOTALL)
    if not match:
        raise ValueError("not dcraw's greymap: %r" % data[:32])
    width, height, body = int(match[1]), int(match[2]), match[3]
    if len(body) != 2 * width * height:
        raise ValueError("%d bytes of samples for %dx%d" % (len(body), width, height))
    return width, height, [int.from_bytes(body[i:i + 2], "big") for i in range(0, len(body), 2)]


def raw_samples(width, height, seed):
    """Samples across the whole 16-bit range, many of them in the curve's linear toe."""
    generator = random.Random(seed)
    samples = [generator.choice((generator.randrange(1200), generator.randrange(0x10000)))
               for _ in range(width * height)]
    samples[0], samples[-1] = 0, 0xFFFF
    return samples


class RawTestCase(ToolTestCase):
    def assertFoldedFrom(self, output, greymap_name, filter_string="RGGB"):
        """The PNG's pixels are the floor means of the greymap's samples."""
        width, height, samples = greymap_samples(self.read(greymap_name))
        self.assertEqual(decode_png(self.read(output)), floor_means(width, height, samples, filter_string))


class RealConverter(RawTestCase):
    """The real dcraw, found on PATH=/usr/bin:/bin."""

    def test_raw_file_is_converted_and_folded(self):
        cases = [
            # name, width, height, options, output name, filter, byte order
            ("photo.cr2", 24, 24, [], None, "RGGB", "<"),
            ("shot.dng", 32, 26, ["-f", "GRBG"], "small.png", "GRBG", "<"),
            ("odd size.NEF", 23, 25, ["--filter=BGGR"], "odd.png", "BGGR", ">"),
            ("three; $cells 'x'.dng", 27, 24, ["-fRGBGBRBRG"], None, "RGBGBRBRG", "<"),
        ]
        for name, width, height, options, output, filter_string, order in cases:
            with self.subTest(name=name, size=(width, height), filter=filter_string):
                self.fresh_dir()
                stored = raw_samples(width, height, seed=width * height)
                self.write(name, dng(width, height, stored, order=order))
                words = [*options, name] + ([output] if output else [])
                result = self.run_tool(*words, env=environment(REAL_PATH))
                output = output or "output.png"
                self.assertSuccess(result, output.encode())
                self.assertEqual(self.listing(), sorted([name, output, "tmp.pgm"]))
                self.assertEqual(self.read("tmp.pgm"), dcraw_greymap(width, height, stored))
                self.assertFoldedFrom(output, "tmp.pgm", filter_string)

    def test_names_dcraw_would_take_for_options(self):
        for words in (["--", "-x.dng"], ["+x.dng"], ["-"], ["--", "-h"]):
            name = words[-1]
            with self.subTest(name=name):
                self.fresh_dir()
                stored = raw_samples(24, 24, seed=4)
                self.write(name, dng(24, 24, stored))
                self.assertSuccess(self.run_tool(*words, env=environment(REAL_PATH)))
                self.assertEqual(self.listing(), sorted([name, "output.png", "tmp.pgm"]))
                self.assertEqual(self.read("tmp.pgm"), dcraw_greymap(24, 24, stored))
                self.assertFoldedFrom("output.png", "tmp.pgm")

    def test_every_sample_value_through_the_curve(self):
        self.assertEqual((CURVE[0], CURVE[1000], CURVE[0xFFFF]), (0, 4500, 0xFFFF))
        stored = list(range(0x10000))
        self.write("ramp.dng", dng(256, 256, stored))
        self.assertSuccess(self.run_tool("ramp.dng", env=environment(REAL_PATH)))
        width, height, written = greymap_samples(self.read("tmp.pgm"))
        self.assertEqual((width, height), (256, 256))
        self.assertEqual(written, CURVE)
        self.assertFoldedFrom("output.png", "tmp.pgm")

    def test_converter_failure_ends_in_the_empty_greymap(self):
        # An earlier greymap in tmp.pgm must not be read in place of the failed conversion.
        cases = [
            ("tiny.dng", (21, 21), b"Cannot decode file tiny.dng\n"),
            ("narrow.dng", (30, 21), b"Cannot decode file narrow.dng\n"),
            ("missing.cr2", None, b"missing.cr2: No such file or directory\n"),
        ]
        for name, size, message in cases:
            with self.subTest(name=name):
                self.fresh_dir()
                if size:
                    self.write(name, dng(*size, [500] * (size[0] * size[1])))
                self.write("tmp.pgm", GREYMAP)
                result = self.run_tool(name, env=environment(REAL_PATH))
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (1, b"", message + b"mosaicshrink: " + EMPTY_GREYMAP + b"\n"))
                self.assertEqual(self.listing(), sorted(["output.png", "tmp.pgm"] + ([name] if size else [])))
                self.assertEqual((self.read("tmp.pgm"), self.read("output.png")), (b"", b""))

    def test_second_conversion_overwrites_tmp_pgm(self):
        first, second = raw_samples(32, 26, seed=1), raw_samples(24, 24, seed=2)
        self.write("first.dng", dng(32, 26, first))
        self.write("second.dng", dng(24, 24, second))
        self.assertSuccess(self.run_tool("first.dng", "first.png", env=environment(REAL_PATH)), b"first.png")
        self.assertEqual(self.read("tmp.pgm"), dcraw_greymap(32, 26, first))
        self.assertSuccess(self.run_tool("second.dng", "second.png", env=environment(REAL_PATH)), b"second.png")
        self.assertEqual(self.read("tmp.pgm"), dcraw_greymap(24, 24, second))
        self.assertFoldedFrom("second.png", "tmp.pgm")
        width, height, samples = greymap_samples(dcraw_greymap(32, 26, first))
        self.assertEqual(decode_png(self.read("first.png")), floor_means(width, height, samples))
        self.assertEqual(self.listing(), ["first.dng", "first.png", "second.dng", "second.png", "tmp.pgm"])

    def test_only_pgm_names_skip_the_converter(self):
        direct = [10, 200, 3000, 40000, 5, 60, 700, 65535]
        for name, converted in [("a.Pgm", True), ("a.pgm.bak", True), ("pgm", True),
                                ("a.PGM", False), ("tmp.pgm", False), (".pgm", False)]:
            with self.subTest(name=name):
                self.fresh_dir()
                stored = raw_samples(24, 24, seed=3)
                self.write(name, dng(24, 24, stored) if converted else pgm(4, 2, direct, maxval=65535))
                self.assertSuccess(self.run_tool(name, env=environment(REAL_PATH)))
                if converted:
                    self.assertEqual(self.listing(), sorted([name, "output.png", "tmp.pgm"]))
                    self.assertEqual(self.read("tmp.pgm"), dcraw_greymap(24, 24, stored))
                    self.assertFoldedFrom("output.png", "tmp.pgm")
                else:
                    self.assertEqual(self.listing(), sorted({name, "output.png"}))
                    self.assertEqual(self.read(name), pgm(4, 2, direct, maxval=65535))
                    self.assertEqual(decode_png(self.read("output.png")), floor_means(4, 2, direct))


class StandInConverter(RawTestCase):
    """A dcraw of the test's own, a /bin/sh script first on PATH."""

    def setUp(self):
        super().setUp()
        self.bin = tempfile.mkdtemp(prefix="mosaicshrink-bin-")
        self.addCleanup(shutil.rmtree, self.bin, ignore_errors=True)
        with open(self.aside("greymap"), "wb") as f:
            f.write(GREYMAP)

    def aside(self, name):
        """A path in the stand-in's own directory, outside the working directory."""
        return os.path.join(self.bin, name)

    def stand_in(self, script, mode=0o755):
        """Installs the script as dcraw; returns the environment that finds it first.

        In the script, {greymap}, {log}, {ran}, {started} and {go} are
        quoted paths beside it."""
        names = {key: shlex.quote(self.aside(key)) for key in ("greymap", "log", "ran", "started", "go")}
        with open(self.aside("dcraw"), "w") as f:
            f.write("#!/bin/sh\nulimit -c 0\n" + script.format(**names) + "\n")
        os.chmod(self.aside("dcraw"), mode)
        return environment(self.bin + ":" + REAL_PATH)

    def assertGreymapFolded(self, result, output=b"output.png", stderr=b""):
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, b"output to: " + output + b"\n", stderr))
        self.assertEqual(self.read("tmp.pgm"), GREYMAP)
        self.assertEqual(decode_png(self.read(output.decode())), GREYMAP_PIXELS)

    def test_input_name_reaches_the_converter_byte_for_byte(self):
        names = [
            ([b"with blank.cr2"], b"with blank.cr2"),
            ([b"  two  blanks  "], b"  two  blanks  "),
            ([b"it's \"quoted\" `x`.cr2"], b"it's \"quoted\" `x`.cr2"),
            ([b"a;touch pwned;b.cr2"], b"a;touch pwned;b.cr2"),
            ([b"$HOME $(touch pwned) ${x}.cr2"], b"$HOME $(touch pwned) ${x}.cr2"),
            ([b"back\\slash\\n\\.cr2"], b"back\\slash\\n\\.cr2"),
            ([b"line\nfeed\n.cr2"], b"line\nfeed\n.cr2"),
            ([b"tab\tand * ? [a].cr2"], b"tab\tand * ? [a].cr2"),
            ([b"latin-1 \xe9\xff\x80.cr2"], b"latin-1 \xe9\xff\x80.cr2"),
            ([b"caf\xc3\xa9 \xe2\x82\xac.cr2"], b"caf\xc3\xa9 \xe2\x82\xac.cr2"),
            ([b""], b""),
            # dcraw takes any word beginning with "-" or "+" for an option
            ([b"--", b"-v.cr2"], b"./-v.cr2"),
            ([b"+v.cr2"], b"./+v.cr2"),
            ([b"-"], b"./-"),
            ([b"--", b"--"], b"./--"),
            ([b"x-v.cr2"], b"x-v.cr2"),
        ]
        env = self.stand_in("printf '%s\\000' \"$@\" > {log}\ncat {greymap}")
        for locale in [{}, {"LC_ALL": "C.UTF-8"}]:
            for words, name in names:
                with self.subTest(words=words, locale=locale):
                    self.fresh_dir()
                    if os.path.exists(self.aside("log")):
                        os.remove(self.aside("log"))
                    result = self.run_tool(*words, env=dict(env, **locale))
                    self.assertGreymapFolded(result)
                    with open(self.aside("log"), "rb") as f:
                        self.assertEqual(f.read().split(b"\0"), DCRAW_OPTIONS + [name, b""])
                    self.assertEqual(self.listing(), ["output.png", "tmp.pgm"])

    def test_exit_status_and_other_signals_of_the_converter_are_ignored(self):
        for end in ["exit 1", "exit 3", "exit 255", "kill -TERM $$", "kill -KILL $$", "kill -HUP $$"]:
            with self.subTest(end=end):
                self.fresh_dir()
                env = self.stand_in("cat {greymap}\necho 'dcraw: note' >&2\n" + end + "\nexit 0")
                self.assertGreymapFolded(self.run_tool("photo.cr2", env=env), stderr=b"dcraw: note\n")
                self.assertEqual(self.listing(), ["output.png", "tmp.pgm"])

    def test_converter_killed_by_interrupt_or_quit(self):
        def dispositions(action):
            return lambda: [signal.signal(s, action) for s in (signal.SIGINT, signal.SIGQUIT)]

        partial = b"P5 4 2 255\n\x0a\x14"
        cases = [
            # the converter's signal, the tool's dispositions when started, an older output file
            ("INT", signal.SIG_DFL, None),
            ("QUIT", signal.SIG_DFL, None),
            ("INT", signal.SIG_IGN, None),
            ("QUIT", signal.SIG_IGN, None),
            ("QUIT", signal.SIG_DFL, b"older picture"),
        ]
        for name, action, older in cases:
            with self.subTest(signal=name, started_with=action, older_output=older):
                self.fresh_dir()
                if older is not None:
                    self.write("output.png", older)
                env = self.stand_in("printf 'P5 4 2 255\\n\\012\\024'\nkill -%s $$\nexit 0" % name)
                result = self.run_tool("photo.cr2", env=env, preexec_fn=dispositions(action))
                self.assertEqual((result.returncode, result.stdout, result.stderr), (-signal.SIGINT, b"", b""))
                self.assertEqual(self.read("tmp.pgm"), partial)
                if older is None:
                    self.assertEqual(self.listing(), ["tmp.pgm"])
                else:
                    self.assertEqual(self.listing(), ["output.png", "tmp.pgm"])
                    self.assertEqual(self.read("output.png"), older)

    def test_converter_killed_while_child_status_is_ignored_at_start(self):
        # A parent may hand SIGCHLD over ignored; the converter's end must still be seen.
        for name in ["INT", "QUIT"]:
            with self.subTest(signal=name):
                self.fresh_dir()
                env = self.stand_in("printf 'P5 4 2 255\\n\\012\\024'\nkill -%s $$\nexit 0" % name)
                result = self.run_tool("photo.cr2", env=env,
                                       preexec_fn=lambda: signal.signal(signal.SIGCHLD, signal.SIG_IGN))
                self.assertEqual((result.returncode, result.stdout, result.stderr), (-signal.SIGINT, b"", b""))
                self.assertEqual(self.listing(), ["tmp.pgm"])

    def test_signals_sent_to_the_tool_alone_during_conversion_are_lost(self):
        env = self.stand_in("touch {started}\nwhile [ ! -e {go} ]; do sleep 0.01; done\ncat {greymap}")
        for sent in [[signal.SIGINT], [signal.SIGQUIT], [signal.SIGINT, signal.SIGQUIT, signal.SIGINT]]:
            with self.subTest(signals=sent):
                self.fresh_dir()
                for marker in ("started", "go"):
                    if os.path.exists(self.aside(marker)):
                        os.remove(self.aside(marker))
                tool = subprocess.Popen(["mosaicshrink", "photo.cr2"], executable=BINARY, cwd=self.dir, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    deadline = time.monotonic() + 60
                    while not os.path.exists(self.aside("started")):
                        self.assertIsNone(tool.poll(), "the tool ended before the converter started")
                        self.assertLess(time.monotonic(), deadline, "the converter never started")
                        time.sleep(0.01)
                    for number in sent:
                        os.kill(tool.pid, number)
                    open(self.aside("go"), "wb").close()
                    stdout, stderr = tool.communicate(timeout=60)
                finally:
                    if tool.poll() is None:
                        tool.kill()
                        tool.wait()
                self.assertGreymapFolded(subprocess.CompletedProcess(tool.args, tool.returncode, stdout, stderr))
                self.assertEqual(self.listing(), ["output.png", "tmp.pgm"])

    def test_converter_that_cannot_be_started(self):
        cases = [("no dcraw on PATH", None, b"No such file or directory"),
                 ("dcraw not executable", 0o644, b"Permission denied")]
        for what, mode, reason in cases:
            with self.subTest(what):
                self.fresh_dir()
                if mode is not None:
                    self.stand_in("cat {greymap}", mode=mode)
                elif os.path.exists(self.aside("dcraw")):
                    os.remove(self.aside("dcraw"))
                self.write("tmp.pgm", GREYMAP)
                self.write("photo.cr2", b"raw")
                result = self.run_tool("photo.cr2", env=environment(self.bin))
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (1, b"", b"mosaicshrink: dcraw: cannot run: " + reason + b"\n"
                                          b"mosaicshrink: " + EMPTY_GREYMAP + b"\n"))
                self.assertEqual(self.listing(), ["output.png", "photo.cr2", "tmp.pgm"])
                self.assertEqual((self.read("tmp.pgm"), self.read("output.png")), (b"", b""))

    def test_tmp_pgm_is_empty_when_the_converter_starts(self):
        env = self.stand_in("wc -c < tmp.pgm > {log}")
        self.write("tmp.pgm", GREYMAP * 100)
        self.assertReport(self.run_tool("photo.cr2", env=env), EMPTY_GREYMAP)
        with open(self.aside("log"), "rb") as f:
            self.assertEqual(f.read(), b"0\n")
        self.assertEqual(self.listing(), ["output.png", "tmp.pgm"])
        self.assertEqual((self.read("tmp.pgm"), self.read("output.png")), (b"", b""))

    def test_converter_reads_the_tools_standard_input(self):
        env = self.stand_in("cat")
        result = subprocess.run(["mosaicshrink", "photo.cr2"], executable=BINARY, cwd=self.dir, env=env,
                                input=GREYMAP, capture_output=True, timeout=120)
        self.assertGreymapFolded(result)

    def test_tmp_pgm_permissions_follow_the_umask(self):
        env = self.stand_in("cat {greymap}")
        for umask, mode in [(0o022, 0o644), (0o077, 0o600), (0o000, 0o666), (0o137, 0o640)]:
            with self.subTest(umask=oct(umask)):
                self.fresh_dir()
                self.assertGreymapFolded(self.run_tool("photo.cr2", env=env, preexec_fn=lambda: os.umask(umask)))
                self.assertEqual(stat.S_IMODE(os.stat(self.path("tmp.pgm")).st_mode), mode)

    def test_tmp_pgm_that_cannot_be_written_stops_the_run(self):
        root = os.geteuid() == 0

        def directory():
            os.mkdir(self.path("tmp.pgm"))

        def dangling():
            os.symlink("no/such/dir/tmp.pgm", self.path("tmp.pgm"))

        def loop():
            os.symlink("tmp.pgm", self.path("tmp.pgm"))

        def read_only_file():
            self.write("tmp.pgm", GREYMAP)
            os.chmod(self.path("tmp.pgm"), 0o444)

        def read_only_dir():
            os.chmod(self.dir, 0o555)
            self.addCleanup(os.chmod, self.dir, 0o755)

        cases = [
            (directory, b"inappropriate type (Is a directory)", True),
            (dangling, b"does not exist (No such file or directory)", True),
            (loop, b"invalid argument (Too many levels of symbolic links)", True),
            (read_only_file, b"permission denied (Permission denied)", not root),
            (read_only_dir, b"permission denied (Permission denied)", not root),
        ]
        env = self.stand_in("touch {ran}\ncat {greymap}")
        for make, error, possible in cases:
            with self.subTest(make.__name__):
                if not possible:
                    self.skipTest("root may write there")
                self.fresh_dir()
                make()
                before = self.listing()
                result = self.run_tool("photo.cr2", env=env)
                self.assertReport(result, b"tmp.pgm: openBinaryFile: " + error)
                self.assertFalse(os.path.exists(self.aside("ran")), "the converter ran")
                self.assertEqual(self.listing(), before)
                if make is directory:
                    self.assertEqual(os.listdir(self.path("tmp.pgm")), [])
                if make is read_only_file:
                    self.assertEqual(self.read("tmp.pgm"), GREYMAP)

    def test_no_process_for_the_converter(self):
        root = os.geteuid() == 0

        def limited():
            if root:
                os.setgroups([])
                os.setgid(65534)
                os.setuid(65534)
            resource.setrlimit(resource.RLIMIT_NPROC, (0, 0))

        env = self.stand_in("touch {ran}\ncat {greymap}")
        os.chmod(self.bin, 0o755)
        os.chmod(self.dir, 0o777)
        try:
            result = self.run_tool("photo.cr2", env=env, preexec_fn=limited)
        except (PermissionError, subprocess.SubprocessError):
            self.skipTest("the built tool cannot be run here by an unprivileged user")
        self.assertReport(result, b"dcraw: fork: resource exhausted (Resource temporarily unavailable)")
        self.assertFalse(os.path.exists(self.aside("ran")), "the converter ran")
        self.assertEqual(self.listing(), ["tmp.pgm"])
        self.assertEqual(self.read("tmp.pgm"), b"")

    def test_no_descriptors_left_for_the_converter(self):
        # Standard input, output, error and tmp.pgm take all four descriptors allowed.
        env = self.stand_in("touch {ran}\ncat {greymap}")
        result = self.run_tool("photo.cr2", env=env,
                               preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4)))
        self.assertReport(result, b"dcraw: pipe2: resource exhausted (Too many open files)")
        self.assertFalse(os.path.exists(self.aside("ran")), "the converter ran")
        self.assertEqual(self.listing(), ["tmp.pgm"])
        self.assertEqual(self.read("tmp.pgm"), b"")

    def test_converter_starts_with_default_signal_actions(self):
        # Only what the tool's caller ignored and the tool leaves alone stays ignored.
        changed = (signal.SIGINT, signal.SIGQUIT, signal.SIGPIPE, signal.SIGXFSZ, signal.SIGCHLD)
        cases = [
            ("defaults", (), 0),
            ("everything the tool changes ignored", changed, 0),
            ("hangup ignored", (signal.SIGHUP,), 1 << (signal.SIGHUP - 1)),
        ]
        env = self.stand_in("sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > {log}\ncat {greymap}")
        for what, ignored, mask in cases:
            with self.subTest(what):
                self.fresh_dir()
                result = self.run_tool("photo.cr2", env=env,
                                       preexec_fn=lambda: [signal.signal(s, signal.SIG_IGN) for s in ignored])
                self.assertGreymapFolded(result)
                with open(self.aside("log"), "rb") as f:
                    self.assertEqual(f.read(), b"%016x\n" % mask)

    def test_ctrl_c_before_the_converter_starts(self):
        # SIGINT arrives as the open of tmp.pgm returns: the converter must not run.
        env = self.stand_in("touch {ran}\ncat {greymap}")
        result = self.run_interrupted("openat", "tmp.pgm", "photo.cr2", env=env)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (-signal.SIGINT, b"", b""))
        self.assertFalse(os.path.exists(self.aside("ran")), "the converter ran")
        self.assertEqual(self.listing(), ["tmp.pgm"])
        self.assertEqual(self.read("tmp.pgm"), b"")

    def test_ctrl_c_while_tmp_pgm_is_read(self):
        older = b"older picture"
        self.write("output.png", older)
        env = self.stand_in("cat {greymap}")
        result = self.run_interrupted("read", self.path("tmp.pgm"), "photo.cr2", env=env)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (-signal.SIGINT, b"", b""))
        self.assertEqual(self.listing(), ["output.png", "tmp.pgm"])
        self.assertEqual((self.read("tmp.pgm"), self.read("output.png")), (GREYMAP, older))


if __name__ == "__main__":
    unittest.main()
