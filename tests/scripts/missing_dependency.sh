#!/usr/bin/env bash
# missing_dependency.sh SOURCE_DIR: configures the project without a
# dependency. Natively that must fail and name the dependency script; cross-
# compiling with the mingw toolchain file alone (no preset) must succeed and
# leave out what needs the missing libraries, unless the build requires every
# dependency, as the Linux cross presets do.
set -uo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# expect_failure NAME PATTERN CMAKE-ARGUMENTS...: configuring must fail and
# say PATTERN.
expect_failure() {
  local name=$1 pattern=$2; shift 2
  status=0
  (cd "$source" && cmake "$@") > "$work/said" 2>&1 || status=$?
  if [ "$status" = 0 ] || ! grep -q -- "$pattern" "$work/said"; then
    echo "$name: status $status, said:"; cat "$work/said"; failed=1
  fi
}

for package in GTest; do
  expect_failure "native configure without $package" 'scripts/install-dependencies' \
    -S . -B "$work/native-$package" -DCMAKE_DISABLE_FIND_PACKAGE_$package=ON
done
expect_failure "native configure without bash-completion" 'scripts/install-dependencies' \
  -S . -B "$work/native-bash-completion" -DRANGE_ESTIMATE_BASH_COMPLETION="$work/none"

if command -v x86_64-w64-mingw32-g++-posix > /dev/null; then
  status=0
  cmake -S "$source" -B "$work/mingw" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/mingw-w64-x86_64.cmake" \
    > "$work/said" 2>&1 || status=$?
  if [ "$status" != 0 ] || ! grep -q 'GoogleTest not found for the target: the unit tests are left out' "$work/said"; then
    echo "mingw toolchain file alone: status $status, said:"; cat "$work/said"; failed=1
  fi
  expect_failure "mingw toolchain file, every dependency required" \
    'GoogleTest not found' -S . -B "$work/mingw-required" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DRANGE_ESTIMATE_REQUIRE_DEPENDENCIES=ON
fi

expect_failure "GoogleTest sources missing" 'GoogleTest sources in' \
  -S . -B "$work/no-gtest-sources" -DRANGE_ESTIMATE_GTEST_SOURCE_DIR="$work/none"
if command -v s390x-linux-gnu-g++ > /dev/null && command -v qemu-s390x > /dev/null; then
  expect_failure "linux-s390x preset without GoogleTest's sources" 'GoogleTest sources' \
    --preset linux-s390x -B "$work/s390x" -DRANGE_ESTIMATE_GTEST_SOURCE_DIR="$work/none"
fi
exit "$failed"
