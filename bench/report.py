#!/usr/bin/env python3
"""The README's "Performance" table and the plot of load time against the number of clients,
from one run of malvorin-bench (Python 3 standard library only).

Reproduce everything (build, run, table, plot) from the repository's root:

    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMALVORIN_BENCHMARKS=ON
    cmake --build build --target malvorin-bench
    python3 bench/report.py --run build/bench/malvorin-bench --save-json docs/performance/bench-run.json \
        --readme README.md

or, from a run saved before (malvorin-bench --benchmark_format=json > run.json):

    python3 bench/report.py --json run.json

The table goes to standard output and to docs/performance/performance.md; the plot to
docs/performance/load-time.svg (and load-time.png when ImageMagick's convert is installed).
Arguments after "--" go to malvorin-bench (for example -- --quick).
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

COUNTS = [1000, 10000, 100000, 1000000]
LARGEST = 1000000

TARGET_LOAD_OVER_READ = 3.0
TARGET_PER_RECORD_OVER_LOAD = 10.0
TARGET_TYPE_AHEAD_WORST_MS = 16.0
TARGET_TYPE_AHEAD_EARLY_MS = 1.0
TARGET_MEMORY_RATIO = 0.1
TARGET_FIRST_ROWS_MS = 50.0
TARGET_READY_OVER_READ = 1.2
TARGET_STARTUP_RATIO = 1.2
TARGET_FIND_OVER_GREP = 1.0
TARGET_CLI_FIND_OVER_GREP = 1.5
TARGET_SORT_SECONDS = 1.0
TARGET_MEMORY_OF_FILE = 0.1

FIND_CASES = [("surname", "a surname, `Sequeira`"), ("street", "a street, `Rua das Flores`"),
              ("phone", "a phone as said, `912 345 678`"), ("nothing", "a text no client holds, `xyzzy`")]

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


# ---------------------------------------------------------------------------------------------
# Reading the run


class Run:
    """The benchmarks of one run by family and argument ("BM_ListLoad", 1000)."""

    def __init__(self, document):
        self.context = document.get("context", {})
        self.results = {}
        self.errors = {}
        for bench in document.get("benchmarks", []):
            if bench.get("run_type") == "aggregate":
                continue
            # "BM_ListLoad/1000", and with a case: "BM_GrepCount/surname/1000000".
            parts = bench["name"].split("/")
            at = next((i for i, part in enumerate(parts) if part.isdigit()), len(parts))
            family = "/".join(parts[:max(at, 1)])
            argument = int(parts[at]) if at < len(parts) else None
            if bench.get("error_occurred"):
                self.errors[(family, argument)] = bench.get("error_message", "error")
                continue
            self.results[(family, argument)] = bench

    def get(self, family, argument=None):
        return self.results.get((family, argument))

    def seconds(self, family, argument=None):
        """Real time of one iteration in seconds."""
        bench = self.get(family, argument)
        if bench is None:
            return None
        return bench["real_time"] * UNIT_SECONDS[bench.get("time_unit", "ns")]

    def counter(self, family, argument, name):
        bench = self.get(family, argument)
        if bench is None or name not in bench:
            return None
        return bench[name]

    def counts(self):
        present = {argument for (_, argument) in self.results if argument in COUNTS}
        return [n for n in COUNTS if n in present]


def run_benchmark(binary, extra):
    handle, path = tempfile.mkstemp(suffix=".json")
    os.close(handle)
    try:
        command = [binary, "--benchmark_out=" + path, "--benchmark_out_format=json"] + extra
        print("running:", " ".join(command), file=sys.stderr)
        subprocess.run(command, check=True, stdout=sys.stderr)
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    finally:
        os.unlink(path)


# ---------------------------------------------------------------------------------------------
# Formatting


def rate(value):
    if value is None:
        return "—"
    for limit, suffix in ((1e9, "G"), (1e6, "M"), (1e3, "k")):
        if value >= limit:
            return f"{value / limit:.3g} {suffix}/s"
    return f"{value:.3g} /s"


def duration(seconds):
    if seconds is None:
        return "—"
    if seconds >= 1:
        return f"{seconds:.3g} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.3g} ms"
    return f"{seconds * 1e6:.3g} µs"


def ms(seconds, digits=3):
    return "—" if seconds is None else f"{seconds * 1e3:.{digits}f}"


def ratio(value, digits=2):
    return "—" if value is None else f"{value:.{digits}f}x"


def megabytes(value):
    return "—" if value is None else f"{value / 1e6:.1f} MB"


def divide(a, b):
    if a is None or b is None or b == 0:
        return None
    return a / b


def verdict(value, limit, at_most=True):
    if value is None:
        return "not measured"
    met = value <= limit if at_most else value >= limit
    return "met" if met else "**missed**"


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


# ---------------------------------------------------------------------------------------------
# The report


RATE_ROWS = [
    ("BM_ListFirstRows", "List window's first rows on screen (new window shown, first screen of rows painted)"),
    ("BM_ListReadyFirst", "Everything ready at the first showing (rows, every name, a typed key answered)"),
    ("BM_ListReadyAgain", "Everything ready at a later showing"),
    ("BM_ListLoad", "List load (FormActivate into the shown window)"),
    ("BM_ListLoadFirst", "List window's first showing (new window, shown, loaded, painted)"),
    ("BM_ListShowAgain", "List window shown again (hidden, shown, loaded, painted)"),
    ("BM_GridRowsOnly", "Grid rows only (no names)"),
    ("BM_ReadWholeFile", "Baseline: one read() of the whole file, buffer ready"),
    ("BM_ReadWholeFileFresh", "Baseline: one read() of the whole file, fresh buffer"),
    ("BM_ReadPerRecord", "Baseline: one 738-byte record per call"),
    ("BM_ReadBatches", "Reads of 4096 records per call"),
]


def report(run):
    counts = run.counts()
    out = []
    context = run.context
    out.append(
        f"Measured {context.get('date', '')} on {context.get('num_cpus', '?')} CPUs at "
        f"{context.get('mhz_per_cpu', '?')} MHz ({context.get('host_name', 'this machine')}), "
        "one run of `malvorin-bench`; every ratio compares two benchmarks of that run.\n"
    )

    out.append("**Records per second** (time per load in brackets)\n")
    rows = []
    for family, label in RATE_ROWS:
        if not any(run.get(family, n) for n in counts):
            continue
        cells = [label + f" `{family}`"]
        for n in counts:
            cells.append(
                f"{rate(run.counter(family, n, 'records_per_second'))} ({duration(run.seconds(family, n))})"
                if run.get(family, n)
                else "—"
            )
        rows.append(cells)
    out.append(table(["Benchmark"] + [f"{n:,}" for n in counts], rows))

    out.append("\n**List load against the baselines** (ratios of time per load)\n")
    rows = []
    for label, a, b in [
        ("List load / whole-file read (buffer ready), target ≤ 3x", "BM_ListLoad", "BM_ReadWholeFile"),
        ("List load / whole-file read (fresh buffer)", "BM_ListLoad", "BM_ReadWholeFileFresh"),
        ("First showing / whole-file read (buffer ready)", "BM_ListLoadFirst", "BM_ReadWholeFile"),
        ("First showing / whole-file read (fresh buffer)", "BM_ListLoadFirst", "BM_ReadWholeFileFresh"),
        ("Per-record loop / list load, target ≥ 10x", "BM_ReadPerRecord", "BM_ListLoad"),
        ("Per-record loop / first showing", "BM_ReadPerRecord", "BM_ListLoadFirst"),
    ]:
        rows.append([label] + [ratio(divide(run.seconds(a, n), run.seconds(b, n))) for n in counts])
    out.append(table(["Ratio"] + [f"{n:,}" for n in counts], rows))

    out.append("\n**What the user waits for** after \"Banco de Dados\"\n")
    rows = [["First rows on screen, target ≤ 50 ms at any size"]
            + [ms(run.seconds("BM_ListFirstRows", n), 1) + " ms" if run.get("BM_ListFirstRows", n) else "—"
               for n in counts]]
    for label, family in [
        ("Everything ready, first showing / whole-file read (buffer ready), target ≤ 1.2x", "BM_ListReadyFirst"),
        ("Everything ready, later showing / whole-file read (buffer ready), target ≤ 1.2x", "BM_ListReadyAgain"),
    ]:
        rows.append([label] + [ratio(divide(run.seconds(family, n), run.seconds("BM_ReadWholeFile", n)))
                               for n in counts])
    out.append(table(["Measure"] + [f"{n:,}" for n in counts], rows))

    out.append("\n**Type-ahead**: one typed character answered by the name box, in ms\n")
    rows = []
    for label, family in [
        ("No name matches (`BM_TypeAheadNoMatch`), target < 16 ms", "BM_TypeAheadNoMatch"),
        ("Only the last name matches (`BM_TypeAheadLastMatch`), target < 16 ms", "BM_TypeAheadLastMatch"),
        ("An early name matches (`BM_TypeAheadEarlyMatch`), target < 1 ms", "BM_TypeAheadEarlyMatch"),
        ("Baseline: plain scan of decoded names, no match", "BM_PlainScanNoMatch"),
        ("Baseline: plain scan, last name matches", "BM_PlainScanLastMatch"),
    ]:
        rows.append([label] + [ms(run.seconds(family, n)) for n in counts])
    out.append(table(["Case"] + [f"{n:,}" for n in counts], rows))

    out.append("\n**Memory**: peak resident memory of the program showing the list\n")
    rows = []
    empty = run.counter("BM_PeakMemory", 0, "peak_rss_bytes")
    for n in counts:
        peak = run.counter("BM_PeakMemory", n, "peak_rss_bytes")
        file_bytes = run.counter("BM_PeakMemory", n, "file_bytes")
        rows.append(
            [
                f"{n:,}",
                megabytes(file_bytes),
                megabytes(peak),
                ratio(divide(peak, file_bytes), 3),
                ratio(divide(None if peak is None or empty is None else peak - empty, file_bytes), 3),
            ]
        )
    out.append(
        table(
            ["Clients", "File", "Peak RSS (VmHWM)", "Peak / file (target ≤ 0.1x at 1M)", "(Peak − empty list) / file"],
            rows,
        )
    )
    out.append(f"\nThe program with an empty list: {megabytes(empty)} peak (Qt's own share).\n")

    out.append("**Adding a client** (`TClientFile::Append`: one write and one flush per add)\n")
    rows = []
    for family, label in [("BM_Append", "temporary folder (waits for the disk)"),
                          ("BM_AppendInMemory", "tmpfs (no disk)")]:
        cells = [label]
        for n in counts:
            seconds = run.seconds(family, n)
            writes = run.counter(family, n, "write_calls_per_add")
            cells.append("—" if seconds is None else
                         f"{duration(seconds)}" + ("" if writes is None else f", {writes:.0f} write/add"))
        rows.append(cells)
    out.append(table(["Add to a file of"] + [f"{n:,}" for n in counts], rows))

    startup = run.get("BM_StartUp", run_arg(run, "BM_StartUp"))
    out.append("\n**Start-up** to the first paint of the window, whole processes, medians\n")
    if startup:
        out.append(
            table(
                ["Program", "Median", "Fastest"],
                [
                    ["Malvorin's registration window", f"{startup['program_ms']:.1f} ms", f"{startup['program_min_ms']:.1f} ms"],
                    ["Empty Qt window of the same size", f"{startup['empty_window_ms']:.1f} ms", f"{startup['empty_window_min_ms']:.1f} ms"],
                    ["Ratio (target ≤ 1.2x)", ratio(startup["ratio"]), ""],
                ]
                + (
                    [
                        ["For comparison: the same window with one line of text (loads the fonts)",
                         f"{startup['text_window_ms']:.1f} ms", f"{startup['text_window_min_ms']:.1f} ms"],
                        ["Ratio of the program to it", ratio(startup["ratio_to_text_window"]), ""],
                    ]
                    if "text_window_ms" in startup
                    else []
                ),
            )
        )
        out.append(f"\n{int(startup['runs'])} runs of each, interleaved, each from its start to the end "
                   "of its window's first paint.\n")
    else:
        out.append("not measured\n")

    out.append("**Targets** at 1,000,000 clients\n")
    big = LARGEST
    load_over_read = divide(run.seconds("BM_ListLoad", big), run.seconds("BM_ReadWholeFile", big))
    load_over_fresh = divide(run.seconds("BM_ListLoad", big), run.seconds("BM_ReadWholeFileFresh", big))
    per_record = divide(run.seconds("BM_ReadPerRecord", big), run.seconds("BM_ListLoad", big))
    worst = [run.seconds(f, big) for f in ("BM_TypeAheadNoMatch", "BM_TypeAheadLastMatch")]
    worst_ms = None if None in worst else max(worst) * 1e3
    early = run.seconds("BM_TypeAheadEarlyMatch", big)
    early_ms = None if early is None else early * 1e3
    peak = run.counter("BM_PeakMemory", big, "peak_rss_per_file_byte")
    start_ratio = startup["ratio"] if startup else None
    appends = [run.seconds("BM_Append", n) for n in counts]
    first_rows = run.seconds("BM_ListFirstRows", big)
    first_rows_ms = None if first_rows is None else first_rows * 1e3
    ready_first = divide(run.seconds("BM_ListReadyFirst", big), run.seconds("BM_ReadWholeFile", big))
    ready_again = divide(run.seconds("BM_ListReadyAgain", big), run.seconds("BM_ReadWholeFile", big))
    rows = [
        ["First rows on screen within 50 ms", "—" if first_rows_ms is None else f"{first_rows_ms:.1f} ms",
         verdict(first_rows_ms, TARGET_FIRST_ROWS_MS)],
        ["Everything ready within 1.2x one sequential read, first showing", ratio(ready_first),
         verdict(ready_first, TARGET_READY_OVER_READ)],
        ["Everything ready within 1.2x one sequential read, later showing", ratio(ready_again),
         verdict(ready_again, TARGET_READY_OVER_READ)],
        ["List load within 3x one sequential read (buffer ready)", ratio(load_over_read), verdict(load_over_read, TARGET_LOAD_OVER_READ)],
        ["List load within 3x one sequential read (fresh buffer)", ratio(load_over_fresh), verdict(load_over_fresh, TARGET_LOAD_OVER_READ)],
        ["List load at least 10x faster than one record per call", ratio(per_record), verdict(per_record, TARGET_PER_RECORD_OVER_LOAD, at_most=False)],
        ["Type-ahead worst case under 16 ms", "—" if worst_ms is None else f"{worst_ms:.3f} ms", verdict(worst_ms, TARGET_TYPE_AHEAD_WORST_MS)],
        ["Type-ahead early match under 1 ms", "—" if early_ms is None else f"{early_ms:.3f} ms", verdict(early_ms, TARGET_TYPE_AHEAD_EARLY_MS)],
        ["Peak memory at most 0.1x the file", ratio(peak, 3), verdict(peak, TARGET_MEMORY_RATIO)],
        ["Start-up within 1.2x an empty Qt window", ratio(start_ratio), verdict(start_ratio, TARGET_STARTUP_RATIO)],
    ]
    first_rows_all = [run.seconds("BM_ListFirstRows", n) for n in counts]
    if None not in first_rows_all and first_rows_all:
        growth = first_rows_all[-1] / first_rows_all[0]
        rows.append([f"First rows: time at {counts[-1]:,} over {counts[0]:,} clients", ratio(growth),
                     "flat" if growth < 2 else "**grows**"])
    if None not in appends and appends:
        growth = appends[-1] / appends[0]
        rows.append([f"Add: time per add at {counts[-1]:,} over {counts[0]:,} clients", ratio(growth),
                     "flat" if growth < 2 else "**grows**"])
    out.append(table(["Target", "Measured", ""], rows))

    if run.errors:
        out.append("\n**Failed benchmarks**\n")
        for (family, argument), message in sorted(run.errors.items(), key=str):
            out.append(f"- `{family}/{argument}`: {message}")
    return "\n".join(out) + "\n"


def find_report(run):
    """The find, the sort and the list window at the sizes the find benchmarks ran at."""
    sizes = sorted({a for (f, a) in run.results if f.startswith("BM_FindAll/") and a})
    if not sizes:
        return ""
    out = ["\n### Find and sort: the figures\n"]
    head = [f"{n:,}" for n in sizes]

    out.append("**Find against grep**: every client holding the text, over the whole file. `grep` is "
               "`LC_ALL=C grep -F -i -c TEXT FILE` as a process; the find is `TClientFile`'s positioned "
               "reads on the find's threads (8 here) with case, accents and digits compared as the list "
               "does; `malvorin-cli find` is the whole companion process writing the CSV of what it "
               "found.\n")
    rows = []
    for label, text in FIND_CASES:
        grep = [run.seconds("BM_GrepCount/" + label, n) for n in sizes]
        find = [run.seconds("BM_FindAll/" + label, n) for n in sizes]
        cli = [run.seconds("BM_CliFind/" + label, n) for n in sizes]
        matches = [run.counter("BM_FindAll/" + label, n, "matches") for n in sizes]
        rows.append([text + ": grep"] + [duration(g) for g in grep])
        rows.append([text + ": find (matches)"] + [
            f"{duration(f)} ({int(m):,})" if m is not None else duration(f) for f, m in zip(find, matches)])
        rows.append([text + ": find / grep (target ≤ 1.0x)"] + [ratio(divide(f, g)) for f, g in zip(find, grep)])
        rows.append([text + ": `malvorin-cli find` / grep (target ≤ 1.5x)"] +
                    [ratio(divide(c, g)) for c, g in zip(cli, grep)])
    read = [run.seconds("BM_ReadThrough", n) for n in sizes]
    rows.append(["One sequential read of the file (1 MiB reads)"] + [duration(r) for r in read])
    rows.append(["Find of a surname / one sequential read"] +
                [ratio(divide(run.seconds("BM_FindAll/surname", n), r)) for n, r in zip(sizes, read)])
    out.append(table(["Measure"] + head, rows))

    out.append("\n**Typing**\n")
    rows = [
        ["First matches handed over after a keystroke (`maria`), target ≤ 50 ms"] +
        [ms(run.seconds("BM_FindFirstMatches", n), 1) + " ms" for n in sizes],
        ["First matches on screen in the list window after a word typed into its find bar (`maria`), "
         "to the end of the grid's paint, target ≤ 50 ms"] +
        [ms(run.seconds("BM_ListFindFirstRows", n), 1) + " ms" if run.get("BM_ListFindFirstRows", n) else "—"
         for n in sizes],
        ["A keystroke during a find: the find under way cancelled and waited for"] +
        [ms(run.seconds("BM_FindCancel", n), 2) + " ms" for n in sizes],
        ["`maria da conc` typed key by key, each key's find narrowing the last one's finds"] +
        [duration(run.seconds("BM_FindTypingNarrowed", n)) for n in sizes],
        ["The same, each key's find over the whole file"] +
        [duration(run.seconds("BM_FindTypingWhole", n)) for n in sizes],
    ]
    out.append(table(["Measure"] + head, rows))

    out.append("\n**Sort** (Portuguese collation through QCollator for texts, digits for NIF)\n")
    rows = [
        ["By name, the names in memory (target ≤ 1 s at 1,000,000)"] + [duration(run.seconds("BM_SortByName", n)) for n in sizes],
        ["By name, descending"] + [duration(run.seconds("BM_SortByNameDescending", n)) for n in sizes],
        ["In the list window: a click on the name's header to the sorted rows painted (target ≤ 1 s at "
         "1,000,000)"] + [duration(run.seconds("BM_ListSortByName", n)) for n in sizes],
        ["By NIF: its column read from the file, then sorted"] + [duration(run.seconds("BM_SortByNif", n)) for n in sizes],
        ["By Morada: read, then sorted"] + [duration(run.seconds("BM_SortByMorada", n)) for n in sizes],
        ["By Morada less one sequential read (target ≤ 1 s at 1,000,000)"] +
        [duration(None if run.seconds("BM_SortByMorada", n) is None or r is None else run.seconds("BM_SortByMorada", n) - r)
         for n, r in zip(sizes, read)],
    ]
    out.append(table(["Measure"] + head, rows))

    out.append("\n**Memory** of the find and the sort, each in a child of its own (resident memory; "
               "target: at most 0.1x the file plus 4 bytes a match, or a row)\n")
    rows = []
    for n in sizes:
        file_bytes = run.counter("BM_FindMemory", n, "file_bytes")
        before = run.counter("BM_FindMemory", n, "before_kb")
        peak = run.counter("BM_FindMemory", n, "peak_kb")
        matches = run.counter("BM_FindMemory", n, "matches")
        if None not in (file_bytes, before, peak, matches):
            used = (peak - before) * 1024
            allowed = TARGET_MEMORY_OF_FILE * file_bytes + 4 * matches
            rows.append([f"{n:,}", f"find `maria` ({int(matches):,} matches): peak growth", megabytes(used),
                         megabytes(allowed), verdict(used, allowed)])
        for label in ("Nome", "Morada"):
            family = "BM_SortMemory/" + label
            before = run.counter(family, n, "before_kb")
            after = run.counter(family, n, "after_kb")
            peak = run.counter(family, n, "peak_kb")
            if None in (file_bytes, before, after, peak):
                continue
            allowed = TARGET_MEMORY_OF_FILE * file_bytes + 4 * n
            used = (after - before) * 1024
            rows.append([f"{n:,}", f"sort by {label}: after the sort", megabytes(used), megabytes(allowed),
                         verdict(used, allowed)])
            rows.append([f"{n:,}", f"sort by {label}: peak while it runs", megabytes((peak - before) * 1024), "—", ""])
    out.append(table(["Clients", "Measure", "Used", "Allowed", ""], rows))

    large = [n for n in sizes if n > LARGEST]
    if large:
        out.append("\n**The list window at the largest size**\n")
        rows = []
        for n in large:
            first = run.seconds("BM_ListFirstRows", n)
            ready = divide(run.seconds("BM_ListReadyFirst", n), run.seconds("BM_ReadThrough", n))
            peak = run.counter("BM_PeakMemory", n, "peak_rss_per_file_byte")
            matches = run.seconds("BM_ListFindFirstRows", n)
            rows += [
                [f"{n:,}", "First rows on screen, target ≤ 50 ms", ms(first, 1) + " ms",
                 verdict(None if first is None else first * 1e3, TARGET_FIRST_ROWS_MS)],
                [f"{n:,}", "First matches on screen after a word typed into the find bar, target ≤ 50 ms",
                 ms(matches, 1) + " ms", verdict(None if matches is None else matches * 1e3, TARGET_FIRST_ROWS_MS)],
                [f"{n:,}", "Everything ready / one sequential read, target ≤ 1.2x", ratio(ready),
                 verdict(ready, TARGET_READY_OVER_READ)],
                [f"{n:,}", "Peak memory of the program showing the list / file, target ≤ 0.1x", ratio(peak, 3),
                 verdict(peak, TARGET_MEMORY_RATIO)],
            ]
        out.append(table(["Clients", "Measure", "Measured", ""], rows))
    return "\n".join(out) + "\n"


def run_arg(run, family):
    for (f, argument) in run.results:
        if f == family:
            return argument
    return None


# ---------------------------------------------------------------------------------------------
# The plot: time per load against the number of clients, both axes logarithmic.

PLOT_SERIES = [
    ("BM_ListFirstRows", "First rows on screen", "#9467bd", ""),
    ("BM_ListReadyFirst", "Everything ready, first showing", "#ff7f0e", ""),
    ("BM_ListLoad", "List load", "#1f77b4", ""),
    ("BM_ListLoadFirst", "First showing of the list", "#17becf", "6,3"),
    ("BM_ReadWholeFile", "One read() of the file, buffer ready", "#2ca02c", ""),
    ("BM_ReadWholeFileFresh", "One read() of the file, fresh buffer", "#98df8a", "6,3"),
    ("BM_ReadPerRecord", "One record per call", "#d62728", ""),
]


def plot_svg(run):
    counts = run.counts()
    series = []
    for family, label, colour, dash in PLOT_SERIES:
        points = [(n, run.seconds(family, n)) for n in counts if run.seconds(family, n)]
        if points:
            series.append((label, colour, dash, points))
    if not series:
        return None
    width, height = 640, 450
    left, right, top, bottom = 70, 45, 20, 160
    all_times = [t for _, _, _, points in series for _, t in points]
    x_low, x_high = math.log10(min(counts)), math.log10(max(counts))
    if x_high == x_low:
        x_high = x_low + 1
    y_low = math.floor(math.log10(min(all_times)))
    y_high = math.ceil(math.log10(max(all_times)))
    if y_high == y_low:
        y_high = y_low + 1
    plot_w, plot_h = width - left - right, height - top - bottom

    def x_of(n):
        return left + (math.log10(n) - x_low) / (x_high - x_low) * plot_w

    def y_of(t):
        return top + (y_high - math.log10(t)) / (y_high - y_low) * plot_h

    svg = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans, sans-serif" font-size="12">',
        f'<rect width="{width}" height="{height}" fill="white"/>',
    ]
    for e in range(y_low, y_high + 1):
        y = y_of(10 ** e)
        svg.append(f'<line x1="{left}" y1="{y:.1f}" x2="{left + plot_w}" y2="{y:.1f}" stroke="#ddd"/>')
        svg.append(f'<text x="{left - 6}" y="{y + 4:.1f}" text-anchor="end">{duration(10 ** e)}</text>')
    for n in counts:
        x = x_of(n)
        svg.append(f'<line x1="{x:.1f}" y1="{top}" x2="{x:.1f}" y2="{top + plot_h}" stroke="#ddd"/>')
        svg.append(f'<text x="{x:.1f}" y="{top + plot_h + 16}" text-anchor="middle">{n:,}</text>')
    svg.append(f'<rect x="{left}" y="{top}" width="{plot_w}" height="{plot_h}" fill="none" stroke="#444"/>')
    svg.append(f'<text x="{left + plot_w / 2}" y="{top + plot_h + 34}" text-anchor="middle">clients in the file</text>')
    svg.append(
        f'<text transform="translate(16 {top + plot_h / 2}) rotate(-90)" text-anchor="middle">time per load</text>'
    )
    for i, (label, colour, dash, points) in enumerate(series):
        path = " ".join(f"{x_of(n):.1f},{y_of(t):.1f}" for n, t in points)
        dashing = f' stroke-dasharray="{dash}"' if dash else ""
        svg.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2"{dashing}/>')
        for n, t in points:
            svg.append(f'<circle cx="{x_of(n):.1f}" cy="{y_of(t):.1f}" r="3" fill="{colour}"/>')
        ly = top + plot_h + 52 + i * 15
        svg.append(f'<line x1="{left}" y1="{ly - 4}" x2="{left + 28}" y2="{ly - 4}" stroke="{colour}" stroke-width="2"{dashing}/>')
        svg.append(f'<text x="{left + 36}" y="{ly}">{label}</text>')
    svg.append("</svg>")
    return "\n".join(svg) + "\n"


README_BEGIN = "<!-- performance tables: written by bench/report.py -->"
README_END = "<!-- end of performance tables -->"


def update_readme(path, markdown):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    begin, end = text.find(README_BEGIN), text.find(README_END)
    if begin < 0 or end < begin:
        sys.exit("report.py: %s has no %s ... %s lines" % (path, README_BEGIN, README_END))
    text = text[:begin + len(README_BEGIN)] + "\n\n" + markdown.strip() + "\n\n" + text[end:]
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def main():
    arguments, extra = sys.argv[1:], []
    if "--" in arguments:
        at = arguments.index("--")
        arguments, extra = arguments[:at], arguments[at + 1:]
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--run", metavar="MALVORIN_BENCH", help="run this malvorin-bench")
    source.add_argument("--json", metavar="FILE", help="read a saved run")
    parser.add_argument("--save-json", metavar="FILE", help="keep the run's JSON here")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--out", default=os.path.join(root, "docs", "performance"),
                        help="folder for the table and the plot (default: docs/performance)")
    parser.add_argument("--readme", metavar="FILE",
                        help="also put the tables into FILE between the lines "
                             + README_BEGIN + " and " + README_END)
    options = parser.parse_args(arguments)

    if options.run:
        document = run_benchmark(options.run, extra)
    else:
        with open(options.json, encoding="utf-8") as file:
            document = json.load(file)
    if options.save_json:
        with open(options.save_json, "w", encoding="utf-8") as file:
            json.dump(document, file, indent=2)

    run = Run(document)
    markdown = report(run) + find_report(run)
    print(markdown)
    os.makedirs(options.out, exist_ok=True)
    with open(os.path.join(options.out, "performance.md"), "w", encoding="utf-8") as file:
        file.write(markdown)
    if options.readme:
        update_readme(options.readme, markdown)
    svg = plot_svg(run)
    if svg:
        svg_path = os.path.join(options.out, "load-time.svg")
        with open(svg_path, "w", encoding="utf-8") as file:
            file.write(svg)
        convert = shutil.which("convert")
        if convert:
            subprocess.run([convert, svg_path, os.path.join(options.out, "load-time.png")], check=False)


if __name__ == "__main__":
    main()
