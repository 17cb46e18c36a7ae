# Sourced by the soak scripts: a directory of the run's own (removed at the
# end) with copies of both programs, so a rebuild meanwhile does not end the
# run; the daemon's copy under a command word of its own, as a start stops
# every process listed under its word and other runs or tests may be running;
# the VM stand-in "./lms2012" in that directory, and a "ps" first on PATH
# that lists no other "./lms2012", so only this one's priority is changed.
#
#   soak_setup BUILD_DIR PREFIX   sets build, dir, name, robot, vm; pid stays ""
soak_setup() {
    build=$(cd "$1" && pwd)
    dir=$(mktemp -d "${TMPDIR:-/tmp}/$2-XXXXXX")
    name=tqxsk$$
    cp "$build/host/tqxsolver" "$dir/$name"
    cp "$build/robot/tqxrobot" "$dir/tqxrobot"
    robot=$dir/tqxrobot
    pid=""
    vm=""
    trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; [ -n "$vm" ] && kill -KILL "$vm" 2>/dev/null; rm -rf "$dir"' EXIT
    local mark=3600.$$
    (cd "$dir" && exec -a ./lms2012 sleep "$mark") &
    vm=$!
    disown "$vm"
    mkdir "$dir/bin"
    cat >"$dir/bin/ps" <<END_PS
#!/bin/sh
$(command -v ps) "\$@" | awk -v m=$mark 'index(\$0, " ./lms2012") && !index(\$0, m) { next } { print }'
END_PS
    chmod +x "$dir/bin/ps"
    export PATH="$dir/bin:$PATH"
}
