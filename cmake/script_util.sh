# Sourced by the repository's scripts: their --help, one clear line for a
# wrong folder, file or number, and progress lines on standard error.
#
#   script_help USAGE "$@"     prints USAGE and exits 0 when -h or --help is
#                              among the arguments
#   need_dir WHAT DIR          a directory, else "script: WHAT DIR: ..." and exit 2
#   need_file WHAT FILE        a readable file, likewise
#   need_built DIR PROG...     DIR/PROG executable for each, else exit 1
#   need_number NAME V LO HI   V a decimal number LO..HI, else exit 2
#   progress_start TOTAL WHAT  then progress_step DONE: at most one line a second,
#                              "script: WHAT DONE of TOTAL (P %), S s, about L s left"
script_name=${0##*/}
script_name=${script_name%.sh}

script_help() {
    local usage=$1 a
    shift
    for a in "$@"; do
        case $a in -h | --help) printf '%s\n' "$usage"; exit 0 ;; esac
    done
}

script_fail() { # status, message
    echo "$script_name: $2 (--help for the options)" >&2
    exit "$1"
}

need_dir() {
    [ -e "$2" ] || script_fail 2 "$1 $2: no such directory"
    [ -d "$2" ] || script_fail 2 "$1 $2: not a directory"
}

need_file() {
    [ -e "$2" ] || script_fail 2 "$1 $2: no such file"
    [ -f "$2" ] && [ -r "$2" ] || script_fail 2 "$1 $2: not a readable file"
}

need_built() {
    local dir=$1 p
    shift
    for p in "$@"; do
        [ -x "$dir/$p" ] || { echo "$script_name: $dir/$p not built (build it, or name another build directory)" >&2; exit 1; }
    done
}

need_number() {
    [[ $2 =~ ^[0-9]+$ ]] && [ "${#2}" -le 9 ] && [ "$2" -ge "$3" ] && [ "$2" -le "$4" ] ||
        script_fail 2 "bad $1 $2: a number $3..$4"
}

progress_start() {
    progress_total=$1 progress_what=$2 progress_t0=$SECONDS progress_next=$((SECONDS + 1))
}

progress_step() {
    local done=$1 s=$((SECONDS - progress_t0)) left=""
    [ "$SECONDS" -ge "$progress_next" ] || return 0
    progress_next=$((SECONDS + 1))
    [ "$done" -gt 0 ] && [ "$done" -lt "$progress_total" ] &&
        left=", about $(((s * (progress_total - done) + done / 2) / done)) s left"
    echo "$script_name: $progress_what $done of $progress_total ($((progress_total > 0 ? 100 * done / progress_total : 100)) %), $s s$left" >&2
}
