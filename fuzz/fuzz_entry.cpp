#include "fuzz/fuzz_entry.h"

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
#include "fuzz/scan_promises.h"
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

void write_data(const uint8_t* data, size_t size)
{
    FILE* f = fopen(dat_fname, "w");
    CHECK(f != nullptr);
    CHECK(fwrite(data, 1, size, f) == size);
    CHECK(fclose(f) == 0);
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
    cube goal; // the state the pattern makes from a solved cube
    for (int i = 0; i < mvp; i++)
        goal.rot(fp[i], rp[i]);
    for (int k = 0; k < 3; k++) {
        write_data(part[k % parts], len[k % parts]);
        const int tries = st.scan_tries;
        // The host's reader says whether the file holds the solver's own
        // result; a file it refuses ends here as it ends the command.
        static int probe[n_scan_values];
        const bool not_a_scan = !read_rgb_colors(probe);
        cmd_scan(st);
        const int rsp = read_cmd();
        check_answer({rsp, tries, not_a_scan}, st, goal);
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
