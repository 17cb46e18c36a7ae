#include "fuzz/fuzz_entry.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "colour/colour.h"
#include "cube/check.h"
#include "cube/cube.h"
#include "cube/error.h"
#include "host/commands.h"
#include "host/exchange.h"
#include "solver/btab.h"

namespace {

jmp_buf on_error;
bool catching = false;
std::string last_error;
std::string last_answers;
char work_dir[] = "/tmp/tqx-fuzz-XXXXXX";

// The working directory goes with the process.
void remove_work_dir()
{
    unlink(dat_fname);
    unlink(cmd_fname);
    rmdir(work_dir);
}

// Try a of the scan just read classified again, with its repairs, and its
// measures left in place.
cube try_cube(int a)
{
    cube c;
    set_colors(&rgbcal[attempt_cal(a)], false);
    determine_colors(c, attempt_method(a));
    c.valid_pieces();
    return c;
}

// The six colours of try a told apart, seen from the groups alone (no
// sorting): within each class of readings, every pair in neighbouring
// groups is ordered strictly by the measure that splits them (white by
// saturation, among the brighter readings for a method that whites by
// brightness first; red and orange together, yellow, green, blue by hue; red
// and orange by the method's measure), but for a lone tie: the pairs that are
// not all share one reading.
void check_groups_apart(int a)
{
    const int m = attempt_method(a);
    const method_row& row = method_of(m);
    // Hue block by colour number (r b o g w y): red and orange one block.
    static constexpr int block[6] = {0, 3, 0, 2, -1, 1};
    cube c;
    set_colors(&rgbcal[attempt_cal(a)], false);
    determine_colors(c, m);
    int shared[2] = {-1, -1};
    bool any = false;
    for (int cls = 0; cls < 3; cls++) {
        int list[24], n = 0;
        for (int i = 0; i < n_readings; i++)
            if ((i % 9 == 8) == (cls == 0) && (cls == 0 || i % 9 % 2 == cls - 1))
                list[n++] = i;
        int dim_white = INT_MAX;
        for (int j = 0; j < n; j++)
            if (sc_clr[list[j]] == 4)
                dim_white = std::min(dim_white, sc_l[list[j]]);
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++) {
                const int x = list[j], y = list[k], cx = sc_clr[x], cy = sc_clr[y];
                bool split = true;
                if (cx == 4 && cy != 4 && (row.white == key_pale || sc_l[y] >= dim_white))
                    split = sc_sl[x] < sc_sl[y];
                else if (cx != 4 && cy != 4 && block[cx] < block[cy])
                    split = sc_h[x] < sc_h[y];
                else if (cx == 0 && cy == 2)
                    split = compare_clrs(row.red_orange, x, y);
                if (split)
                    continue;
                if (!any) {
                    shared[0] = x;
                    shared[1] = y;
                    any = true;
                    continue;
                }
                for (int& s : shared)
                    if (s != x && s != y)
                        s = -1;
                CHECK(shared[0] >= 0 || shared[1] >= 0);
            }
    }
}

void write_data(const uint8_t* data, size_t size)
{
    FILE* f = fopen(dat_fname, "w");
    CHECK(f != nullptr);
    CHECK(fwrite(data, 1, size, f) == size);
    CHECK(fclose(f) == 0);
}

// The first value of the data file: the length of the move list written.
int moves_written()
{
    FILE* f = fopen(dat_fname, "r");
    CHECK(f != nullptr);
    int n = -1;
    CHECK(fscanf(f, "%d", &n) == 1);
    fclose(f);
    return n;
}

// R U R' U': faces R 4, U 3 and quarter turns 1 and 3.
constexpr int pattern_moves[][2] = {{4, 1}, {3, 1}, {4, 3}, {3, 3}};

// Three commands 6 in a row on a fresh solver state (bit 2 of the selector);
// the answers go to last_answers. The data file of each is written anew, as
// the command writes its answer over it.
void run_scans(const uint8_t* data, size_t size, bool with_pattern)
{
    static solver_state st;
    st = solver_state();
    mvp = 0;
    if (with_pattern)
        for (const auto& m : pattern_moves) {
            fp[mvp] = m[0];
            rp[mvp] = m[1];
            mvp++;
        }
    const uint8_t* part[3];
    size_t len[3];
    int parts = 0;
    for (size_t start = 0;;) {
        const void* hash = parts < 2 ? memchr(data + start, '#', size - start) : nullptr;
        const size_t end = hash ? size_t(static_cast<const uint8_t*>(hash) - data) : size;
        part[parts] = data + start;
        len[parts] = end - start;
        parts++;
        if (!hash)
            break;
        start = end + 1;
    }
    for (int k = 0; k < 3; k++) {
        write_data(part[k % parts], len[k % parts]);
        const int tries = st.scan_tries;
        cmd_scan(st);
        const int rsp = read_cmd();
        CHECK(rsp == response::moves || rsp == response::unsolved || rsp == response::cube_report);
        if (rsp == response::cube_report) {
            CHECK(st.scan_tries == (tries < 3 ? tries + 1 : 3));
        } else {
            // Solved or not, the cube taken had every piece: turns keep them.
            CHECK(st.scan_tries == 0);
            CHECK(st.work_cube.all_pieces());
            CHECK(st.work_cube.solved() == (rsp == response::moves));
            CHECK(0 <= st.work_cube.mv_n && st.work_cube.mv_n <= cube::max_moves);
            CHECK(moves_written() == st.work_cube.mv_n);
        }
        last_answers += (k ? " " : "") + std::to_string(rsp);
    }
}

} // namespace

// Replaces the library's error() (cube/error.cpp) in the programs that link
// this file: the readers end with it on bad input, and a fuzzer must survive
// that. The readers close their file before they call it, and nothing on the
// way has a destructor to run, so the jump leaves no state behind.
void error(const char* msg)
{
    last_error = msg;
    if (catching)
        longjmp(on_error, 1);
    fprintf(stderr, "ERROR: %s\n", msg);
    exit(1);
}

const char* fuzz_last_error()
{
    return last_error.c_str();
}

const std::string& fuzz_last_answers()
{
    return last_answers;
}

bool fuzz_setup()
{
    static int ready = 0; // 0 not yet, 1 done, -1 failed
    if (ready != 0)
        return ready > 0;
    ready = -1;
    if (!mkdtemp(work_dir) || chdir(work_dir) != 0)
        return false;
    atexit(remove_work_dir);
    prepare_tables();
    ready = 1;
    return true;
}

// What the reader's verdict on a scan and the cube it leaves in c must
// hold, whatever the readings.
static void check_verdict(const scan_verdict& v, bool last_try, const cube& c)
{
    // Only an earlier try with a valid attempt is refused; a scan with
    // one is taken or refused; the attempts named come in the
    // reader's order, and the best cube has the most support.
    CHECK(!v.refused || (!last_try && v.first_valid >= 0));
    CHECK(v.first_valid >= 0 || (!v.refused && v.taken < 0));
    CHECK(v.taken < 0 || !v.refused);
    CHECK(v.first_valid < 0 || v.refused || v.taken >= 0 || v.no_colours[0]);
    CHECK(v.taken < 0 || v.taken == (last_try ? v.best : v.first_valid));
    CHECK(v.second_valid < 0 || (v.first_valid >= 0 && v.second_valid > v.first_valid));
    CHECK(v.first_valid < n_voting && v.second_valid < n_voting && v.best < n_voting);
    CHECK(v.best < 0 || (v.best >= v.first_valid && v.support[v.best] > 0));
    CHECK(v.rival < 0 || (v.best >= 0 && v.support[v.rival] <= v.support[v.best]));
    // A scan that shows no six colours is never taken; a cube handed
    // on (the one taken, or from the third scan on the one the daemon
    // solves or votes from) comes with its readings in the sensor's
    // range, a try of that cube whose groups the measures split, and
    // its colours further apart than the noise.
    CHECK(!v.no_colours[0] || v.taken < 0);
    if (!v.no_colours[0] && (v.taken >= 0 || last_try)) {
        for (int i = 0; i < n_readings; i++)
            for (int x : {r[i], g[i], b[i]})
                CHECK(0 <= x && x <= reading_max);
        CHECK(v.apart >= 0 && v.apart < n_voting);
        const cube shown = try_cube(v.apart);
        const cube handed = try_cube(v.taken >= 0 ? v.taken : v.first_pieces >= 0 ? v.first_pieces : 0);
        CHECK(memcmp(shown.facelet, handed.facelet, sizeof shown.facelet) == 0);
        colour_fault f;
        CHECK(colours_apart(shown, f));
        check_groups_apart(v.apart);
    }
    char letters[n_faces + 1] = {};
    memcpy(letters, c.clr, n_faces);
    for (const char* l = clr_letters; *l; l++)
        CHECK(strchr(letters, *l) != nullptr);
    for (int face = 0; face < n_faces; face++)
        for (int k = 0; k < n_positions; k++)
            CHECK(c.facelet[face][k] < n_faces);
}

fuzz_outcome fuzz_one(const uint8_t* data, size_t size)
{
    if (size == 0)
        return fuzz_empty;
    const int sel = data[0];
    write_data(data + 1, size - 1);

    last_error.clear();
    last_answers.clear();
    // Kept out of registers across the jump.
    static cube c;
    c = cube();
    static volatile fuzz_outcome outcome;
    outcome = fuzz_rejected;
    catching = true;
    if (setjmp(on_error) == 0) {
        if (sel & 1) {
            read_moves();
            for (int i = 0; i < mvp; i++)
                CHECK(0 <= fp[i] && fp[i] <= 5 && 1 <= rp[i] && rp[i] <= 3);
            outcome = fuzz_pattern;
        } else if (sel & 4) {
            run_scans(data + 1, size - 1, (sel & 8) != 0);
            outcome = fuzz_scans;
        } else {
            const bool last_try = (sel & 2) != 0;
            // The host reads the data file; colour judges its readings. The
            // solver's own result is no scan: command 6 answers 7 to it.
            static int values[n_scan_values];
            if (read_rgb_colors(values)) {
                const scan_verdict v = judge_readings(c, last_try, values);
                check_verdict(v, last_try, c);
                outcome = c.valid_pieces() ? fuzz_valid : fuzz_invalid;
            } else
                outcome = fuzz_invalid;
        }
    }
    catching = false;
    return outcome;
}
