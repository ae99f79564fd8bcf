# bash completion for range-characterize: its options, the shape names of
# --shapes, and file names.

_range_characterize() {
  # shellcheck disable=SC2034 # set by _init_completion
  local cur prev words cword split
  _init_completion -s || return

  local options='--shapes --max-distinct --ratio --trials --seed --jobs --plot --csv --json'
  local untaken value_of
  _range_estimate_untaken 1 "$options" "$options"
  case $? in
    1) return ;;
    2)
      _filedir
      return
      ;;
  esac

  case $value_of in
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
    ?*) return ;; # a number
  esac
  [[ $split == true ]] && return

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$untaken -h --help --version" -- "$cur")
    return
  fi
  _filedir
}
complete -F _range_characterize range-characterize
