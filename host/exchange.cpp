#include "host/exchange.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cube/check.h"
#include "cube/error.h"
#include "cube/read_int.h"
#include "host/files.h"
#include "host/process.h"

int mvp = 0;
int fp[cube::max_moves];
int rp[cube::max_moves];

// Flushes and closes a file written anew: true when every write reached the
// file. `ok` carries the results of the formatted writes; the stream's error
// flag covers those that failed only when the buffer went out.
static bool close_written(FILE* f, bool ok)
{
    ok = fflush(f) == 0 && !ferror(f) && ok;
    return fclose(f) == 0 && ok;
}

// Temporary files get a name of their own for each write, "<stem>.<pid>.<n>"
// (n counts this process's writes), created exclusively: a file, directory
// or link already at a name is never written through, and passes the write
// on to the next name instead of stopping it.
constexpr int max_temp_tries = 64;
constexpr size_t temp_name_size = 48; // stem, two numbers and the dots

// Creates a temporary file for `stem`, its name in `name`; -1 when none could
// be created (a directory that takes no new file, a full card).
static int create_temp(const char* stem, char (&name)[temp_name_size])
{
    static unsigned serial = 0;
    for (int i = 0; i < max_temp_tries; i++) {
        snprintf(name, sizeof name, "%s.%d.%u", stem, int(getpid()), serial++);
        const int fd
            = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// True when `name` is `stem` or a temporary name of it: "<stem>.<digits>.<digits>".
static bool is_temp_of(const char* name, const char* stem)
{
    const size_t n = strlen(stem);
    if (strncmp(name, stem, n) != 0)
        return false;
    const char* s = name + n;
    if (!*s)
        return true;
    for (int part = 0; part < 2; part++) {
        if (*s++ != '.' || !isdigit(uint8_t(*s)))
            return false;
        while (isdigit(uint8_t(*s)))
            s++;
    }
    return !*s;
}

void remove_stale_temps()
{
    DIR* d = opendir(".");
    if (!d)
        return;
    // readdir64: a 32-bit readdir fails on a directory whose entries have
    // 64-bit offsets (ext4's hashes), as seen by a 32-bit program on a 64-bit
    // kernel.
    while (const dirent64* e = readdir64(d)) {
        struct stat st;
        if ((is_temp_of(e->d_name, rsp_fname) || is_temp_of(e->d_name, dat_tmp_fname))
            && lstat(e->d_name, &st) == 0 && S_ISREG(st.st_mode) && unlink(e->d_name) != 0) {
            // Left for the next start: removing it is only tidying.
        }
    }
    closedir(d);
}

// True when `name` is missing or a regular file: what may be replaced.
static bool replaceable(const char* name)
{
    struct stat st;
    return lstat(name, &st) != 0 || S_ISREG(st.st_mode);
}

// The command being served until its response is written; 0 for none.
static int pending_cmd = 0;

void serving(int cmd)
{
    pending_cmd = cmd;
}

// Writes the response. The command file is left untouched when the file
// could not be opened (rsp_unopened) or written whole (rsp_unwritten).
enum { rsp_written, rsp_unopened, rsp_unwritten };
static int put_rsp(int code)
{
    if (!replaceable(cmd_fname))
        return rsp_unopened;
    char tmp[temp_name_size];
    const int fd = create_temp(rsp_fname, tmp);
    if (fd < 0)
        return rsp_unopened;
    char text[16];
    const int n = snprintf(text, sizeof text, "%d\r", code);
    bool ok = write(fd, text, size_t(n)) == n;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp, cmd_fname) != 0) {
        unlink(tmp);
        return rsp_unwritten;
    }
    pending_cmd = 0;
    return rsp_written;
}

// Writes the response over the command file's own bytes, for when no new
// file can be made (a directory that takes none, a full card): the bytes of
// the robot's command are there already. The file must be the command file
// alone (its only name, no other exchange file or log), as for reading it.
// One write at the start of the file, so a reader sees the command or the
// code; what followed the command is cut off after.
static bool put_rsp_in_place(int code)
{
    const int check = open_regular_fd(cmd_fname, false);
    if (check < 0)
        return false;
    const int fd = open(cmd_fname, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat a, b;
    bool ok = fd >= 0 && fstat(check, &a) == 0 && fstat(fd, &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino && b.st_nlink == 1;
    close(check);
    char text[16];
    const int n = snprintf(text, sizeof text, "%d\r", code);
    ok = ok && pwrite(fd, text, size_t(n), 0) == n && ftruncate(fd, n) == 0;
    if (fd >= 0)
        ok = close(fd) == 0 && ok;
    return ok;
}

// Set when a response could not be put in place by a rename: on the way
// out the 9 goes straight over the command's bytes.
static bool rename_failed = false;

void tx_rsp(int code)
{
    // Written whole under another name and renamed over the command file, so
    // a reader finds the robot's command or the whole response, never a part
    // of it. The command file itself must be the solver's own regular file,
    // as the other exchange files.
    const int r = put_rsp(code);
    rename_failed = r != rsp_written;
    if (r == rsp_unopened)
        error("tx_rsp: unable to open file");
    if (r == rsp_unwritten)
        error("tx_rsp: unable to write file");
}

void answer_on_exit()
{
    // After the error line: the robot is told the command cannot be served,
    // instead of waiting, and a new start does not serve it again. Where no
    // new file can be made, over the command's own bytes; when that fails
    // too, the file is not ours to write.
    if (pending_cmd == 0)
        return;
    if (rename_failed || put_rsp(response::unrecognised) != rsp_written)
        put_rsp_in_place(response::unrecognised);
    pending_cmd = 0;
}

void flush_log()
{
    static bool reported = false;
    if (fflush(stdout) == 0 && !ferror(stdout))
        return;
    // Once is enough to say the log has gaps; serving goes on, and later
    // lines reach the log again once there is room.
    if (!reported) {
        reported = true;
        fprintf(stderr, "log: unable to write standard output\n");
        fflush(stderr);
    }
}

int read_cmd()
{
    // A command is a few characters: the first cmd_bytes decide, however
    // large the file. A number still going on at their end is no command;
    // one that ends with the file is whole, so one byte more is read to tell.
    constexpr int cmd_bytes = 32;
    const int fd = open_regular_fd(cmd_fname, false);
    if (fd < 0)
        return 1;
    char buf[cmd_bytes + 1];
    const ssize_t got = read(fd, buf, sizeof buf);
    close(fd);
    const int end = got > cmd_bytes ? cmd_bytes : int(got);
    int i = 0;
    while (i < end && isspace(uint8_t(buf[i])))
        i++;
    bool neg = false;
    if (i < end && (buf[i] == '+' || buf[i] == '-'))
        neg = buf[i++] == '-';
    long long v = 0;
    const int digits = i;
    for (; i < end && isdigit(uint8_t(buf[i])); i++) {
        v = v * 10 + (buf[i] - '0');
        if (v > 2147483648LL)
            return 1;
    }
    if (i == digits || (i == cmd_bytes && got > cmd_bytes && isdigit(uint8_t(buf[i]))))
        return 1;
    v = neg ? -v : v;
    return v < INT_MIN || v > INT_MAX ? 1 : int(v);
}

void read_moves()
{
    FILE* f = open_regular(dat_fname, false);
    if (!f)
        error("read_moves: unable to open file");
    // The file is closed before any error, so a caller that survives error()
    // (the fuzzer) leaks no handle.
    const char* fault = nullptr;
    int m = 0;
    int face[max_pattern], turn[max_pattern];
    if (!read_int(f, m))
        fault = "read_moves: fscanf(1) failed";
    else if (m < 0 || m > max_pattern)
        fault = "read_moves: moves out of range";
    for (int i = 0; !fault && i < m; i++) {
        if (!read_int(f, face[i]) || !read_int(f, turn[i]))
            fault = "read_moves: fscanf(2) failed";
        else if (face[i] < 0 || face[i] > 5)
            fault = "read_moves: face out of range";
        else if (turn[i] == 0 || turn[i] < -3 || turn[i] > 3)
            fault = "read_moves: rotation out of range";
    }
    fclose(f);
    if (fault)
        error(fault);
    for (int i = 0; i < m; i++) {
        fp[i] = face[i];
        rp[i] = turn[i] & 3; // -1 -> 3, -2 -> 2, -3 -> 1
    }
    mvp = m;
    tx_rsp(response::done);
    if (mvp > 0)
        printf("Pattern length: %d\n", mvp);
    flush_log();
}

int next_dir(const cube& c, int i)
{
    for (int j = i + 1; j < c.mv_n; j++)
        if (cm.adjacent(c.mv_f[i], c.mv_f[j]))
            return c.mv_r[j] > 0 ? 1 : -1;
    return 0;
}

// The data file's new content is written to a temporary file of its own and
// renamed over it once whole: the robot, or a start after a kill, finds the
// old content or the new one, never a part; a link of the data file elsewhere
// (a hard link) keeps its bytes. `open_msg` when the file cannot be created
// or the data file is no regular file (a FIFO, a device, a symlink stay as
// they are).
static char dat_tmp[temp_name_size];

static FILE* open_result(const char* open_msg)
{
    const int fd = replaceable(dat_fname) ? create_temp(dat_tmp_fname, dat_tmp) : -1;
    if (fd < 0)
        error(open_msg);
    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(dat_tmp);
        error(open_msg);
    }
    return f;
}

// Puts the written result in place; `write_msg` when any of it failed.
static void commit_result(FILE* f, bool ok, const char* write_msg)
{
    if (!close_written(f, ok) || rename(dat_tmp, dat_fname) != 0) {
        unlink(dat_tmp);
        error(write_msg);
    }
}

void write_moves(cube& c)
{
    FILE* f = open_result("write_moves: unable to open file");
    const int n = c.mv_n;
    CHECK(n <= cube::max_moves);
    bool ok = fprintf(f, "%d\r", n) > 0;
    // rot() never touches the move list, so the list can be read while the
    // cube is turned by it.
    for (int i = 0; i < n; i++) {
        ok = fprintf(f, "%d\r%d\r%d\r", c.mv_f[i], c.mv_r[i], next_dir(c, i)) > 0 && ok;
        c.rot(c.mv_f[i], c.mv_r[i]);
    }
    // A list cut short must never be answered: no response follows this.
    commit_result(f, ok, "write_moves: unable to write file");
}

void write_cube(const cube& c)
{
    FILE* f = open_result("write_cube: unable to open file");
    bool ok = fprintf(f, "0\r") > 0;
    for (int k = 0; k < n_faces; k++)
        ok = fprintf(f, "%d\r", int(uint8_t(c.clr[k]))) > 0 && ok;
    for (int face = 0; face < n_faces; face++)
        for (int k = 0; k < n_positions; k++)
            ok = fprintf(f, "%d\r", int(c.facelet[face][k])) > 0 && ok;
    commit_result(f, ok, "write_cube: unable to write file");
}

namespace {

// The data file's values, up to one more than the longest result the solver
// writes (1 + 3 * 100 + 1), and whether nothing but white space follows them.
struct data_values {
    static constexpr int most = 1 + move_values * cube::max_moves + 1;
    int v[most];
    int n;
    bool ends;
};

// True when d is a move list or a cube report as the solver writes them.
bool data_is_own_result(const data_values& d)
{
    const int* v = d.v;
    const int n = d.n;
    if (!d.ends || n == 0)
        return false;
    if (v[0] >= 0 && v[0] <= cube::max_moves && n == 1 + move_values * v[0]) {
        bool list = true;
        for (int i = 1; list && i < n; i += move_values)
            list = v[i] >= 0 && v[i] < n_faces && (v[i + 1] == 1 || v[i + 1] == 2 || v[i + 1] == -1)
                && v[i + 2] >= -1 && v[i + 2] <= 1;
        if (list)
            return true;
    }
    if (n != cube_report_values || v[0] != 0)
        return false;
    for (int i = 1; i < n; i++)
        if (v[i] < 0 || v[i] > (i <= n_faces ? max_colour_code : n_faces - 1))
            return false;
    return true;
}

} // namespace

bool read_rgb_colors(int (&values)[n_scan_values])
{
    static data_values d;
    static_assert(data_values::most > n_scan_values, "a scan fits the values read");
    FILE* f = open_regular(dat_fname, false);
    if (!f)
        error("read_rgb_colors: unable to open file");
    d.n = 0;
    while (d.n < data_values::most && read_int(f, d.v[d.n]))
        d.n++;
    // Nothing but white space after the values, as the solver writes them.
    d.ends = d.n < data_values::most && fgetc(f) == EOF;
    fclose(f);
    if (data_is_own_result(d))
        return false;
    if (d.n < n_scan_values)
        error("fscanf(3) failed");
    for (int i = 0; i < n_scan_values; i++)
        values[i] = d.v[i];
    return true;
}
