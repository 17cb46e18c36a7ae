// Stage 3 (records of at most 16 moves): entries of up to H = 8 moves, 1.48e9
// of them, too many to hold. The key space is cut into passes; each pass
// enumerates every sequence again, keeps the entries of its share of keys,
// sorts them in small key-hashed buckets and joins each bucket. After every
// pass the best sequences so far go to the checkpoint.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cube/fnv1a.h"
#include "tablegen/checkpoint.h"
#include "tablegen/enumerate.h"
#include "tablegen/records.h"

namespace tablegen {
namespace {

// The last layer: corners 0..3 and edges 0..3 (stage 3 and the forced last
// pieces); the key is the other 4 corners and 8 edges. An entry's last-layer
// pieces stand in the four corner and four edge slots its key leaves free;
// desc records, per last-layer piece, the rank of its slot among those free
// slots and its k: corner desc = perm * 81 + k digits in base 3 (24 * 81 =
// 1944), edge desc = perm * 16 + k bits (24 * 16 = 384).
constexpr int n_perms = 24; // orders of four pieces in four slots
constexpr int n_twists4 = 81, n_flips4 = 16; // 3^4 twists of four corners, 2^4 flips of four edges
constexpr int n_cdesc = n_perms * n_twists4, n_edesc = n_perms * n_flips4;
static_assert(n_cdesc - 1 <= info::cdesc_mask && n_edesc - 1 <= info::edesc_mask, "descs fit the info word");

uint8_t perm_id[256]; // four ranks, 2 bits each -> permutation number 0..23
uint8_t perm_of[n_perms][4];
std::vector<uint16_t> comp_c, comp_e; // [dA][dV] -> desc of X = V A^-1
std::vector<int32_t> idx3; // corner desc * 384 + edge desc of X -> index, -1 if unreachable
std::vector<int32_t> desc_of3; // index -> corner desc * 384 + edge desc

// The state whose last-layer pieces stand as corner desc cd and edge desc ed
// say, with every other piece home.
state state_of_desc(int cd, int ed)
{
    state st = state::home();
    const uint8_t* pc = perm_of[cd / n_twists4];
    const uint8_t* pe = perm_of[ed / n_flips4];
    for (int q = 0, x = cd % n_twists4, y = ed % n_flips4; q < 4; q++, x /= 3, y /= 2) {
        st.c[q] = uint8_t(3 * pc[q] + x % 3);
        st.e[q] = uint8_t(2 * pe[q] + y % 2);
    }
    return st;
}

// perm_id and perm_of: the 24 orders, numbered in lexicographic order.
void build_perms()
{
    memset(perm_id, 0xff, sizeof perm_id);
    int n = 0;
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++)
            for (int c = 0; c < 4; c++)
                for (int d = 0; d < 4; d++)
                    if (a != b && a != c && a != d && b != c && b != d && c != d) {
                        perm_id[a | b << 2 | c << 4 | d << 6] = uint8_t(n);
                        perm_of[n][0] = uint8_t(a);
                        perm_of[n][1] = uint8_t(b);
                        perm_of[n][2] = uint8_t(c);
                        perm_of[n][3] = uint8_t(d);
                        n++;
                    }
}

// comp_c and comp_e: the desc of X = V A^-1 for every pair of descs.
void build_compositions()
{
    for (int kind = 0; kind < 2; kind++) { // corners (3 twists), then edges (2 flips)
        int no = kind == 0 ? 3 : 2, nk = kind == 0 ? n_twists4 : n_flips4, nd = n_perms * nk;
        std::vector<uint16_t>& comp = kind == 0 ? comp_c : comp_e;
        comp.assign(size_t(nd) * nd, 0);
        for (int da = 0; da < nd; da++)
            for (int dv = 0; dv < nd; dv++) {
                int ka[4], kv[4], ra_inv[4];
                for (int q = 0, x = da % nk, y = dv % nk; q < 4; q++, x /= no, y /= no) {
                    ka[q] = x % no;
                    kv[q] = y % no;
                }
                for (int q = 0; q < 4; q++)
                    ra_inv[perm_of[da / nk][q]] = q;
                int code = 0, kx = 0;
                for (int q = 3; q >= 0; q--) {
                    int p = ra_inv[perm_of[dv / nk][q]];
                    code |= p << (2 * q);
                    kx = kx * no + (kv[q] - ka[p] + no) % no;
                }
                comp[size_t(da) * nd + dv] = uint16_t(perm_id[code] * nk + kx);
            }
    }
}

// idx3 and desc_of3: the stage-3 index of every reachable last layer, and back.
void build_index()
{
    idx3.assign(size_t(n_cdesc) * n_edesc, -1);
    desc_of3.assign(sm.sz[3], -1);
    auto parity = [](const uint8_t* p) {
        int x = 0;
        for (int i = 0; i < 4; i++)
            for (int j = i + 1; j < 4; j++)
                x ^= p[i] > p[j];
        return x;
    };
    for (int cd = 0; cd < n_cdesc; cd++)
        for (int ed = 0; ed < n_edesc; ed++) {
            int tw = 0, fl = 0;
            for (int x = cd % n_twists4, y = ed % n_flips4, q = 0; q < 4; q++, x /= 3, y /= 2) {
                tw += x % 3;
                fl += y % 2;
            }
            if (tw % 3 || fl % 2 || parity(perm_of[cd / n_twists4]) != parity(perm_of[ed / n_flips4]))
                continue;
            int i = cube_idx(state_of_desc(cd, ed).place().make(), identity()).index(3);
            CHECK(desc_of3[i] < 0);
            desc_of3[i] = cd * n_edesc + ed;
            idx3[size_t(cd) * n_edesc + ed] = i;
        }
    for (int i = 0; i < sm.sz[3]; i++)
        CHECK(desc_of3[i] >= 0);
}

void build_stage3_tables()
{
    build_perms();
    build_compositions();
    build_index();
}

constexpr int h3 = max_half; // moves per half
constexpr int n_passes = 16;
constexpr int n_buckets = 256; // per pass, by a hash of the key
constexpr int chunk_entries = 2048;

// Pass of an entry: from three key pieces (corner 4, edges 4 and 5), 13824
// values spread over the passes by their share of the short sequences.
constexpr int n_parts = n_coords * n_coords * n_coords;
uint8_t pass_of[n_parts];
inline int part(const uint8_t* c, const uint8_t* e)
{
    return (c[4] * n_coords + e[4]) * n_coords + e[5];
}
inline int part_after(const state& s, int m)
{
    return (mvc[m][s.c[4]] * n_coords + mve[m][s.e[4]]) * n_coords + mve[m][s.e[5]];
}

inline uint64_t key3(const state& s)
{
    uint64_t k = 0;
    for (int i = 4; i < 8; i++)
        k = k << 5 | s.c[i];
    for (int j = 4; j < 12; j++)
        k = k << 5 | s.e[j];
    return k;
}
inline int bucket_of(uint64_t key)
{
    return int((key * 0x9E3779B97F4A7C15ull) >> 56);
}

// Set bits per byte value: a table, since the baseline x86-64 target has no
// popcount instruction and the library call took a tenth of the walk.
struct ones_table {
    uint8_t n[256];
    constexpr ones_table()
        : n()
    {
        for (int i = 1; i < 256; i++)
            n[i] = uint8_t((i & 1) + n[i / 2]);
    }
};
constexpr ones_table ones8;
inline int ones(uint32_t x) // x < 1 << 16
{
    return ones8.n[x & 255] + ones8.n[x >> 8];
}

// The entry of s: its key and its info word with both descs.
inline entry entry_of(const state& s, int len, uint64_t code)
{
    uint32_t mc = 0, me = 0;
    for (int i = 4; i < 8; i++)
        mc |= 1u << (s.c[i] / 3);
    for (int j = 4; j < 12; j++)
        me |= 1u << (s.e[j] / 2);
    int pc = 0, pe = 0, kc = 0, ke = 0;
    for (int q = 3; q >= 0; q--) {
        int sc = s.c[q] / 3, se = s.e[q] / 2;
        pc |= (sc - ones8.n[mc & ((1u << sc) - 1)]) << (2 * q);
        pe |= (se - ones(me & ((1u << se) - 1))) << (2 * q);
        kc = kc * 3 + s.c[q] % 3;
        ke = ke * 2 + s.e[q] % 2;
    }
    return {key3(s), info::make(len, uint64_t(perm_id[pc] * 81 + kc), uint64_t(perm_id[pe] * 16 + ke), code)};
}

// One thread's output of a pass: per bucket, a list of full chunks and one
// being filled.
struct sink {
    int pass;
    std::vector<entry*> full[n_buckets];
    entry* cur[n_buckets] = {};
    int fill[n_buckets] = {};
    uint64_t count = 0;

    void put(const state& s, int len, uint64_t code)
    {
        entry x = entry_of(s, len, code);
        int b = bucket_of(x.key);
        if (!cur[b])
            cur[b] = new entry[chunk_entries];
        cur[b][fill[b]++] = x;
        count++;
        if (fill[b] == chunk_entries) {
            full[b].push_back(cur[b]);
            cur[b] = nullptr;
            fill[b] = 0;
        }
    }
    // Moves bucket b's entries (of every sink) to es.
    static void take(std::vector<sink>& sinks, int b, std::vector<entry>& es)
    {
        for (auto& s : sinks) {
            for (entry* ch : s.full[b]) {
                es.insert(es.end(), ch, ch + chunk_entries);
                delete[] ch;
            }
            s.full[b].clear();
            if (s.cur[b]) {
                es.insert(es.end(), s.cur[b], s.cur[b] + s.fill[b]);
                delete[] s.cur[b];
                s.cur[b] = nullptr;
            }
        }
    }
};

// Walk visitors: counts the sequences of up to h3 - 1 moves by part; keeps
// the entries of one pass.
struct part_count {
    static constexpr int depth = h3 - 1;
    uint64_t* counts;
    int part(const state& s) const { return tablegen::part(s.c, s.e); }
    int part_after(const state& s, int m) const { return tablegen::part_after(s, m); }
    bool wants(int) const { return true; }
    void put(const state&, int pt, int, uint64_t) { counts[pt]++; }
};
struct pass_keep {
    static constexpr int depth = h3;
    sink& out;
    int part(const state& s) const { return tablegen::part(s.c, s.e); }
    int part_after(const state& s, int m) const { return tablegen::part_after(s, m); }
    bool wants(int pt) const { return pass_of[pt] == out.pass; }
    void put(const state& s, int, int len, uint64_t code) { out.put(s, len, code); }
};

// Names X = V A^-1 for the join by composing the descs.
struct desc_states {
    void group(const entry*, size_t) { }
    int index(size_t, uint64_t ia, size_t, uint64_t iv) const
    {
        int cx = comp_c[size_t(info::cdesc(ia)) * n_cdesc + info::cdesc(iv)];
        int ex = comp_e[size_t(info::edesc(ia)) * n_edesc + info::edesc(iv)];
        return idx3[size_t(cx) * n_edesc + ex];
    }
};

// Spreads the parts over the passes by their counts among the sequences of
// up to h3 - 1 moves (largest first, onto the lightest pass).
void split_passes(int threads, const std::vector<int>& pre)
{
    std::vector<std::vector<uint64_t>> cnt(threads, std::vector<uint64_t>(n_parts));
    parallel(threads, int(pre.size()) + 1, [&](int t, int k) {
        part_count v {cnt[t].data()};
        walk_item(pre, k, v);
    });
    std::vector<std::pair<uint64_t, int>> order;
    for (int p = 0; p < n_parts; p++) {
        uint64_t c = 0;
        for (auto& v : cnt)
            c += v[p];
        order.push_back({c, p});
    }
    std::sort(order.begin(), order.end(),
        [](auto& x, auto& y) { return x.first != y.first ? x.first > y.first : x.second < y.second; });
    uint64_t load[n_passes] = {};
    for (auto& o : order) {
        int lightest = int(std::min_element(load, load + n_passes) - load);
        pass_of[o.second] = uint8_t(lightest);
        load[lightest] += o.first;
    }
}

// What the records depend on besides this code: the piece model, the stage
// index and the split into passes.
uint64_t inputs_fingerprint()
{
    uint64_t h = fnv1a(fnv1a_basis, mvc, sizeof mvc);
    h = fnv1a(h, mve, sizeof mve);
    h = fnv1a(h, desc_of3.data(), desc_of3.size() * sizeof desc_of3[0]);
    return fnv1a(h, pass_of, sizeof pass_of);
}

// One pass: every sequence enumerated again, the entries of the pass's keys
// kept, sorted in buckets and joined into best (tb: a copy per thread).
// False when a joined state has no index.
bool run_pass(int pass, int threads, const std::vector<int>& pre, std::vector<best_t>& best,
    std::vector<std::vector<best_t>>& tb)
{
    const int items = int(pre.size()) + 1;
    double p0 = now();
    std::vector<sink> sinks(threads);
    for (auto& s : sinks)
        s.pass = pass;
    parallel(threads, items, [&](int t, int k) {
        pass_keep v {sinks[t]};
        walk_item(pre, k, v);
    });
    uint64_t total = 0;
    for (auto& s : sinks)
        total += s.count;
    double p1 = now();

    for (auto& b : tb)
        b = best;
    std::vector<join_stats> js(threads);
    parallel(threads, n_buckets, [&](int t, int b) {
        std::vector<entry> es;
        sink::take(sinks, b, es);
        std::sort(es.begin(), es.end());
        desc_states x;
        join(es.data(), es.size(), 2 * h3, x, tb[t], js[t]);
    });
    uint64_t np = 0;
    size_t big = 0;
    for (auto& j : js) {
        if (j.bad) {
            fprintf(stderr, "gen_tables: stage 3: a joined state has no index\n");
            return false;
        }
        np += j.pairs;
        big = std::max(big, j.biggest);
    }
    merge(best, tb);
    const int sz = sm.sz[3];
    int found = 0;
    for (int i = 1; i < sz; i++)
        found += best[i].d <= 2 * h3;
    printf("stage 3: pass %2d/%d: %llu entries, %llu pairs, largest group %zu, %.1f s + %.1f s, "
           "%d of %d indexes found\n",
        pass + 1, n_passes, (unsigned long long)total, (unsigned long long)np, big, p1 - p0, now() - p1,
        found, sz - 1);
    fflush(stdout);
    return true;
}

} // namespace

bool stage3(int threads, const std::string& ckpt, std::vector<unsigned char>& out)
{
    double t0 = now();
    build_stage3_tables();
    std::vector<int> pre = prefixes();
    split_passes(threads, pre);

    const int sz = sm.sz[3];
    std::vector<best_t> best(sz);
    checkpoint cp {ckpt, n_passes, h3, inputs_fingerprint()};
    int first = 0;
    if (!ckpt.empty() && (first = cp.load(best)) > 0)
        printf("stage 3: resuming after pass %d of %d\n", first, n_passes);

    std::vector<std::vector<best_t>> tb(threads);
    for (int pass = first; pass < n_passes; pass++) {
        if (!run_pass(pass, threads, pre, best, tb))
            return false;
        if (!ckpt.empty() && !cp.save(pass + 1, best)) {
            fprintf(stderr, "gen_tables: cannot write %s\n", ckpt.c_str());
            return false;
        }
    }
    printf("stage 3: joined in %.1f s\n", now() - t0);

    return encode(3, best, out,
        [&](int i) { return state_of_desc(desc_of3[i] / n_edesc, desc_of3[i] % n_edesc).place().make(); });
}

} // namespace tablegen
