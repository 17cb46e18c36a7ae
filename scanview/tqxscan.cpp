// tqxscan: a page per scan, for the people who build and tune the robots.
//
//   tqxscan [-o DIR] FILE...   (-o anywhere among the files)
//
// FILE is a scan in the robot's format (162 numbers) or a daemon log
// (tqx_out.rtf), from which every scan whose raw readings the log holds is
// taken. Each scan gets one self-contained HTML page in DIR (default: the
// current directory; made, with its parents, when the first page is
// written; a path through a file is refused before any file is read); for each the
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

constexpr const char* synopsis = "usage: tqxscan [-o DIR] FILE...\n";

int usage(const std::string& why)
{
    fprintf(stderr, "tqxscan: %s\n%s(tqxscan --help for more)\n", why.c_str(), synopsis);
    return 2;
}

int help()
{
    printf("%s"
           "  FILE    a scan file (162 numbers, as tqxdat.rtf or tqxrobot --save writes it) or a\n"
           "          daemon log (tqx_out.rtf): a page for every scan whose raw readings it holds\n"
           "  -o DIR  where the pages go (default: the current directory; made when the first\n"
           "          page is written); it may stand anywhere among the files\n"
           "  -h, --help  this text\n"
           "\n"
           "Prints each page's path and one line: the accepted try, or why the scan is doubtful\n"
           "or none held, and the cube as six groups of eight face letters. Exit status 1 when\n"
           "a file could not be read or held no scan, or DIR cannot be made; 2 for a usage error.\n"
           "example: tqxscan -o pages run/tqx_out.rtf\n",
        synopsis);
    return 0;
}

// Why no directory can be made at dir: a part of the path that exists and
// is not a directory; "" when there is none.
std::string dir_problem(const std::string& dir)
{
    for (size_t end = 0; end != std::string::npos;) {
        end = dir.find('/', end + 1);
        struct stat st;
        if (stat(dir.substr(0, end).c_str(), &st) != 0)
            return "";
        if (!S_ISDIR(st.st_mode))
            return strerror(ENOTDIR);
    }
    return "";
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
    std::vector<std::string> files;
    for (int a = 1; a < argc; a++) {
        const std::string w = argv[a];
        if (w == "--help" || w == "-h")
            return help();
        if (w == "-o") {
            if (a + 1 >= argc || !*argv[a + 1])
                return usage("-o needs a directory");
            dir = argv[++a];
        } else if (w.size() > 1 && w[0] == '-')
            return usage("unknown option " + w);
        else
            files.push_back(w);
    }
    if (files.empty())
        return usage("no FILE given");
    if (const std::string why = dir_problem(dir); !why.empty()) {
        fprintf(stderr, "tqxscan: cannot create %s: %s\n", dir.c_str(), why.c_str());
        return 1;
    }

    // The arrangement check solves the cube: the tables a solve needs.
    prepare_tables();
    int status = 0;
    std::set<std::string> written;
    bool dir_made = false;
    for (const std::string& file : files) {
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
            if (std::string why; !dir_made && !(dir_made = make_dirs(dir, why))) {
                fprintf(stderr, "tqxscan: cannot create %s: %s\n", dir.c_str(), why.c_str());
                return 1;
            }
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
