# bash completion for u32stream: its subcommands, their options, and the
# values of --order, --layout, --input and --output.

_u32stream() {
  # shellcheck disable=SC2034 # set by _init_completion
  local cur prev words cword split
  # -n : keeps "clusters:C" one word, the value of --layout, where readline
  # would make it three: "clusters", ":" and "C".
  _init_completion -s -n : || return

  if ((cword == 1)); then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '-h --help --version' -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W 'encode decode generate info' -- "$cur")
    fi
    return
  fi

  # The subcommand's options, and those of them that take a value.
  local options valued
  case ${words[1]} in
    encode) options='--reference --input' valued=$options ;;
    decode) options='--output' valued=$options ;;
    generate)
      options='--count --distinct --min --max --seed --order --layout'
      valued=$options
      ;;
    info) options='--check --json' valued='' ;;
    *) return ;;
  esac
  local untaken value_of
  _range_estimate_untaken 2 "$options" "$valued" || return

  case $value_of in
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
    ?*) return ;; # a number
  esac
  [[ $split == true ]] && return
  mapfile -t COMPREPLY < <(compgen -W "$untaken -h --help --version" -- "$cur")
}
complete -F _u32stream u32stream
