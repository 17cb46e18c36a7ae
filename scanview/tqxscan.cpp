// tqxscan: a page per scan, for the people who build and tune the robots.
//
//   tqxscan [-o DIR] FILE...
//
// FILE is a scan in the robot's format (162 numbers) or a daemon log
// (tqx_out.rtf), from which every scan whose raw readings the log holds is
// taken. Each scan gets one self-contained HTML page in DIR (default: the
// current directory; made, with its parents, when missing); for each the
// page's path and a one-line summary are printed. Exit status 0 when every
// file gave its pages, 1 when DIR cannot be made or a file could not be read
// or held no scan (its message names it), 2 for a usage error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "scanview/scan_view.h"
#include "solver/btab.h"

namespace {

int usage()
{
    fprintf(stderr,
        "usage: tqxscan [-o DIR] FILE...\n"
        "  FILE: a scan file (162 numbers) or a daemon log (tqx_out.rtf)\n");
    return 2;
}

std::string stem(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string s = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = s.rfind('.');
    if (dot != std::string::npos && dot > 0)
        s = s.substr(0, dot);
    return s.empty() ? "scan" : s;
}

// Makes dir and each missing parent, as report tools do; false with the
// reason when one cannot be made or what is there is not a directory.
bool make_dirs(const std::string& dir, std::string& why)
{
    for (size_t end = 0; end != std::string::npos;) {
        end = dir.find('/', end + 1);
        const std::string part = dir.substr(0, end);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            why = strerror(errno);
            return false;
        }
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0)
        why = strerror(errno);
    else if (!S_ISDIR(st.st_mode))
        why = strerror(ENOTDIR);
    else
        return true;
    return false;
}

// Written under a temporary name and renamed, so a page is whole or absent.
bool write_page(const std::string& path, const std::string& text)
{
    const std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    if (fclose(f) != 0 || !ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir = ".";
    int a = 1;
    if (a < argc && strcmp(argv[a], "-o") == 0) {
        if (a + 1 >= argc)
            return usage();
        dir = argv[a + 1];
        a += 2;
    }
    if (a >= argc || argv[a][0] == '-' || dir.empty())
        return usage();
    if (std::string why; !make_dirs(dir, why)) {
        fprintf(stderr, "tqxscan: cannot create %s: %s\n", dir.c_str(), why.c_str());
        return 1;
    }

    // The arrangement check solves the cube: the tables a solve needs.
    prepare_tables();
    int status = 0;
    std::set<std::string> written;
    for (; a < argc; a++) {
        const std::string file = argv[a];
        std::vector<scanview::scan_source> scans;
        std::string why;
        bool ok;
        if (scanview::looks_like_scan(file)) {
            scans.emplace_back();
            ok = scanview::read_scan_file(file, scans.back(), why);
        } else
            ok = scanview::read_log(file, scans, why);
        if (!ok) {
            fprintf(stderr, "tqxscan: %s: %s\n", file.c_str(), why.c_str());
            status = 1;
            continue;
        }
        for (const scanview::scan_source& s : scans) {
            scanview::scan_analysis an;
            scanview::analyse(s.raw, an);
            scanview::check_against_log(s, an);
            std::string name = stem(file) + (s.scan_no ? "-scan" + std::to_string(s.scan_no) : "");
            // Two inputs of one name each keep their page.
            const std::string prefix = dir == "." ? "" : dir + "/";
            std::string path = prefix + name + ".html";
            for (int k = 2; written.count(path); k++)
                path = prefix + name + "-" + std::to_string(k) + ".html";
            if (!write_page(path, scanview::page(s, an))) {
                fprintf(stderr, "tqxscan: cannot write %s\n", path.c_str());
                status = 1;
                continue;
            }
            written.insert(path);
            printf("%s: %s\n", path.c_str(), scanview::summary(an).c_str());
        }
    }
    return status;
}
