// Command 4 through the real daemon: the solution of a random state, with the
// virtual machine's process at the lowest priority while it is computed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cube/cube.h"
#include "robot/link.h"
#include "tests/host/daemon_case.h"

namespace {

// A bound of waits only, reached by a hang: on a loaded machine a solve of
// 3 s of processor time, under the sanitizers or the emulator, takes many
// times that on the wall clock.
constexpr int start_ms = 120000;

using test_host::nice_of;

struct scramble_result {
    int response = 0;
    std::vector<robot_link::move> moves;
    bool well_formed = false;
    std::string logged; // the "Scramble:" line of the log
};

class Scramble : public test_host::daemon_case {
protected:
    void start()
    {
        pid = daemon_case::start();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(send(command::ping, start_ms), response::done);
    }
    // Sends 4 and reads the move list: n, then face, turn, next_dir per move.
    // The daemon logs the list after its response: waited for, bounded.
    scramble_result scramble()
    {
        scramble_result r;
        const size_t from = file("out.log").size();
        r.response = send(command::scramble, start_ms);
        r.logged = wait_for_line("out.log", "Scramble:", from, start_ms);
        std::vector<int> v = robot_link::parse_values(file(dat_fname));
        if (v.empty() || v[0] < 0 || v.size() != size_t(1 + 3 * v[0]))
            return r;
        r.well_formed = true;
        for (int i = 0; i < v[0]; i++) {
            int f = v[1 + 3 * i], t = v[2 + 3 * i], nd = v[3 + 3 * i];
            if (f < 0 || f > 5 || (t != 1 && t != 2 && t != -1) || nd < -1 || nd > 1)
                r.well_formed = false;
            r.moves.push_back({f, t});
        }
        return r;
    }
};

// With a pattern set, command 4 still answers 3 with a list that mixes a
// solved cube, two different lists in a row. That the list ignores the
// pattern shows only on a scramble cube the test knows, which a seed gives
// in the test's own process (tests/host/exchange_test.cpp); here the seed is
// the daemon's clock.
TEST_F(Scramble, AnswersARandomStateWithAPatternSet)
{
    start();
    robot_link::write_file(dir / dat_fname, "2\r4\r1\r3\r-1\r"); // pattern R U'
    ASSERT_EQ(robot_link::send_command(dir.path, command::pattern, start_ms), response::done);

    std::vector<std::vector<robot_link::move>> lists;
    for (int k = 0; k < 2; k++) {
        scramble_result r = scramble();
        ASSERT_EQ(r.response, response::moves);
        ASSERT_TRUE(r.well_formed) << file(dat_fname);
        EXPECT_LE(r.moves.size(), 100u);
        EXPECT_GT(r.moves.size(), 0u);
        EXPECT_EQ(r.logged, "Scramble: " + robot_link::format_moves(r.moves));
        // The list turns a solved cube into a mixed one.
        cube c;
        for (const robot_link::move& m : r.moves)
            c.rot(m.face, m.turn);
        EXPECT_FALSE(c.solved());
        lists.push_back(r.moves);
    }
    EXPECT_NE(robot_link::format_moves(lists[0]), robot_link::format_moves(lists[1]));
    EXPECT_EQ(file("err.log"), "");
}

TEST_F(Scramble, VirtualMachineRunsAtNineteenUntilTheCommandIsDone)
{
    // Only a privileged solver can give the priority back (on the brick it
    // runs as root); elsewhere the daemon ignores the refusal.
    if (geteuid() != 0)
        GTEST_SKIP() << "restoring a priority needs root";
    const pid_t vm = vm_here();
    ASSERT_GT(vm, 0);
    pid = start_relayed();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(send(command::ping, start_ms), response::done);
    const std::string log = file("out.log");
    const size_t at = log.find("\nPID ");
    ASSERT_NE(at, std::string::npos) << log;
    ASSERT_EQ(atoi(log.c_str() + at + 5), vm) << log;
    ASSERT_EQ(nice_of(vm), 0);

    // Held at its log, which it writes after the response, the daemon has
    // not given the priority back yet.
    ASSERT_TRUE(out_relay->hold());
    ASSERT_EQ(send(command::scramble, start_ms), response::moves);
    EXPECT_EQ(nice_of(vm), 19);
    out_relay->release();
    // Given back before the next command is served.
    ASSERT_EQ(send(command::ping, start_ms), response::done);
    EXPECT_EQ(nice_of(vm), 0);
}

} // namespace
