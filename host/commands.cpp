#include "host/commands.h"

#include <cstdio>

#include "colour/decide.h"
#include "host/daemon.h"
#include "host/exchange.h"
#include "host/process.h"
#include "solver/btab.h"

void prepare_solver(solver_state& st)
{
    prepare_record_tables();
    nsrand();
    st = solver_state();
    // The letters of a cube report written before any scan.
    for (int k = 0; k < n_colours; k++)
        st.work_cube.clr[k] = clr_letters[k];
    printf("Generating table...\n");
    st.work_cube.banalyse(5);
    printf("Done\n");
    flush_log();
    st.scramble_cube.scramble();
    nsrand();
    st.scramble_cube.scramble();
}

void cmd_scramble(solver_state& st)
{
    lower_priority();
    st.scramble_cube.scramble();
    st.work_cube.copy_state(st.scramble_cube);
    st.work_cube.solve(solve_time);
    // The moves must be in their file before the response announces them.
    write_moves(st.work_cube);
    tx_rsp(response::moves);
    st.work_cube.display_moves("Scramble:");
    flush_log();
    restore_priority();
    nsrand();
    st.scramble_cube.scramble();
}

// With s the moves that solve the scanned cube and P the pattern, the cube becomes solved, then P
// inverse, then s inverse. Moves m that solve this satisfy s inverse, then m = P, and s inverse is
// the scanned state, so m takes the real cube to P.
void apply_pattern(cube& c)
{
    c.solve(0);
    int n = c.mv_n;
    int sf[cube::max_moves], sr[cube::max_moves];
    for (int i = 0; i < n; i++) {
        sf[i] = c.mv_f[i];
        sr[i] = c.mv_r[i];
    }
    for (int i = 0; i < n; i++)
        c.rot(sf[i], sr[i]); // solved now
    for (int i = mvp - 1; i >= 0; i--)
        c.rot(fp[i], -rp[i]); // the inverse of the pattern
    for (int i = n - 1; i >= 0; i--)
        c.rot(sf[i], -sr[i]);
}

scan_outcome take_scan(solver_state& st, const int (&values)[n_scan_values])
{
    if (st.scan_tries < last_scan_try)
        st.scan_tries++;
    const bool last_try = st.scan_tries == last_scan_try;
    cube& w = st.work_cube;
    const scan_decision d
        = decide_scan(w, {st.hist_new, st.hist_mid, st.hist_old, st.hist_colours}, last_try, values);
    if (d.outcome == scan_doubtful || d.outcome == scan_invalid) {
        write_cube(w);
        printf("Scan error?\n");
    }
    return d.outcome;
}

// A scan command whose data file holds the solver's own result, not a scan:
// a kill after the result was put in place and before the answer leaves the
// command there for the next start. Such a file is never read as readings;
// the robot is told to scan again, the report is of the work cube as it is.
static scan_outcome not_a_scan(const cube& w)
{
    printf("Not a scan: the data file holds the solver's own result\n");
    write_cube(w);
    printf("Scan error?\n");
    return scan_invalid;
}

void cmd_scan(solver_state& st)
{
    lower_priority();
    cube& w = st.work_cube;
    int rsp = response::cube_report;
    static int values[n_scan_values];
    const scan_outcome out = read_rgb_colors(values) ? take_scan(st, values) : not_a_scan(w);
    if (out == scan_vetoed) {
        // No moves: the robot stops rather than turn a cube it misread.
        w.mv_n = 0;
        write_moves(w);
        printf("Cube error?\n");
        rsp = response::unsolved;
        st.scan_tries = 0;
    } else if (out == scan_taken) {
        if (mvp > 0)
            apply_pattern(w);
        w.solve(solve_time);
        write_moves(w);
        printf("Moves: %d\n", w.mv_n);
        if (w.solved()) {
            printf("Solved\n");
            rsp = response::moves;
        } else {
            w.display();
            printf("Cube error?\n");
            rsp = response::unsolved;
        }
        st.scan_tries = 0;
    }
    tx_rsp(rsp);
    flush_log();
    restore_priority();
}
