#!/usr/bin/env bash
# check_package.sh [BUILD_DIR]: lints the manual pages, checks the Debian
# changelog and copyright file against the project, makes the release
# packages and checks the .deb: its control fields, its files, lintian's
# verdict (pedantic, every tag shown), its programs' hardening, and that the
# range-estimate inside it runs on the shipped example.
set -euo pipefail
build=${1:-build/release}
failed=0
fail() { echo "package check: $*"; failed=1; }

for page in "$build"/man/*.1; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
done

# The changelog's latest entry is the version project() gives; the copyright
# file carries LICENSE's holder and text.
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "$changelog_version" = "$project_version" ] ||
  fail "packaging/changelog's latest entry is $changelog_version, project() says $project_version"
holder=$(sed -n 's/^Copyright (c) //p' LICENSE)
grep -qxF "Copyright: $holder" packaging/copyright ||
  fail "packaging/copyright has no 'Copyright: $holder' as LICENSE has"
cmp -s <(sed -n '/^Permission/,$p' LICENSE) \
       <(sed -n '/^ Permission/,$p' packaging/copyright | sed 's/^ //; s/^\.$//') ||
  fail "packaging/copyright's license text is not LICENSE's"

rm -rf "$build/packages"
# The release package preset's generators, for whichever build was given.
(cd "$build" && cpack -G "DEB;TGZ" > /dev/null)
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
            ./usr/share/man/man1/range-estimate.1.gz ./usr/share/man/man1/u32stream.1.gz \
            ./usr/share/man/man1/range-characterize.1.gz \
            ./usr/share/doc/range-estimate/copyright ./usr/share/doc/range-estimate/changelog.gz \
            ./usr/share/bash-completion/completions/u32stream \
            ./usr/share/bash-completion/completions/range-characterize \
            ./usr/share/doc/range-estimate/README.md \
            ./usr/share/lintian/overrides/range-estimate; do
  grep -qxF "$file" <<< "$listing" || fail "$file is not in the .deb"
done
# Debian's copyright file is the .deb's one licence file; the .tar.gz keeps LICENSE.
! grep -qxF ./usr/share/doc/range-estimate/LICENSE <<< "$listing" ||
  fail "the .deb holds LICENSE beside its copyright file"

# Debian's own checks of a package, pedantic and informational tags
# included: any tag at all fails, and is shown.
tags=$(lintian --pedantic --display-info "$deb" 2>&1 | grep -v "running with root privileges" || true)
[ -z "$tags" ] || fail "lintian --pedantic -I finds in $(basename "$deb"):"$'\n'"$tags"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
cmp -s <(gzip -dc "$root/usr/share/doc/range-estimate/changelog.gz") packaging/changelog ||
  fail "the .deb's changelog.gz is not packaging/changelog"
# Built hardened, as Debian's own packages are, and stripped of .comment.
for program in "$root"/usr/bin/*; do
  name=${program#"$root"}
  [[ "$(readelf -d "$program")" =~ FLAGS[^$'\n']*BIND_NOW ]] || fail "$name is not linked with -z now"
  [[ "$(readelf -lW "$program")" == *GNU_RELRO* ]] || fail "$name has no read-only relocations"
  [[ "$(readelf -SW "$program")" != *.comment* ]] || fail "$name keeps its .comment section"
done
output=$("$root/usr/bin/range-estimate" < examples/three-values.u32)
[ "$output" = $'Out: 3.00\nCorrect: 2' ] || fail "the packaged range-estimate printed '$output'"

archive=$(tar -tzf "$build"/packages/*.tar.gz)
grep -q '/bin/range-estimate$' <<< "$archive" || fail "the .tar.gz holds no bin/range-estimate"
grep -q '/share/doc/range-estimate/LICENSE$' <<< "$archive" || fail "the .tar.gz holds no LICENSE"
# Lintian's overrides are the .deb's alone: not in the .tar.gz, nor put by
# a plain install anywhere.
! grep -q '/share/lintian' <<< "$archive" || fail "the .tar.gz holds lintian's overrides"
installed=$(mktemp -d)
cmake --install "$build" --prefix "$installed" > /dev/null
[ ! -e "$installed/share/lintian" ] || fail "cmake --install puts lintian's overrides in its prefix"
rm -rf "$installed"

[ "$failed" = 0 ] && echo "package check: $(basename "$deb") and its .tar.gz are sound"
exit "$failed"
