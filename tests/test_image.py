"""Greymaps reduced to PNG files end to end: the pixels, the exact bytes of
small files, what a failed run leaves in the output file, and the ways the
output can go wrong."""

import os
import random
import resource
import signal
import struct
import subprocess
import time
import unittest
import zlib

from support import (BINARY, PNG_START, ToolTestCase, decode_png, environment, floor_means, pgm,
                     read_chunks)

TO_COLOR = b"toColor: no case for this character; filter letters are R, G and B\n"


def noise(count, limit, seed=1):
    generator = random.Random(seed)
    return [generator.randrange(limit) for _ in range(count)]


class Reduction(ToolTestCase):
    def assertPixels(self, name, width, height, samples, filter_string="RGGB"):
        data = self.read(name)
        out_w, out_h, expected = floor_means(width, height, samples, filter_string)
        self.assertEqual(decode_png(data), (out_w, out_h, expected))
        if out_w and out_h:
            check = subprocess.run(["pngcheck", self.path(name)], capture_output=True)
            self.assertEqual(check.returncode, 0, check.stdout)

    def test_greymaps_of_several_sizes_and_filters(self):
        cases = [
            (4, 4, 255, "RGGB", []),
            (7, 5, 255, "RGGB", []),
            (10, 10, 255, "RGGBRGGBRGGBRGGB", ["-f", "RGGBRGGBRGGBRGGB"]),
            (6, 6, 65535, "GRBG", ["--filter=GRBG"]),
            (9, 9, 65535, "RRRGGGBBB", ["-fRRRGGGBBB"]),
            (12, 8, 1000, "BGGR", ["--fil", "BGGR"]),
        ]
        for width, height, maxval, filter_string, words in cases:
            with self.subTest(size=(width, height), filter=filter_string):
                samples = noise(width * height, maxval + 1)
                self.write("in.pgm", pgm(width, height, samples, maxval))
                self.assertSuccess(self.run_tool(*words, "in.pgm"))
                self.assertPixels("output.png", width, height, samples, filter_string)
                self.assertEqual(self.listing(), ["in.pgm", "output.png"])

    def test_first_filter_option_is_used(self):
        samples = list(range(16))
        self.write("a.pgm", pgm(4, 4, samples))
        self.assertSuccess(self.run_tool("-f", "RGGB", "-f", "RGGBRGGBRGGBRGGB", "a.pgm"))
        self.assertPixels("output.png", 4, 4, samples)

    def test_uppercase_extension_and_named_output(self):
        samples = list(range(16))
        self.write("a.PGM", pgm(4, 4, samples))
        self.assertSuccess(self.run_tool("a.PGM", "b.png", "c", "d"), b"b.png")
        self.assertPixels("b.png", 4, 4, samples)
        self.assertEqual(self.listing(), ["a.PGM", "b.png"])

    def test_existing_output_is_truncated(self):
        self.write("a.pgm", pgm(4, 4, range(16)))
        self.write("output.png", b"x" * 100000)
        self.assertSuccess(self.run_tool("a.pgm"))
        self.assertPixels("output.png", 4, 4, list(range(16)))

    def test_greymap_replaced_by_its_own_png(self):
        samples = list(range(16))
        self.write("a.pgm", pgm(4, 4, samples))
        self.assertSuccess(self.run_tool("a.pgm", "a.pgm"), b"a.pgm")
        self.assertPixels("a.pgm", 4, 4, samples)

    def test_large_image_has_one_idat_chunk(self):
        width, height = 8000, 6000
        row = bytes(range(256)) * (width // 256) + bytes(width % 256)
        self.write("big.pgm", b"P5 %d %d 255\n" % (width, height) + row * height)
        self.assertSuccess(self.run_tool("big.pgm"))
        data = self.read("output.png")
        chunks = read_chunks(data)
        self.assertEqual([kind for kind, _ in chunks], [b"IHDR", b"IDAT", b"IEND"])
        self.assertEqual(struct.unpack(">II", chunks[0][1][:8]), (4000, 3000))
        raw = zlib.decompress(chunks[1][1])
        self.assertEqual(len(raw), 3000 * (1 + 6 * 4000))


class ManyRunsOfPixels(ToolTestCase):
    """Images of more pixels than the writer takes at once, from greymaps whose data end early."""

    def test_data_that_end_inside_a_row(self):
        width, height = 600, 500  # 300 by 250 pixels
        for maxval, filter_string, present in [(65535, "RGGB", 600 * 257 + 123), (255, "RGBRGBRGB", 600 * 301 + 1),
                                               (65535, "GRBG", 0)]:
            with self.subTest(maxval=maxval, filter=filter_string, present=present):
                samples = noise(present, maxval + 1)
                self.write("a.pgm", pgm(width, height, samples, maxval))
                self.assertSuccess(self.run_tool("-f", filter_string, "a.pgm"))
                expected = floor_means(width, height, samples + [0] * (width * height - present), filter_string)
                self.assertEqual(decode_png(self.read("output.png")), expected)

    def test_thin_headers_without_data(self):
        for header, size in [(b"P5 2 150000 255\n", (1, 75000)), (b"P5 0 900000 255\n", (0, 450000))]:
            with self.subTest(header=header):
                self.write("thin.pgm", header)
                self.assertSuccess(self.run_tool("thin.pgm"))
                width, height, rows = decode_png(self.read("output.png"))
                self.assertEqual((width, height), size)
                self.assertEqual(rows, [[(0, 0, 0)] * width] * height)


class ExactFiles(ToolTestCase):
    def test_images_without_pixels(self):
        iend = bytes.fromhex("0000000049454e44ae426082")
        idat = bytes.fromhex("0000000849444154789c030000000001480689d2")
        two_by_zero = PNG_START + bytes.fromhex("49484452000000020000000010020000 00e08ce73b".replace(" ", ""))
        zero_by_zero = PNG_START + bytes.fromhex("4948445200000000000000001002000000e4793706")
        cases = [
            (pgm(4, 1, [1, 2, 3, 4]), [], two_by_zero + idat + iend),
            (pgm(4, 1, [1, 2, 3, 4]), ["-f", "RGGX"], two_by_zero + idat + iend),
            (b"P5 0 0 255\n", [], zero_by_zero + idat + iend),
        ]
        for greymap, words, expected in cases:
            with self.subTest(words=words, greymap=greymap[:12]):
                self.write("a.pgm", greymap)
                self.assertSuccess(self.run_tool(*words, "a.pgm"))
                self.assertEqual(self.read("output.png"), expected)
                self.assertEqual(len(expected), 65)

    def test_zero_width_one_row(self):
        self.write("a.pgm", b"P5 1 2 255\n\x07\x08")
        self.assertSuccess(self.run_tool("a.pgm"))
        data = self.read("output.png")
        self.assertEqual(len(data), 66)
        self.assertEqual(decode_png(data), (0, 1, [[]]))


class FailedRuns(ToolTestCase):
    def test_output_file_after_each_failure_of_the_image_step(self):
        square = pgm(4, 4, range(16))
        empty_parse = (b'ignore convert because: "Failed to parse PGM." (line 1, column 1):\n'
                       b"unexpected end of input\nexpecting magic number")
        cases = [
            (b"", [], empty_parse, b""),
            (b"", ["-f", "RGB"], empty_parse, b""),
            (b"P6 4 4 255\n", [], b'ignore convert because: "Failed to parse PGM." (line 1, column 2):\n'
                                  b'unexpected "6"\nexpecting "5"', b""),
            (square, ["-f", "RGB"], b"FilterString can not devide equally", b""),
            (square, ["-f", ""], b"FilterString can not devide equally", b""),
            (square, ["-f", "RGGBX"], b"FilterString can not devide equally", b""),
            (square, ["-f", "RGB", "-f", "RGGB"], b"FilterString can not devide equally", b""),
            (square, ["-f", "RGGX"], TO_COLOR, PNG_START),
            (square, ["-f", "rggb"], TO_COLOR, PNG_START),
            (square, ["-f", "RRRX"], TO_COLOR, PNG_START),
            (square, ["-f", "RRRR"], b"not contain color", PNG_START),
            (square, ["-f", "GGGG"], b"not contain color", PNG_START),
            (square, ["-f", "RGGG"], b"not contain color", PNG_START),
        ]
        for greymap, words, message, left in cases:
            with self.subTest(words=words, greymap=greymap[:12]):
                self.write("a.pgm", greymap)
                self.assertReport(self.run_tool(*words, "a.pgm"), message)
                self.assertEqual(self.read("output.png"), left)

    def test_failed_run_on_its_own_greymap(self):
        for words, left in ((["-f", "RGB"], b""), (["-f", "RGGX"], PNG_START)):
            with self.subTest(words=words):
                self.write("a.pgm", pgm(4, 4, range(16)))
                self.assertEqual(self.run_tool(*words, "a.pgm", "a.pgm").returncode, 1)
                self.assertEqual(self.read("a.pgm"), left)

    def test_hostile_headers_end_with_a_clear_message(self):
        cases = [
            (b"P5 9223372036854775808 1 255\n", b"greymap width too large"),
            (b"P5 4294967296 2147483648 255\n", b"Negative range size"),
            (b"P5 4294967296 4294967296 255\n", b"greymap too large: 4294967296 rows by 4294967296 columns"),
            (b"P5 1000000000 1000000000 65535\n", b"greymap too large: 1000000000 rows by 1000000000 columns"),
        ]
        for header, message in cases:
            with self.subTest(header=header):
                self.write("a.pgm", header + b"\x01\x02\x03\x04")
                self.assertReport(self.run_tool("a.pgm"), message)
                self.assertEqual(self.read("output.png"), b"")


class UnusualGreymaps(ToolTestCase):
    def test_header_comment_of_megabytes(self):
        samples = list(range(16))
        self.write("a.pgm", b"P5 #" + b"comment " * (1 << 20) + b"\n4 4 255\n" + bytes(samples))
        self.assertSuccess(self.run_tool("a.pgm"))
        self.assertEqual(decode_png(self.read("output.png")), floor_means(4, 4, samples))

    def test_device_as_greymap(self):
        os.symlink("/dev/zero", self.path("zero.pgm"))
        self.assertReport(self.run_tool("zero.pgm"), b"zero.pgm: fstat: inappropriate type (not a regular file)")
        self.assertEqual(self.listing(), ["zero.pgm"])

    def test_greymap_that_ends_before_its_size(self):
        # The first read finds the end of the file, as if it had shrunk since
        # its size was taken: the greymap is then the bytes read, none.
        self.write("a.pgm", pgm(4, 4, range(16)))
        result = self.run_injected("read", self.path("a.pgm"), "retval=0", self.path("a.pgm"))
        self.assertReport(result, b'ignore convert because: "Failed to parse PGM." (line 1, column 1):\n'
                                  b"unexpected end of input\nexpecting magic number")
        self.assertEqual(self.read("output.png"), b"")


class Output(ToolTestCase):
    def setUp(self):
        super().setUp()
        self.samples = noise(256 * 256, 65536)
        self.write("a.pgm", pgm(256, 256, self.samples, 65535))

    def test_name_the_locale_cannot_encode(self):
        result = self.run_tool("a.pgm", b"caf\xc3\xa9.png")
        self.assertReport(result, b"<stdout>: wcrtomb: invalid argument (invalid character)")
        self.assertEqual(decode_png(self.read("caf\u00e9.png")),
                         floor_means(256, 256, self.samples))

    def test_name_in_a_utf8_locale(self):
        result = self.run_tool("a.pgm", b"caf\xc3\xa9.png", env=environment(LC_ALL="C.UTF-8"))
        self.assertSuccess(result, b"caf\xc3\xa9.png")

    def test_closed_pipe_on_standard_output(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            result = subprocess.run(["mosaicshrink", "a.pgm"], executable=BINARY, cwd=self.dir, env=environment(),
                                    stdout=write_end, stderr=subprocess.PIPE, timeout=60)
        finally:
            os.close(write_end)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(decode_png(self.read("output.png")), floor_means(256, 256, self.samples))

    def test_closed_standard_output(self):
        result = subprocess.run(["mosaicshrink", "a.pgm"], executable=BINARY, cwd=self.dir, env=environment(),
                                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=lambda: os.close(1),
                                timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(decode_png(self.read("output.png")), floor_means(256, 256, self.samples))

    def test_file_size_limit(self):
        self.assertSuccess(self.run_tool("a.pgm", "complete.png"), b"complete.png")
        limit = 4096

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        result = self.run_tool("a.pgm", preexec_fn=limited)
        self.assertReport(result, b"output.png: write: permission denied (File too large)")
        self.assertEqual(self.read("output.png"), self.read("complete.png")[:limit])

    def test_success_line_on_a_full_device(self):
        # A line longer than the stream's buffer is written at once, so its failure is seen.
        name = "./" * 2043 + "o.png"
        with open("/dev/full", "wb") as full:
            result = subprocess.run(["mosaicshrink", "a.pgm", name], executable=BINARY, cwd=self.dir,
                                    env=environment(), stdin=subprocess.DEVNULL, stdout=full,
                                    stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((result.returncode, result.stderr),
                         (1, b"mosaicshrink: <stdout>: fwrite: resource exhausted (No space left on device)\n"))
        self.assertEqual(decode_png(self.read("o.png")), floor_means(256, 256, self.samples))

    def test_full_device(self):
        self.assertReport(self.run_tool("a.pgm", "/dev/full"),
                          b"/dev/full: write: resource exhausted (No space left on device)")

    def test_null_device_is_written_without_truncation(self):
        self.assertSuccess(self.run_tool("a.pgm", "/dev/null"), b"/dev/null")

    def test_pipe_without_reader(self):
        os.mkfifo(self.path("out.fifo"))
        self.assertReport(self.run_tool("a.pgm", "out.fifo"),
                          b"out.fifo: openBinaryFile: does not exist (No such device or address)")

    def test_pipe_with_a_slow_reader_gets_the_whole_file(self):
        os.mkfifo(self.path("out.fifo"))
        with open(self.path("copy.png"), "wb") as copy:
            reader = subprocess.Popen(["sh", "-c", "sleep 0.3; exec cat out.fifo"], cwd=self.dir, stdout=copy)
            time.sleep(0.1)
            fifo_reader = os.open(self.path("out.fifo"), os.O_RDONLY | os.O_NONBLOCK)  # lets the open succeed
            try:
                result = self.run_tool("a.pgm", "out.fifo")
            finally:
                os.close(fifo_reader)
            reader.wait(timeout=60)
        self.assertSuccess(result, b"out.fifo")
        self.assertEqual(decode_png(self.read("copy.png")), floor_means(256, 256, self.samples))


class Interrupt(ToolTestCase):
    def test_ctrl_c_while_the_image_is_computed(self):
        width, height = 6000, 4000
        self.write("big.pgm", b"P5 %d %d 65535\n" % (width, height) + os.urandom(width * height * 2))
        process = subprocess.Popen(["mosaicshrink", "big.pgm"], executable=BINARY, cwd=self.dir,
                                   env=environment(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 60
        while not os.path.exists(self.path("output.png")) and time.monotonic() < deadline:
            time.sleep(0.005)
        time.sleep(0.05)
        process.send_signal(signal.SIGINT)
        stdout, stderr = process.communicate(timeout=60)
        self.assertEqual((process.returncode, stdout, stderr), (-signal.SIGINT, b"", b""))
        self.assertIn(self.read("output.png"), (b"", PNG_START))

    def test_ctrl_c_before_the_output_file_is_opened(self):
        # SIGINT arrives just as a call returns: at the end of reading the
        # greymap, or as the output file has been opened but not yet truncated.
        greymap, older = pgm(4, 4, range(16)), b"older picture"
        cases = [
            # the call, its file, the output name (None: the default), the files before
            ("read", "a.pgm", "a.pgm", {"a.pgm": greymap}),
            ("read", "a.pgm", "out.png", {"a.pgm": greymap, "out.png": older}),
            ("read", "a.pgm", None, {"a.pgm": greymap}),
            ("openat", "out.png", "out.png", {"a.pgm": greymap, "out.png": older}),
        ]
        for call, traced, output, files in cases:
            with self.subTest(call=call, output=output, files=sorted(files)):
                self.fresh_dir()
                for name, data in files.items():
                    self.write(name, data)
                words = [self.path("a.pgm")] + ([self.path(output)] if output else [])
                result = self.run_interrupted(call, self.path(traced), *words)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (-signal.SIGINT, b"", b""))
                self.assertEqual({name: self.read(name) for name in self.listing()}, files)


if __name__ == "__main__":
    unittest.main()
