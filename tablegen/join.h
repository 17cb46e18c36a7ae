// Entries and the join that pairs them (see gen_tables.cpp for the method).
// An entry is one canonical sequence W: its key says where W takes the pieces
// that must end home; two entries A and V with the same key make the sequence
// A V^-1, which solves the stage state X = V A^-1.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tablegen/coords.h"

namespace tablegen {

// An entry's info word:
//
//   63   60 59         49 48       40 39                                0
//   +------+-------------+-----------+----------------------------------+
//   | len  | corner desc | edge desc |  sequence code (base 18, len     |
//   |      |  (stage 3)  | (stage 3) |  moves, first most significant)  |
//   +------+-------------+-----------+----------------------------------+
//
// Stages 1 and 2 leave both descs 0. Entries sort by key, then by info: by
// length first within a group of equal keys, which the join relies on.
namespace info {
constexpr int len_shift = 60, cdesc_shift = 49, edesc_shift = 40;
constexpr uint64_t code_mask = (uint64_t(1) << edesc_shift) - 1;
constexpr uint64_t cdesc_mask = (1u << (len_shift - cdesc_shift)) - 1; // 11 bits
constexpr uint64_t edesc_mask = (1u << (cdesc_shift - edesc_shift)) - 1; // 9 bits
constexpr uint64_t codes(int len)
{
    return len ? n_moves * codes(len - 1) : 1;
}
static_assert(codes(max_half) - 1 <= code_mask, "a half sequence's code fits its field");

inline uint64_t make(int len, uint64_t cdesc, uint64_t edesc, uint64_t code)
{
    return uint64_t(len) << len_shift | cdesc << cdesc_shift | edesc << edesc_shift | code;
}
inline int len(uint64_t x)
{
    return int(x >> len_shift);
}
inline int cdesc(uint64_t x)
{
    return int(x >> cdesc_shift & cdesc_mask);
}
inline int edesc(uint64_t x)
{
    return int(x >> edesc_shift & edesc_mask);
}
inline uint64_t code(uint64_t x)
{
    return x & code_mask;
}
} // namespace info

struct entry {
    uint64_t key;
    uint64_t info; // info::make(...)
    bool operator<(const entry& o) const { return key != o.key ? key < o.key : info < o.info; }
};

// The best sequence found for one index: length d, first half a (ceil(d/2)
// moves), second half b (floor(d/2) moves). Smaller (d, a, b) is better.
struct best_t {
    uint64_t a = 0, b = 0;
    int32_t d = 255;
    bool better(int d2, uint64_t a2, uint64_t b2) const
    {
        if (d2 != d)
            return d2 < d;
        return a2 != a ? a2 < a : b2 < b;
    }
    void take(const best_t& o)
    {
        if (better(o.d, o.a, o.b))
            *this = o;
    }
};

struct join_stats {
    uint64_t pairs = 0; // pairs whose state was looked up
    size_t biggest = 0; // the largest group of equal keys
    bool bad = false; // some joined state had no index
};

// Pairs the entries es[0..n) (sorted) within each group of equal keys: A with
// every V of the same length or one move shorter, up to maxd moves together,
// and keeps in best the best sequence of each stage index. x names the states:
// x.group(g, m) is told each group of m >= 2 entries first, then
// x.index(a, ia, v, iv) gives the index of X for members a and v (info words
// ia and iv): 0 for home, -1 if X has no index.
template <class X>
void join(const entry* es, size_t n, int maxd, X& x, std::vector<best_t>& best, join_stats& st)
{
    best_t* bt = best.data();
    uint64_t pairs = 0; // counted here: st lies beside the other threads' stats
    size_t biggest = 0;
    bool bad = false;
    for (size_t g = 0; g < n;) {
        size_t g1 = g + 1;
        while (g1 < n && es[g1].key == es[g].key)
            g1++;
        size_t m = g1 - g;
        biggest = std::max(biggest, m);
        if (m >= 2) {
            const entry* grp = es + g;
            x.group(grp, m);
            for (size_t a = 0; a < m; a++) {
                uint64_t ia = grp[a].info;
                int la = info::len(ia);
                for (size_t v = 0; v < m; v++) {
                    uint64_t iv = grp[v].info;
                    int lv = info::len(iv);
                    if (lv > la || la + lv > maxd)
                        break; // sorted by length within the group
                    if (lv + 1 < la)
                        continue;
                    int i = x.index(a, ia, v, iv);
                    pairs++;
                    if (i <= 0) {
                        bad |= i < 0;
                        continue;
                    }
                    int d = la + lv;
                    if (d > bt[i].d)
                        continue;
                    uint64_t ca = info::code(ia), cv = inverse_code(info::code(iv), lv);
                    if (bt[i].better(d, ca, cv))
                        bt[i] = {ca, cv, d};
                }
            }
        }
        g = g1;
    }
    st.pairs += pairs;
    st.biggest = std::max(st.biggest, biggest);
    st.bad |= bad;
}

// Keeps in best the best of each index over the threads' tables.
inline void merge(std::vector<best_t>& best, const std::vector<std::vector<best_t>>& part)
{
    for (auto& b : part)
        for (size_t i = 0; i < best.size(); i++)
            best[i].take(b[i]);
}

} // namespace tablegen
