# The options and choices a program's --help lists, for the tests that hold
# the completion and the manual pages to it; sourced, not run.

# shellcheck shell=bash

# help_options HELP: the options HELP lists, one a line, sorted: the names
# in the first column of its option lines ("  -h, --help", "      --min=N"),
# not those its prose mentions.
help_options() {
  sed -nE 's/^ {2,6}(-[^ ].*)$/\1/p' <<< "$1" | sed -E 's/  .*//' |
    grep -oE -- '(^|[ ,])--?[[:alnum:]][[:alnum:]-]*' | tr -d ' ,' | sort -u
}

# help_value_options HELP: those of its options that take a value
# ("--min=N"), one a line, sorted.
help_value_options() {
  sed -nE 's/^ {2,6}(-[^ ]*=[^ ]*)( .*)?$/\1/p' <<< "$1" | sed -E 's/=.*//; s/.*[ ,]//' | sort -u
}

# help_choices HELP OPTION: the names OPTION's line of HELP gives as its
# values, "(random, sorted, runs; default: random)", one a line; nothing for
# an option whose values are not names.
help_choices() {
  local line facts
  line=$(grep -E -- "^ {2,6}(-[[:alnum:]], )?$2=" <<< "$1") || return 0
  facts=$(sed -nE 's/.*\(([^()]*)\)\.?$/\1/p' <<< "$line")
  facts=${facts%%;*}
  grep -qxE '[[:alnum:]:]+(, [[:alnum:]:]+)+' <<< "$facts" || return 0
  tr -s ', ' '\n' <<< "$facts"
}
