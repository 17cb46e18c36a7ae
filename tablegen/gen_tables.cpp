// Generates the packed move tables solver/tables/mtd1.bin, mtd2.bin, mtd3.bin:
// for every index i >= 1 of stages 1..3, one shortest sequence that brings the
// stage home and leaves the earlier stages home.
//
// Method: meet in the middle. Every canonical sequence W of up to H moves (no
// face twice in a row, opposite faces smaller face first) is an entry, keyed
// by where W takes the pieces of the earlier stages (the pieces that must end
// home). Two entries A and V with the same key give the sequence S = A V^-1,
// which keeps those pieces home; the stage state it solves is X = V A^-1. Any
// shortest S splits into a first half A of ceil(d/2) moves and a second half
// V^-1 of floor(d/2) moves, so pairing entries whose lengths differ by 0 or 1
// finds a shortest sequence of every state up to 2H moves. Among equally short
// pairs the record holds the smallest A V^-1 in move-code order (3 * face +
// turn code; V is canonical, so its inverse runs opposite faces larger face
// first), a fixed rule: the output does not depend on the thread count or the
// machine.
//
// Stages 1 and 2 (at most 9 and 12 moves) use H = 5 and 6 and hold every
// entry at once (small_stages.cpp); stage 3 (at most 16 moves) uses H = 8 and
// makes 16 passes over the key space, with a checkpoint after each
// (stage3.cpp). The parts: coords.h (piece model, sequence codes),
// enumerate.h (the walk over sequences), join.h (entries and the join),
// records.h (packing and checking), checkpoint.h (files).
//
// The move tables of the piece model are read off the real cube, and every
// index comes from the real cube_idx, so the tables match what the solver computes. Before a
// table is written, every record is applied to a real cube and the number of
// records per length is compared with the known figures (record_counts.h).
//
// Usage: gen_tables [--stage N] [--threads N] [--out DIR] [--check] [--force]
//   --check  generate and compare with the files in DIR instead of writing
//   --force  regenerate a stage whose file exists (else it is skipped)
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "tablegen/checkpoint.h"
#include "tablegen/records.h"

namespace tablegen {

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace tablegen

using namespace tablegen;

namespace {

constexpr const char* synopsis
    = "usage: gen_tables [--stage 1|2|3] [--threads N] [--out DIR] [--check] [--force]\n";
constexpr int max_threads = 256;

int usage(const std::string& why)
{
    fprintf(stderr, "gen_tables: %s\n%s(gen_tables --help for more)\n", why.c_str(), synopsis);
    return 2;
}

int help()
{
    printf("%s"
           "  --stage N    only stage N, 1..3 (default all three)\n"
           "  --threads N  1..%d (default the number of cores, at most 8); the bytes do not depend on it\n"
           "  --out DIR    the tables' directory (default solver/tables)\n"
           "  --check      generate in memory and compare with the files in DIR; writes nothing\n"
           "  --force      regenerate a stage whose file exists (else it is skipped)\n"
           "  -h, --help   this text\n"
           "\n"
           "Stage 3 takes minutes and about 1.8 GB; stages 1 and 2 take seconds.\n"
           "example: gen_tables --stage 1 --check\n",
        synopsis, max_threads);
    return 0;
}

// A decimal number lo..hi, the whole of s.
bool parse_int(const char* s, int lo, int hi, int& v)
{
    char* end;
    errno = 0;
    const long x = strtol(s, &end, 10);
    if (errno || end == s || *end || x < lo || x > hi)
        return false;
    v = int(x);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int only = 0, threads = 0;
    std::string dir = "solver/tables";
    bool check = false, force = false;
    for (int k = 1; k < argc; k++) {
        std::string a = argv[k];
        if (a == "--help" || a == "-h")
            return help();
    }
    for (int k = 1; k < argc; k++) {
        std::string a = argv[k];
        if ((a == "--stage" || a == "--threads" || a == "--out") && k + 1 >= argc)
            return usage(a + " needs a value");
        if (a == "--stage") {
            if (!parse_int(argv[++k], 1, last_stage, only))
                return usage("bad --stage " + std::string(argv[k]) + ": 1..3");
        } else if (a == "--threads") {
            if (!parse_int(argv[++k], 1, max_threads, threads))
                return usage("bad --threads " + std::string(argv[k]) + ": 1.." + std::to_string(max_threads));
        } else if (a == "--out")
            dir = argv[++k];
        else if (a == "--check")
            check = true;
        else if (a == "--force")
            force = true;
        else
            return usage("unknown option " + a);
    }
    struct stat st;
    const bool found = stat(dir.c_str(), &st) == 0;
    if (!found || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "gen_tables: %s: %s (run from the repository root, or give --out DIR)\n", dir.c_str(),
            found ? "not a directory" : strerror(errno));
        return 1;
    }
    if (threads == 0)
        threads = std::max(1, std::min(8, int(std::thread::hardware_concurrency())));
    setvbuf(stdout, nullptr, _IOLBF, 0);
    build_moves();
    for (int s = 1; s <= last_stage; s++) {
        if (only && s != only)
            continue;
        std::string path = dir + "/mtd" + std::to_string(s) + ".bin";
        if (check && !exists(path)) {
            fprintf(stderr, "gen_tables: stage %d: %s is missing\n", s, path.c_str());
            return 1;
        }
        if (!check && !force && exists(path)) {
            printf("stage %d: %s exists, skipped\n", s, path.c_str());
            continue;
        }
        double t0 = now();
        std::vector<unsigned char> out;
        std::string ckpt = check ? "" : dir + "/mtd3.ckpt";
        bool ok = s < 3 ? small_stage(s, threads, out) : stage3(threads, ckpt, out);
        if (!ok)
            return 1;
        if (check) {
            std::vector<unsigned char> old;
            if (!read_file(path, old)) {
                fprintf(stderr, "gen_tables: stage %d: cannot read %s\n", s, path.c_str());
                return 1;
            }
            if (old != out) {
                fprintf(stderr, "gen_tables: stage %d differs from %s\n", s, path.c_str());
                return 1;
            }
            printf("stage %d: same as %s\n", s, path.c_str());
        } else {
            if (!write_file(path, out.data(), out.size())) {
                fprintf(stderr, "gen_tables: cannot write %s\n", path.c_str());
                return 1;
            }
            if (s == last_stage)
                remove(ckpt.c_str());
            printf("stage %d: wrote %s (%zu bytes) in %.1f s\n", s, path.c_str(), out.size(), now() - t0);
        }
    }
    return 0;
}
