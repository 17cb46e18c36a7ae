#include "host/daemon.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cube/error.h"
#include "host/commands.h"
#include "host/exchange.h"
#include "host/files.h"
#include "host/process.h"

void default_signals()
{
    signal(SIGHUP, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// Index of p among the stuck copies, -1 when it is not one.
static int stuck_index(int p, const start_report& r)
{
    for (int i = 0; i < r.n_stuck; i++)
        if (r.stuck[i] == p)
            return i;
    return -1;
}

int stop_copy(int p, start_report& r)
{
    // A copy stopped (SIGSTOP) or in an uninterruptible wait keeps SIGHUP
    // pending: after three, SIGKILL, which ends a stopped one at once and
    // one in the wait as soon as the wait ends.
    bool permitted = true;
    for (int i = 0; i < max_hups && permitted && alive(p); i++) {
        permitted = kill(p, SIGHUP) == 0 || errno != EPERM;
        if (permitted)
            usleep(hup_wait_us);
    }
    if (permitted && alive(p)) {
        kill(p, SIGKILL);
        for (int i = 0; i < kill_polls && alive(p); i++)
            usleep(kill_poll_us);
    }
    if (!alive(p)) {
        r.stopped = p;
        return copy_gone;
    }
    if (stuck_index(p, r) < 0 && r.n_stuck < start_report::max_stuck) {
        r.stuck[r.n_stuck] = p;
        r.killed[r.n_stuck++] = permitted;
    }
    return permitted ? copy_killed : copy_not_permitted;
}

// True when the files `a` and `b` hold the same bytes.
static bool same_content(const char* a, const char* b)
{
    const int fa = open(a, O_RDONLY | O_CLOEXEC);
    const int fb = fa < 0 ? -1 : open(b, O_RDONLY | O_CLOEXEC);
    struct stat sa, sb;
    bool same = fb >= 0 && fstat(fa, &sa) == 0 && fstat(fb, &sb) == 0 && sa.st_size == sb.st_size;
    static char ba[4096], bb[4096];
    while (same) {
        const ssize_t na = read(fa, ba, sizeof ba);
        if (na <= 0) {
            same = na == 0;
            break;
        }
        ssize_t nb = 0;
        while (nb < na) {
            const ssize_t got = read(fb, bb + nb, size_t(na - nb));
            if (got <= 0)
                break;
            nb += got;
        }
        same = nb == na && memcmp(ba, bb, size_t(na)) == 0;
    }
    if (fa >= 0)
        close(fa);
    if (fb >= 0)
        close(fb);
    return same;
}

// True when the file `path` (a full path) lies in the working directory.
static bool in_working_directory(const std::string& path)
{
    const size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        return false;
    struct stat there, here;
    return stat(cut == 0 ? "/" : path.substr(0, cut).c_str(), &there) == 0 && stat(".", &here) == 0
        && there.st_dev == here.st_dev && there.st_ino == here.st_ino;
}

// The target of the link `link` ("/proc/PID/exe"), empty when it cannot be read.
static std::string link_target(const char* link)
{
    static char buf[4096];
    const ssize_t n = readlink(link, buf, sizeof buf);
    return n > 0 && size_t(n) < sizeof buf ? std::string(buf, size_t(n)) : std::string();
}

// True when the process `pid` runs this program: its executable is our
// own file, or a copy of it (the same bytes under another name), or the file
// that our path named before it was replaced (an upgrade: removed and copied
// anew, or moved over), in this directory.
static bool runs_this_program(int pid)
{
    char exe[40];
    snprintf(exe, sizeof exe, "/proc/%d/exe", pid);
    struct stat theirs, ours;
    if (stat(exe, &theirs) != 0 || stat("/proc/self/exe", &ours) != 0)
        return false;
    if (theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino)
        return true;
    // A replaced file has no name left, and the kernel marks its old one.
    const std::string own = link_target("/proc/self/exe");
    if (theirs.st_nlink == 0 && !own.empty() && link_target(exe) == own + " (deleted)"
        && in_working_directory(own))
        return true;
    return same_content(exe, "/proc/self/exe");
}

// A copy of this program: listed under its command word `self` with that
// word its argv[0] (a name in braces before it, or the word later in the
// arguments, is some other program), or running this program's executable.
static bool is_copy(int pid, const char* self)
{
    return has_command(pid, self) || runs_this_program(pid);
}

void stop_running_copies(const char* self, start_report& r)
{
    for (int p; (p = find_pid(self, r.stuck, r.n_stuck, is_copy)) >= 0;)
        if (stop_copy(p, r) != copy_gone && stuck_index(p, r) < 0)
            break; // no room to pass over more
}

void enter_directory(const char* self)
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
    if (!freopen("/dev/null", "r", stdin)) {
        // Ignored: the daemon never reads standard input.
    }
    close_inherited();
}

void close_inherited()
{
    // The descriptors are listed first and closed after, since the listing
    // holds one of its own. Without /proc, every number below the soft
    // limit (capped: a limit of millions would cost a second of calls).
    static int fds[1024];
    int n = 0;
    bool listed = false;
    if (DIR* d = opendir("/proc/self/fd")) {
        listed = true;
        const int own = dirfd(d);
        while (const dirent* e = readdir(d)) {
            char* end;
            const long fd = strtol(e->d_name, &end, 10);
            if (*end || end == e->d_name || fd <= 2 || fd == own)
                continue;
            if (n == int(sizeof fds / sizeof fds[0])) {
                listed = false; // too many to list: close by number as well
                break;
            }
            fds[n++] = int(fd);
        }
        closedir(d);
    }
    for (int i = 0; i < n; i++)
        close(fds[i]);
    if (listed)
        return;
    rlimit lim;
    rlim_t top = getrlimit(RLIMIT_NOFILE, &lim) == 0 ? lim.rlim_cur : 1024;
    if (top == RLIM_INFINITY || top > 65536)
        top = 65536;
    for (int fd = 3; fd < int(top); fd++)
        close(fd);
}

// The directory's lock: its descriptor (-1 when it could not be opened or
// the file system has no locks) and whether the daemon holds it.
static int dir_fd = -1;
static bool dir_locked = false;

// The process holding the flock of the directory `fd`, when it is a copy
// (is_copy) serving it (its working directory the directory); -1 when there
// is none or it cannot be told. The lock's PID is the process that took it;
// a copy takes it after its fork, and its children exec "ps" at once with
// the descriptor closed, so the PID is the holder's.
static int lock_holder(int fd, const char* self)
{
    struct stat dir;
    if (fstat(fd, &dir) != 0)
        return -1;
    FILE* f = fopen("/proc/locks", "re");
    if (!f)
        return -1;
    int holder = -1;
    char line[256];
    while (holder < 0 && fgets(line, sizeof line, f)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line
        // has "->" after the number. The device is compared through the
        // holder's working directory: /proc/locks and stat may name it differently.
        char kind[16];
        int pid;
        unsigned maj, min;
        unsigned long long ino;
        if (sscanf(line, "%*d: %15s %*s %*s %d %x:%x:%llu", kind, &pid, &maj, &min, &ino) != 5
            || strcmp(kind, "FLOCK") != 0 || ino != dir.st_ino || pid <= 0 || pid == getpid())
            continue;
        char cwd[40];
        snprintf(cwd, sizeof cwd, "/proc/%d/cwd", pid);
        struct stat st;
        if (stat(cwd, &st) == 0 && st.st_dev == dir.st_dev && st.st_ino == dir.st_ino && is_copy(pid, self))
            holder = pid;
    }
    fclose(f);
    return holder;
}

bool claim_directory(const char* self, start_report& r)
{
    dir_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0)
        return true; // as without the lock
    // A holder that cannot be told is given 2 s: a copy that is just ending.
    for (int unknown = 0;;) {
        if (flock(dir_fd, LOCK_EX | LOCK_NB) == 0) {
            dir_locked = true;
            return true;
        }
        if (errno != EWOULDBLOCK) {
            close(dir_fd);
            dir_fd = -1;
            return true;
        }
        const int p = lock_holder(dir_fd, self);
        if (p < 0) {
            if (++unknown > max_unknown_holder)
                return false;
            usleep(holder_poll_us);
            continue;
        }
        const int i = stuck_index(p, r);
        const int outcome = i >= 0 ? (r.killed[i] ? copy_killed : copy_not_permitted) : stop_copy(p, r);
        // A killed copy never serves again: serve, and take the lock once it
        // is gone. One that may not be signalled still serves.
        if (outcome == copy_killed)
            return true;
        if (outcome == copy_not_permitted)
            return false;
    }
}

static void redirect(int fd, int to)
{
    if (to >= 0 && to != fd) {
        dup2(to, fd);
        close(to);
    }
}

// Points standard stream `fd` at the log `fname`, or at /dev/null.
static void open_log(int fd, const char* fname)
{
    const int log = open_regular_fd(fname, true);
    redirect(fd, log >= 0 ? log : open("/dev/null", O_WRONLY | O_CLOEXEC));
}

void open_logs()
{
    // First both on /dev/null, so neither log is taken for the starter's
    // streams; then standard error, then standard output, which must not be
    // the same file as it.
    fflush(stdout);
    fflush(stderr);
    redirect(STDOUT_FILENO, open("/dev/null", O_WRONLY | O_CLOEXEC));
    redirect(STDERR_FILENO, open("/dev/null", O_WRONLY | O_CLOEXEC));
    open_log(STDERR_FILENO, err_fname);
    open_log(STDOUT_FILENO, out_fname);
    static char err_buf[8192], out_buf[8192];
    setvbuf(stderr, err_buf, _IOLBF, sizeof err_buf);
    setvbuf(stdout, out_buf, _IOLBF, sizeof out_buf);
    clearerr(stdout);
    clearerr(stderr);
}

void print_banner(const char* self, const start_report& r)
{
    printf("Torquelix\n");
    printf("=========\n");
    printf("Cube solver for the robot brick\n");
    printf("https://tqxsolver.example.org/\n\n");
    printf("Source $Revision: 7375 $\n");
    printf("Executable program %s\n", self);
    printf("Solve time %dms\n", solve_time);
    if (r.stopped != -1)
        printf("Stopped process: %d\n", r.stopped);
    for (int i = 0; i < r.n_stuck; i++)
        printf("Unable to stop process: %d\n", r.stuck[i]);
}

void find_vm()
{
    usleep(vm_settle_us);
    vm_pid = find_own_vm();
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
        usleep(poll_us);
        if (dir_fd >= 0 && !dir_locked)
            dir_locked = flock(dir_fd, LOCK_EX | LOCK_NB) == 0;
        cmd = read_cmd();
    }
    return cmd;
}

void serve(int cmd, solver_state& st)
{
    nsrand();
    serving(cmd);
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
