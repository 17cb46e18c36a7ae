# The per-state runs of states.sh and deadline.sh, sourced by both:
#   emu_runs PLUGIN.c MODE
# builds the qemu plugin PLUGIN.c into $tmp, then runs, $jobs at once under
# qemu-arm with it, the start-up alone ($tmp/start.log) and
# `brick_figures MODE $states I 2000000` for each state I < $n (the plugin's
# log in $tmp/I.log, the program's output in $tmp/I.out). Needs here,
# figures, states, tmp, n and jobs set.
emu_runs() {
    gcc -shared -fPIC -O2 -o "$tmp/libp.so" "$here/$1"
    export figures states tmp mode=$2
    run() { # state number, or "start" for the start-up alone
        if [ "$1" = start ]; then
            qemu-arm -cpu arm926 -r 2.6.33 -plugin "$tmp/libp.so" -d plugin -D "$tmp/start.log" "$figures" solve0 0 >/dev/null
        else
            qemu-arm -cpu arm926 -r 2.6.33 -plugin "$tmp/libp.so" -d plugin -D "$tmp/$1.log" \
                "$figures" "$mode" "$states" "$1" 2000000 >"$tmp/$1.out"
        fi
    }
    export -f run
    { echo start; seq 0 $((n - 1)); } | xargs -P "$jobs" -I{} bash -c 'run {}'
}
