# bash completion for range-characterize: its options, the shape names of
# --shapes, and file names.

# _range_characterize_meant WORD: the option WORD stands for, as
# range-characterize takes it: the option itself, or the one option it is
# a prefix of.
_range_characterize_meant() {
  local word=$1 option found=""
  [[ $word == --?* ]] || return
  for option in --shapes --max-distinct --ratio --trials --seed --jobs --plot --csv --json; do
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

_range_characterize() {
  # shellcheck disable=SC2034 # set by _init_completion
  local cur prev words cword split
  _init_completion -s || return

  case $(_range_characterize_meant "$prev") in
    --shapes)
      # A comma-separated list: complete its last name, offering only the
      # shapes not named before it.
      local given=${cur%"${cur##*,}"} shapes=' ' name
      for name in dense spread2 spread16 spread256 full outlier clusters4; do
        [[ ,$given == *,$name,* ]] || shapes+="$name "
      done
      mapfile -t COMPREPLY < <(compgen -P "$given" -W "$shapes" -- "${cur##*,}")
      return
      ;;
    --plot)
      _filedir 'svg|png'
      return
      ;;
    --csv | --json)
      _filedir
      return
      ;;
    --max-distinct | --ratio | --trials | --seed | --jobs)
      return
      ;;
  esac
  [[ $split == true ]] && return

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--shapes --max-distinct --ratio
      --trials --seed --jobs --plot --csv --json --help --version' -- "$cur")
    return
  fi
  _filedir
}
complete -F _range_characterize range-characterize
