# The part of the tools' bash completion that both programs share: what an
# option word names, and which options are still to be offered. It opens
# each installed script, so that each loads alone.

# _range_estimate_option_name WORD OPTIONS: the option of OPTIONS that WORD
# names, whole or by a unique prefix of a long name, as the programs take
# it; nothing when it names none, or several.
_range_estimate_option_name() {
  local name=$1 match
  if [[ " $2 " == *" $name "* ]]; then
    echo "$name"
    return
  fi
  [[ $name == --?* ]] || return 0
  mapfile -t match < <(compgen -W "$2" -- "$name")
  ((${#match[@]} == 1)) && echo "${match[0]}"
  return 0
}

# _range_estimate_untaken FIRST OPTIONS VALUED: from words[FIRST] to the
# word before the cursor, sets untaken to the options of OPTIONS not given
# yet (each is taken once), and value_of to the option of VALUED (those that
# take a value) whose value is being completed. The word after such an
# option, when it has no "=", is its value. Returns 1 after --help, -h or
# --version, which end the line, and 2 after "--", past which every word
# is an operand.
# shellcheck disable=SC2154,SC2034 # the caller's words, cword, split, prev
_range_estimate_untaken() {
  local i name all="$2 -h --help --version"
  untaken=" $2 " value_of=""
  for ((i = $1; i < cword; i++)); do
    [[ ${words[i]} == -- ]] && return 2
    name=$(_range_estimate_option_name "${words[i]%%=*}" "$all")
    case $name in
      '') continue ;;
      -h | --help | --version) return 1 ;;
    esac
    untaken=${untaken/ "$name" / }
    if [[ " $3 " == *" $name "* && ${words[i]} != *=* ]]; then
      ((++i == cword)) && value_of=$name
    fi
  done
  if [[ $split == true ]]; then
    value_of=$(_range_estimate_option_name "$prev" "$3")
  fi
  return 0
}

