"""The command line, the usage text, option errors, file names and file
errors, as the built tool shows them."""

import os
import unittest

from support import USAGE, ToolTestCase, environment, pgm

GREYMAP = pgm(4, 4, range(16))


class UsageText(ToolTestCase):
    def test_first_help_flag_shows_usage_whatever_else_is_there(self):
        for words in (["-h"], ["-?"], ["--help"], ["--he"], ["-h", "a.pgm"], ["-h", "-f"], ["-xh"],
                      ["-hx", "--=y"], ["-hf", "GRBG", "a.cr2"], ["-h", "--", "a.pgm"]):
            with self.subTest(words=words):
                result = self.run_tool(*words)
                self.assertReport(result, USAGE)
                self.assertEqual(len(USAGE), 207)
                self.assertEqual(self.listing(), [])

    def test_header_names_the_tool_whatever_it_was_started_as(self):
        result = self.run_tool("--help", argv0="/usr/local/bin/shrink")
        self.assertEqual(result.stderr, b"shrink: " + USAGE + b"\n")

    def test_later_help_flag_does_not_stop_the_run(self):
        self.write("a.pgm", GREYMAP)
        self.assertReport(self.run_tool("-f", "GRBG", "-h", "missing.pgm"),
                          b"missing.pgm: openBinaryFile: does not exist (No such file or directory)")


class OptionErrors(ToolTestCase):
    def user_error(self, text):
        return b"user error (" + text + USAGE + b")"

    def test_report_lists_wrong_options_then_unrecognised_ones_then_usage(self):
        result = self.run_tool("-x", "--help=1", "--=y", "-f")
        self.assertReport(result, self.user_error(
            b"option `--help' doesn't allow an argument\n"
            b"option `--' is ambiguous; could be one of:\n" + USAGE.split(b"\n", 1)[1] +
            b"option `-f' requires an argument Filter\n"
            b"unrecognized option `-x'\n"))
        self.assertEqual(self.listing(), [])

    def test_single_errors(self):
        cases = [
            (["-x", "a.pgm"], b"unrecognized option `-x'\n"),
            (["--fi"], b"option `--fi' requires an argument Filter\n"),
            (["--he=", "a.pgm"], b"option `--he' doesn't allow an argument\n"),
            (["-xyz"], b"unrecognized option `-x'\nunrecognized option `-y'\nunrecognized option `-z'\n"),
            (["--HELP", "--filterx", "---"],
             b"unrecognized option `--HELP'\nunrecognized option `--filterx'\nunrecognized option `---'\n"),
        ]
        for words, text in cases:
            with self.subTest(words=words):
                self.assertReport(self.run_tool(*words), self.user_error(text))

    def test_words_after_the_first_non_option_word_are_not_options(self):
        self.assertReport(self.run_tool("a.pgm", "--he=", "-x"),
                          b"a.pgm: openBinaryFile: does not exist (No such file or directory)")


class FileNames(ToolTestCase):
    def test_no_input_file(self):
        for words in ([], ["-f", "RGGB"], ["--"], ["--filter=GRBG", "--"]):
            with self.subTest(words=words):
                self.assertReport(self.run_tool(*words), b"no input file")
                self.assertEqual(self.listing(), [])

    def test_missing_greymap_creates_no_output(self):
        self.assertReport(self.run_tool("x.pgm"),
                          b"x.pgm: openBinaryFile: does not exist (No such file or directory)")
        self.assertEqual(self.listing(), [])

    def test_words_after_double_dash_are_file_names(self):
        self.assertReport(self.run_tool("--", "-a.pgm", "-b.png"),
                          b"-a.pgm: openBinaryFile: does not exist (No such file or directory)")

    def test_greymap_that_is_a_directory(self):
        os.mkdir(self.path("d.pgm"))
        self.assertReport(self.run_tool("d.pgm"), b"d.pgm: openBinaryFile: inappropriate type (is a directory)")
        self.assertEqual(self.listing(), ["d.pgm"])

    def test_greymap_that_is_not_a_regular_file(self):
        os.mkfifo(self.path("f.pgm"))
        self.assertReport(self.run_tool("f.pgm"), b"f.pgm: fstat: inappropriate type (not a regular file)")
        self.assertEqual(self.listing(), ["f.pgm"])

    def test_greymap_path_through_a_file(self):
        self.write("plain", b"")
        self.assertReport(self.run_tool("plain/a.pgm"),
                          b"plain/a.pgm: openBinaryFile: inappropriate type (Not a directory)")

    def test_unreadable_greymap(self):
        if os.geteuid() == 0:
            self.skipTest("root reads every file")
        self.write("a.pgm", GREYMAP)
        os.chmod(self.path("a.pgm"), 0)
        self.assertReport(self.run_tool("a.pgm"), b"a.pgm: openBinaryFile: permission denied (Permission denied)")

    def test_output_in_a_missing_directory(self):
        self.write("a.pgm", GREYMAP)
        self.assertReport(self.run_tool("a.pgm", "nodir/out.png"),
                          b"nodir/out.png: openBinaryFile: does not exist (No such file or directory)")
        self.assertEqual(self.listing(), ["a.pgm"])

    def test_output_that_is_a_directory(self):
        self.write("a.pgm", GREYMAP)
        os.mkdir(self.path("out"))
        self.assertReport(self.run_tool("a.pgm", "out"), b"out: openBinaryFile: inappropriate type (Is a directory)")


class ProgramName(ToolTestCase):
    def test_reports_begin_with_the_last_path_component_of_argv0(self):
        for argv0, prefix in (("/usr/local/bin/mosaicshrink", b"mosaicshrink"), ("shrink", b"shrink"),
                              ("bin/", b""), ("/", b"")):
            with self.subTest(argv0=argv0):
                result = self.run_tool(argv0=argv0)
                self.assertEqual((result.returncode, result.stderr), (1, prefix + b": no input file\n"))


class Encoding(ToolTestCase):
    def test_bytes_the_locale_cannot_encode_are_left_out_of_reports(self):
        name = b"caf\xc3\xa9\xff.pgm"
        expected = {None: b"caf.pgm", "C.UTF-8": b"caf\xc3\xa9.pgm"}
        for locale, shown in expected.items():
            with self.subTest(locale=locale):
                env = environment() if locale is None else environment(LC_ALL=locale)
                result = self.run_tool(name, env=env)
                self.assertReport(result, shown + b": openBinaryFile: does not exist (No such file or directory)")

    def test_option_words_are_compared_as_characters(self):
        env = environment(LC_ALL="C.UTF-8")
        result = self.run_tool(b"-\xc3\xa9", env=env)
        self.assertReport(result, b"user error (unrecognized option `-\xc3\xa9'\n" + USAGE + b")")


if __name__ == "__main__":
    unittest.main()
