#include "host/daemon.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "cube/error.h"
#include "host/commands.h"
#include "host/exchange.h"
#include "host/process.h"

void default_sighup()
{
    signal(SIGHUP, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
}

int stop_running_copies(const char* self)
{
    int stopped = -1;
    for (int p; (p = find_pid(self)) >= 0;) {
        // A process that may not be signalled would be listed for ever.
        if (kill(p, SIGHUP) != 0 && errno == EPERM)
            break;
        usleep(1000000);
        stopped = p;
    }
    return stopped;
}

// Reopens a standard stream on a log file; on failure on /dev/null, so the
// stream stays usable. Line-buffered: the log is readable while the daemon runs.
static void reopen_log(FILE* stream, const char* fname, char* buf)
{
    if (!freopen(fname, "w", stream) && !freopen("/dev/null", "w", stream))
        return;
    setvbuf(stream, buf, _IOLBF, 8192);
}

void detach(const char* self)
{
    const pid_t pid = fork();
    if (pid < 0)
        exit(-1);
    if (pid > 0)
        exit(0);
    const std::string path = self;
    const size_t cut = path.rfind('/');
    if (cut != std::string::npos && chdir(path.substr(0, cut).c_str()) != 0) {
        // Ignored: an empty directory part ("/tqxsolver") keeps the current one.
    }
    static char err_buf[8192], out_buf[8192];
    reopen_log(stderr, err_fname, err_buf);
    reopen_log(stdout, out_fname, out_buf);
    if (!freopen("/dev/null", "r", stdin)) {
        // Ignored: the daemon never reads standard input.
    }
    for (int fd = 3; fd <= 29; fd++)
        close(fd);
}

void print_banner(const char* self, int stopped)
{
    printf("Torquelix\n");
    printf("=========\n");
    printf("Cube solver for the robot brick\n");
    printf("https://tqxsolver.example.org/\n\n");
    printf("Source $Revision: 7375 $\n");
    printf("Executable program %s\n", self);
    printf("Solve time %dms\n", solve_time);
    if (stopped != -1)
        printf("Stopped process: %d\n", stopped);
}

void find_vm()
{
    usleep(1000000);
    vm_pid = find_pid(vm_name);
    if (vm_pid < 0)
        return;
    printf("PID %d\n", vm_pid);
    // A copy stopped or killed during a solve left it at 19.
    restore_priority();
}

int next_command()
{
    int cmd = 1;
    // Odd values, the solver's own responses among them, mean idle.
    while (cmd & 1) {
        usleep(100000);
        cmd = read_cmd();
    }
    return cmd;
}

void serve(int cmd, solver_state& st)
{
    nsrand();
    switch (cmd) {
    case command::ping:
        cmd_ping();
        break;
    case command::pattern:
        cmd_pattern();
        break;
    case command::scramble:
        cmd_scramble(st);
        break;
    case command::scan:
        cmd_scan(st);
        break;
    default:
        cmd_unrecognised();
    }
}

void cmd_ping()
{
    tx_rsp(response::done);
}

void cmd_pattern()
{
    read_moves();
}

void cmd_unrecognised()
{
    tx_rsp(response::unrecognised);
    error("unrecognised command");
}
