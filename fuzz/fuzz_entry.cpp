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
#include "host/exchange.h"
#include "solver/btab.h"

namespace {

jmp_buf on_error;
bool catching = false;
std::string last_error;
char work_dir[] = "/tmp/tqx-fuzz-XXXXXX";

// The working directory goes with the process.
void remove_work_dir()
{
    unlink(dat_fname);
    unlink(cmd_fname);
    rmdir(work_dir);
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
    FILE* f = fopen(dat_fname, "w");
    CHECK(f != nullptr);
    CHECK(fwrite(data + 1, 1, size - 1, f) == size - 1);
    CHECK(fclose(f) == 0);

    last_error.clear();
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
        } else {
            const bool last_try = (sel & 2) != 0;
            const scan_verdict v = read_rgb_colors(c, last_try, dat_fname);
            // Only an earlier try with a valid attempt is refused; a scan with
            // one is taken or refused; the attempts named come in the
            // reader's order, and the best cube has the most support.
            CHECK(!v.refused || (!last_try && v.first_valid >= 0));
            CHECK((v.first_valid >= 0) == (v.refused || v.taken >= 0));
            CHECK(v.taken < 0 || !v.refused);
            CHECK(v.taken < 0 || v.taken == (last_try ? v.best : v.first_valid));
            CHECK(v.second_valid < 0 || (v.first_valid >= 0 && v.second_valid > v.first_valid));
            CHECK(v.first_valid < n_voting && v.second_valid < n_voting && v.best < n_voting);
            CHECK(v.best < 0 || (v.best >= v.first_valid && v.support[v.best] > 0));
            CHECK(v.rival < 0 || (v.best >= 0 && v.support[v.rival] <= v.support[v.best]));
            char letters[7] = {};
            memcpy(letters, c.clr, 6);
            for (const char* l = clr_letters; *l; l++)
                CHECK(strchr(letters, *l) != nullptr);
            for (int face = 0; face < 6; face++)
                for (int k = 0; k < 8; k++)
                    CHECK(c.facelet[face][k] <= 5);
            outcome = c.valid_pieces() ? fuzz_valid : fuzz_invalid;
        }
    }
    catching = false;
    return outcome;
}
