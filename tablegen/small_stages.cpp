// Stages 1 and 2 (records of at most 9 and 12 moves): every entry of up to
// H = 5 and 6 moves, a few million, held and joined at once.
#include <cstdio>
#include <thread>
#include <vector>

#include "tablegen/enumerate.h"
#include "tablegen/records.h"

namespace tablegen {
namespace {

// A stage's pieces by kind, in index order.
struct pieces_of {
    std::vector<int> c, e;
    pieces_of(int from_c, int to_c, int from_e, int to_e)
    {
        for (int i = from_c - 1; i >= to_c; i--)
            c.push_back(i);
        for (int j = from_e - 1; j >= to_e; j--)
            e.push_back(j);
    }
};

// Keeps every sequence of up to depth moves, keyed by where it takes the
// earlier stages' pieces (5 bits per piece).
struct keep_all {
    int depth;
    const pieces_of& key;
    std::vector<entry>& out;
    int part(const state&) const { return 0; }
    int part_after(const state&, int) const { return 0; }
    bool wants(int) const { return true; }
    void put(const state& s, int, int len, uint64_t code)
    {
        uint64_t k = 0;
        for (int i : key.c)
            k = k << 5 | s.c[i];
        for (int j : key.e)
            k = k << 5 | s.e[j];
        out.push_back({k, info::make(len, 0, 0, code)});
    }
};

// The stage's four pieces as one number: their coordinates in base 24.
struct raw_index {
    const pieces_of& q;
    int s;
    std::vector<int> idx, raw_of; // raw -> stage index (-1: no placement); index -> raw

    // The placement with the stage's pieces at the coordinates of raw; false
    // if two of them share a slot or one stands outside the stage's slots.
    bool place(int raw, placement& p) const
    {
        int co[4];
        for (int k = 3; k >= 0; k--, raw /= n_coords)
            co[k] = raw % n_coords;
        uint32_t used_c = 0, used_e = 0;
        bool ok = true;
        for (size_t k = 0; k < q.c.size(); k++) {
            int slot = co[k] / 3;
            ok &= co[k] < 3 * n_corners && slot < sm.cn[s] && !(used_c >> slot & 1);
            used_c |= 1u << slot;
            if (ok) {
                p.corner[slot] = q.c[k];
                p.twist[slot] = 2 - co[k] % 3;
            }
        }
        for (size_t k = 0; k < q.e.size(); k++) {
            int v = co[q.c.size() + k], slot = v / 2;
            ok &= slot < sm.en[s] && !(used_e >> slot & 1);
            used_e |= 1u << slot;
            if (ok) {
                p.edge[slot] = q.e[k];
                p.flip[slot] = 1 - v % 2;
            }
        }
        if (ok)
            p.fill_later(s, used_c, used_e);
        return ok;
    }

    // Indexes every placement through the real index.
    raw_index(const pieces_of& pieces, int stage)
        : q(pieces)
        , s(stage)
        , idx(n_coords * n_coords * n_coords * n_coords, -1)
        , raw_of(sm.sz[stage], -1)
    {
        CHECK(q.c.size() + q.e.size() == 4);
        for (int raw = 0; raw < int(idx.size()); raw++) {
            placement p;
            if (!place(raw, p))
                continue;
            int i = cube_idx(p.make(), identity()).index(s);
            CHECK(raw_of[i] < 0);
            idx[raw] = i;
            raw_of[i] = raw;
        }
    }
};

// Names X = V A^-1 for the join: each piece q goes where V takes it, then
// back through A.
struct small_states {
    const raw_index& ri;
    std::vector<state> st;
    std::vector<uint8_t> inv; // per member: the piece at each corner slot, then each edge slot

    void group(const entry* g, size_t n)
    {
        st.resize(n);
        inv.assign(n * (n_corners + n_edges), 0);
        for (size_t k = 0; k < n; k++) {
            st[k] = state_of(info::code(g[k].info), info::len(g[k].info));
            uint8_t* v = &inv[k * (n_corners + n_edges)];
            for (int i = 0; i < n_corners; i++)
                v[st[k].c[i] / 3] = uint8_t(i);
            for (int j = 0; j < n_edges; j++)
                v[n_corners + st[k].e[j] / 2] = uint8_t(j);
        }
    }
    int index(size_t a, uint64_t, size_t v, uint64_t)
    {
        const state& A = st[a];
        const state& V = st[v];
        const uint8_t* ia = &inv[a * (n_corners + n_edges)];
        int raw = 0;
        for (int q : ri.q.c) {
            int w = V.c[q], p = ia[w / 3];
            raw = raw * n_coords + 3 * p + (w % 3 - A.c[p] % 3 + 3) % 3;
        }
        for (int q : ri.q.e) {
            int w = V.e[q], p = ia[n_corners + w / 2];
            raw = raw * n_coords + 2 * p + (w % 2 + A.e[p] % 2) % 2;
        }
        return ri.idx[raw];
    }
};

} // namespace

bool small_stage(int s, int threads, std::vector<unsigned char>& out)
{
    double t0 = now();
    pieces_of key(sm.cn[0], sm.cn[s], sm.en[0], sm.en[s]); // the earlier stages' pieces
    pieces_of q(sm.cn[s], sm.cn[s + 1], sm.en[s], sm.en[s + 1]); // this stage's
    raw_index ri(q, s);

    int h = s == 1 ? 5 : 6; // halves: 2h covers the longest record (9, 12)
    std::vector<entry> es;
    keep_all all {h, key, es};
    walk(state::home(), 0, -1, 0, all);
    std::sort(es.begin(), es.end());
    printf("stage %d: %zu sequences of up to %d moves\n", s, es.size(), h);

    // Groups of equal key, split among the threads at group starts.
    const int maxd = 2 * mtb[s] - 1; // the longest sequence a record holds
    std::vector<std::vector<best_t>> tb(threads, std::vector<best_t>(sm.sz[s]));
    std::vector<join_stats> js(threads);
    std::vector<size_t> cut(threads + 1, es.size());
    cut[0] = 0;
    for (int t = 1; t < threads; t++) {
        size_t p = es.size() * t / threads;
        while (p > 0 && p < es.size() && es[p].key == es[p - 1].key)
            p++;
        cut[t] = std::max(p, cut[t - 1]);
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
            small_states x {ri, {}, {}};
            join(es.data() + cut[t], cut[t + 1] - cut[t], maxd, x, tb[t], js[t]);
        });
    for (auto& th : pool)
        th.join();
    for (auto& j : js)
        if (j.bad) {
            fprintf(stderr, "gen_tables: stage %d: a joined state has no index\n", s);
            return false;
        }
    std::vector<best_t> best(sm.sz[s]);
    merge(best, tb);
    printf("stage %d: joined in %.1f s\n", s, now() - t0);

    return encode(s, best, out, [&](int i) {
        placement p;
        ri.place(ri.raw_of[i], p);
        return p.make();
    });
}

} // namespace tablegen
