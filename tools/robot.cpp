// tqxrobot: stands in for the robot program of the brick's VM. It plays the
// robot's side of the exchange files in the solver's directory and prints
// what it sent, the response and the time it took.
//
//   tqxrobot [-t SECONDS] DIR ping
//   tqxrobot [-t SECONDS] DIR pattern "R U R' U'"
//
// Exit status 0 when the expected response came, 1 when another or none came
// in time, 2 for a usage error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/host_side.h"

namespace {

int usage()
{
    fprintf(stderr,
        "usage: tqxrobot [-t SECONDS] DIR ping\n"
        "       tqxrobot [-t SECONDS] DIR pattern \"<moves>\"   (e.g. \"R U R' U'\", at most 99)\n");
    return 2;
}

const char* meaning(int rsp)
{
    switch (rsp) {
    case 1:
        return "done";
    case 3:
        return "move list";
    case 5:
        return "move list, cube error";
    case 7:
        return "scan error, cube report";
    case 9:
        return "unrecognised command";
    default:
        return "unknown";
    }
}

// Sends one command and reports it; 0 when the response is `expect`.
int run(const std::string& dir, int code, int expect, int timeout_ms)
{
    const auto t0 = std::chrono::steady_clock::now();
    const int rsp = host_side::send_command(dir, code, timeout_ms);
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
              .count();
    if (rsp == host_side::no_response) {
        fprintf(stderr, "tqxrobot: no response from the solver in %s within %d ms (command file holds %d)\n",
            dir.c_str(), timeout_ms, host_side::read_command(dir));
        return 1;
    }
    printf("response: %d (%s)\n", rsp, meaning(rsp));
    printf("time: %lld ms\n", (long long)ms);
    if (rsp != expect) {
        fprintf(stderr, "tqxrobot: expected response %d, got %d\n", expect, rsp);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int timeout_ms = 10000;
    int a = 1;
    if (a + 1 < argc && strcmp(argv[a], "-t") == 0) {
        char* end;
        const long s = strtol(argv[a + 1], &end, 10);
        if (*end || s <= 0 || s > 3600)
            return usage();
        timeout_ms = int(s * 1000);
        a += 2;
    }
    if (argc - a < 2)
        return usage();
    const std::string dir = argv[a];
    const std::string what = argv[a + 1];
    setvbuf(stdout, nullptr, _IOLBF, 0);

    if (what == "ping" && argc - a == 2) {
        printf("sent: 2 (ping)\n");
        return run(dir, 2, 1, timeout_ms);
    }
    if (what == "pattern" && argc - a == 3) {
        std::vector<host_side::move> moves;
        std::string why;
        if (!host_side::parse_moves(argv[a + 2], moves, why)) {
            fprintf(stderr, "tqxrobot: %s\n", why.c_str());
            return 2;
        }
        if (moves.size() > 99) {
            fprintf(stderr, "tqxrobot: a pattern has at most 99 moves, not %zu\n", moves.size());
            return 2;
        }
        if (!host_side::write_file(
                host_side::path(dir, host_side::dat_file), host_side::pattern_data(moves))) {
            fprintf(stderr, "tqxrobot: cannot write %s\n", host_side::path(dir, host_side::dat_file).c_str());
            return 1;
        }
        printf("sent: 8 (pattern of %zu moves: %s)\n", moves.size(), host_side::format_moves(moves).c_str());
        return run(dir, 8, 1, timeout_ms);
    }
    return usage();
}
