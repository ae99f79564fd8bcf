#!/usr/bin/env bash
# missing_dependency.sh SOURCE_DIR: configures the project without a
# dependency. Natively that must fail and name the dependency script; cross-
# compiling with the mingw toolchain file alone (no preset) must succeed and
# leave out what needs the missing libraries.
set -uo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

for package in GTest CLI11; do
  status=0
  cmake -S "$source" -B "$work/native-$package" -DCMAKE_DISABLE_FIND_PACKAGE_$package=ON \
    > "$work/said" 2>&1 || status=$?
  if [ "$status" = 0 ] || ! grep -q 'scripts/install-dependencies' "$work/said"; then
    echo "native configure without $package: status $status, said:"; cat "$work/said"; failed=1
  fi
done

if command -v x86_64-w64-mingw32-g++ > /dev/null; then
  status=0
  cmake -S "$source" -B "$work/mingw" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/mingw-w64-x86_64.cmake" \
    > "$work/said" 2>&1 || status=$?
  if [ "$status" != 0 ] || ! grep -q 'CLI11 not found for the target: u32stream' "$work/said"; then
    echo "mingw toolchain file alone: status $status, said:"; cat "$work/said"; failed=1
  fi
fi
exit "$failed"
