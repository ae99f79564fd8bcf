#!/usr/bin/env python3
"""json_output.py CHECK U32STREAM RANGE_CHARACTERIZE: the --json outputs read
with Python's json module and held to the text, table and CSV they stand for.

  info    u32stream info --json against info's key: value lines, from a
          file and from a pipe, with and without --check (verdict, faults,
          exit status and standard error)
  grid    range-characterize --json in grid mode: records against the CSV
          rows and the table, the context against the arguments
  files   the same in file mode, over names that need escaping
  errors  an unwritable --json path fails before any work; --json given
          twice, without a value, empty or naming another output's file is
          refused

A cross build's programs run under the command in $EMULATOR (words split at
spaces), where that is set.
"""
import codecs
import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]
U32STREAM, CHARACTERIZE = (os.path.abspath(p) for p in sys.argv[2:4])
EMULATOR = os.environ.get("EMULATOR", "").split()
failures = []


def fail(message):
    failures.append(message)
    print(f"{CHECK}: {message}")


def run(program, args, stdin_bytes=None, stdin_file=None, cwd=None):
    """(status, standard output, standard error) of one run."""
    command = EMULATOR + [program] + args
    if stdin_file is not None:
        with open(stdin_file, "rb") as source:
            done = subprocess.run(command, stdin=source, capture_output=True,
                                  cwd=cwd, timeout=120, check=False)
    else:
        done = subprocess.run(command, input=stdin_bytes or b"",
                              capture_output=True, cwd=cwd, timeout=120,
                              check=False)
    return done.returncode, done.stdout, done.stderr


def parse_json(text, what):
    """The one JSON value `text` holds, or None (reported) when it is not."""
    try:
        return json.loads(text.decode("utf-8"))
    except (UnicodeDecodeError, json.JSONDecodeError) as error:
        fail(f"{what}: not JSON in UTF-8 ({error}): {text[:200]!r}")
        return None


# The rule json_string writes names by: valid UTF-8 as it is, each byte
# outside it as the character of the same number.
codecs.register_error("json_output_bytes", lambda error: (
    "".join(chr(b) for b in error.object[error.start:error.end]), error.end))


def as_json_text(raw):
    return raw.decode("utf-8", errors="json_output_bytes")


def fields(*values):
    """Stream fields, 4 bytes each, least significant first."""
    return b"".join(v.to_bytes(4, "little") for v in values)


def check_info(work):
    # name, stream bytes, the ways to read it: how many trailing bytes
    # --check sees in a pipe depends on its reads, so one run cannot be
    # held to another's there.
    both = ("file", "pipe")
    streams = [
        ("right", fields(3, 5, 7, 5, 2), both),
        ("wrong reference and trailing", fields(3, 5, 7, 5, 9) + b"\1\2\3",
         both),
        ("no values", fields(0, 0), both),
        ("one distinct, wrong", fields(2, 4, 4, 3), both),
        ("one trailing byte", fields(1, 8, 1) + b"\7", both),
        ("many trailing", fields(1, 8, 1) + bytes(100000), ("file",)),
        ("extremes", fields(2, 0, 0xFFFFFFFF, 2), both),
    ]
    for name, data, ways in streams:
        path = os.path.join(work, "stream")
        with open(path, "wb") as out:
            out.write(data)
        for way in ways:
            feed = ({"stdin_file": path} if way == "file"
                    else {"stdin_bytes": data})
            for check in ([], ["--check"]):
                what = f"info {' '.join(check)} ({name}, {way})"
                text_status, text, text_err = run(U32STREAM,
                                                  ["info"] + check, **feed)
                status, out, err = run(U32STREAM,
                                       ["info", "--json"] + check, **feed)
                if (status, err) != (text_status, text_err):
                    fail(f"{what}: --json exits {status} saying {err!r}, "
                         f"the text {text_status} saying {text_err!r}")
                report = parse_json(out, what)
                if report is None:
                    continue
                compare_info(what, text.decode().replace("\r", ""), report,
                             bool(check), text_status, err.decode())
    # A broken stream: nothing on standard output, the same error.
    for way in ("file", "pipe"):
        data = fields(3, 5)
        path = os.path.join(work, "short")
        with open(path, "wb") as out:
            out.write(data)
        feed = {"stdin_file": path} if way == "file" else {"stdin_bytes": data}
        expected = run(U32STREAM, ["info", "--check"], **feed)
        got = run(U32STREAM, ["info", "--check", "--json"], **feed)
        if got != expected or got[0] != 1 or got[1]:
            fail(f"short stream ({way}): {got} against the text's {expected}")


def compare_info(what, text, report, check, status, err):
    lines = dict(line.split(": ", 1) for line in text.splitlines())
    expected_keys = {key.replace(" ", "_") for key in lines}
    expected_keys |= {"trailing_bytes_at_least", "check"}
    if set(report) != expected_keys:
        fail(f"{what}: keys {sorted(report)}, expected {sorted(expected_keys)}")
        return
    for key, value in lines.items():
        got = report[key.replace(" ", "_")]
        if key in ("minimum", "maximum") and value == "none":
            ok = got is None
        elif key == "trailing bytes":
            at_least = value.startswith("at least ")
            ok = (got == int(value.removeprefix("at least "))
                  and report["trailing_bytes_at_least"] is at_least)
        elif key == "reference equals distinct count":
            ok = got is (value == "yes")
        else:
            ok = type(got) is int and got == int(value)
        if not ok:
            fail(f"{what}: {key}: text says {value!r}, JSON {got!r}")
    if not check:
        if report["check"] is not None:
            fail(f"{what}: check is {report['check']!r} without --check")
        return
    verdict = report["check"]
    faults = [line.removeprefix("u32stream: ") for line in err.splitlines()]
    if not isinstance(verdict, dict) or verdict.get("passed") is not (
            status == 0):
        fail(f"{what}: verdict {verdict!r} with exit status {status}")
        return
    messages = [fault["message"] for fault in verdict["faults"]]
    kinds = [fault["fault"] for fault in verdict["faults"]]
    if messages != faults:
        fail(f"{what}: faults {messages}, standard error {faults}")
    expected_kinds = (["wrong_reference"] if lines[
        "reference equals distinct count"] == "no" else []) + (
            ["trailing_bytes"] if report["trailing_bytes"] > 0 else [])
    if kinds != expected_kinds:
        fail(f"{what}: fault kinds {kinds}, expected {expected_kinds}")


def csv_rows(path):
    with open(path, "rb") as source:
        text = source.read().decode("utf-8", errors="surrogateescape")
    return list(csv.DictReader(io.StringIO(text, newline="")))


def as_csv_field(value):
    return "" if value is None else str(value)


def compare_records(what, records, rows, csv_path):
    if len(records) != len(rows):
        fail(f"{what}: {len(records)} records, {len(rows)} CSV rows")
        return
    for index, (record, row) in enumerate(zip(records, rows)):
        if set(record) - {"ratio"} != set(row):
            fail(f"{what} {index}: keys {sorted(record)}, CSV {sorted(row)}")
            return
        for key, field in row.items():
            value = record[key]
            if key == "file":
                field = as_json_text(field.encode("utf-8", "surrogateescape"))
                if value != field:
                    fail(f"{what} {index}: file {value!r}, CSV {field!r}")
            elif key not in ("shape", "layout") and value is not None and (
                    type(value) is not int):
                fail(f"{what} {index}: {key} is {value!r}, not an integer")
            elif as_csv_field(value) != field:
                fail(f"{what} {index}: {key} {value!r}, {csv_path} {field!r}")


def ratio_text(value):
    return "n/a" if value is None else f"{value:.2f}"


def check_context(what, context, mode, settings):
    status, out, _ = run(CHARACTERIZE, ["--version"])
    version = out.decode().split()[-1]
    model = None
    if os.path.exists("/proc/cpuinfo"):
        with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as info:
            for line in info:
                match = re.match(r"model name\s*:\s*(.*\S)", line)
                if match:
                    model = match.group(1)
                    break
    cpus = len(os.sched_getaffinity(0))
    if EMULATOR:
        # qemu-user may answer /proc/cpuinfo with a CPU of its own, and its
        # threads may add to the affinity the program is given.
        if isinstance(context.get("cpu_model"), str):
            model = context["cpu_model"]
        cpus = context["cpus"]
    expected = {"program": "range-characterize", "version": version,
                "cpu_model": model, "cpus": cpus, "mode": mode,
                "settings": settings}
    got = {key: value for key, value in context.items() if key != "threads"}
    if status != 0 or got != expected:
        fail(f"{what}: context {got}, expected {expected}")
    threads = context.get("threads")
    most = settings.get("jobs", 1)
    if type(threads) is not int or not 1 <= threads <= most:
        fail(f"{what}: threads {threads!r}, expected 1 to {most}")


def check_grid(work):
    table_re = re.compile(r"(\S+)\s+(\d+)\s+(\d+)\s+(.*)")
    runs = [
        # arguments, the settings they mean
        # spread2's ratios differ from trial to trial, so that each
        # quantile is a number of its own.
        (["--shapes", "outlier,spread2,clusters4,spread2", "--max-distinct",
          "64", "--trials", "20", "--ratio", "16", "--seed", "7", "--jobs",
          "2"],
         {"shapes": ["outlier", "spread2", "clusters4"], "max_distinct": 64,
          "ratio": 16, "trials": 20, "seed": 7, "jobs": 2}),
        (["--max-distinct", "8", "--trials", "1"],
         {"shapes": ["dense", "spread2", "spread16", "spread256", "full",
                     "outlier", "clusters4"], "max_distinct": 8, "ratio": 64,
          "trials": 1, "seed": 1, "jobs": None}),
        # Two streams for eight jobs: two threads at the most ran them.
        (["--shapes", "dense", "--max-distinct", "2", "--trials", "1",
          "--jobs", "8"],
         {"shapes": ["dense"], "max_distinct": 2, "ratio": 64, "trials": 1,
          "seed": 1, "jobs": 8}),
    ]
    for number, (args, settings) in enumerate(runs):
        what = f"grid {number}"
        csv_path = os.path.join(work, f"grid{number}.csv")
        json_path = os.path.join(work, f"grid{number}.json")
        status, table, err = run(CHARACTERIZE, args + ["--csv", csv_path,
                                                       "--json", json_path])
        plain = run(CHARACTERIZE, args + ["--csv", csv_path + ".plain"])
        with open(csv_path, "rb") as a, open(csv_path + ".plain", "rb") as b:
            same_csv = a.read() == b.read()
        if status != 0 or err or (status, table, err) != plain or not same_csv:
            fail(f"{what}: with --json exit {status}, {err!r}; the table or "
                 f"CSV differs from a run without it")
        with open(json_path, "rb") as source:
            document = parse_json(source.read(), what)
        if document is None:
            continue
        if set(document) != {"context", "streams", "cells"}:
            fail(f"{what}: members {sorted(document)}")
            continue
        if settings["jobs"] is None:
            settings["jobs"] = document["context"]["cpus"]
        settings.update({"plot": None, "csv": csv_path, "json": json_path})
        check_context(what, document["context"], "grid", settings)
        if document["context"]["threads"] > len(document["streams"]):
            fail(f"{what}: {document['context']['threads']} threads for "
                 f"{len(document['streams'])} streams")
        compare_records(f"{what} stream", document["streams"],
                        csv_rows(csv_path), csv_path)
        lines = table.decode().replace("\r", "").splitlines()[2:]
        cells = document["cells"]
        if len(cells) != len(lines):
            fail(f"{what}: {len(cells)} cells, {len(lines)} table rows")
            continue
        for cell, line in zip(cells, lines):
            shape, distinct, count, rest = table_re.fullmatch(line).groups()
            if [cell["shape"], cell["distinct"], cell["count"]] != [
                    shape, int(distinct), int(count)]:
                fail(f"{what}: cell {cell} against row {line!r}")
            trials = sum(1 for s in document["streams"]
                         if s["shape"] == shape and s["distinct"] == int(
                             distinct))
            quantiles = [cell[k] for k in ("median", "p5", "p95", "max")]
            if rest.startswith("skipped: "):
                shown = rest == "skipped: " + str(cell["skipped"])
                shown = shown and quantiles == [None] * 4
            else:
                shown = (cell["skipped"] is None
                         and rest.split() == [ratio_text(q) for q in quantiles])
            if not shown or cell["trials"] != trials:
                fail(f"{what}: cell {cell} against row {line!r}, "
                     f"{trials} streams")


def check_files(work):
    u32 = os.fsencode
    made = {
        b"dense.u32": ["--count", "1000", "--distinct", "10", "--min", "5",
                       "--max", "14"],
        b"wide, \"spread\".u32": ["--count", "1000", "--distinct", "10",
                                  "--seed", "3"],
        b"caf\xc3\xa9\\\x01.u32": ["--count", "5", "--distinct", "5"],
        b"bad\xff\xfe byte\n.u32": ["--count", "7", "--distinct", "2"],
    }
    for name, args in made.items():
        status, out, _ = run(U32STREAM, ["generate"] + args)
        with open(os.path.join(u32(work), name), "wb") as stream:
            stream.write(out)
    with open(os.path.join(work, "empty-stream.u32"), "wb") as stream:
        stream.write(fields(0, 0))
    with open(os.path.join(work, "short.u32"), "wb") as stream:
        stream.write(fields(5, 1))
    names = [b"dense.u32", b"short.u32", b"wide, \"spread\".u32",
             b"missing.u32", b"caf\xc3\xa9\\\x01.u32", b"empty-stream.u32",
             b"bad\xff\xfe byte\n.u32"]
    args = [os.fsdecode(name) for name in names]
    for what, operands in (("files", args),
                           ("no reference above 0", ["empty-stream.u32"])):
        plain = run(CHARACTERIZE, operands + ["--csv", "plain.csv"], cwd=work)
        status, table, err = run(CHARACTERIZE, operands + [
            "--csv", "files.csv", "--json", "files.json"], cwd=work)
        with open(os.path.join(work, "files.csv"), "rb") as a, open(
                os.path.join(work, "plain.csv"), "rb") as b:
            same_csv = a.read() == b.read()
        if (status, table, err) != plain or not same_csv:
            fail(f"{what}: the table, errors or CSV differ with --json")
        with open(os.path.join(work, "files.json"), "rb") as source:
            document = parse_json(source.read(), what)
        if document is None:
            continue
        if set(document) != {"context", "files", "summary"}:
            fail(f"{what}: members {sorted(document)}")
            continue
        check_context(what, document["context"], "files", {
            "files": [as_json_text(u32(a)) for a in operands],
            "csv": "files.csv", "json": "files.json"})
        records = document["files"]
        compare_records(f"{what} file", records,
                        csv_rows(os.path.join(work, "files.csv")), "files.csv")
        # The table's number columns, right-aligned after the name.
        lines = table.decode("utf-8", "replace").replace("\r", "").split("\n")
        rows = [line.rsplit(None, 4)[1:] for line in lines[1:1 + len(records)]]
        for record, row in zip(records, rows):
            shown = [str(record["count"]), str(record["reference"]),
                     str(record["estimate"]), ratio_text(record["ratio"])]
            if row != shown:
                fail(f"{what}: record {record} against row {row}")
        summary = document["summary"]
        last = lines[1 + len(records)]
        if summary is None:
            ok = last == "no file has a reference above 0"
        else:
            quantiles = [ratio_text(summary[k])
                         for k in ("median", "p5", "p95", "max")]
            ok = last == ("estimate / reference over {} file{} with a "
                          "reference above 0: median {}, p5 {}, p95 {}, "
                          "max {}").format(summary["files"],
                                           "" if summary["files"] == 1
                                           else "s", *quantiles)
        if not ok:
            fail(f"{what}: summary {summary} against {last!r}")


def check_errors(work):
    cases = [
        # what, program, arguments, exit status, standard error
        ("grid, unwritable --json before the work", CHARACTERIZE,
         ["--max-distinct", "16777216", "--trials", "65536", "--json",
          "/nonexistent/run.json"], 1,
         "range-characterize: cannot write '/nonexistent/run.json': "
         "No such file or directory\n"),
        ("files, unwritable --json before the work", CHARACTERIZE,
         ["missing.u32", "--json", "/nonexistent/run.json"], 1,
         "range-characterize: cannot write '/nonexistent/run.json': "
         "No such file or directory\n"),
        ("--json twice", CHARACTERIZE, ["--json", "a", "--json", "b"], 2,
         "range-characterize: --json is given more than once; expected it "
         "once (see 'range-characterize --help')\n"),
        ("--json empty", CHARACTERIZE, ["--json="], 2,
         "range-characterize: --json: '' is not a file name (see "
         "'range-characterize --help')\n"),
        ("--json without its file", CHARACTERIZE, ["--json"], 2,
         "range-characterize: --json: the value is missing; expected FILE "
         "(see 'range-characterize --help')\n"),
        ("--json and --csv one file", CHARACTERIZE,
         ["--csv", "out", "--json", "out", "missing.u32"], 2,
         "range-characterize: --csv and --json both name 'out'; expected a "
         "file each (see 'range-characterize --help')\n"),
        ("--json and --csv one file, spelled two ways", CHARACTERIZE,
         ["--csv", "out", "--json", "sub/../out", "missing.u32"], 2,
         "range-characterize: --csv and --json both name 'out'; expected a "
         "file each (see 'range-characterize --help')\n"),
        ("--csv one of the stream files", CHARACTERIZE,
         ["missing.u32", "--csv", "./missing.u32"], 2,
         "range-characterize: --csv: './missing.u32' is one of the stream "
         "files to read; expected a file of its own (see 'range-characterize "
         "--help')\n"),
        ("--plot and --json one file", CHARACTERIZE,
         ["--plot", "g.svg", "--json=g.svg"], 2,
         "range-characterize: --plot and --json both name 'g.svg'; expected "
         "a file each (see 'range-characterize --help')\n"),
        ("info --json twice", U32STREAM, ["info", "--json", "--json"], 2,
         "u32stream: --json is given more than once; expected it once (see "
         "'u32stream info --help')\n"),
        ("info --json with a value", U32STREAM, ["info", "--json=yes"], 2,
         "u32stream: --json takes no value; found 'yes' (see 'u32stream "
         "info --help')\n"),
    ]
    for what, program, args, expected_status, expected_err in cases:
        status, out, err = run(program, args, stdin_bytes=fields(0, 0),
                               cwd=work)
        err = err.decode().replace("\r", "")
        if (status, out, err) != (expected_status, b"", expected_err):
            fail(f"{what}: exit {status}, output {out[:80]!r}, error {err!r}")
    # Links that lead nowhere are replaced themselves, so two of them to
    # one missing file are two outputs, each written.
    os.symlink("missing", os.path.join(work, "a.csv"))
    os.symlink("missing", os.path.join(work, "a.json"))
    status, out, err = run(CHARACTERIZE, ["--max-distinct", "2", "--csv",
                                          "a.csv", "--json", "a.json"],
                           stdin_bytes=b"", cwd=work)
    with open(os.path.join(work, "a.csv"), "rb") as csv, \
            open(os.path.join(work, "a.json"), "rb") as document:
        written = (csv.read(6), document.read(1))
    if status != 0 or written != (b"shape,", b"{") or \
            os.path.islink(os.path.join(work, "a.csv")):
        fail(f"two links to one missing file: exit {status}, {written!r}, "
             f"error {err!r}")
    for name in ("a.csv", "a.json"):
        os.remove(os.path.join(work, name))
    # An output that is the file standard output or error goes to, by its
    # name or as /dev/stdout, would take that file from the table or the
    # messages written there.
    for flag, given, stream in (("--csv", "out", "output"),
                                ("--json", "/dev/stdout", "output"),
                                ("--csv", "err", "error")):
        with open(os.path.join(work, "out"), "wb") as out, \
                open(os.path.join(work, "err"), "wb") as err:
            status = subprocess.run(
                EMULATOR + [CHARACTERIZE, "--max-distinct", "2", flag, given],
                stdin=subprocess.DEVNULL, stdout=out, stderr=err, cwd=work,
                timeout=120, check=False).returncode
        written = {}
        for name in ("out", "err"):
            with open(os.path.join(work, name), "rb") as file:
                written[name] = file.read()
            os.remove(os.path.join(work, name))
        expected = (f"range-characterize: {flag}: '{given}' is the file "
                    f"standard {stream} goes to; expected a file of its own "
                    "(see 'range-characterize --help')\n")
        if (status, written["out"], written["err"].decode()) != \
                (2, b"", expected):
            fail(f"{flag} {given} as standard {stream}'s file: exit {status}, "
                 f"output {written['out'][:80]!r}, error {written['err']!r}")
    if os.listdir(work):
        fail(f"files left behind: {os.listdir(work)}")


with tempfile.TemporaryDirectory() as directory:
    {"info": check_info, "grid": check_grid, "files": check_files,
     "errors": check_errors}[CHECK](directory)
sys.exit(1 if failures else 0)
