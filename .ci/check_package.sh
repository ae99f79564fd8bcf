#!/usr/bin/env bash
# check_package.sh [BUILD_DIR]: lints the manual pages, makes the release
# packages and checks the .deb: its control fields, its files, and that the
# range-estimate inside it runs on the shipped example.
set -euo pipefail
build=${1:-build/release}
failed=0
fail() { echo "package check: $*"; failed=1; }

for page in "$build"/man/*.1; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
done

rm -rf "$build/packages"
cpack --preset release > /dev/null
deb=$(ls "$build"/packages/*.deb)
version=$("$build/src/range-estimate" --version)
version=${version#range-estimate }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = range-estimate ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[[ "$(field Depends)" == *libc6* ]] || fail "Depends, from shlibdeps, is '$(field Depends)'"
[ -n "$(field Description)" ] || fail "no Description"
[ "$(field Recommends)" = gnuplot-nox ] || fail "Recommends is '$(field Recommends)'"

listing=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for file in ./usr/bin/range-estimate ./usr/bin/u32stream ./usr/bin/range-characterize \
            ./usr/share/man/man1/range-estimate.1 ./usr/share/man/man1/u32stream.1 \
            ./usr/share/man/man1/range-characterize.1 \
            ./usr/share/bash-completion/completions/u32stream \
            ./usr/share/bash-completion/completions/range-characterize \
            ./usr/share/doc/range-estimate/LICENSE ./usr/share/doc/range-estimate/README.md; do
  grep -qxF "$file" <<< "$listing" || fail "$file is not in the .deb"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
output=$("$root/usr/bin/range-estimate" < examples/three-values.u32)
[ "$output" = $'Out: 3.00\nCorrect: 2' ] || fail "the packaged range-estimate printed '$output'"

tar -tzf "$build"/packages/*.tar.gz | grep -q '/bin/range-estimate$' ||
  fail "the .tar.gz holds no bin/range-estimate"

[ "$failed" = 0 ] && echo "package check: $(basename "$deb") and its .tar.gz are sound"
exit "$failed"
