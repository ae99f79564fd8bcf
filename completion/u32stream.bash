# bash completion for u32stream: its subcommands, their options, and the
# values of --order, --layout, --input and --output.

# _u32stream_meant WORD OPTION...: the option WORD stands for, as u32stream
# takes it: the option itself, or the one option it is a prefix of.
_u32stream_meant() {
  local word=$1 option found=""
  shift
  [[ $word == --?* ]] || return
  for option; do
    if [[ $option == "$word" ]]; then
      echo "$option"
      return
    fi
    if [[ $option == "$word"* ]]; then
      [[ -n $found ]] && return
      found=$option
    fi
  done
  echo "$found"
}

_u32stream() {
  local cur prev words cword split
  # -n : keeps "clusters:C" one word, the value of --layout, where readline
  # would make it three: "clusters", ":" and "C".
  _init_completion -s -n : || return

  local options=""
  case ${words[1]} in
    encode) options='--reference --input' ;;
    decode) options='--output' ;;
    generate) options='--count --distinct --min --max --seed --order --layout' ;;
    info) options='--check --json' ;;
  esac
  # shellcheck disable=SC2086 # the options are words
  case $(_u32stream_meant "$prev" $options) in
    --order)
      mapfile -t COMPREPLY < <(compgen -W 'random sorted runs' -- "$cur")
      return
      ;;
    --input | --output)
      mapfile -t COMPREPLY < <(compgen -W 'text raw' -- "$cur")
      return
      ;;
    --layout)
      # After "clusters:" comes the number of clusters, typed by the user;
      # so no candidate holds a colon after $cur, and none needs trimming
      # to what readline takes for the word (the part after the colon).
      [[ $cur == *:* ]] && return
      mapfile -t COMPREPLY < <(compgen -W 'spread outlier clusters:' -- "$cur")
      [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *: ]] && compopt -o nospace
      return
      ;;
    --count | --distinct | --min | --max | --seed | --reference)
      return
      ;;
  esac
  [[ $split == true ]] && return

  if ((cword == 1)); then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W 'encode decode generate info' -- "$cur")
    fi
    return
  fi
  [[ -n $options ]] || return

  # Each option is taken once, however short it was written; those already
  # on the line are not offered.
  local i word
  for ((i = 2; i < cword; i++)); do
    # shellcheck disable=SC2086 # the options are words
    word=$(_u32stream_meant "${words[i]%%=*}" $options)
    [[ -n $word ]] && options=" $options " && options=${options/ $word / }
  done
  mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
}
complete -F _u32stream u32stream
