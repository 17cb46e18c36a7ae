// find_pid against the brick's own "ps": it knows no -o, and prints PID, user,
// virtual size, state and command, the state padded to four columns or not.
// A fake "ps" first on PATH stands in for it, so the lookup takes the same
// fall-back path as on the brick. In the cross build this runs under the
// emulator, so it is the brick binary's lookup that is tested.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/process.h"
#include "tests/temp_dir.h"

namespace {

// A directory holding a "ps" that fails when asked for columns (-o), as the
// brick's does, and otherwise prints `listing`; PATH searches it first while
// the object lives.
struct fake_ps {
    test_files::temp_dir tmp {"tqx-ps"};
    std::string dir, old_path;
    explicit fake_ps(const std::string& listing)
    {
        if (tmp.path.empty())
            return;
        dir = tmp.path;
        const std::string ps = dir + "/ps";
        FILE* f = fopen(ps.c_str(), "w");
        if (!f)
            return;
        fprintf(
            f, "#!/bin/sh\ncase \" $* \" in *\" -o\"*) echo 'ps: invalid option -- o' >&2; exit 1;; esac\n");
        fprintf(f, "cat <<'END_OF_LISTING'\n%sEND_OF_LISTING\n", listing.c_str());
        fclose(f);
        chmod(ps.c_str(), 0755);
        const char* p = getenv("PATH");
        old_path = p ? p : "/usr/bin:/bin";
        setenv("PATH", (dir + ":" + old_path).c_str(), 1);
    }
    ~fake_ps()
    {
        if (dir.empty())
            return;
        setenv("PATH", old_path.c_str(), 1);
    }
};

const char header[] = "  PID USER       VSZ STAT COMMAND\n";

std::string own_line(const char* cmd)
{
    return std::to_string(getpid()) + " root      5120 R    " + cmd + "\n";
}

TEST(BrickPs, FindsTheVmInTheBrickListing)
{
    struct {
        const char* what;
        std::string listing;
        const char* name;
        int want;
    } cases[] = {
        {"one blank after the state", std::string(header) + "123 root 1234 S ./lms2012\n", "./lms2012", 123},
        {"state padded to four columns", std::string(header) + "123 root 1234 S    ./lms2012\n", "./lms2012",
            123},
        {"busybox spacing, with arguments",
            std::string(header) + "    1 root      1480 S    init\n  123 root      1234 S<   ./lms2012 -x\n"
                + "  140 root         0 SW   [kworker]\n",
            "./lms2012", 123},
        {"last listed wins",
            std::string(header) + "123 root 1234 S ./lms2012\n" + "456 root 1234 S    ./lms2012\n",
            "./lms2012", 456},
        // The solver's own line, listed last and under the name looked for.
        {"own line never matches",
            std::string(header) + "123 root 1234 S ./lms2012\n" + own_line("./lms2012"), "./lms2012", 123},
        {"only the own line", std::string(header) + own_line("./tqxsolver"), "./tqxsolver", -1},
        {"another path is another program",
            std::string(header) + "123 root 1234 S lms2012\n" + "124 root 1234 S /home/root/lms2012\n",
            "./lms2012", -1},
        {"header only", header, "./lms2012", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake_ps ps(c.listing);
        ASSERT_FALSE(ps.dir.empty());
        EXPECT_EQ(find_pid(c.name), c.want);
    }
}

#ifndef TQX_BUSYBOX
#define TQX_BUSYBOX ""
#define TQX_QEMU_ARM ""
#endif

// A sleeping process listed under `argv0`, started from `file`; killed and
// reaped at the end.
struct sleeper {
    pid_t pid = -1;
    sleeper(const std::string& file, const std::string& argv0)
    {
        pid = fork();
        if (pid == 0) {
            execl(file.c_str(), argv0.c_str(), "30", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~sleeper()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The real busybox of an ARM Debian (run by the emulator) as "ps": once with
// its own listing (it refuses the column widths of "-o vsz:14", and its plain
// "ps" prints PID, user and command), once as the brick's, which knows no -o
// and prints PID, user, virtual size, state and command under a header.
TEST(BrickPs, RealBusybox)
{
    if (!*TQX_BUSYBOX || !*TQX_QEMU_ARM || access(TQX_BUSYBOX, X_OK) != 0)
        GTEST_SKIP() << "SKIPPED: no ARM busybox (cmake/install-deps.sh fetches busybox-static:armel)";
    const std::string bb = std::string(TQX_QEMU_ARM) + " -cpu arm926 -r 2.6.33 " + TQX_BUSYBOX + " ps";
    const std::string layouts[][2] = {
        {"three columns", "exec " + bb + " \"$@\""},
        {"the brick's five columns",
            "case \" $* \" in *\" -o\"*) exit 1;; esac\nexec " + bb + " -o pid,user,vsz,stat,args"},
    };
    fake_ps dir("");
    ASSERT_FALSE(dir.dir.empty());
    // Both forms of a command word: busybox shows a process whose name is not
    // its argv[0] as "{sleep} ./name 30", and one whose name is as "./name 30".
    const std::string braced = "./tqx-bb-" + std::to_string(getpid());
    // The name of a process is at most 15 characters of its file's name.
    const std::string plain = "./tqp-" + std::to_string(getpid());
    const std::string plain_file = dir.dir + "/" + plain.substr(2);
    std::filesystem::copy_file("/bin/sleep", plain_file);
    sleeper a("/bin/sleep", braced), b(plain_file, plain);
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout[0]);
        FILE* f = fopen((dir.dir + "/ps").c_str(), "w");
        ASSERT_TRUE(f);
        fprintf(f, "#!/bin/sh\n%s\n", layout[1].c_str());
        fclose(f);
        // The process has exec'd once its listing says so; find_pid itself
        // is what is tested, so wait for the listing, bounded.
        int got_a = -1, got_b = -1;
        for (int i = 0; i < 200 && (got_a != a.pid || got_b != b.pid); i++) {
            if (i > 0)
                usleep(50000);
            got_a = find_pid(braced.c_str());
            got_b = find_pid(plain.c_str());
        }
        EXPECT_EQ(got_a, a.pid);
        EXPECT_EQ(got_b, b.pid);
        EXPECT_EQ(find_pid((braced + "x").c_str()), -1);
        EXPECT_EQ(find_pid("{sleep}"), -1);
    }
}

TEST(BrickPs, NoPsAtAll)
{
    // Neither "ps" runs: the lookup finds nothing and goes on.
    const char* p = getenv("PATH");
    const std::string old = p ? p : "/usr/bin:/bin";
    setenv("PATH", "/nonexistent", 1);
    const int r = find_pid("./lms2012");
    setenv("PATH", old.c_str(), 1);
    EXPECT_EQ(r, -1);
}

} // namespace
