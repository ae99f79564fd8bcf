#!/usr/bin/env bash
# characterize.sh CHECK RANGE_CHARACTERIZE U32STREAM RANGE_ESTIMATE: one of
# range-characterize's checks that needs files or other programs.
#   rebuild     CSV rows rebuilt with u32stream generate from their own
#               columns give range-estimate the same estimate
#   jobs        --jobs 1 and --jobs 8 give the same table and CSV
#   files       good, short, missing and folder stream files
#   plot        pictures under names with quotes and spaces
#   no_gnuplot  a missing gnuplot is exit 1, naming its package (on
#               Windows, before the work)
#   terminal    a progress bar on a terminal's standard error, nowhere else
#   reader_gone a reader of the table gone keeps the CSV, complete; SIGTERM
#               during the work keeps the old one
#   closed_streams  a closed standard output or error sends nothing into
#               the CSV file
#   temporary_names  an output named like another's temporary file keeps
#               its own bytes
#   gnuplot_hang  a gnuplot that never finishes is stopped and reported
#   fake_gnuplot  Windows: pictures from, and a failing and a hanging,
#               gnuplot.exe stand-in (fake_gnuplot_windows.cpp) on the PATH
#   unwritable  a --plot folder that is missing fails before the work; a
#               write past the file-size limit keeps the old files
# A cross build's programs run under the command in $EMULATOR (words split
# at spaces), where that is set.
set -euo pipefail
check=$1
# The Windows build's text on standard output and error ends its lines in
# CR LF; lf takes them off (the CSV files are written in binary mode).
windows=0
case "$2" in *.exe) windows=1 ;; esac
lf() { if [ "$windows" = 1 ]; then tr -d '\r'; else cat; fi; }
read -ra emulator <<< "${EMULATOR:-}"
characterize=("${emulator[@]}" "$2")
u32stream=("${emulator[@]}" "$3")
estimate=("${emulator[@]}" "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "$check: $*"; failed=1; }

case "$check" in
  rebuild)
    "${characterize[@]}" --max-distinct 256 --trials 3 --ratio 5 --csv "$work/grid.csv" > /dev/null
    [ "$(head -n 1 "$work/grid.csv")" = \
      "shape,layout,distinct,count,low,high,seed,minimum,maximum,estimate,reference" ] ||
      fail "CSV header: $(head -n 1 "$work/grid.csv")"
    rows=$(($(wc -l < "$work/grid.csv") - 1))
    # 7 shapes, D from 1 to 256, 3 trials, less outlier at 1 and clusters4
    # below 4.
    [ "$rows" = $(((7 * 9 - 3) * 3)) ] || fail "$rows rows"
    # Every fifth row, and the first and last of each shape.
    tail -n +2 "$work/grid.csv" | awk -F, 'NR % 5 == 1 || $3 == 256 || $3 == 1' > "$work/sample"
    while IFS=, read -r shape layout distinct count low high seed minimum maximum est reference; do
      "${u32stream[@]}" generate --count "$count" --distinct "$distinct" --min "$low" --max "$high" \
        --seed "$seed" --layout "$layout" > "$work/stream"
      out=$("${estimate[@]}" < "$work/stream" | lf)
      [ "$out" = "$(printf 'Out: %s.00\nCorrect: %s' "$est" "$reference")" ] ||
        fail "$shape D=$distinct seed $seed: CSV says $est and $reference, range-estimate says $out"
      info=$("${u32stream[@]}" info < "$work/stream" | lf)
      grep -qx "minimum: $minimum" <<<"$info" && grep -qx "maximum: $maximum" <<<"$info" ||
        fail "$shape D=$distinct seed $seed: CSV says $minimum to $maximum, info says $info"
    done < "$work/sample"
    [ "$(wc -l < "$work/sample")" -gt 40 ] || fail "only $(wc -l < "$work/sample") rows sampled"
    ;;

  jobs)
    for jobs in 1 8; do
      "${characterize[@]}" --max-distinct 4096 --trials 5 --jobs "$jobs" --seed 9 \
        --csv "$work/$jobs.csv" > "$work/$jobs.txt"
    done
    cmp -s "$work/1.txt" "$work/8.txt" || fail "tables differ"
    cmp -s "$work/1.csv" "$work/8.csv" || fail "CSV files differ"
    ;;

  files)
    "${u32stream[@]}" generate --count 1000 --distinct 10 --min 5 --max 14 > "$work/dense.u32"
    "${u32stream[@]}" generate --count 1000 --distinct 10 --seed 3 > "$work/wide, spread.u32"
    printf '\0\0\0\0\0\0\0\0' > "$work/empty-stream.u32"
    head -c 30 "$work/dense.u32" > "$work/short.u32"
    mkdir "$work/folder"
    status=0
    (cd "$work" && "${characterize[@]}" dense.u32 short.u32 missing.u32 "wide, spread.u32" \
        folder empty-stream.u32 --csv files.csv) > "$work/out" 2> "$work/err" || status=$?
    [ "$status" = 1 ] || fail "exit status $status"
    # Windows opens no folder as a file.
    folder_error="cannot read: Is a directory"
    [ "$windows" = 1 ] && folder_error="cannot open: Permission denied"
    expected_errors="range-characterize: 'short.u32': input ends after 6 of 1000 values and 2 of the 4 bytes of the next (expected at least 4008 bytes, found 30)
range-characterize: 'missing.u32': cannot open: No such file or directory
range-characterize: 'folder': $folder_error"
    [ "$(lf < "$work/err")" = "$expected_errors" ] || fail "standard error: $(cat "$work/err")"
    expected_table="file              count  reference  estimate   ratio
dense.u32          1000         10        10    1.00
wide, spread.u32   1000         10      1000  100.00
empty-stream.u32      0          0         0     n/a
estimate / reference over 2 files with a reference above 0: median 1.00, p5 1.00, p95 100.00, max 100.00"
    [ "$(lf < "$work/out")" = "$expected_table" ] || fail "standard output: $(cat "$work/out")"
    wide=$("${u32stream[@]}" info < "$work/wide, spread.u32" | lf | sed -nE 's/^(minimum|maximum): //p' | paste -sd,)
    expected_csv="file,count,minimum,maximum,estimate,reference
dense.u32,1000,5,14,10,10
\"wide, spread.u32\",1000,$wide,1000,10
empty-stream.u32,0,,,0,0"
    [ "$(cat "$work/files.csv")" = "$expected_csv" ] || fail "CSV: $(cat "$work/files.csv")"
    # All good: exit 0.
    "${characterize[@]}" "$work/dense.u32" > /dev/null || fail "one good file: exit status $?"
    ;;

  plot)
    for name in "it's a \"plot\".svg" "two words.PNG"; do
      "${characterize[@]}" --max-distinct 64 --trials 3 --shapes dense,clusters4 \
        --plot "$work/$name" > "$work/table" || fail "$name: exit status $?"
      [ -s "$work/table" ] || fail "$name: no table"
    done
    grep -q '<svg' "$work/it's a \"plot\".svg" || fail "no SVG in the .svg file"
    grep -q 'clusters4' "$work/it's a \"plot\".svg" || fail "no clusters4 in the SVG's key"
    [ "$(head -c 8 "$work/two words.PNG" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
      fail "the .PNG file is not a PNG"
    [ "$(ls "$work" | wc -l)" = 3 ] || fail "files made: $(ls "$work")"
    ;;

  no_gnuplot)
    mkdir "$work/empty"
    status=0
    PATH="$work/empty" "${characterize[@]}" --max-distinct 2 --trials 1 --plot "$work/p.svg" \
      > "$work/out" 2> "$work/err" || status=$?
    [ "$status" = 1 ] || fail "exit status $status"
    if [ "$windows" = 1 ]; then
      # Looked for on the PATH before the grid is run: no table.
      [ "$(lf < "$work/err")" = "range-characterize: gnuplot is not on the PATH; install it to draw --plot" ] ||
        fail "standard error: $(cat "$work/err")"
      [ ! -s "$work/out" ] || fail "a table: $(cat "$work/out")"
    else
      [ "$(cat "$work/err")" = "range-characterize: cannot run gnuplot: No such file or directory; install the package gnuplot-nox" ] ||
        fail "standard error: $(cat "$work/err")"
      grep -q '^dense  *2 ' "$work/out" || fail "no table: $(cat "$work/out")"
    fi
    [ "$(ls -A "$work" | paste -sd' ')" = "empty err out" ] || fail "files left: $(ls -A "$work")"
    [ ! -e "$work/p.svg" ] || fail "a picture was written"
    ;;

  terminal)
    if ! command -v script > /dev/null; then
      echo "terminal: script(1) is missing"; exit 1
    fi
    script -qec "$(printf '%q ' "${characterize[@]}") --max-distinct 1024 --trials 2 > /dev/null" /dev/null \
      < /dev/null > "$work/terminal" 2>&1
    tr '\r' '\n' < "$work/terminal" | grep -q '\] 100% ' ||
      fail "no progress bar on a terminal: $(cat -v "$work/terminal")"
    "${characterize[@]}" --max-distinct 1024 --trials 2 > /dev/null 2> "$work/file"
    [ ! -s "$work/file" ] || fail "progress drawn into a file: $(cat -v "$work/file")"
    # A terminal named as a stream file is refused, not read, and the
    # files after it still run.
    "${u32stream[@]}" generate --count 10 --distinct 2 --min 0 --max 1 > "$work/dense.u32"
    status=0
    timeout 60 script -qec "$(printf '%q ' "${characterize[@]}") /dev/tty '$work/dense.u32'; echo \"status \$?\"" \
      /dev/null < /dev/null > "$work/named" 2>&1 || status=$?
    tr -d '\r' < "$work/named" > "$work/named.lf"
    { [ "$status" = 0 ] &&
      grep -qx "range-characterize: '/dev/tty': is a terminal, but range-characterize reads a binary stream from each file; name stream files" "$work/named.lf" &&
      grep -q 'dense\.u32  *10  *2 ' "$work/named.lf" && grep -qx 'status 1' "$work/named.lf"; } ||
      fail "a terminal named as a stream file: $(cat -v "$work/named")"
    ;;

  reader_gone)
    # A reader of the table gone ends the run by SIGPIPE once the CSV is in
    # place: the grid's results are not lost with the table, and nothing is
    # left beside them.
    printf 'old\n' > "$work/x.csv"
    mkfifo "$work/fifo"
    exec 3<> "$work/fifo" 4> "$work/fifo" 3<&-
    status=0
    "${characterize[@]}" --max-distinct 1024 --trials 4 --csv "$work/x.csv" >&4 \
      2> "$work/err" || status=$?
    exec 4>&-
    [ "$status" = 141 ] || fail "exit status $status"
    "${characterize[@]}" --max-distinct 1024 --trials 4 --csv "$work/whole.csv" > /dev/null
    cmp -s "$work/x.csv" "$work/whole.csv" || fail "the CSV is not the grid's: $(head -c 200 "$work/x.csv")"
    rm "$work/whole.csv"
    [ "$(ls -A "$work" | paste -sd' ')" = "err fifo x.csv" ] || fail "files left: $(ls -A "$work")"
    # SIGTERM in the middle of a grid that would run for minutes, once the
    # temporary files are there, keeps the old files.
    printf 'old\n' > "$work/x.csv"
    "${characterize[@]}" --max-distinct 16777216 --csv "$work/x.csv" --plot "$work/x.svg" \
      > /dev/null 2> "$work/err" &
    running=$!
    # Hidden, beside each: .x.svg.XXXXXXXX.tmp.
    temporary() { ls -A "$work" | grep -q "^\\.x\\.$1\\.[0-9a-f]\\{8\\}\\.tmp\$"; }
    for _ in $(seq 200); do
      temporary svg && break
      sleep 0.05
    done
    temporary csv && temporary svg || fail "no temporary files: $(ls -A "$work")"
    kill -TERM "$running"
    status=0
    wait "$running" || status=$?
    [ "$status" = 143 ] || fail "SIGTERM: exit status $status"
    [ "$(cat "$work/x.csv")" = old ] || fail "SIGTERM: the old CSV was not kept"
    [ "$(ls -A "$work" | paste -sd' ')" = "err fifo x.csv" ] || fail "SIGTERM: files left: $(ls -A "$work")"
    ;;

  temporary_names)
    # An output named as another's temporary file once was (.NAME.tmp)
    # gets its own bytes, and the other its own.
    (cd "$work" && "${characterize[@]}" --max-distinct 4 --trials 2 --csv .a.json.tmp \
      --json a.json > /dev/null) || fail "exit status $?"
    [ "$(head -n 1 "$work/.a.json.tmp")" = \
      "shape,layout,distinct,count,low,high,seed,minimum,maximum,estimate,reference" ] ||
      fail "the CSV holds: $(head -c 100 "$work/.a.json.tmp")"
    [ "$(head -c 1 "$work/a.json")" = "{" ] || fail "the JSON holds: $(head -c 100 "$work/a.json")"
    [ "$(ls -A "$work" | paste -sd' ')" = ".a.json.tmp a.json" ] || fail "files: $(ls -A "$work")"
    ;;

  closed_streams)
    # A closed standard output or error is no descriptor for the CSV file to
    # take: the table is not written into it, nor are messages.
    "${u32stream[@]}" generate --count 10 --distinct 4 > "$work/s.u32"
    "${characterize[@]}" --max-distinct 4 --trials 2 --csv "$work/grid.csv" > /dev/null
    (cd "$work" && "${characterize[@]}" --csv files.csv s.u32) > /dev/null
    expected_error="range-characterize: cannot write standard output: Bad file descriptor"
    for mode in grid files; do
      status=0
      if [ "$mode" = grid ]; then
        "${characterize[@]}" --max-distinct 4 --trials 2 --csv "$work/a.csv" >&- \
          2> "$work/err" || status=$?
        expected=$work/grid.csv
      else
        (cd "$work" && "${characterize[@]}" --csv a.csv s.u32 >&- 2> err) || status=$?
        expected=$work/files.csv
      fi
      [ "$status" = 1 ] || fail "$mode, standard output closed: exit status $status"
      [ "$(cat "$work/err")" = "$expected_error" ] || fail "$mode: standard error: $(cat "$work/err")"
      cmp -s "$work/a.csv" "$expected" || fail "$mode: the CSV holds: $(head -c 300 "$work/a.csv")"
      rm -f "$work/a.csv"
    done
    status=0
    (cd "$work" && "${characterize[@]}" --csv c.csv /nonexistent s.u32 > out 2>&-) || status=$?
    [ "$status" = 1 ] || fail "standard error closed: exit status $status"
    cmp -s "$work/c.csv" "$work/files.csv" || fail "the CSV holds: $(head -c 300 "$work/c.csv")"
    ;;

  gnuplot_hang)
    # A gnuplot that never finishes is stopped after the bound (10 s) and
    # reported; the table and the CSV are whole, the old picture is kept.
    mkdir "$work/bin"
    printf '#!/bin/sh\nexec sleep 600\n' > "$work/bin/gnuplot"
    chmod +x "$work/bin/gnuplot"
    "${characterize[@]}" --max-distinct 1024 --trials 4 --csv "$work/expected.csv" > "$work/expected"
    printf 'old\n' > "$work/h.png"
    status=0
    PATH="$work/bin:$PATH" "${characterize[@]}" --max-distinct 1024 --trials 4 \
      --csv "$work/h.csv" --plot "$work/h.png" > "$work/out" 2> "$work/err" || status=$?
    [ "$status" = 1 ] || fail "exit status $status"
    [ "$(cat "$work/err")" = "range-characterize: gnuplot had not finished after 10 s, far longer than a plot takes; it was stopped" ] ||
      fail "standard error: $(cat "$work/err")"
    cmp -s "$work/out" "$work/expected" || fail "the table differs: $(cat "$work/out")"
    cmp -s "$work/h.csv" "$work/expected.csv" || fail "the CSV differs"
    [ "$(cat "$work/h.png")" = old ] || fail "the old picture was not kept"
    [ "$(ls -A "$work" | paste -sd' ')" = "bin err expected expected.csv h.csv h.png out" ] ||
      fail "files left: $(ls -A "$work")"
    ;;

  fake_gnuplot)
    "${characterize[@]}" --max-distinct 64 --trials 3 > "$work/expected"
    "${characterize[@]}" --max-distinct 64 --trials 3 --plot "$work/p.svg" > "$work/out" ||
      fail "exit status $?"
    cmp -s "$work/out" "$work/expected" || fail "the table differs: $(cat "$work/out")"
    grep -Eq '^<svg> [0-9]{4,} bytes of script' "$work/p.svg" || fail "the picture holds: $(cat "$work/p.svg")"
    printf 'old\n' > "$work/old.svg"
    for mode in fail hang; do
      status=0
      FAKE_GNUPLOT=$mode "${characterize[@]}" --max-distinct 64 --trials 3 --plot "$work/old.svg" \
        > "$work/out" 2> "$work/err" || status=$?
      [ "$status" = 1 ] || fail "$mode: exit status $status"
      said="gnuplot failed with exit status 3: line 3: undefined variable"
      [ "$mode" = hang ] && said="gnuplot had not finished after 10 s, far longer than a plot takes; it was stopped"
      [ "$(lf < "$work/err")" = "range-characterize: $said" ] || fail "$mode: standard error: $(cat "$work/err")"
      cmp -s "$work/out" "$work/expected" || fail "$mode: the table differs"
      [ "$(cat "$work/old.svg")" = old ] || fail "$mode: the old picture was not kept"
    done
    [ "$(ls -A "$work" | paste -sd' ')" = "err expected old.svg out p.svg" ] ||
      fail "files left: $(ls -A "$work")"
    ;;

  unwritable)
    # A --plot folder that does not exist fails before the grid, which
    # would take hours here: no table, and no CSV begun.
    status=0
    (cd "$work" && "${characterize[@]}" --max-distinct 16777216 --trials 65536 --csv ok.csv \
        --plot /nonexistent/x.svg > out 2> err) || status=$?
    [ "$status" = 1 ] || fail "exit status $status"
    [ "$(cat "$work/err")" = "range-characterize: cannot write '/nonexistent/x.svg': No such file or directory" ] ||
      fail "standard error: $(cat "$work/err")"
    [ "$(ls -A "$work" | paste -sd' ')" = "err out" ] && [ ! -s "$work/out" ] ||
      fail "files made: $(ls -A "$work"), standard output: $(cat "$work/out")"
    # Past the file-size limit (8 KiB) a write fails and is reported: the
    # files that were there stay whole, with no part-written one beside.
    rm "$work/err" "$work/out"
    for name in big.csv big.png; do
      printf 'old\n' > "$work/$name"
      status=0
      option=--csv
      [ "$name" = big.png ] && option=--plot
      (cd "$work" && ulimit -f 8 &&
        "${characterize[@]}" --max-distinct 1024 --trials 4 "$option" "$name" > /dev/null 2> err) ||
        status=$?
      [ "$status" = 1 ] || fail "$name over the limit: exit status $status"
      [ "$(cat "$work/err")" = "range-characterize: cannot write '$name': File too large" ] ||
        fail "$name over the limit: standard error: $(cat "$work/err")"
      [ "$(cat "$work/$name")" = old ] || fail "$name over the limit: the old file was not kept"
    done
    [ "$(ls -A "$work" | paste -sd' ')" = "big.csv big.png err" ] || fail "files left: $(ls -A "$work")"
    ;;

  *) echo "characterize.sh: unknown check $check" >&2; exit 2 ;;
esac
exit "$failed"
