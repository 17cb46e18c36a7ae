// brick_figures: workloads for measuring the brick build under the emulator
// (tests/brick/figures.sh counts their instructions).
//
//   brick_figures solve0 N        start-up tables, then N budget-0 solves of
//                                 scrambled cubes (seeded); checks each
//   brick_figures solve S MS      start-up tables, then one solve of the cube
//                                 turned randomly with seed S, budget MS
//   brick_figures scanfile PATH S writes sensor readings of a cube turned
//                                 randomly (seed S), in the scan format
//   brick_figures state PATH I MS start-up tables, then one solve of scramble
//                                 I (from 0) of the file PATH (face-letter
//                                 notation, as bench/states1000.txt), budget
//                                 MS; checks it
//   brick_figures marks PATH I MS the same, and at every list the search
//                                 takes, a getppid call with the length as
//                                 its argument (tests/brick/deadline.sh)
//   brick_figures scans N NOISE [LAST [HARSH]]
//                                 start-up tables, then N scans of the sensor
//                                 model (cubes turned randomly, seeds 1..N;
//                                 its harsh setting when HARSH is 1)
//                                 judged by judge_readings as a first try,
//                                 or as a third in a row when LAST is 1
//   brick_figures pieces N NOISE READ
//                                 N sensor-model scans at NOISE (cubes
//                                 turned randomly, seeds 1..N), each read by
//                                 read_by_pieces when READ is 1; READ 0 makes
//                                 the readings only, to subtract
//   brick_figures clock N         N reads of the solver's processor clock
//   brick_figures vmcheck PID N   N checks that PID is still "./lms2012", as
//                                 before each priority change
//   brick_figures vmlookup N      N look-ups of "./lms2012" in the process
//                                 list, as when the check fails
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "colour/colour.h"
#include "colour/pieces.h"
#include "cube/cube.h"
#include "cube/notation.h"
#include "host/process.h"
#include "host/protocol.h"
#include "robot/sensor.h"
#include "solver/btab.h"
#include "solver/search.h"

namespace {

void prepare()
{
    prepare_tables();
}

// A reachable cube: 30 random turns from solved, one draw per statement.
cube scrambled(unsigned seed)
{
    srand(seed);
    cube c;
    for (int i = 0; i < 30; i++) {
        const int f = rand() % 6;
        c.rot(f, 1 + rand() % 3);
    }
    return c;
}

// Scramble i (from 0) of the file at path, applied to c.
bool read_state(const char* path, int i, cube& c)
{
    FILE* fp = fopen(path, "r");
    char line[4096];
    bool found = false;
    while (fp && fgets(line, sizeof line, fp))
        if (i-- == 0) {
            found = true;
            break;
        }
    if (fp)
        fclose(fp);
    return found && apply_turns(line, c);
}

// The system call that marks a new best list for the instruction counter
// (tests/brick/insn_plugin.c): getppid, which reads no argument, with the
// length in the first argument's register.
void mark_best(int len)
{
    syscall(SYS_getppid, len);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "solve0") == 0) {
        const int n = atoi(argv[2]);
        prepare();
        long total = 0;
        for (int i = 0; i < n; i++) {
            cube c = scrambled(unsigned(i + 1));
            cube start = c;
            c.solve(0);
            for (int k = 0; k < c.mv_n; k++)
                start.rot(c.mv_f[k], c.mv_r[k]);
            if (!start.solved()) {
                fprintf(stderr, "brick_figures: solve %d does not solve its cube\n", i);
                return 1;
            }
            total += c.mv_n;
        }
        printf("solves: %d, mean length: %.1f\n", n, n ? double(total) / n : 0.0);
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "solve") == 0) {
        prepare();
        cube c = scrambled(unsigned(atoi(argv[2])));
        c.solve(atoi(argv[3]));
        printf("length %d\n", c.mv_n);
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "scanfile") == 0) {
        cube c = scrambled(unsigned(atoi(argv[3])));
        sensor_opts o;
        sensor_scan s;
        sensor_read(c, unsigned(atoi(argv[3])), o, s);
        return sensor_write(argv[2], s) ? 0 : 1;
    }
    if (argc == 5 && (strcmp(argv[1], "state") == 0 || strcmp(argv[1], "marks") == 0)) {
        cube start;
        if (!read_state(argv[2], atoi(argv[3]), start)) {
            fprintf(stderr, "brick_figures: no scramble %s in %s\n", argv[3], argv[2]);
            return 2;
        }
        prepare();
        // Marks the end of the start-up for the memory model, which counts
        // the solve from here within this run (tests/brick/cache_plugin.c);
        // marks mode makes its own getppid calls, one per list taken
        // (tests/brick/insn_plugin.c), and no start mark.
        if (strcmp(argv[1], "marks") == 0)
            sc_on_best = mark_best;
        else
            getppid();
        cube c = start;
        c.solve(atoi(argv[4]));
        for (int k = 0; k < c.mv_n; k++)
            start.rot(c.mv_f[k], c.mv_r[k]);
        if (!start.solved()) {
            fprintf(stderr, "brick_figures: the solve does not solve its cube\n");
            return 1;
        }
        printf("length %d\n", c.mv_n);
        return 0;
    }
    if (argc >= 4 && argc <= 6 && strcmp(argv[1], "scans") == 0) {
        const int n = atoi(argv[2]);
        const bool last_try = argc >= 5 && atoi(argv[4]) != 0;
        sensor_opts o;
        o.noise = atoi(argv[3]);
        if (argc == 6 && atoi(argv[5]) != 0)
            o.harsh = harsh_sensor(); // the harsh sensor model
        prepare();
        if (!freopen("/dev/null", "w", stdout)) // the reader's log lines
            return 1;
        int taken = 0;
        for (int i = 0; i < n; i++) {
            cube c = scrambled(unsigned(i + 1));
            sensor_scan s;
            sensor_read(c, unsigned(i + 1), o, s);
            cube got;
            taken += !judge_readings(got, last_try, s.raw).refused;
        }
        fprintf(stderr, "scans: %d, not refused: %d\n", n, taken);
        return 0;
    }
    if (argc == 5 && strcmp(argv[1], "pieces") == 0) {
        const int n = atoi(argv[2]);
        const bool classify = atoi(argv[4]) != 0;
        sensor_opts o;
        o.noise = atoi(argv[3]);
        int right = 0;
        for (int i = 0; i < n; i++) {
            cube c = scrambled(unsigned(i + 1));
            sensor_scan s;
            sensor_read(c, unsigned(i + 1), o, s);
            for (int k = 0; k < 54; k++) {
                r[k] = s.raw[3 * k];
                g[k] = s.raw[3 * k + 1];
                b[k] = s.raw[3 * k + 2];
            }
            if (classify) {
                piece_read p;
                read_by_pieces(p);
                right += memcmp(p.facelet, c.facelet, sizeof p.facelet) == 0;
            }
        }
        printf("scans: %d, piece cube right: %d\n", n, right);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "clock") == 0) {
        uint32_t sum = 0; // printed, so the reads are not optimised away
        for (int i = atoi(argv[2]); i > 0; i--)
            sum += uint32_t(cpu_clock());
        printf("clock sum %u\n", unsigned(sum));
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "vmcheck") == 0) {
        const int pid = atoi(argv[2]), n = atoi(argv[3]);
        int yes = 0;
        for (int i = 0; i < n; i++)
            yes += has_command(pid, vm_name);
        printf("checks: %d, still the VM: %d\n", n, yes);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "vmlookup") == 0) {
        const int n = atoi(argv[2]);
        int last = -1;
        for (int i = 0; i < n; i++)
            last = find_pid(vm_name);
        printf("look-ups: %d, last PID: %d\n", n, last);
        return 0;
    }
    const bool help = argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0);
    fprintf(help ? stdout : stderr,
        "usage: brick_figures solve0 N | solve SEED MS | scanfile PATH SEED | state PATH I MS | marks PATH I "
        "MS | scans N "
        "NOISE [LAST [HARSH]] | pieces N NOISE READ |"
        " clock N | vmcheck PID N | vmlookup N\n");
    if (help)
        printf("\nWorkloads whose instructions tests/brick/figures.sh and states.sh count under\n"
               "qemu-arm (the comment at the top of tests/brick/figures.cpp says what each does).\n"
               "example: brick_figures state bench/states1000.txt 52 2000000\n");
    return help ? 0 : 2;
}
