#!/usr/bin/python3
"""numpy_arrays.py U32STREAM RANGE_ESTIMATE: raw arrays as numpy writes and
reads them. Arrays written with a.astype('<u4').tofile() go through encode
--input raw and back through decode --output raw to numpy.fromfile(), from
a file and from a pipe; the stream's reference and info's report agree with
len(numpy.unique(a)), and range-estimate's estimate with numpy's own min and
max. Generated streams come back to the same bytes through numpy. A cross
build's programs run under the command in $EMULATOR (words split at
spaces), where that is set."""
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
except ImportError:
    # A missing numpy is a failure, not a skip: CI must run this.
    print("numpy_arrays.py: numpy is missing; install Debian's python3-numpy "
          "(scripts/install-dependencies)")
    sys.exit(1)

EMULATOR = os.environ.get("EMULATOR", "").split()
U32STREAM = EMULATOR + [sys.argv[1]]
ESTIMATE = EMULATOR + [sys.argv[2]]
WAYS_IN = ("file", "pipe")
# The Windows build's text-mode output (under Wine) ends its lines in CR LF.
LINE_END = b"\r\n" if sys.argv[1].endswith(".exe") else b"\n"
failures = []


def fail(what):
    failures.append(what)
    print(what)


def text(output):
    """Output that is text, with LF line ends."""
    return output.replace(LINE_END, b"\n").decode()


def run(command, data, way, path):
    """Runs command with data on standard input, through a pipe or from a
    file at path holding it; returns the finished process."""
    if way == "pipe":
        return subprocess.run(command, input=data, capture_output=True)
    with open(path, "wb") as f:
        f.write(data)
    with open(path, "rb") as f:
        return subprocess.run(command, stdin=f, capture_output=True)


def expected_estimate(a):
    """range-estimate's estimate: the count, or the width of [min, max]
    counted in 64 bits if smaller; 0 for no values."""
    if a.size == 0:
        return 0
    width = int(a.max()) + 1 - int(a.min())
    return min(a.size, width)


def decode_to_numpy(stream, way, work):
    """decode --output raw of stream, read back by numpy.fromfile(): the
    finished process and the array."""
    done = run(U32STREAM + ["decode", "--output", "raw"], stream, way,
               os.path.join(work, "stream"))
    path = os.path.join(work, "decoded.u32")
    with open(path, "wb") as f:
        f.write(done.stdout)
    return done, np.fromfile(path, "<u4")


def check_array(name, a, work):
    raw = a.astype("<u4").tobytes()
    path = os.path.join(work, "input")
    a.astype("<u4").tofile(path)
    with open(path, "rb") as f:
        if f.read() != raw:
            fail(f"{name}: tofile() and tobytes() differ")
    distinct = len(np.unique(a))
    for way in WAYS_IN:
        label = f"{name} from a {way}"
        done = run(U32STREAM + ["encode", "--input", "raw"], raw, way, path)
        if done.returncode != 0 or done.stderr:
            fail(f"{label}: encode --input raw: status {done.returncode}, "
                 f"said {done.stderr!r}")
            continue
        stream = done.stdout
        fields = np.frombuffer(stream, "<u4")
        if (len(stream) != 8 + 4 * a.size or fields[0] != a.size or
                not np.array_equal(fields[1:-1], a) or fields[-1] != distinct):
            fail(f"{label}: encode wrote a stream of {len(stream)} bytes, "
                 f"count {fields[0]}, reference {fields[-1]}; expected "
                 f"{a.size} values, reference {distinct}")

        # The same values with a reference given: a file is streamed.
        done = run(U32STREAM + ["encode", "--input", "raw", "--reference",
                                "4294967295"], raw, way, path)
        if done.returncode != 0 or done.stdout != stream[:-4] + b"\xff" * 4:
            fail(f"{label}: encode --input raw --reference: status "
                 f"{done.returncode}, said {done.stderr!r}")

        # Back to numpy.
        done, decoded = decode_to_numpy(stream, way, work)
        if done.returncode != 0 or done.stderr or not np.array_equal(decoded, a):
            fail(f"{label}: decode --output raw gave {decoded.size} values "
                 f"(status {done.returncode}, said {done.stderr!r})")

        done = run(U32STREAM + ["info", "--check"], stream, way,
                   os.path.join(work, "stream"))
        report = dict(line.split(": ", 1)
                      for line in text(done.stdout).splitlines())
        minimum = str(a.min()) if a.size else "none"
        maximum = str(a.max()) if a.size else "none"
        if (done.returncode != 0 or report.get("reference") != str(distinct) or
                report.get("distinct") != str(distinct) or
                report.get("count") != str(a.size) or
                report.get("minimum") != minimum or
                report.get("maximum") != maximum):
            fail(f"{label}: info --check (status {done.returncode}) said "
                 f"{done.stdout!r}; numpy: {a.size} values, {distinct} "
                 f"distinct, in [{minimum}, {maximum}]")

        done = run(ESTIMATE, stream, way, os.path.join(work, "stream"))
        expected = f"Out: {expected_estimate(a)}.00\nCorrect: {distinct}\n"
        if done.returncode != 0 or text(done.stdout) != expected:
            fail(f"{label}: range-estimate printed {done.stdout!r}, "
                 f"expected {expected!r}")

        # A byte too many: refused, and nothing written, however many
        # values came before it.
        done = run(U32STREAM + ["encode", "--input", "raw"], raw + b"\x01",
                   way, path)
        said = (f"u32stream: raw input is {len(raw) + 1} byte"
                f"{'' if len(raw) == 0 else 's'}, not a whole number of "
                f"4-byte values (1 byte left over)\n")
        if (done.returncode != 1 or done.stdout or
                text(done.stderr) != said):
            fail(f"{label} and a byte: status {done.returncode}, "
                 f"{len(done.stdout)} bytes written, said {done.stderr!r}")


def check_generated(arguments, work):
    """generate | decode --output raw | numpy | encode --input raw gives the
    generated bytes back."""
    stream = subprocess.run(U32STREAM + ["generate"] + arguments,
                            capture_output=True, check=True).stdout
    for way in WAYS_IN:
        label = f"generate {' '.join(arguments)} from a {way}"
        a = decode_to_numpy(stream, way, work)[1]
        path = os.path.join(work, "values.u32")
        a.astype("<u4").tofile(path)
        with open(path, "rb") as f:
            raw = f.read()
        again = run(U32STREAM + ["encode", "--input", "raw"], raw, way,
                    os.path.join(work, "input"))
        if again.returncode != 0 or again.stdout != stream:
            fail(f"{label}: the stream came back as {len(again.stdout)} "
                 f"other bytes (status {again.returncode}, said "
                 f"{again.stderr!r})")


def check_faults(work):
    """info --check names every fault on a line of its own."""
    stream = np.array([3, 5, 7, 5, 9], "<u4").tobytes() + b"\x00\x01"
    for way in WAYS_IN:
        done = run(U32STREAM + ["info", "--check"], stream, way,
                   os.path.join(work, "stream"))
        # From a pipe it reads no further than the first trailing byte.
        at_least = "at least " if way == "pipe" else ""
        said = ("u32stream: the reference is 9, but the stream holds 2 "
                f"distinct values\nu32stream: {at_least}2 bytes trail the "
                "stream\n")
        if done.returncode != 1 or text(done.stderr) != said:
            fail(f"info --check of two faults from a {way}: status "
                 f"{done.returncode}, said {done.stderr!r}")


def check_too_many_values(work):
    """A file of 2^32 values, sparse, is refused from its length alone."""
    path = os.path.join(work, "huge.u32")
    with open(path, "wb") as f:
        f.truncate(4 << 32)
    for extra in ([], ["--reference", "1"]):
        with open(path, "rb") as f:
            done = subprocess.run(U32STREAM + ["encode", "--input", "raw"] +
                                  extra, stdin=f, capture_output=True,
                                  timeout=30)
        said = ("u32stream: raw input is 17179869184 bytes, 4294967296 "
                "values, but a stream holds at most 4294967295\n")
        if done.returncode != 1 or done.stdout or text(done.stderr) != said:
            fail(f"encode --input raw {' '.join(extra)} of 2^32 values: "
                 f"status {done.returncode}, said {done.stderr!r}")
    os.remove(path)


def main():
    rng = np.random.default_rng(20261220)
    full = np.iinfo(np.uint32).max

    def full_range(size):
        a = rng.integers(0, full, size, dtype=np.uint32, endpoint=True)
        a[: min(size, 2)] = [0, full][: min(size, 2)]
        rng.shuffle(a)
        return a

    arrays = {
        "no values": np.array([], np.uint32),
        "one value, the greatest": np.array([full], np.uint32),
        "one value, 0": np.array([0], np.uint32),
        "1,000 values over the full range": full_range(1000),
        "1,000 values in a narrow range": rng.integers(
            100, 600, 1000, dtype=np.uint32),
        "300,000 values over the full range": full_range(300_000),
        "300,000 values, 7 distinct": rng.choice(
            np.array([0, 1, 2, 1 << 31, full - 1, full, 12345], np.uint32),
            300_000),
        "300,000 values at the top": rng.integers(
            full - 200_000, full, 300_000, dtype=np.uint32, endpoint=True),
    }
    with tempfile.TemporaryDirectory() as work:
        for name, a in arrays.items():
            check_array(name, a, work)
        for arguments in (["--count", "0", "--distinct", "0"],
                          ["--count", "1000", "--distinct", "999", "--seed", "3"],
                          ["--count", "300000", "--distinct", "2", "--order",
                           "runs"],
                          ["--count", "300000", "--distinct", "70000",
                           "--layout", "clusters:3"]):
            check_generated(arguments, work)
        check_faults(work)
        check_too_many_values(work)
    if failures:
        print(f"numpy_arrays.py: {len(failures)} failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
