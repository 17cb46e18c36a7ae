// find_pid against the brick's own "ps": it knows no -o, and prints PID, user,
// virtual size, state and command, the state padded to four columns or not.
// A fake "ps" first on PATH stands in for it, so the lookup takes the same
// fall-back path as on the brick. In the cross build this runs under the
// emulator, so it is the brick binary's lookup that is tested.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "host/process.h"

namespace {

// A directory holding a "ps" that fails when asked for columns (-o), as the
// brick's does, and otherwise prints `listing`; PATH searches it first while
// the object lives.
struct fake_ps {
    std::string dir, old_path;
    explicit fake_ps(const std::string& listing)
    {
        std::string t = (std::filesystem::temp_directory_path() / "tqx-ps-XXXXXX").string();
        if (!mkdtemp(t.data()))
            return;
        dir = t;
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
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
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
