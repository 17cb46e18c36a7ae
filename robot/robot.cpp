// tqxrobot: stands in for the robot program of the brick's VM. It plays the
// robot's side of the exchange files in the solver's directory and prints
// what it sent, the response and the time it took.
//
//   tqxrobot [-t SECONDS] DIR ping
//   tqxrobot [-t SECONDS] DIR pattern "R U R' U'"
//   tqxrobot [-t SECONDS] DIR scramble
//   tqxrobot [-t SECONDS] DIR scan [--scramble "<moves>"] [--seed N|random] [--noise N]
//            [--harsh 0|1] [--tint R,G,B] [--swap A,B] [--dark F] [--pattern "<moves>"] [--expect N]
//            [--rescans N] [--rescan fresh|same|near] [--save FILE]
//
// scramble sends 4 and turns a solved cube by the move list it gets back.
// scan makes a cube (turned by the scramble given, or random from the seed),
// writes the sensor model's readings of it (seeded) as the scan, sends 6,
// turns its cube by the moves it gets back and checks the result: solved, or
// in the state the pattern's moves make from a solved cube when --pattern
// says which pattern the solver was given. After a scan error (response 7)
// it tilts the cube and scans it again, as the robot does, up to --rescans
// times (2: at most three scans), reporting every scan: with fresh noise, or
// with --rescan same every facelet read exactly as before (a sensor whose
// errors are systematic, under the same light), or near: as before with a
// quarter of a noise-1 draw on top. The last response is the answer.
//
// Exit status 0 when the expected response came (for scan: --expect, 3 by
// default, and after 3 a cube that ends solved or in the pattern state), 1
// when another or none came in time, 2 for a usage error.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "robot/link.h"
#include "robot/sensor.h"

namespace {

// The wait for each response: 10 s unless -t says otherwise, at most an hour.
constexpr int default_timeout_ms = 10000;
constexpr long max_timeout_s = 3600;
constexpr int ms_per_s = 1000;

// The usage text; --help prints it on standard output with an example.
void print_usage(FILE* out)
{
    fprintf(out,
        "usage: tqxrobot [-t SECONDS] DIR ping\n"
        "       tqxrobot [-t SECONDS] DIR pattern \"<moves>\"   (e.g. \"R U R' U'\", at most %d)\n"
        "       tqxrobot [-t SECONDS] DIR scramble\n"
        "       tqxrobot [-t SECONDS] DIR scan [options]\n"
        "  --scramble \"<moves>\"  scan the cube these turns make (default: random from the seed)\n"
        "  --seed N|random       seed of the random cube and of the sensor (default 1)\n"
        "  --noise N             sensor noise 0..4, 4 with --harsh (default 1)\n"
        "  --harsh 0|1           1: the sensor as harsh as a real one (light colour, shade, a\n"
        "                        darker gradient, nearer colours, a gain per scan, shot noise)\n"
        "  --tint R,G,B          overall gain per channel in percent (default 100,100,100)\n"
        "  --swap A,B            exchange the readings A and B (0..%d)\n"
        "  --dark F              face F (F D B U R L or 0..5) badly lit\n"
        "  --pattern \"<moves>\"   the pattern the solver was given: expect that state\n"
        "  --expect N            the response expected: 3 (default), 5 or 7 (then no rescan)\n"
        "  --rescans N           after a response 7, tilt the cube and scan again up to N times\n"
        "                        (0..9, default 2)\n"
        "  --rescan fresh|same|near  a rescan's readings: fresh noise (default), every facelet\n"
        "                        read as before, or as before with a little fresh noise\n"
        "  --save FILE           also write the readings sent to FILE (the last scan's, for tqxscan)\n"
        "  -t SECONDS            the wait for each response, 1..%ld (default %d)\n",
        max_pattern, n_readings - 1, max_timeout_s, default_timeout_ms / ms_per_s);
}

// A usage error: the synopsis alone after the error's own line.
int usage()
{
    fprintf(stderr,
        "usage: tqxrobot [-t SECONDS] DIR ping|pattern \"<moves>\"|scramble|scan [options]\n"
        "(tqxrobot --help for every option)\n");
    return 2;
}

int help()
{
    print_usage(stdout);
    printf("\nDIR is the solver's directory (where tqxcmd.rtf and tqxdat.rtf live). Exit status 0\n"
           "when the expected response came, 1 when another or none came in time, 2 for a\n"
           "usage error.\n"
           "example: tqxrobot run scan --seed 38 --noise 2\n");
    return 0;
}

// The net as the daemon's log draws it (R above D, the ring F D B U, L below
// D), each face under its name.
void show_net(const cube& c)
{
    static const char* const rows[3] = {"      R", "F     D     B     U", "      L"};
    static const int faces[3][4] = {{4, -1}, {0, 1, 2, 3}, {5, -1}};
    for (int band = 0; band < 3; band++) {
        printf("%s\n", rows[band]);
        for (int row = 0; row < 3; row++) {
            if (faces[band][1] < 0)
                printf("      ");
            for (int i = 0; i < 4 && faces[band][i] >= 0; i++) {
                if (i > 0)
                    printf(" ");
                c.display_line(faces[band][i], row);
            }
            printf("\n");
        }
    }
}

const char* meaning(int rsp)
{
    switch (rsp) {
    case response::done:
        return "done";
    case response::moves:
        return "move list";
    case response::unsolved:
        return "move list, cube error";
    case response::cube_report:
        return "scan error, cube report";
    case response::unrecognised:
        return "unrecognised command";
    default:
        return "unknown";
    }
}

long long ms_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
        .count();
}

// Sends one command; the response, or no_response after a message. A
// command no solver took is taken back (the command file as it was before),
// so that a solver started later does not answer a robot that is gone.
int exchange(const std::string& dir, int code, int timeout_ms, long long& ms)
{
    const std::string cmd = robot_link::path(dir, cmd_fname);
    std::string before;
    const bool had = robot_link::read_file(cmd, before);
    const auto t0 = std::chrono::steady_clock::now();
    const int rsp = robot_link::send_command(dir, code, timeout_ms);
    ms = ms_since(t0);
    if (rsp == robot_link::no_response) {
        const bool pending = robot_link::read_command(dir) == code;
        if (pending && !(had ? robot_link::write_file(cmd, before) : unlink(cmd.c_str()) == 0))
            fprintf(stderr, "tqxrobot: cannot take the command back from %s\n", cmd.c_str());
        fprintf(stderr, "tqxrobot: no response from the solver in %s within %d ms%s\n", dir.c_str(),
            timeout_ms, pending ? " (command taken back: is the solver running there?)" : "");
    } else
        printf("response: %d (%s)\n", rsp, meaning(rsp));
    return rsp;
}

// Sends one command and reports it; 0 when the response is `expect`.
int run(const std::string& dir, int code, int expect, int timeout_ms)
{
    long long ms = 0;
    const int rsp = exchange(dir, code, timeout_ms, ms);
    if (rsp == robot_link::no_response)
        return 1;
    printf("time: %lld ms\n", ms);
    if (rsp != expect) {
        fprintf(stderr, "tqxrobot: expected response %d, got %d\n", expect, rsp);
        return 1;
    }
    return 0;
}

bool read_data(const std::string& dir, std::string& text)
{
    if (robot_link::read_file(robot_link::path(dir, dat_fname), text))
        return true;
    fprintf(stderr, "tqxrobot: cannot read %s\n", robot_link::path(dir, dat_fname).c_str());
    return false;
}

// The move list in the data file; false after a message when it is none.
bool read_moves(const std::string& dir, std::vector<robot_link::move>& moves)
{
    std::string text, why;
    if (!read_data(dir, text))
        return false;
    if (!robot_link::read_move_list(text, moves, why)) {
        fprintf(stderr, "tqxrobot: bad move list in %s: %s\n", dat_fname, why.c_str());
        return false;
    }
    return true;
}

bool parse_int(const char* s, long lo, long hi, int& v)
{
    char* end;
    errno = 0;
    const long x = strtol(s, &end, 10);
    if (end == s || *end || errno || x < lo || x > hi)
        return false;
    v = int(x);
    return true;
}

// "A,B" or "A,B,C" into n ints within lo..hi.
bool parse_list(const char* s, int n, long lo, long hi, int* v)
{
    std::string rest = s;
    for (int i = 0; i < n; i++) {
        const size_t comma = rest.find(',');
        if ((comma == std::string::npos) != (i == n - 1))
            return false;
        if (!parse_int(rest.substr(0, comma).c_str(), lo, hi, v[i]))
            return false;
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    return true;
}

bool parse_moves_arg(const char* what, const char* s, std::vector<robot_link::move>& moves)
{
    std::string why;
    if (robot_link::parse_moves(s, moves, why))
        return true;
    fprintf(stderr, "tqxrobot: %s: %s\n", what, why.c_str());
    return false;
}

int cmd_scramble(const std::string& dir, int timeout_ms)
{
    printf("sent: %d (scramble)\n", command::scramble);
    long long ms = 0;
    const int rsp = exchange(dir, command::scramble, timeout_ms, ms);
    if (rsp == robot_link::no_response)
        return 1;
    if (rsp != response::moves) {
        fprintf(stderr, "tqxrobot: expected response %d, got %d\n", response::moves, rsp);
        return 1;
    }
    std::vector<robot_link::move> moves;
    if (!read_moves(dir, moves))
        return 1;
    const cube c = robot_link::cube_of(moves);
    show_net(c);
    printf("moves: %zu\n", moves.size());
    printf("scramble: %s\n", robot_link::format_moves(moves).c_str());
    printf("time: %lld ms\n", ms);
    return 0;
}

// Prints the cube report in the data file after a response 7; false after a
// message when there is none.
bool show_report(const std::string& dir)
{
    std::string text, why;
    robot_link::cube_report report;
    if (!read_data(dir, text))
        return false;
    if (!robot_link::read_cube_report(text, report, why)) {
        fprintf(stderr, "tqxrobot: bad cube report: %s\n", why.c_str());
        return false;
    }
    printf("cube report: centres %.6s, facelets", report.letters);
    for (int f = 0; f < n_faces; f++) {
        printf(" ");
        for (int k = 0; k < n_positions; k++)
            printf("%c", report.letters[report.facelet[f][k]]);
    }
    printf("\n");
    cube c;
    for (int f = 0; f < n_faces; f++) {
        c.clr[f] = report.letters[f];
        for (int k = 0; k < n_positions; k++)
            c.facelet[f][k] = uint8_t(report.facelet[f][k]);
    }
    show_net(c);
    return true;
}

// What the scan command was asked for.
struct scan_args {
    std::vector<robot_link::move> made; // the turns that make the cube scanned
    std::vector<robot_link::move> pattern;
    bool have_pattern = false;
    int seed = 1, expect = response::moves, rescans = 2;
    const char* rescan = "fresh"; // how a rescan reads: fresh, same or near
    const char* save = nullptr;
    sensor_opts o;
};

// The values a scan option takes, for its error; "" for an unknown option.
const char* range_of(const std::string& opt)
{
    static const char* const ranges[][2]
        = {{"--seed", "0..2147483647 or random"}, {"--noise", "0..4 (4 with --harsh)"}, {"--harsh", "0 or 1"},
            {"--tint", "R,G,B, each 1..1000"}, {"--swap", "A,B, two different readings 0..53"},
            {"--dark", "F D B U R L or 0..5"}, {"--expect", "3, 5 or 7"}, {"--rescans", "0..9"},
            {"--rescan", "fresh, same or near"}, {"--scramble", "turns in face letters"},
            {"--pattern", "turns in face letters"}, {"--save", "a file"}};
    for (const auto& r : ranges)
        if (opt == r[0])
            return r[1];
    return "";
}

// Reads the scan command's options; 0, or the exit status of a usage error
// after its message.
int parse_scan_args(int argc, char** argv, scan_args& s)
{
    bool scrambled = false;
    sensor_opts& o = s.o;
    for (int a = 0; a < argc; a++) {
        const std::string opt = argv[a];
        if (a + 1 >= argc) {
            fprintf(stderr, "tqxrobot: %s %s\n", opt.c_str(),
                *range_of(opt) ? "needs a value" : "is no scan option");
            return usage();
        }
        const char* v = argv[++a];
        int pair[2];
        bool ok = true;
        if (opt == "--scramble") {
            ok = parse_moves_arg("--scramble", v, s.made);
            scrambled = true;
        } else if (opt == "--pattern") {
            ok = parse_moves_arg("--pattern", v, s.pattern);
            s.have_pattern = true;
        } else if (opt == "--seed" && strcmp(v, "random") == 0) {
            // Printed below, so the run can be repeated.
            s.seed = int(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()) & 0x7fffffff);
        } else if (opt == "--seed")
            ok = parse_int(v, 0, 2147483647, s.seed);
        else if (opt == "--noise")
            ok = parse_int(v, 0, 4, o.noise);
        else if (opt == "--harsh") {
            int on = 0;
            ok = parse_int(v, 0, 1, on);
            o.harsh = on ? harsh_sensor() : sensor_harsh {};
        } else if (opt == "--tint")
            ok = parse_list(v, 3, 1, 1000, o.tint);
        else if (opt == "--swap") {
            ok = parse_list(v, 2, 0, n_readings - 1, pair) && pair[0] != pair[1];
            o.swap_a = pair[0];
            o.swap_b = pair[1];
        } else if (opt == "--dark") {
            const char* p = strlen(v) == 1 ? strchr(face_letters, v[0]) : nullptr;
            if (p && *p)
                o.dark_face = int(p - face_letters);
            else
                ok = parse_int(v, 0, n_faces - 1, o.dark_face);
        } else if (opt == "--save")
            s.save = v;
        else if (opt == "--expect")
            ok = parse_int(v, response::moves, response::cube_report, s.expect) && (s.expect & 1);
        else if (opt == "--rescans")
            ok = parse_int(v, 0, 9, s.rescans);
        else if (opt == "--rescan") {
            s.rescan = v;
            ok = strcmp(v, "fresh") == 0 || strcmp(v, "same") == 0 || strcmp(v, "near") == 0;
        } else
            ok = false;
        if (!ok) {
            fprintf(stderr, "tqxrobot: bad %s %s%s%s\n", opt.c_str(), v, *range_of(opt) ? ": " : "",
                range_of(opt));
            return 2;
        }
    }
    if (!scrambled)
        s.made = robot_link::random_moves(uint32_t(s.seed));
    return 0;
}

// The readings of scan k of c (k = 0 the first): a fresh draw of the sensor,
// or for a rescan that is not fresh the last scan's readings tilted with the
// cube in last, with a little fresh noise for near.
void read_cube(const scan_args& s, const cube& c, int k, sensor_scan& last, sensor_scan& r)
{
    const uint32_t sseed = robot_link::rescan_seed(uint32_t(s.seed), k);
    if (k == 0 || strcmp(s.rescan, "fresh") == 0) {
        sensor_read(c, sseed, s.o, r);
        last = r;
        return;
    }
    sensor_tilt(last);
    r = last;
    if (strcmp(s.rescan, "near") == 0)
        sensor_jitter(r, sseed);
}

// Scans c and sends 6. A response 7 that was not expected makes the robot
// tilt the cube and scan it again up to s.rescans times (as --rescan says);
// the last response is the answer (rsp, ms: its time). False after a message
// when a file could not be written or read, or no response came.
bool scan_until_answered(
    const std::string& dir, int timeout_ms, scan_args& s, cube& c, int& rsp, long long& ms)
{
    const std::string dat = robot_link::path(dir, dat_fname);
    const int scans = s.expect == response::cube_report ? 1 : 1 + s.rescans;
    sensor_opts& o = s.o;
    sensor_scan last; // the readings of the last fresh scan, tilted with the cube since
    for (int k = 0; k < scans; k++) {
        if (k > 0) {
            robot_link::tilt(c, o.face_colour);
            printf("rescan %d of %d: cube tilted (up to front, front to down)\n", k, scans - 1);
        }
        const uint32_t sseed = robot_link::rescan_seed(uint32_t(s.seed), k);
        sensor_scan r;
        read_cube(s, c, k, last, r);
        if (k == 0)
            for (int f = 0; f < n_faces; f++)
                o.face_colour[f] = r.face_colour[f];
        if (!sensor_write(dat.c_str(), r)) {
            fprintf(stderr, "tqxrobot: cannot write %s\n", dat.c_str());
            return false;
        }
        if (s.save && !sensor_write(s.save, r)) {
            fprintf(stderr, "tqxrobot: cannot write %s\n", s.save);
            return false;
        }
        if (k == 0)
            printf("sent: %d (scan, seed %d, noise %d)\n", command::scan, s.seed, o.noise);
        else if (strcmp(s.rescan, "fresh") == 0)
            printf("sent: %d (scan %d of %d, sensor seed %u, noise %d)\n", command::scan, k + 1, scans, sseed,
                o.noise);
        else
            printf("sent: %d (scan %d of %d, readings as before%s)\n", command::scan, k + 1, scans,
                strcmp(s.rescan, "near") == 0 ? " and a little fresh noise" : "");
        rsp = exchange(dir, command::scan, timeout_ms, ms);
        if (rsp == robot_link::no_response)
            return false;
        if (rsp != response::cube_report)
            break;
        if (!show_report(dir))
            return false;
        printf("time: %lld ms\n", ms);
    }
    return true;
}

// The last response against the one expected and, after a move list, the
// cube turned by it: solved, or in the pattern state. The exit status.
int check_result(const std::string& dir, const scan_args& s, int rsp, long long ms, cube& c)
{
    bool as_expected = rsp == s.expect;
    if (rsp == response::moves || rsp == response::unsolved) {
        std::vector<robot_link::move> moves;
        if (!read_moves(dir, moves))
            return 1;
        robot_link::apply_moves(c, moves);
        printf("moves: %zu\n", moves.size());
        printf("solution: %s\n", robot_link::format_moves(moves).c_str());
        bool done = c.solved();
        if (s.have_pattern) {
            const cube want = robot_link::cube_of(s.pattern);
            done = memcmp(c.facelet, want.facelet, sizeof c.facelet) == 0;
            printf("result: %s\n", done ? "in the pattern state" : "not in the pattern state");
        } else
            printf("result: %s\n", done ? "solved" : "not solved");
        if (rsp == response::moves && !done)
            as_expected = false;
        printf("time: %lld ms\n", ms);
    }
    if (!as_expected) {
        if (rsp != s.expect)
            fprintf(stderr, "tqxrobot: expected response %d, got %d\n", s.expect, rsp);
        else
            fprintf(stderr, "tqxrobot: the moves do not give the expected state\n");
        return 1;
    }
    return 0;
}

int cmd_scan(const std::string& dir, int timeout_ms, int argc, char** argv)
{
    scan_args s;
    if (const int status = parse_scan_args(argc, argv, s))
        return status;
    cube c = robot_link::cube_of(s.made);
    printf("cube: %s\n", s.made.empty() ? "solved" : robot_link::format_moves(s.made).c_str());
    int rsp = robot_link::no_response;
    long long ms = 0;
    if (!scan_until_answered(dir, timeout_ms, s, c, rsp, ms))
        return 1;
    return check_result(dir, s, rsp, ms, c);
}

} // namespace

int main(int argc, char** argv)
{
    int timeout_ms = default_timeout_ms;
    int a = 1;
    for (int k = 1; k < argc; k++)
        if (strcmp(argv[k], "--help") == 0 || strcmp(argv[k], "-h") == 0)
            return help();
    if (a < argc && strcmp(argv[a], "-t") == 0) {
        int s = 0;
        if (a + 1 >= argc || !parse_int(argv[a + 1], 1, max_timeout_s, s)) {
            fprintf(stderr, "tqxrobot: bad -t %s: seconds 1..%ld\n", a + 1 < argc ? argv[a + 1] : "",
                max_timeout_s);
            return usage();
        }
        timeout_ms = s * ms_per_s;
        a += 2;
    }
    if (argc - a < 2) {
        fprintf(stderr, "tqxrobot: DIR and a command needed\n");
        return usage();
    }
    const std::string dir = argv[a];
    const std::string what = argv[a + 1];
    setvbuf(stdout, nullptr, _IOLBF, 0);
    struct stat st;
    const char* no_dir = stat(dir.c_str(), &st) != 0
        ? (errno == ENOENT ? "no such directory" : strerror(errno))
        : !S_ISDIR(st.st_mode) ? "not a directory"
                               : nullptr;
    if (no_dir) {
        fprintf(stderr, "tqxrobot: %s: %s (DIR is the solver's directory)\n", dir.c_str(), no_dir);
        return 1;
    }

    if (what == "ping" && argc - a == 2) {
        printf("sent: %d (ping)\n", command::ping);
        return run(dir, command::ping, response::done, timeout_ms);
    }
    if (what == "pattern" && argc - a == 3) {
        std::vector<robot_link::move> moves;
        if (!parse_moves_arg("pattern", argv[a + 2], moves))
            return 2;
        if (moves.size() > size_t(max_pattern)) {
            fprintf(stderr, "tqxrobot: a pattern has at most %d moves, not %zu\n", max_pattern, moves.size());
            return 2;
        }
        if (!robot_link::write_file(robot_link::path(dir, dat_fname), robot_link::pattern_data(moves))) {
            fprintf(stderr, "tqxrobot: cannot write %s\n", robot_link::path(dir, dat_fname).c_str());
            return 1;
        }
        printf("sent: %d (pattern of %zu moves: %s)\n", command::pattern, moves.size(),
            robot_link::format_moves(moves).c_str());
        return run(dir, command::pattern, response::done, timeout_ms);
    }
    if (what == "scramble" && argc - a == 2)
        return cmd_scramble(dir, timeout_ms);
    if (what == "scan")
        return cmd_scan(dir, timeout_ms, argc - a - 2, argv + a + 2);
    fprintf(stderr, "tqxrobot: %s: %s\n", what.c_str(),
        what == "ping" || what == "pattern" || what == "scramble" ? "wrong number of arguments"
                                                                  : "unknown command");
    return usage();
}
