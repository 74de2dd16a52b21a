"""Checks of bench/table: its rules on two fixed Google Benchmark outputs
(table_fixtures/before.json and after.json, three repetitions of each
benchmark standing for three rounds), and a short real run of one program.

    python3 -m unittest table_test.Rules          (in bench/)
    BENCH_TABLE_BUILD=build python3 -m unittest table_test.SmokeRun
"""

import importlib.machinery
import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, HERE)
import benchtable  # noqa: E402


def load_runner():
    loader = importlib.machinery.SourceFileLoader("bench_table_runner", os.path.join(HERE, "table"))
    spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def fixture_side(name):
    side = benchtable.Side()
    with open(os.path.join(HERE, "table_fixtures", name)) as raw:
        document, cut = benchtable.load_benchmark_json(raw.read())
    assert not cut
    benchtable.add_benchmark_runs(side, "fixture_bench", document)
    return side


class Rules(unittest.TestCase):
    def setUp(self):
        self.before = fixture_side("before.json")
        self.after = fixture_side("after.json")
        self.rows = {(r.benchmark, r.figure): r for r in benchtable.compare(self.before, self.after)}

    def row(self, benchmark, figure):
        return self.rows[("fixture_bench/" + benchmark, figure)]

    def test_each_figure_gets_its_mark(self):
        cases = [
            ("BM_Faster", "time", "faster", "3/3 pairs"),
            ("BM_Faster", "cpu", "faster", "3/3 pairs"),
            ("BM_Slower", "time", "SLOWER", "3/3 pairs"),
            ("BM_Slower", "fetch_ratio", "WORSE", "3/3 pairs"),
            ("BM_Slower", "entries", "", ""),
            ("BM_Noisy", "time", "noisy", "1/3 pairs"),
            ("BM_Steady/1000", "time", "", ""),
            ("BM_Steady/1000", "peak_rss_MB", "", ""),
            ("BM_Steady/1000", "lists", "changed", "3/3 pairs"),
            ("BM_New", "time", "new", ""),
            ("BM_New", "per_lookup", "new", ""),
            ("BM_Vanished", "time", "gone", ""),
            ("BM_Vanished", "cpu", "gone", ""),
        ]
        for benchmark, figure, mark, note in cases:
            with self.subTest(benchmark=benchmark, figure=figure):
                row = self.row(benchmark, figure)
                self.assertEqual(row.mark, mark)
                self.assertEqual(row.note, note)

    def test_medians_of_the_rounds_and_their_ratio(self):
        slower = self.row("BM_Slower", "time")
        self.assertEqual((slower.before, slower.after, slower.unit), (10.0, 12.0, "ms"))
        self.assertAlmostEqual(slower.ratio, 1.2)
        noisy = self.row("BM_Noisy", "time")
        self.assertEqual((noisy.before, noisy.after), (10.0, 11.0))
        self.assertIsNone(self.row("BM_New", "time").before)
        self.assertIsNone(self.row("BM_Vanished", "time").after)

    def test_aggregates_are_not_samples(self):
        self.assertEqual(self.before.samples[("fixture_bench/BM_Faster", "time")], [10.0, 10.2, 9.9])
        self.assertFalse(any(key[0].endswith("_median") for key in self.before.samples))

    def test_a_benchmark_that_skipped_in_one_build_says_why(self):
        row = self.row("BM_LostNamespace", "time")
        self.assertEqual(row.mark, "")
        self.assertEqual(row.note, "after: skipped: no private namespace: unshare: Operation not permitted")
        self.assertIsNone(row.after)

    def test_figures_keep_the_order_of_the_build_after(self):
        order = []
        for benchmark, _ in self.rows:
            if benchmark not in order:
                order.append(benchmark)
        names = [name.split("/", 1)[1] for name in order]
        self.assertEqual(names, ["BM_Faster", "BM_Slower", "BM_Noisy", "BM_Steady/1000", "BM_Vanished",
                                 "BM_LostNamespace", "BM_New"])

    def test_the_table_writes_each_row_once(self):
        text = benchtable.format_table(benchtable.compare(self.before, self.after), compared=True)
        lines = text.splitlines()
        self.assertEqual(lines[0].split(), ["benchmark", "figure", "before", "after", "unit", "after/before", "mark",
                                            "note"])
        slower = [line for line in lines if line.startswith("fixture_bench/BM_Slower ")]
        self.assertEqual(len(slower), 1)
        self.assertEqual(slower[0].split(), ["fixture_bench/BM_Slower", "time", "10", "12", "ms", "1.200",
                                             "SLOWER", "3/3", "pairs"])
        at = lines[0].index("figure")
        for line in lines[1:]:
            self.assertEqual(line[at - 2:at], "  ", line)
            self.assertNotEqual(line[at], " ", line)

    def test_one_build_shows_medians_and_range(self):
        rows = {(r.benchmark, r.figure): r for r in benchtable.summarise(self.after)}
        faster = rows[("fixture_bench/BM_Faster", "time")]
        self.assertEqual(faster.after, 8.0)
        self.assertAlmostEqual(faster.spread, 0.025)
        skipped = rows[("fixture_bench/BM_LostNamespace", "-")]
        self.assertEqual(skipped.note, "skipped: no private namespace: unshare: Operation not permitted")


class Judge(unittest.TestCase):
    def test_the_rule(self):
        cases = [
            # before, after, better way, time figure, mark, agreeing pairs
            ([10, 10, 10], [10.5, 10.5, 10.5], "lower", True, "", 0),  # 5 % exactly is noise
            ([10, 10, 10], [10.6, 10.6, 10.4], "lower", True, "SLOWER", 2),
            ([10, 10], [11, 9], "lower", True, "", 0),  # the median of two is their mean
            ([10, 10], [12, 10], "lower", True, "noisy", 1),  # one of two pairs is no majority
            ([10], [11], "lower", False, "WORSE", 1),
            ([100, 100, 100], [80, 80, 80], "higher", False, "WORSE", 3),
            ([100, 100, 100], [120, 120, 120], "higher", False, "better", 3),
            ([0, 0, 0], [1, 1, 0], "lower", False, "noisy", 2),  # within the spread after
            ([0, 0, 0], [1, 1, 1], "lower", False, "WORSE", 3),  # from nothing, any growth counts
            ([10, 10, 14], [11, 11.5, 15], "lower", True, "noisy", 3),  # +15 %, but the rounds spread by 40 %
            ([10, 11, 10.5], [13, 12.5, 12], "lower", True, "SLOWER", 3),
            ([0, 0, 0], [0, 0, 0], "lower", False, "", 0),
            ([-4, -4, -4], [4, 4, 4], "lower", False, "WORSE", 3),  # memory given back before, kept after
            ([5, 5, 5], [6, 6, 6], None, False, "changed", 3),
            ([5, 5, 5], [4, 4, 4], None, False, "changed", 3),
        ]
        for before, after, better, time_figure, mark, agreeing in cases:
            with self.subTest(before=before, after=after, better=better):
                verdict = benchtable.judge(before, after, better, time_figure)
                self.assertEqual((verdict.mark, verdict.agreeing, verdict.pairs), (mark, agreeing, len(before)))

    def test_a_wider_noise_band_hides_the_change(self):
        self.assertEqual(benchtable.judge([10] * 3, [11] * 3, "lower", True, noise=0.10).mark, "")
        self.assertEqual(benchtable.judge([10] * 3, [11] * 3, "lower", True, noise=0.09).mark, "SLOWER")

    def test_better_ways(self):
        cases = [
            ("time", "ms", "lower"),
            ("cpu", "us", "lower"),
            ("peak_rss_MB", "MB", "lower"),
            ("kept_B_per_reload", "B/reload", "lower"),
            ("fetch_ratio", "x", "lower"),
            ("wakeups_per_s", "/s", "lower"),
            ("failed", "", "lower"),
            ("items_per_second", "/s", "higher"),
            ("entries", "", None),
            ("fetch/wall", "", None),
        ]
        for figure, unit, better in cases:
            with self.subTest(figure=figure):
                self.assertEqual(benchtable.better_direction(figure, unit), better)


class Reading(unittest.TestCase):
    def test_counter_units_from_their_names(self):
        cases = [
            ("peak_rss_MB", ("MB", 1.0)),
            ("rss_before_MiB", ("MiB", 1.0)),
            ("slowest_write_ms", ("ms", 1.0)),
            ("kept_B_per_reload", ("B/reload", 1.0)),
            ("cpu_ms_per_s", ("ms/s", 1.0)),
            ("ms_per_list", ("ms/list", 1.0)),
            ("wakeups_per_s", ("/s", 1.0)),
            ("named_percent", ("%", 1.0)),
            ("bytes", ("B", 1.0)),
            ("fetch_ratio", ("x", 1.0)),
            ("per_lookup", ("ns/lookup", 1e9)),
            ("items_per_second", ("/s", 1.0)),
            ("entries", ("", 1.0)),
        ]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(benchtable.counter_unit(name), expected)

    def test_an_inverted_rate_is_shown_in_ns(self):
        side = fixture_side("after.json")
        self.assertEqual(side.units[("fixture_bench/BM_New", "per_lookup")], "ns/lookup")
        self.assertAlmostEqual(side.samples[("fixture_bench/BM_New", "per_lookup")][0], 25.0)

    def test_a_cut_output_keeps_its_whole_runs(self):
        with open(os.path.join(HERE, "table_fixtures", "before.json")) as raw:
            text = raw.read()
        # As stored (a run a line), and as Google Benchmark writes it (a field a line).
        for layout in (text, json.dumps(json.loads(text), indent=2)):
            cut = layout[: layout.index('"name": "BM_Slower"') + 30]
            document, was_cut = benchtable.load_benchmark_json(cut)
            self.assertTrue(was_cut)
            self.assertEqual([run["name"] for run in document["benchmarks"]], ["BM_Faster"] * 3 + ["BM_Faster_median"])
        self.assertEqual(benchtable.load_benchmark_json("{"), (None, False))
        self.assertEqual(benchtable.load_benchmark_json('{"context": {}, "benchmarks": ['), ({"benchmarks": []}, True))

    def test_pairs_are_matched_by_round(self):
        before, after = benchtable.Side(), benchtable.Side()
        for round_number, value in ((1, 10.0), (2, 11.0), (3, 10.0)):
            before.add("p/BM_X", "time", value, "ms", round_number)
        # Round 2 failed after; paired in their order, round 2 before and 3 after would differ by 4 % only.
        for round_number, value in ((1, 12.0), (3, 11.4)):
            after.add("p/BM_X", "time", value, "ms", round_number)
        after.note_problem("p/BM_X", "failed: exit status 1: lost")
        row = benchtable.compare(before, after)[0]
        self.assertEqual(row.mark, "SLOWER")
        self.assertEqual(row.note, "2/2 pairs; after: failed: exit status 1: lost in some rounds")

    def test_times_in_another_unit_are_brought_to_the_unit_after(self):
        before, after = benchtable.Side(), benchtable.Side()
        run = {"name": "BM_X", "run_type": "iteration", "real_time": 2.0, "cpu_time": 2.0, "time_unit": "ms"}
        benchtable.add_benchmark_runs(before, "p", {"benchmarks": [run]})
        benchtable.add_benchmark_runs(after, "p", {"benchmarks": [dict(run, real_time=2100.0, cpu_time=1900.0,
                                                                       time_unit="us")]})
        rows = {r.figure: r for r in benchtable.compare(before, after)}
        self.assertAlmostEqual(rows["time"].before, 2000.0)
        self.assertEqual(rows["time"].unit, "us")
        self.assertAlmostEqual(rows["time"].ratio, 1.05)

    def test_a_script_table_and_its_lines(self):
        compare_ss = (
            "TCP table entries: 50000, 20 rounds\n"
            "                             wall ms    cpu ms   fetch/wall    fetch/cpu\n"
            "two-call fetch (sorted)        12.50      6.25         1.00         1.00\n"
            "ss -tan                        50.00     25.00         0.25         0.25\n")
        self.assertEqual(benchtable.parse_script_output(compare_ss), [
            ("two-call fetch (sorted)", "wall", 12.5, "ms"),
            ("two-call fetch (sorted)", "cpu", 6.25, "ms"),
            ("two-call fetch (sorted)", "fetch/wall", 1.0, ""),
            ("two-call fetch (sorted)", "fetch/cpu", 1.0, ""),
            ("ss -tan", "wall", 50.0, "ms"),
            ("ss -tan", "cpu", 25.0, "ms"),
            ("ss -tan", "fetch/wall", 0.25, ""),
            ("ss -tan", "fetch/cpu", 0.25, ""),
        ])
        sdl_viewer = (
            "TCP table entries: 10000\n"
            "resident peak (MB)                       41\n"
            "refreshes in 10 s                        9\n"
            "X requests per refresh                   0.00\n"
            "BM_FrameOneRowChanged (time)             812 us\n"
            "sdl_viewer: a note without a number\n")
        self.assertEqual(benchtable.parse_script_output(sdl_viewer), [
            ("TCP table entries", "value", 10000.0, ""),
            ("resident peak", "value", 41.0, "MB"),
            ("refreshes in 10 s", "value", 9.0, ""),
            ("X requests per refresh", "value", 0.0, ""),
            ("BM_FrameOneRowChanged (time)", "value", 812.0, "us"),
        ])

    def test_needs_from_script_headers(self):
        runner = load_runner()
        cases = [
            ("Times ss. Needs root (or the right to unshare a network namespace), ss and netstat.",
             ["root", "ss", "netstat"]),
            ("Needs root (or the right to unshare a network namespace), Xvfb, xdotool and python3. SCALE (2) is",
             ["root", "Xvfb", "xdotool", "python3"]),
            ("Needs a display (bench/sdl_viewer.sh runs it under Xvfb).", ["a display"]),
            ("Usage: bench/x.sh [entries]", []),
        ]
        for header, needs in cases:
            with self.subTest(header=header):
                self.assertEqual(runner.needs_of(header), needs)

    def test_numbers_keep_four_digits(self):
        cases = [(0, "0"), (12345.6, "12346"), (123.456, "123.5"), (1.5, "1.500"), (176.0, "176"),
                 (200000, "200000"), (0.0123456, "0.01235"),
                 (0.00001234, "1.23e-05"), (-2.5, "-2.500"), (None, "")]
        for value, text in cases:
            with self.subTest(value=value):
                self.assertEqual(benchtable.format_number(value), text)


class SmokeRun(unittest.TestCase):
    """One real program, twice the same build as before and after: every
    figure is there on both sides, and the saved folder gives the same table
    again."""

    def test_two_rounds_of_one_program(self):
        build = os.environ.get("BENCH_TABLE_BUILD")
        if not build:
            self.skipTest("BENCH_TABLE_BUILD names no build folder")
        with tempfile.TemporaryDirectory() as folder:
            command = [sys.executable, os.path.join(HERE, "table"), "--build", build, "--before", build, "--quick",
                       "--rounds", "2", "--filter", "^terminal_frame_bench$/TerminalOneRow", "--out", folder]
            done = subprocess.run(command, capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(folder, "table.json")) as saved:
                rows = json.load(saved)["rows"]
            figures = {(r["benchmark"], r["figure"]) for r in rows}
            for size in ("80/24", "200/60"):
                for figure in ("time", "cpu", "bytes"):
                    self.assertIn(("terminal_frame_bench/BM_TerminalOneRow/" + size, figure), figures)
            self.assertTrue(all(r["before"] is not None and r["after"] is not None for r in rows))
            self.assertFalse(any(r["mark"] in ("new", "gone") for r in rows))
            self.assertEqual(len(os.listdir(folder)), 3 + 2 * 2 * 3)  # runs, tables, and 3 files a run
            again = subprocess.run([sys.executable, os.path.join(HERE, "table"), "--report", folder],
                                   capture_output=True, text=True, timeout=60)
            with open(os.path.join(folder, "table.txt")) as table:
                self.assertEqual(again.stdout, table.read())
            self.assertIn("terminal_frame_bench/BM_TerminalOneRow/80/24", done.stdout)


if __name__ == "__main__":
    unittest.main()
