// The enumeration of canonical sequences, for both stage kinds, and the work
// split over threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "tablegen/coords.h"

namespace tablegen {

// Hands every canonical sequence extending s (depth moves so far, last face
// prev) of up to v.depth moves to v.put(state, part, length, code) if
// v.wants(part). v.part(s) sorts states into parts and v.part_after(s, m)
// gives the part after move m without building the state, so that the
// sequences of the last level are tested before their states are built.
template <class V> void walk(const state& s, int depth, int prev, uint64_t code, V& v)
{
    int pt = v.part(s);
    if (v.wants(pt))
        v.put(s, pt, depth, code);
    if (depth == v.depth)
        return;
    if (depth == v.depth - 1) {
        for (int m = 0; m < n_moves; m++) {
            if (!allowed(prev, move_face(m)))
                continue;
            int p2 = v.part_after(s, m);
            if (!v.wants(p2))
                continue;
            state t = s;
            t.turn(m);
            v.put(t, p2, depth + 1, code * n_moves + uint64_t(m));
        }
        return;
    }
    for (int m = 0; m < n_moves; m++)
        if (allowed(prev, move_face(m))) {
            state t = s;
            t.turn(m);
            walk(t, depth + 1, move_face(m), code * n_moves + uint64_t(m), v);
        }
}

// The units of work of a split walk: item 0 is the sequences of up to one
// move, item k >= 1 every sequence that starts with the k-th canonical
// two-move prefix.
std::vector<int> prefixes();

template <class V> void walk_item(const std::vector<int>& pre, int k, V& v)
{
    state s = state::home();
    if (k == 0) {
        int pt = v.part(s);
        if (v.wants(pt))
            v.put(s, pt, 0, 0);
        for (int m = 0; m < n_moves; m++) {
            state t = s;
            t.turn(m);
            int p1 = v.part(t);
            if (v.wants(p1))
                v.put(t, p1, 1, uint64_t(m));
        }
        return;
    }
    int a = pre[k - 1] / n_moves, b = pre[k - 1] % n_moves;
    s.turn(a);
    s.turn(b);
    walk(s, 2, move_face(b), uint64_t(a) * n_moves + uint64_t(b), v);
}

// Runs f(thread, item) for items 0..n-1 on the threads.
template <class F> void parallel(int threads, int n, F f)
{
    std::atomic<int> next {0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
            for (int k; (k = next++) < n;)
                f(t, k);
        });
    for (auto& th : pool)
        th.join();
}

} // namespace tablegen
