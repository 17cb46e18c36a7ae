#include "host/process.h"

#include <cctype>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

const char* const vm_name = "./lms2012";
int vm_pid = -1;
// The start time of vm_pid's process, so a reused PID never passes for it.
static unsigned long long vm_start = 0;
// The VM that started this process, with its start time; -1 for none.
static int starter_vm = -1;
static unsigned long long starter_start = 0;

// The brick's busybox "ps" prints PID, user, virtual size, state and command by
// default, a newer busybox PID, user and command (the header tells which); a
// desktop "ps" prints other columns unless asked for these five.
// Its virtual size gets room for 14 digits: a wider value (sanitizer builds
// reserve terabytes) would eat the padding after the state, and the state
// would then take the start of the command word. Errors are kept out of the
// solver's error log.
static const char ps_command[] = "ps -e -o pid=,user=,vsz:14=,stat=,args= 2>/dev/null || ps 2>/dev/null";

namespace {

const char* skip_space(const char* s)
{
    while (*s && isspace(uint8_t(*s)))
        s++;
    return s;
}

// A non-empty run of characters that are not white space ("%s").
const char* skip_word(const char* s)
{
    const char* w = s;
    while (*w && !isspace(uint8_t(*w)))
        w++;
    return w;
}

// Optional sign and at least one digit ("%d"); the value is not needed.
const char* skip_int(const char* s)
{
    if (*s == '+' || *s == '-')
        s++;
    const char* d = s;
    while (isdigit(uint8_t(*d)))
        d++;
    return d == s ? nullptr : d;
}

} // namespace

bool parse_ps_line(const char* line, ps_entry& e, int cols)
{
    const char* s = skip_space(line);
    // PID: digits only and a positive int; anything else is no process line.
    // 64 bits: on the brick long has 32, and the overflow test below needs more.
    long long pid = 0;
    const char* d = s;
    for (; isdigit(uint8_t(*d)); d++) {
        pid = pid * 10 + (*d - '0');
        if (pid > INT_MAX)
            return false;
    }
    if (d == s || pid <= 0)
        return false;
    s = skip_space(d);
    if (cols == 4) {
        const char* w = skip_word(s); // user
        if (w == s)
            return false;
        s = skip_space(w);
        w = skip_int(s); // virtual size, maybe with a unit
        if (!w)
            return false;
        s = skip_space(skip_word(w));
        // State: up to the next blank or ".", however long.
        const char* t = s;
        while (*t && !isspace(uint8_t(*t)) && *t != '.')
            t++;
        if (t == s)
            return false;
        s = skip_space(t);
    } else {
        for (int k = 1; k < cols; k++) {
            const char* w = skip_word(s);
            if (w == s)
                return false;
            s = skip_space(w);
        }
    }
    const char* w = skip_word(s); // command word
    if (w == s)
        return false;
    if (*s == '{' && w[-1] == '}') {
        const char* next = skip_space(w);
        const char* end = skip_word(next);
        if (end != next) {
            s = next;
            w = end;
        }
    }
    e.pid = int(pid);
    e.cmd = s;
    e.cmd_len = size_t(w - s);
    return true;
}

int ps_header_columns(const char* line)
{
    const char* s = skip_space(line);
    const char* w = skip_word(s);
    if (w - s != 3 || memcmp(s, "PID", 3) != 0)
        return 0;
    for (int cols = 1;; cols++) {
        s = skip_space(w);
        w = skip_word(s);
        if (w == s)
            return 0;
        if ((w - s == 7 && memcmp(s, "COMMAND", 7) == 0) || (w - s == 3 && memcmp(s, "CMD", 3) == 0))
            return cols;
    }
}

int find_pid(const char* name, const int* skip, int n_skip, bool (*accept)(int pid, const char* name))
{
    FILE* p = popen(ps_command, "r");
    if (!p)
        return -1;
    const int self = getpid();
    const size_t name_len = strlen(name);
    int result = -1;
    char buf[1024];
    bool rest_of_line = false; // buf holds the continuation of a longer line
    int cols = 4; // until a header says otherwise
    while (fgets(buf, sizeof buf, p)) {
        const size_t n = strlen(buf);
        const bool cut = n > 0 && buf[n - 1] != '\n';
        const bool continuation = rest_of_line;
        rest_of_line = cut;
        // Only the start of a line holds the columns; a continuation piece is
        // the tail of a long argument list and could mimic a process line.
        if (continuation)
            continue;
        if (const int h = ps_header_columns(buf)) {
            cols = h;
            continue;
        }
        ps_entry e;
        if (!parse_ps_line(buf, e, cols) || e.cmd_len != name_len || memcmp(e.cmd, name, name_len) != 0)
            continue;
        if (cut && e.cmd + e.cmd_len == buf + n) {
            // The word reaches the end of the piece: it is whole only when the
            // line goes on with white space or the output ends here.
            int c = fgetc(p);
            if (c != EOF)
                ungetc(c, p);
            if (c != EOF && !isspace(c))
                continue;
        }
        bool skipped = e.pid == self;
        for (int i = 0; i < n_skip; i++)
            skipped = skipped || e.pid == skip[i];
        if (!skipped && (!accept || accept(e.pid, name)))
            result = e.pid;
    }
    pclose(p);
    return result;
}

bool alive(int pid)
{
    char path[40];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return access("/proc/self/stat", F_OK) != 0 && kill(pid_t(pid), 0) == 0;
    // "pid (name) S ...": the state follows the last ")", the name may hold any character.
    char buf[512];
    const ssize_t got = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (got <= 0)
        return false;
    buf[got] = '\0';
    const char* paren = strrchr(buf, ')');
    if (!paren || paren[1] != ' ')
        return true;
    return paren[2] != 'Z' && paren[2] != 'X' && paren[2] != 'x';
}

bool has_command(int pid, const char* name)
{
    char path[40];
    snprintf(path, sizeof path, "/proc/%d/cmdline", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The word and the byte after it: the NUL that ends argv[0], or a blank
    // in a process that rewrote its arguments as one line. Read in pieces:
    // a path as argv[0] may be long.
    const size_t n = strlen(name);
    char buf[256];
    size_t at = 0;
    bool same = true;
    while (same && at < n) {
        const size_t want = n - at < sizeof buf ? n - at : sizeof buf;
        const ssize_t got = read(fd, buf, want);
        same = got > 0 && memcmp(buf, name + at, size_t(got)) == 0;
        at += same ? size_t(got) : 0;
    }
    const ssize_t got = same ? read(fd, buf, 1) : -1;
    close(fd);
    return same && (got == 0 || (got == 1 && (buf[0] == '\0' || buf[0] == ' ')));
}

int usecs()
{
    constexpr uint32_t us_per_s = 1000000;
    timeval tv;
    gettimeofday(&tv, nullptr);
    // Unsigned, so the wrap-around is defined; the bit pattern is the result.
    return int(uint32_t(tv.tv_sec) * us_per_s + uint32_t(tv.tv_usec));
}

void nsrand()
{
    const unsigned t = unsigned(usecs());
    const unsigned x = unsigned(rand());
    srandom(x ^ t);
}

namespace {

// The fields of /proc/PID/stat after the command name, which may hold any
// character, blanks and ")" included: "pid (name) S ppid ...". Empty when
// the process is gone.
struct stat_fields {
    char buf[512];
    const char* rest = nullptr; // from the state on
};

bool read_stat(int pid, stat_fields& f)
{
    char path[40];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = read(fd, f.buf, sizeof f.buf - 1);
    close(fd);
    if (got <= 0)
        return false;
    f.buf[got] = '\0';
    const char* paren = strrchr(f.buf, ')');
    if (!paren || paren[1] != ' ')
        return false;
    f.rest = paren + 2;
    return true;
}

// Field k (1-based, as proc(5) counts) of a process's stat line, 0 when
// there is none.
constexpr int stat_state = 3; // the first field after the command name
constexpr int stat_ppid = 4;
constexpr int stat_starttime = 22; // start time in clock ticks after boot
// Parents looked at for the VM that started this process: a chain this long
// is no start from a robot program.
constexpr int max_parent_depth = 64;

unsigned long long stat_field(int pid, int k)
{
    stat_fields f;
    if (!read_stat(pid, f))
        return 0;
    const char* s = f.rest;
    for (int i = stat_state; i < k && *s; i++) {
        while (*s && *s != ' ')
            s++;
        while (*s == ' ')
            s++;
    }
    return strtoull(s, nullptr, 10);
}

// True when the process runs in the working directory of this one.
bool in_own_directory(int pid)
{
    char path[40];
    snprintf(path, sizeof path, "/proc/%d/cwd", pid);
    struct stat here, there;
    return stat(".", &here) == 0 && stat(path, &there) == 0 && here.st_dev == there.st_dev
        && here.st_ino == there.st_ino;
}

// A VM candidate from the process list: its own command line must start
// with the exact word too ("ps" may show a name in braces before it), and it
// must run in this directory.
bool vm_here(int pid, const char* name)
{
    return has_command(pid, name) && in_own_directory(pid);
}

} // namespace

unsigned long long start_time(int pid)
{
    return stat_field(pid, stat_starttime);
}

void note_starter_vm()
{
    // getppid, not /proc/self: under the emulator /proc/self is its own.
    // A bounded walk: a chain of parents ends at init (1) or at 0.
    int p = getppid();
    for (int depth = 0; p > 1 && depth < max_parent_depth; depth++) {
        if (has_command(p, vm_name)) {
            starter_vm = p;
            starter_start = start_time(p);
            return;
        }
        p = int(stat_field(p, stat_ppid));
    }
}

int find_own_vm()
{
    int p = -1;
    if (starter_vm > 0 && has_command(starter_vm, vm_name) && start_time(starter_vm) == starter_start)
        p = starter_vm;
    else
        p = find_pid(vm_name, nullptr, 0, vm_here);
    vm_start = p > 0 ? start_time(p) : 0;
    return p;
}

// The VM's PID for a priority change, -1 for none.
static int current_vm()
{
    if (vm_pid < 0)
        return -1;
    if (has_command(vm_pid, vm_name) && start_time(vm_pid) == vm_start)
        return vm_pid;
    // Gone, or the PID now belongs to another process: a VM that starts
    // later belongs to another robot program, which starts its own solver.
    printf("No %s: priority unchanged\n", vm_name);
    vm_pid = -1;
    return -1;
}

static void set_vm_priority(int prio)
{
    const int p = current_vm();
    if (p < 0)
        return;
    setpriority(PRIO_PROCESS, id_t(p), prio);
    usleep(priority_settle_us);
}

void lower_priority()
{
    set_vm_priority(vm_solve_priority);
}

void restore_priority()
{
    set_vm_priority(vm_own_priority);
}
