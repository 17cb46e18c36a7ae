// Progress of a long run, for the tools: at most one line a second on
// standard error, "tool: what done of total (p %), elapsed, about left",
// and none at all for a run that ends within its first second, so short runs
// and the results on standard output stay as they were.
#pragma once

#include <chrono>
#include <cstdio>

struct progress {
    const char* tool;
    const char* what; // the unit counted, e.g. "cubes"
    long total;
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    long next_ms = 1000; // elapsed time of the next line
    bool shown = false;

    progress(const char* t, const char* w, long n)
        : tool(t)
        , what(w)
        , total(n)
    {
    }

    long elapsed_ms() const
    {
        using namespace std::chrono;
        return long(duration_cast<milliseconds>(steady_clock::now() - t0).count());
    }

    // done of total are finished: a line when a second has passed since the
    // last one.
    void step(long done)
    {
        const long ms = elapsed_ms();
        if (ms < next_ms)
            return;
        next_ms = ms + 1000;
        line(done, ms);
    }

    // The last line, for a run that printed any.
    void end(long done)
    {
        if (shown)
            line(done, elapsed_ms());
    }

    void line(long done, long ms)
    {
        shown = true;
        fprintf(stderr, "%s: %s %ld of %ld (%ld %%), %ld s", tool, what, done, total,
            total > 0 ? 100 * done / total : 100, ms / 1000);
        if (done > 0 && done < total)
            fprintf(stderr, ", about %ld s left", long((ms * double(total - done) / done + 500) / 1000));
        fputc('\n', stderr);
    }
};
