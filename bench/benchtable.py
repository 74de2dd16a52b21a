"""The figures of bench/table: reading Google Benchmark JSON and the bench
scripts' text, the medians of rounds, the rule that calls a change real,
and the table itself. No running of anything here, so that a test can
check every rule on fixed inputs.

A figure is one (benchmark, figure) pair: "time" and "cpu" per iteration
of a Google Benchmark, each of its user counters, or one number a script
prints. Each run of a benchmark adds one sample to each of its figures; a
side (one build) holds the samples of all its rounds in round order, so
that round i of the build before and round i of the build after are a
pair that ran next to each other.
"""

import json
import math
import re
import statistics
import textwrap
from dataclasses import dataclass, field

TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
MEMORY_UNITS = {"B", "KiB", "MiB", "GiB", "kB", "KB", "MB", "GB"}
UNIT_WORDS = set(TIME_UNITS) | MEMORY_UNITS | {"%"}

# Keys of a Google Benchmark run that are not user counters.
RUN_KEYS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "aggregate_name",
    "aggregate_unit", "error_occurred", "error_message", "label", "big_o", "rms", "real_coefficient",
    "cpu_coefficient", "skipped", "skip_message",
}

DEFAULT_NOISE = 0.05


@dataclass
class Side:
    """The samples of one build over all its rounds."""

    samples: dict = field(default_factory=dict)  # (benchmark, figure) -> [value, ...]
    rounds: dict = field(default_factory=dict)  # (benchmark, figure) -> [(round, nth in it), ...]
    units: dict = field(default_factory=dict)  # (benchmark, figure) -> unit
    problems: dict = field(default_factory=dict)  # benchmark -> why it has no figures
    order: list = field(default_factory=list)  # benchmarks and figures as first seen

    def add(self, benchmark, figure, value, unit, round_number=0):
        """One sample; the samples of one round (repetitions of a run) are
        told apart by their order in it."""
        key = (benchmark, figure)
        if key not in self.samples:
            self.samples[key] = []
            self.rounds[key] = []
            self.units[key] = unit
            self.order.append(key)
        elif self.units[key] != unit and unit in TIME_UNITS and self.units[key] in TIME_UNITS:
            value *= TIME_UNITS[unit] / TIME_UNITS[self.units[key]]
        nth = sum(1 for known, _ in self.rounds[key] if known == round_number)
        self.samples[key].append(float(value))
        self.rounds[key].append((round_number, nth))

    def by_round(self, key):
        return dict(zip(self.rounds[key], self.samples[key]))

    def note_problem(self, benchmark, why):
        if benchmark not in self.problems:
            self.problems[benchmark] = why
            self.order.append((benchmark, None))


def counter_unit(name):
    """The unit a counter's name states, and the factor that brings its value
    into that unit.

    The name's words are split at "_": the first unit word (ms, MB, B,
    percent, bytes, ...) is the unit, and "_per_X" after it divides it
    (kept_B_per_reload is B/reload, cpu_ms_per_s is ms/s); "X_per_s" alone is
    a rate (/s); a name that starts with "per_" is Google Benchmark's
    inverted rate (kIsRate | kInvert: seconds per X), shown in ns per X; a
    name with "ratio" is a ratio (x). Anything else is a plain count.
    """
    if name == "bytes_per_second":
        return "B/s", 1.0
    if name == "items_per_second":
        return "/s", 1.0
    words = name.split("_")
    if words[0] == "per" and len(words) > 1:
        return "ns/" + "_".join(words[1:]), 1e9
    if "ratio" in words:
        return "x", 1.0
    for i, word in enumerate(words):
        if i > 0 and words[i - 1] == "per":
            continue
        unit = {"bytes": "B", "percent": "%"}.get(word, word if word in UNIT_WORDS else None)
        if unit is None:
            continue
        rest = words[i + 1:]
        if len(rest) >= 2 and rest[0] == "per":
            return unit + "/" + "_".join(rest[1:]), 1.0
        return unit, 1.0
    if "per" in words:
        at = words.index("per")
        if at + 1 < len(words):
            return "/" + "_".join(words[at + 1:]), 1.0
    return "", 1.0


def load_benchmark_json(text):
    """The document Google Benchmark wrote, and whether it had to be cut back
    to its last whole run (a program that died half-way leaves the file
    open-ended). None when nothing in it can be read."""
    try:
        return json.loads(text), False
    except ValueError:
        pass
    opening = re.search(r'"benchmarks"\s*:\s*\[', text)
    if not opening:
        return None, False
    decoder = json.JSONDecoder()
    runs = []
    at = opening.end()
    while True:
        while at < len(text) and text[at] in " \t\r\n,":
            at += 1
        try:
            run, at = decoder.raw_decode(text, at)
        except ValueError:
            break
        runs.append(run)
    return {"benchmarks": runs}, True


def add_benchmark_runs(side, program, document, round_number=0):
    """Adds one run of a Google Benchmark program: a sample of time, CPU and
    every counter for each of its benchmarks (one for each repetition, if it
    repeats them). Aggregates are left out: the medians are taken here, over
    rounds."""
    for run in document.get("benchmarks", []):
        if run.get("run_type", "iteration") != "iteration":
            continue
        benchmark = program + "/" + run["name"]
        if run.get("error_occurred") or run.get("skipped"):
            side.note_problem(benchmark, "skipped: " + (run.get("error_message") or run.get("skip_message") or "?"))
            continue
        unit = run.get("time_unit", "ns")
        side.add(benchmark, "time", run["real_time"], unit, round_number)
        side.add(benchmark, "cpu", run["cpu_time"], unit, round_number)
        for name, value in run.items():
            if name in RUN_KEYS or isinstance(value, bool) or not isinstance(value, (int, float)):
                continue
            counter, scale = counter_unit(name)
            side.add(benchmark, name, value * scale, counter, round_number)


NUMBER = re.compile(r"^[-+]?(\d+(\.\d*)?|\.\d+)([eE][-+]?\d+)?%?$")


def _is_number(token):
    return bool(NUMBER.match(token))


def _number(token):
    return float(token.rstrip("%"))


def _label_unit(text):
    """("resident now", "MB") from "resident now (MB)"; the text itself and
    "" when it names no unit."""
    bracketed = re.match(r"^(.*?)\s*\(([^)]*)\)$", text)
    if bracketed and bracketed.group(2) in UNIT_WORDS:
        return bracketed.group(1), bracketed.group(2)
    return text, ""


def _column_unit(text):
    """("wall", "ms") from the column "wall ms", as from "wall (ms)"."""
    words = text.split()
    if len(words) > 1 and words[-1] in UNIT_WORDS:
        return " ".join(words[:-1]), words[-1]
    return _label_unit(text)


def parse_script_output(text):
    """The figures in a bench script's standard output, as (label, figure,
    value, unit) rows. Two shapes are read:

    - "label   value [unit]" lines; a unit in brackets at the label's end,
      "resident now (MB)   41", counts too;
    - a table: a header line that starts with blanks and holds only column
      names two or more blanks apart ("wall ms", "cpu ms", "fetch/wall"),
      then "label  n1 n2 ..." lines with one number per column.

    Lines without a number at their end (titles, notes) are left out."""
    rows = []
    columns = None
    for line in text.splitlines():
        tokens = line.split()
        if not tokens:
            continue
        numeric = 0
        while numeric < len(tokens) and _is_number(tokens[len(tokens) - 1 - numeric]):
            numeric += 1
        if numeric == 0:
            if len(tokens) >= 3 and tokens[-1] in UNIT_WORDS and _is_number(tokens[-2]):
                label, unit = " ".join(tokens[:-2]).rstrip(":"), tokens[-1]
                rows.append((label, "value", _number(tokens[-2]), unit))
            elif line[0].isspace():
                columns = re.split(r"\s{2,}", line.strip())
            continue
        label = " ".join(tokens[:-numeric]).rstrip(":")
        if not label:
            continue
        numbers = tokens[-numeric:]
        if columns and numeric == len(columns):
            for column, token in zip(columns, numbers):
                figure, unit = _column_unit(column)
                rows.append((label, figure, _number(token), unit or ("%" if token.endswith("%") else "")))
            continue
        label, unit = _label_unit(label)
        for i, token in enumerate(numbers):
            figure = "value" if numeric == 1 else "value %d" % (i + 1)
            rows.append((label, figure, _number(token), unit or ("%" if token.endswith("%") else "")))
    return rows


def add_script_rows(side, script, rows, round_number=0):
    for label, figure, value, unit in rows:
        side.add(script + "/" + label, figure, value, unit, round_number)


def better_direction(figure, unit):
    """"lower" or "higher" when that way is better for the figure, None for a
    figure that has no better way (a count of set-up, a size of the input):
    time and CPU, times, memory, ratios and failures are better lower; items
    and bytes per second higher."""
    if figure in ("time", "cpu"):
        return "lower"
    base = unit.split("/")[0]
    if base in TIME_UNITS or base in MEMORY_UNITS or unit == "x":
        return "lower"
    words = set(re.split(r"[_ /]", figure))
    if words & {"ratio", "failed", "refused", "errors", "wakeups"}:
        return "lower"
    if figure.endswith("per_second"):
        return "higher"
    return None


def is_time(figure, unit):
    return figure in ("time", "cpu") or unit.split("/")[0] in TIME_UNITS


def _shift(before, after, better, noise):
    """+1 when after is worse than before by more than the noise, -1 when
    better by more; for a figure without a better way, +1 up and -1 down."""
    change = after - before
    if change == 0 or abs(change) <= noise * abs(before):
        return 0
    if better is None:
        return 1 if change > 0 else -1
    worse = change > 0 if better == "lower" else change < 0
    return 1 if worse else -1


@dataclass
class Verdict:
    mark: str  # "", "SLOWER", "WORSE", "faster", "better", "changed", "noisy"
    agreeing: int  # pairs that moved the way the median moved, beyond the noise
    pairs: int


def judge(before, after, better, time_figure, noise=DEFAULT_NOISE, pairs=None):
    """The rule: a figure moved when its median after differs from its median
    before by more than `noise` (a fraction of the median before) and by
    more than the spread (max - min) of the rounds of either build, and a
    strict majority of the pairs (round i before, round i after; by default
    the samples in their order) differ the same way by more than `noise`.
    When the median moved by more than `noise` but the spread or the pairs
    do not bear it out, the figure is "noisy"."""
    if pairs is None:
        pairs = list(zip(before, after))
    old, new = statistics.median(before), statistics.median(after)
    moved = _shift(old, new, better, noise)
    if moved == 0:
        return Verdict("", 0, len(pairs))
    agreeing = sum(1 for b, a in pairs if _shift(b, a, better, noise) == moved)
    spread = max(max(before) - min(before), max(after) - min(after))
    if 2 * agreeing <= len(pairs) or abs(new - old) <= spread:
        return Verdict("noisy", agreeing, len(pairs))
    if better is None:
        mark = "changed"
    elif moved > 0:
        mark = "SLOWER" if time_figure else "WORSE"
    else:
        mark = "faster" if time_figure else "better"
    return Verdict(mark, agreeing, len(pairs))


@dataclass
class Row:
    benchmark: str
    figure: str
    unit: str = ""
    before: float = None
    after: float = None
    spread: float = None  # (max - min) / |median| of the one build's rounds
    ratio: float = None
    mark: str = ""
    note: str = ""


def _merged_order(*sides):
    """Benchmarks in the order the last side met them, each followed by its
    figures; what only an earlier side had comes where that side had it,
    after the figure it followed there."""
    keys = []
    for side in reversed(sides):
        previous = None
        for key in side.order:
            if key in keys:
                previous = key
                continue
            at = 0 if previous is None else keys.index(previous) + 1
            # A benchmark's figures stay together.
            while previous is not None and at < len(keys) and keys[at][0] == previous[0] != key[0]:
                at += 1
            keys.insert(at, key)
            previous = key
    return keys


def _spread(values):
    middle = statistics.median(values)
    if len(values) < 2 or middle == 0:
        return None
    return (max(values) - min(values)) / abs(middle)


def summarise(side):
    """One build's rows: the median of each figure over its rounds."""
    rows = []
    for benchmark, figure in _merged_order(side):
        if figure is None:
            if not any(key[0] == benchmark for key in side.samples):
                rows.append(Row(benchmark, "-", note=side.problems[benchmark]))
            continue
        values = side.samples[(benchmark, figure)]
        row = Row(benchmark, figure, side.units[(benchmark, figure)], after=statistics.median(values))
        row.spread = _spread(values)
        if benchmark in side.problems:
            row.note = side.problems[benchmark] + " (in some rounds)"
        rows.append(row)
    return rows


def compare(before, after, noise=DEFAULT_NOISE):
    """Rows of two builds: medians before and after, their ratio, and the
    verdict of the rule; figures only one build has are "new" or "gone"."""
    rows = []
    for benchmark, figure in _merged_order(before, after):
        key = (benchmark, figure)
        if figure is None:
            if any(k[0] == benchmark for k in list(before.samples) + list(after.samples)):
                continue
            why = after.problems.get(benchmark) or before.problems.get(benchmark)
            side = "after" if benchmark in after.problems else "before"
            rows.append(Row(benchmark, "-", note="%s (%s)" % (why, side)))
            continue
        unit = after.units.get(key, before.units.get(key, ""))
        row = Row(benchmark, figure, unit)
        old = before.by_round(key) if key in before.samples else {}
        new = after.by_round(key) if key in after.samples else {}
        if old and before.units[key] != unit and before.units[key] in TIME_UNITS and unit in TIME_UNITS:
            old = {r: v * TIME_UNITS[before.units[key]] / TIME_UNITS[unit] for r, v in old.items()}
        if old:
            row.before = statistics.median(old.values())
        if new:
            row.after = statistics.median(new.values())
        if old and new:
            if row.before != 0:
                row.ratio = row.after / row.before
            elif row.after == 0:
                row.ratio = 1.0
            # A round that failed in one build leaves its partner out.
            pairs = [(old[r], new[r]) for r in sorted(old) if r in new]
            verdict = judge(list(old.values()), list(new.values()), better_direction(figure, unit),
                            is_time(figure, unit), noise, pairs)
            row.mark = verdict.mark
            notes = ["%d/%d pairs" % (verdict.agreeing, verdict.pairs)] if verdict.mark else []
            for name, side in (("before", before), ("after", after)):
                if benchmark in side.problems:
                    notes.append("%s: %s in some rounds" % (name, side.problems[benchmark]))
            row.note = "; ".join(notes)
        elif new:
            row.mark = "new"
            if benchmark in before.problems:
                row.mark, row.note = "", "before: " + before.problems[benchmark]
        else:
            row.mark = "gone"
            if benchmark in after.problems:
                row.mark, row.note = "", "after: " + after.problems[benchmark]
        rows.append(row)
    return rows


def format_number(value):
    """Four significant digits, no exponent for everyday sizes; a whole
    number as it is."""
    if value is None:
        return ""
    if value == 0:
        return "0"
    value = float(value)
    if math.isinf(value) or math.isnan(value):
        return str(value)
    size = abs(value)
    if value.is_integer() and size < 1e12:
        return "%d" % value  # a count
    if size >= 1000:
        return "%.0f" % value
    if size >= 0.001:
        digits = 3 - int(math.floor(math.log10(size)))
        return "%.*f" % (max(digits, 0), value)
    return "%.3g" % value


def _columns(rows, compared):
    if compared:
        head = ["benchmark", "figure", "before", "after", "unit", "after/before", "mark", "note"]
        body = [[r.benchmark, r.figure, format_number(r.before), format_number(r.after), r.unit,
                 "" if r.ratio is None else "%.3f" % r.ratio, r.mark, r.note] for r in rows]
    else:
        head = ["benchmark", "figure", "value", "unit", "range", "note"]
        body = [[r.benchmark, r.figure, format_number(r.after), r.unit,
                 "" if r.spread is None else "%.0f%%" % (100 * r.spread), r.note] for r in rows]
    return head, body


NUMERIC_COLUMNS = {"before", "after", "value", "after/before", "range"}


def format_table(rows, compared):
    """The rows as aligned text: numbers to the right, words to the left; a
    benchmark's name is written once, on its first figure."""
    head, body = _columns(rows, compared)
    last = None
    for line in body:
        if line[0] == last:
            line[0] = ""
        else:
            last = line[0]
    widths = [max(len(str(cell)) for cell in column) for column in zip(head, *body)]
    out = []
    for line in [head] + body:
        cells = []
        for name, cell, width in zip(head, line, widths):
            cells.append(cell.rjust(width) if name in NUMERIC_COLUMNS else cell.ljust(width))
        out.append("  ".join(cells).rstrip())
    return "\n".join(out) + "\n"


def rule_text(noise, compared):
    if not compared:
        return "value: the median over the rounds; range: (max - min) / median over the rounds.\n"
    rule = ("A figure is marked when its median after differs from its median before by more than %g %% of "
            "the median before and by more than the spread (max - min) of either build's rounds, and a "
            "strict majority of the pairs (the two builds' runs of one round, side by side) differ the same "
            "way by more than %g %% too: SLOWER/faster for times, WORSE/better for memory, ratios and "
            "failures (lower is better; items and bytes per second higher), changed for counts that have no "
            "better way. A median beyond %g %% that the spread or the pairs do not bear out is marked noisy. "
            "new/gone: the figure is in one build only." % (100 * noise, 100 * noise, 100 * noise))
    return textwrap.fill(rule, 100) + "\n"


def rows_as_json(rows):
    return [row.__dict__ for row in rows]
