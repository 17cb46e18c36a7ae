// Process utilities: the ps line parser, find_pid against real processes
// and the VM's priority.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "host/process.h"
#include "tests/host/processes.h"

namespace {

using test_host::children;
using test_host::spawn_named;

// A command word no other test or process uses.
std::string unique_name(const char* tag)
{
    static int n = 0;
    return std::string("./tqx-") + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(n++);
}

struct ps_case {
    const char* line;
    int pid; // -1: not a process line
    const char* cmd;
    int cols = 4;
};

TEST(ParsePsLine, BrickAndDesktopLines)
{
    const ps_case cases[] = {
        // The brick's busybox layout: the state padded to four columns.
        {"  123 root      1234 S    ./lms2012\n", 123, "./lms2012"},
        {"123 root 1234 S ./lms2012", 123, "./lms2012"}, // the state stops before "."
        {"  77 root      2000 SW<  ./lms2012 --arg", 77, "./lms2012"},
        {"  88 root      2000 SW<N ./lms2012", 88, "./lms2012"},
        {"   9 root      1234 S    lms2012\n", 9, "lms2012"},
        // The state is a word of any length: a plain name after one blank stays whole.
        {"9 root 1234 S lms2012", 9, "lms2012"},
        {"  812 root      2920 SNLsl ./lms2012 30", 812, "./lms2012"},
        {"  812 root      2920 SNLsl./lms2012", 812, "./lms2012"},
        // busybox's large virtual size, and a process named other than its argv[0].
        {"    1 root      87m S<   /sbin/init", 1, "/sbin/init"},
        {" 2526 root     2920 S    {sleep} ./lms2012 60", 2526, "./lms2012"},
        {" 2526 root     2920 S    {sleep}", 2526, "{sleep}"},
        // busybox's three columns.
        {" 2526 root     {sleep} ./lms2012 60", 2526, "./lms2012", 2},
        {"  123 root     ./lms2012", 123, "./lms2012", 2},
        {"  124 root     0:00 ./lms2012", 124, "./lms2012", 3},
        {"  125 root", -1, "", 2},
        {"  PID USER     COMMAND", -1, "", 2},
        // A "." ends the state at once; what follows is the command word.
        {"5 root 100 R.x ./lms2012", 5, ".x"},
        {"  PID USER       VSZ STAT COMMAND\n", -1, ""},
        // The desktop layout of "ps -o pid=,user=,vsz=,stat=,args=".
        {"    1 root      87164 S<Ll /sbin/init splash\n", 1, "/sbin/init"},
        {" 4242 a-very-long-user-name 21474836480000 Sl ./tqxsolver x", 4242, "./tqxsolver"},
        {"\t31\troot\t100\tS\t./a", 31, "./a"},
        // Not process lines: missing fields, a PID that is no positive int.
        {"", -1, ""},
        {"   \n", -1, ""},
        {"12 root 5", -1, ""},
        {"12 root 5 S", -1, ""},
        {"12 root 5 S   \n", -1, ""},
        {"12 root abc S ./x", -1, ""},
        {"0 root 1 S ./lms2012", -1, ""},
        {"-5 root 1 S ./lms2012", -1, ""},
        {"+5 root 1 S ./lms2012", -1, ""},
        {"99999999999 root 1 S ./lms2012", -1, ""},
        {"12x root 1 S ./lms2012", -1, ""},
    };
    for (const ps_case& c : cases) {
        SCOPED_TRACE(c.line);
        ps_entry e {};
        const bool ok = parse_ps_line(c.line, e, c.cols);
        EXPECT_EQ(ok, c.pid > 0);
        if (ok && c.pid > 0) {
            EXPECT_EQ(e.pid, c.pid);
            EXPECT_EQ(std::string(e.cmd, e.cmd_len), c.cmd);
        }
    }
}

TEST(ParsePsLine, HeaderColumns)
{
    EXPECT_EQ(ps_header_columns("  PID USER       VSZ STAT COMMAND\n"), 4);
    EXPECT_EQ(ps_header_columns("PID   USER     COMMAND\n"), 2);
    EXPECT_EQ(ps_header_columns("PID   USER     TIME  COMMAND\n"), 3);
    EXPECT_EQ(ps_header_columns("    PID TTY          TIME CMD\n"), 3);
    EXPECT_EQ(ps_header_columns("  123 root      1234 S    ./lms2012\n"), 0);
    EXPECT_EQ(ps_header_columns("PID USER VSZ\n"), 0);
    EXPECT_EQ(ps_header_columns("PIDS USER COMMAND\n"), 0);
}

TEST(FindPid, ExactCommandWordOnly)
{
    children ch;
    const std::string name = unique_name("probe");
    const pid_t p = ch.add(spawn_named(name));
    ASSERT_GT(p, 0);
    EXPECT_EQ(find_pid(name.c_str()), p);
    EXPECT_EQ(find_pid(name.c_str() + 2), -1); // without "./"
    EXPECT_EQ(find_pid(("/tmp/" + name.substr(2)).c_str()), -1); // another path
    EXPECT_EQ(find_pid(name.substr(0, name.size() - 1).c_str()), -1); // a prefix
    EXPECT_EQ(find_pid((name + "0").c_str()), -1); // longer
    EXPECT_EQ(find_pid(unique_name("absent").c_str()), -1);
}

TEST(FindPid, LastListedWins)
{
    children ch;
    const std::string name = unique_name("pair");
    const pid_t a = ch.add(spawn_named(name));
    const pid_t b = ch.add(spawn_named(name));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // "ps -e" lists in PID order.
    EXPECT_EQ(find_pid(name.c_str()), std::max(a, b));
    test_host::stop(std::max(a, b));
    EXPECT_EQ(find_pid(name.c_str()), std::min(a, b));
}

TEST(FindPid, OwnProcessNeverMatches)
{
    children ch;
    const std::string name = unique_name("self");
    // A child that lists under `name` itself (its argument area rewritten)
    // looks the name up alone, tells us, then again with a sibling of that name.
    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    const pid_t c = fork();
    if (c == 0) {
        close(to_child[1]);
        close(to_parent[0]);
        char* arg0 = program_invocation_name;
        const size_t room = strlen(arg0);
        if (room < name.size())
            _exit(3);
        memset(arg0, 0, room);
        memcpy(arg0, name.c_str(), name.size());
        const char alone = find_pid(name.c_str()) == -1 ? 0 : 1;
        if (write(to_parent[1], &alone, 1) != 1)
            _exit(4);
        char sibling[16] = {};
        if (read(to_child[0], sibling, sizeof sibling - 1) <= 0)
            _exit(4);
        if (alone)
            _exit(1);
        _exit(find_pid(name.c_str()) == atoi(sibling) ? 0 : 2);
    }
    ch.add(c);
    close(to_child[0]);
    close(to_parent[1]);
    char alone = 0;
    ASSERT_EQ(read(to_parent[0], &alone, 1), 1);
    close(to_parent[0]);
    const pid_t s = ch.add(spawn_named(name));
    const std::string text = std::to_string(s);
    ASSERT_EQ(write(to_child[1], text.c_str(), text.size()), ssize_t(text.size()));
    close(to_child[1]);
    int status = 0;
    ASSERT_TRUE(test_host::wait_exit(c, 10000, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "test binary path too short to hold the name";
    EXPECT_NE(WEXITSTATUS(status), 1) << "own PID matched";
    EXPECT_NE(WEXITSTATUS(status), 2) << "sibling not found";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct command_case {
    std::vector<std::string> argv; // of a sleeping process: argv[0], then its seconds
    const char* name;
    bool match;
};

TEST(HasCommand, FirstWordOfTheOwnCommandLine)
{
    // A path as argv[0] may be longer than any buffer: compared in pieces.
    const std::string long_name = "./" + std::string(600, 'a');
    std::string changed = long_name;
    changed[300] = 'b';
    const std::string longer = long_name + "a";
    const command_case cases[] = {
        {{long_name, "900"}, long_name.c_str(), true},
        {{long_name, "900"}, changed.c_str(), false},
        {{long_name, "900"}, longer.c_str(), false},
        {{longer, "900"}, long_name.c_str(), false},
        {{"./lms2012", "900"}, "./lms2012", true},
        // A process that rewrote its arguments as one line.
        {{"./lms2012 x", "900"}, "./lms2012", true},
        {{"./lms2012x", "900"}, "./lms2012", false},
        {{"./lms201", "900"}, "./lms2012", false},
        {{"lms2012", "900"}, "./lms2012", false},
        {{"/opt/./lms2012", "900"}, "./lms2012", false},
        {{"sleep", "900"}, "./lms2012", false},
    };
    for (const command_case& c : cases) {
        SCOPED_TRACE(c.argv[0]);
        children ch;
        const pid_t p = ch.add(test_host::spawn("/bin/sleep", c.argv));
        ASSERT_GT(p, 0);
        EXPECT_EQ(has_command(p, c.name), c.match);
    }
    // A process that is gone.
    children ch;
    const pid_t p = ch.add(test_host::spawn("/bin/true", {"./lms2012"}));
    ASSERT_GT(p, 0);
    int status;
    ASSERT_TRUE(test_host::wait_exit(p, 10000, status));
    EXPECT_FALSE(has_command(p, "./lms2012"));
}

TEST(Priority, LowersAndRestoresTheVm)
{
    children ch;
    // The check before each change lets only the VM's command word through.
    // No VM started this test: the one in its directory is the one served.
    const pid_t p = ch.add(spawn_named(vm_name));
    ASSERT_GT(p, 0);
    vm_pid = find_own_vm();
    ASSERT_EQ(vm_pid, p);
    lower_priority();
    errno = 0;
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(p)), 19);
    restore_priority();
    // Raising a priority again needs the privilege to do so.
    if (geteuid() == 0) {
        EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(p)), 0);
    }
    vm_pid = -1;
    const int own = getpriority(PRIO_PROCESS, 0);
    lower_priority();
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), own); // skipped, never our own
}

} // namespace
