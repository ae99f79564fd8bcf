#!/usr/bin/env bash
# install_dependencies.sh SCRIPT: runs scripts/install-dependencies against
# stand-ins for dpkg-query, apt-get, id and sudo, and checks what it would
# install, through what, and what it says when it cannot.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fake=$work/bin
mkdir -p "$fake" "$work/bare"
# The script runs with these alone on its PATH, so that the system's own
# sudo and apt-get, where it has them, are never found: with the stand-ins
# before them, or without them.
for tool in id env sed cat; do ln -s "$(command -v $tool)" "$work/bare/$tool"; done

cat > "$fake/dpkg-query" <<'STANDIN'
#!/bin/bash
# Prints "installed" for the packages named in $INSTALLED.
case " $INSTALLED " in *" ${!#} "*) printf installed ;; *) exit 1 ;; esac
STANDIN
cat > "$fake/apt-get" <<'STANDIN'
#!/bin/bash
echo "apt-get $*" >> "$CALLS"
STANDIN
cat > "$fake/sudo" <<'STANDIN'
#!/bin/bash
echo sudo >> "$CALLS"
exec "$@"
STANDIN
cat > "$fake/id" <<'STANDIN'
#!/bin/bash
echo "$USER_ID"
STANDIN
chmod +x "$fake"/*

build=$(bash "$script" --list)
all=$(bash "$script" --list all)
failed=0
check() {  # check NAME CONDITION...
  local name=$1; shift
  if ! "$@"; then
    echo "$name: failed: $*"
    echo "  said: $(cat "$work/said")"
    echo "  calls: $(cat "$work/calls" 2> /dev/null)"
    failed=1
  fi
}
# run PATH USER_ID INSTALLED ARGS...: the script's status in $status.
run() {
  local path=$1 user_id=$2 installed=$3; shift 3
  rm -f "$work/calls"
  status=0
  PATH=$path USER_ID=$user_id INSTALLED=$installed CALLS=$work/calls \
    "$BASH" "$script" "$@" > "$work/said" 2>&1 < /dev/null || status=$?
}
said() { grep -qF -- "$1" "$work/said"; }
called() { grep -qxF -- "$1" "$work/calls" 2> /dev/null; }
not() { ! "$@"; }

check "the build group holds valgrind" grep -qx valgrind <<< "$build"
check "all holds every group" grep -qx clang-tidy <<< "$all"
check "all holds the cross compilers" grep -qx g++-aarch64-linux-gnu <<< "$all"
check "build is part of all" bash -c '[ -z "$(comm -23 <(sort <<< "$1") <(sort <<< "$2"))" ]' _ "$build" "$all"

run "$fake:$work/bare" 0 "$(echo $build)"
check "all installed: exit 0" test "$status" = 0
check "all installed: nothing run" test ! -e "$work/calls"

run "$fake:$work/bare" 0 "$(echo $build | sed 's/ valgrind / /')"
check "root: exit 0" test "$status" = 0
check "root: says what it installs" said "installing valgrind"
check "root: installs only what is missing" called "apt-get install -y -q --no-remove valgrind"
check "root: no sudo" not called sudo

run "$fake:$work/bare" 1000 ""
check "user with sudo: exit 0" test "$status" = 0
check "user with sudo: through sudo" called sudo
check "user with sudo: installs the group" called "apt-get install -y -q --no-remove $(echo $build)"

rm "$fake/sudo"
run "$fake:$work/bare" 1000 ""
check "user without sudo: exit 1" test "$status" = 1
check "user without sudo: prints the command" said "apt-get install -y --no-remove $(echo $build)"
check "user without sudo: installs nothing" test ! -e "$work/calls"

run "$work/bare" 0 ""
check "no apt-get: exit 1" test "$status" = 1
check "no apt-get: names the packages" said "$(echo $build)"

run "$fake:$work/bare" 0 "" nonsense
check "unknown group: exit 2" test "$status" = 2
check "unknown group: named" said "unknown group 'nonsense'"
exit "$failed"
