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
// Stages 1 and 2 (at most 9 and 12 moves) use H = 5 and 6: a few million
// entries, held at once. Stage 3 (at most 16 moves) uses H = 8: 1.48e9
// entries, too many to hold, so the key space is cut into passes; each pass
// enumerates every sequence again, keeps the entries of its share of keys,
// sorts them in small key-hashed buckets and joins each bucket. After every
// pass the best sequences so far go to a checkpoint file, so an interrupted
// run resumes at the next pass.
//
// Pieces are tracked as coordinates (3 * slot + k for a corner, 2 * slot + k
// for an edge, k the slot face that shows the piece's reference colour); the
// move tables on them are read off the real cube, and every index comes from
// the real cube_idx, so the tables match what the solver computes. Before a
// table is written, every record is applied to a real cube and the number of
// records per length is compared with the known figures.
//
// Usage: gen_tables [--stage N] [--threads N] [--out DIR] [--check] [--force]
//   --check  generate and compare with the files in DIR instead of writing
//   --force  regenerate a stage whose file exists (else it is skipped)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cube/move_code.h"
#include "solver/cube_idx.h"
#include "solver/mtab.h"
#include "tablegen/placement.h"

namespace {

constexpr int n_moves = n_move_codes;
constexpr int n_coords = 24; // 8 corner slots x 3, 12 edge slots x 2
constexpr int opposite[6] = {2, 3, 0, 1, 5, 4};

// Records per sequence length 1..16, stages 1..3.
constexpr int want_counts[4][17] = {
    {},
    {0, 6, 30, 158, 863, 4206, 16056, 36126, 25576, 1650},
    {0, 0, 0, 12, 20, 53, 392, 1437, 4045, 11100, 12699, 2621, 20},
    {0, 3, 0, 0, 0, 0, 16, 88, 200, 394, 1102, 3470, 9807, 20505, 20768, 5630, 224},
};

const remap& identity()
{
    return cm.get_remap(0, 1);
}

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- pieces ---------------------------------------------------------------

uint8_t mvc[n_moves][n_coords], mve[n_moves][n_coords];

struct state {
    uint8_t c[n_corners], e[n_edges]; // coordinate of each piece, by home slot

    static state home()
    {
        state s;
        for (int i = 0; i < n_corners; i++)
            s.c[i] = uint8_t(3 * i);
        for (int j = 0; j < n_edges; j++)
            s.e[j] = uint8_t(2 * j);
        return s;
    }
    void turn(int m)
    {
        for (auto& x : c)
            x = mvc[m][x];
        for (auto& x : e)
            x = mve[m][x];
    }
    placement place() const
    {
        placement p;
        for (int i = 0; i < n_corners; i++) {
            p.corner[c[i] / 3] = i;
            p.twist[c[i] / 3] = 2 - c[i] % 3;
        }
        for (int j = 0; j < n_edges; j++) {
            p.edge[e[j] / 2] = j;
            p.flip[e[j] / 2] = 1 - e[j] % 2;
        }
        return p;
    }
};

// A turn moves the piece in slot i to slot q and adds the same k offset to
// every piece it moves from i, since every slot runs in one rotational sense.
void build_moves()
{
    for (int m = 0; m < n_moves; m++) {
        cube c;
        c.rot(move_face(m), move_turn(m));
        cube_idx x(c, identity());
        for (int i = 0; i < n_corners; i++) {
            int code = x.corner_code[sm.cp0[i]][sm.cp1[i]];
            int q = code / 3, k = 2 - code % 3;
            for (int k0 = 0; k0 < 3; k0++)
                mvc[m][3 * i + k0] = uint8_t(3 * q + (k0 + k) % 3);
        }
        for (int j = 0; j < n_edges; j++) {
            int code = x.edge_code[sm.ep0[j]][sm.ep1[j]];
            int q = code / 2, k = 1 - code % 2;
            for (int k0 = 0; k0 < 2; k0++)
                mve[m][2 * j + k0] = uint8_t(2 * q + (k0 + k) % 2);
        }
    }
    // The piece model must agree with the facelet cube.
    srand(1);
    for (int t = 0; t < 200; t++) {
        cube c;
        state s = state::home();
        for (int n = 0; n < 25; n++) {
            int m = rand() % n_moves;
            c.rot(move_face(m), move_turn(m));
            s.turn(m);
        }
        cube d = s.place().make();
        if (memcmp(c.facelet, d.facelet, sizeof c.facelet) != 0) {
            fprintf(stderr, "gen_tables: piece model disagrees with the cube\n");
            exit(1);
        }
    }
}

bool allowed(int prev, int f) // canonical order: prev is -1 at the start
{
    return prev < 0 || (f != prev && !(f == opposite[prev] && f < prev));
}

// Sequences as base-18 numbers of a known length, first move most significant:
// for equal lengths, numeric order is move-code order.
void unpack(uint64_t code, int len, int* mv)
{
    for (int k = len - 1; k >= 0; k--) {
        mv[k] = int(code % n_moves);
        code /= n_moves;
    }
}
uint64_t inverse_code(uint64_t code, int len)
{
    int mv[16];
    unpack(code, len, mv);
    uint64_t r = 0;
    for (int k = len - 1; k >= 0; k--)
        r = r * n_moves + uint64_t(inverse_move(mv[k]));
    return r;
}

// ---- records --------------------------------------------------------------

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

int sequence(const best_t& b, int* mv)
{
    int la = (b.d + 1) / 2, lb = b.d / 2;
    unpack(b.a, la, mv);
    unpack(b.b, lb, mv + la);
    return b.d;
}

// Encodes and checks one stage's records. cube_of(i) builds a cube with the
// earlier stages home and stage-s index i.
template <class F>
bool encode(int s, const std::vector<best_t>& best, std::vector<unsigned char>& out, F cube_of)
{
    int nb = mtb[s], sz = sm.sz[s];
    out.assign(size_t(sz - 1) * nb, 0xff);
    int counts[17] = {};
    for (int i = 1; i < sz; i++) {
        const best_t& b = best[i];
        if (b.d > 2 * nb - 1) {
            fprintf(stderr, "gen_tables: stage %d index %d has no sequence\n", s, i);
            return false;
        }
        int mv[18];
        int n = sequence(b, mv);
        unsigned char* p = &out[size_t(i - 1) * nb];
        cube c = cube_of(i);
        for (int k = 0; k < n; k++) {
            int f = mv[k] / 3, t = mv[k] % 3;
            if (k == 0) {
                p[0] = uint8_t(mv[0]);
            } else {
                int pf = mv[k - 1] / 3;
                if (f == pf) {
                    fprintf(stderr, "gen_tables: stage %d index %d turns a face twice\n", s, i);
                    return false;
                }
                int v = 3 * (f < pf ? f : f - 1) + t;
                unsigned char& byte = p[(k + 1) / 2];
                byte = (k & 1) ? uint8_t((byte & 0xf0) | v) : uint8_t((byte & 0x0f) | (v << 4));
            }
            c.rot(f, code_turn(t));
        }
        cube_idx x(c, identity());
        for (int e = 0; e <= s; e++)
            if (x.index(e) != 0) {
                fprintf(stderr, "gen_tables: stage %d index %d: record does not solve\n", s, i);
                return false;
            }
        counts[n]++;
    }
    bool ok = true;
    for (int d = 1; d <= 16; d++) {
        if (counts[d] || want_counts[s][d])
            printf("stage %d: %2d moves: %6d records\n", s, d, counts[d]);
        ok &= counts[d] == want_counts[s][d];
    }
    if (!ok)
        fprintf(stderr, "gen_tables: stage %d: records per length differ from the known figures\n", s);
    return ok;
}

// ---- stages 1 and 2 -------------------------------------------------------

struct entry {
    uint64_t key;
    uint64_t info; // length << 60 | sequence code (stage 3: | desc << 40)
    bool operator<(const entry& o) const { return key != o.key ? key < o.key : info < o.info; }
};

void enumerate(state s, int depth, int maxd, int prev, uint64_t code, std::vector<entry>& out,
    const std::vector<int>& kc, const std::vector<int>& ke)
{
    uint64_t key = 0;
    for (int i : kc)
        key = key << 5 | s.c[i];
    for (int j : ke)
        key = key << 5 | s.e[j];
    out.push_back({key, uint64_t(depth) << 60 | code});
    if (depth == maxd)
        return;
    for (int m = 0; m < n_moves; m++)
        if (allowed(prev, m / 3)) {
            state t = s;
            t.turn(m);
            enumerate(t, depth + 1, maxd, m / 3, code * n_moves + uint64_t(m), out, kc, ke);
        }
}

state state_of(uint64_t info)
{
    int len = int(info >> 60);
    int mv[16];
    unpack(info & ((uint64_t(1) << 40) - 1), len, mv);
    state s = state::home();
    for (int k = 0; k < len; k++)
        s.turn(mv[k]);
    return s;
}

bool small_stage(int s, int threads, std::vector<unsigned char>& out)
{
    double t0 = now();
    std::vector<int> kc, ke, qc, qe; // earlier stages' pieces; this stage's pieces
    for (int i = sm.cn[0] - 1; i >= sm.cn[s]; i--)
        kc.push_back(i);
    for (int j = sm.en[0] - 1; j >= sm.en[s]; j--)
        ke.push_back(j);
    for (int i = sm.cn[s] - 1; i >= sm.cn[s + 1]; i--)
        qc.push_back(i);
    for (int j = sm.en[s] - 1; j >= sm.en[s + 1]; j--)
        qe.push_back(j);
    int nq = int(qc.size() + qe.size());
    CHECK(nq == 4);

    // Index of every placement of this stage's pieces, from the real index:
    // raw = their coordinates in base 24.
    int nraw = 1;
    for (int k = 0; k < nq; k++)
        nraw *= n_coords;
    std::vector<int> idx(nraw, -1), raw_of(sm.sz[s], -1);
    for (int raw = 0; raw < nraw; raw++) {
        int co[4];
        for (int k = nq - 1, r = raw; k >= 0; k--, r /= n_coords)
            co[k] = r % n_coords;
        state st = state::home();
        bool ok = true;
        uint32_t usedc = 0, usede = 0;
        for (size_t k = 0; k < qc.size(); k++) {
            int slot = co[k] / 3;
            ok &= slot < sm.cn[s] && !(usedc >> slot & 1) && co[k] < 3 * n_corners;
            usedc |= 1u << slot;
            st.c[qc[k]] = uint8_t(co[k]);
        }
        for (size_t k = 0; k < qe.size(); k++) {
            int v = co[qc.size() + k], slot = v / 2;
            ok &= slot < sm.en[s] && !(usede >> slot & 1);
            usede |= 1u << slot;
            st.e[qe[k]] = uint8_t(v);
        }
        if (!ok)
            continue;
        // The later stages' pieces fill the remaining slots in order.
        int next = 0;
        for (int i = 0; i < sm.cn[s + 1]; i++) {
            while (usedc >> next & 1)
                next++;
            st.c[i] = uint8_t(3 * next++);
        }
        next = 0;
        for (int j = 0; j < sm.en[s + 1]; j++) {
            while (usede >> next & 1)
                next++;
            st.e[j] = uint8_t(2 * next++);
        }
        int i = cube_idx(st.place().make(), identity()).index(s);
        CHECK(raw_of[i] < 0);
        idx[raw] = i;
        raw_of[i] = raw;
    }

    int h = s == 1 ? 5 : 6; // halves: 2h covers the longest record (9, 12)
    std::vector<entry> es;
    enumerate(state::home(), 0, h, -1, 0, es, kc, ke);
    std::sort(es.begin(), es.end());
    printf("stage %d: %zu sequences of up to %d moves\n", s, es.size(), h);

    // Join: groups of equal key, split among the threads at group starts.
    const int maxd = 2 * mtb[s] - 1; // the longest sequence a record holds
    std::vector<std::vector<best_t>> tb(threads, std::vector<best_t>(sm.sz[s]));
    std::vector<size_t> cut(threads + 1, es.size());
    cut[0] = 0;
    for (int t = 1; t < threads; t++) {
        size_t p = es.size() * t / threads;
        while (p > 0 && p < es.size() && es[p].key == es[p - 1].key)
            p++;
        cut[t] = std::max(p, cut[t - 1]);
    }
    std::vector<std::thread> pool;
    std::atomic<bool> bad {false};
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
            std::vector<best_t>& best = tb[t];
            std::vector<state> st;
            std::vector<uint8_t> inv; // per member: piece at each corner slot, then each edge slot
            for (size_t g = cut[t]; g < cut[t + 1];) {
                size_t g1 = g + 1;
                while (g1 < cut[t + 1] && es[g1].key == es[g].key)
                    g1++;
                size_t n = g1 - g;
                if (n >= 2) {
                    st.resize(n);
                    inv.assign(n * (n_corners + n_edges), 0);
                    for (size_t k = 0; k < n; k++) {
                        st[k] = state_of(es[g + k].info);
                        uint8_t* v = &inv[k * (n_corners + n_edges)];
                        for (int i = 0; i < n_corners; i++)
                            v[st[k].c[i] / 3] = uint8_t(i);
                        for (int j = 0; j < n_edges; j++)
                            v[n_corners + st[k].e[j] / 2] = uint8_t(j);
                    }
                    for (size_t a = 0; a < n; a++)
                        for (size_t b = 0; b < n; b++) {
                            int la = int(es[g + a].info >> 60), lb = int(es[g + b].info >> 60);
                            if (lb > la || la + lb > maxd)
                                break; // sorted by length within the group
                            if (lb + 1 < la)
                                continue;
                            // X = V A^-1: each piece q goes where V takes it,
                            // then back through A.
                            const state& A = st[a];
                            const state& V = st[b];
                            const uint8_t* ia = &inv[a * (n_corners + n_edges)];
                            int raw = 0;
                            for (int q : qc) {
                                int w = V.c[q], p = ia[w / 3];
                                raw = raw * n_coords + 3 * p + (w % 3 - A.c[p] % 3 + 3) % 3;
                            }
                            for (int q : qe) {
                                int w = V.e[q], p = ia[n_corners + w / 2];
                                raw = raw * n_coords + 2 * p + (w % 2 + A.e[p] % 2) % 2;
                            }
                            int i = idx[raw];
                            if (i < 0) {
                                bad = true;
                                continue;
                            }
                            int d = la + lb;
                            if (i == 0 || d > best[i].d)
                                continue;
                            uint64_t ca = es[g + a].info & ((uint64_t(1) << 40) - 1);
                            uint64_t cb = inverse_code(es[g + b].info & ((uint64_t(1) << 40) - 1), lb);
                            if (best[i].better(d, ca, cb))
                                best[i] = {ca, cb, d};
                        }
                }
                g = g1;
            }
        });
    for (auto& th : pool)
        th.join();
    if (bad) {
        fprintf(stderr, "gen_tables: stage %d: a joined state has no index\n", s);
        return false;
    }
    std::vector<best_t> best(sm.sz[s]);
    for (auto& b : tb)
        for (int i = 0; i < sm.sz[s]; i++)
            best[i].take(b[i]);
    printf("stage %d: joined in %.1f s\n", s, now() - t0);

    return encode(s, best, out, [&](int i) {
        int raw = raw_of[i];
        int co[4];
        for (int k = nq - 1; k >= 0; k--, raw /= n_coords)
            co[k] = raw % n_coords;
        state st = state::home();
        uint32_t usedc = 0, usede = 0;
        for (size_t k = 0; k < qc.size(); k++) {
            st.c[qc[k]] = uint8_t(co[k]);
            usedc |= 1u << (co[k] / 3);
        }
        for (size_t k = 0; k < qe.size(); k++) {
            st.e[qe[k]] = uint8_t(co[qc.size() + k]);
            usede |= 1u << (co[qc.size() + k] / 2);
        }
        int next = 0;
        for (int c = 0; c < sm.cn[s + 1]; c++) {
            while (usedc >> next & 1)
                next++;
            st.c[c] = uint8_t(3 * next++);
        }
        next = 0;
        for (int j = 0; j < sm.en[s + 1]; j++) {
            while (usede >> next & 1)
                next++;
            st.e[j] = uint8_t(2 * next++);
        }
        return st.place().make();
    });
}

// ---- stage 3 --------------------------------------------------------------

// The last layer: corners 0..3 and edges 0..3 (stage 3 and the forced last
// pieces); the key is the other 4 corners and 8 edges. An entry's last-layer
// pieces stand in the four corner and four edge slots its key leaves free;
// desc records, per last-layer piece, the rank of its slot among those free
// slots and its k: corner desc = perm * 81 + k digits in base 3 (24 * 81 =
// 1944), edge desc = perm * 16 + k bits (24 * 16 = 384).
constexpr int n_cdesc = 24 * 81, n_edesc = 24 * 16;

uint8_t perm_id[256]; // four ranks, 2 bits each -> permutation number 0..23
uint8_t perm_of[24][4];
std::vector<uint16_t> comp_c, comp_e; // [dA][dV] -> desc of X = V A^-1
std::vector<int32_t> idx3; // corner desc * 384 + edge desc of X -> index, -1 if unreachable
std::vector<int32_t> desc_of3; // index -> corner desc * 384 + edge desc

void build_stage3_tables()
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
    for (int pass = 0; pass < 2; pass++) { // corners (3 twists), then edges (2 flips)
        int no = pass == 0 ? 3 : 2, nk = pass == 0 ? 81 : 16, nd = 24 * nk;
        std::vector<uint16_t>& comp = pass == 0 ? comp_c : comp_e;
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
            const uint8_t* pc = perm_of[cd / 81];
            const uint8_t* pe = perm_of[ed / 16];
            int tw = 0, fl = 0;
            state st = state::home();
            for (int q = 0, x = cd % 81, y = ed % 16; q < 4; q++, x /= 3, y /= 2) {
                st.c[q] = uint8_t(3 * pc[q] + x % 3);
                st.e[q] = uint8_t(2 * pe[q] + y % 2);
                tw += x % 3;
                fl += y % 2;
            }
            if (tw % 3 || fl % 2 || parity(pc) != parity(pe))
                continue;
            int i = cube_idx(st.place().make(), identity()).index(3);
            CHECK(desc_of3[i] < 0);
            desc_of3[i] = cd * n_edesc + ed;
            idx3[size_t(cd) * n_edesc + ed] = i;
        }
    for (int i = 0; i < sm.sz[3]; i++)
        CHECK(desc_of3[i] >= 0);
}

constexpr int h3 = 8; // moves per half
constexpr int n_passes = 16;
constexpr int n_buckets = 256; // per pass, by a hash of the key
constexpr int chunk_entries = 2048;

// Pass of an entry: from three key pieces (corner 4, edges 4 and 5), 13824
// values spread over the passes by their share of the short sequences.
uint8_t pass_of[n_coords * n_coords * n_coords];
inline int part(const uint8_t* c, const uint8_t* e)
{
    return (c[4] * n_coords + e[4]) * n_coords + e[5];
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

inline uint64_t desc3(const state& s)
{
    uint32_t mc = 0, me = 0;
    for (int i = 4; i < 8; i++)
        mc |= 1u << (s.c[i] / 3);
    for (int j = 4; j < 12; j++)
        me |= 1u << (s.e[j] / 2);
    int pc = 0, pe = 0, kc = 0, ke = 0;
    for (int q = 3; q >= 0; q--) {
        int sc = s.c[q] / 3, se = s.e[q] / 2;
        pc |= (sc - __builtin_popcount(mc & ((1u << sc) - 1))) << (2 * q);
        pe |= (se - __builtin_popcount(me & ((1u << se) - 1))) << (2 * q);
        kc = kc * 3 + s.c[q] % 3;
        ke = ke * 2 + s.e[q] % 2;
    }
    return uint64_t(perm_id[pc] * 81 + kc) << 9 | uint64_t(perm_id[pe] * 16 + ke);
}

// Canonical prefixes of two moves: the units of work of the enumeration.
std::vector<int> prefixes()
{
    std::vector<int> p;
    for (int a = 0; a < n_moves; a++)
        for (int b = 0; b < n_moves; b++)
            if (allowed(a / 3, b / 3))
                p.push_back(a * n_moves + b);
    return p;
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
        uint64_t key = key3(s);
        int b = bucket_of(key);
        if (!cur[b])
            cur[b] = new entry[chunk_entries];
        cur[b][fill[b]++] = {key, uint64_t(len) << 60 | desc3(s) << 40 | code};
        count++;
        if (fill[b] == chunk_entries) {
            full[b].push_back(cur[b]);
            cur[b] = nullptr;
            fill[b] = 0;
        }
    }
};

// Visits every canonical sequence extending s (depth moves so far) up to h3
// moves; with counts set it counts them by part instead of storing them.
void walk(const state& s, int depth, int prev, uint64_t code, sink* out, uint64_t* counts)
{
    int pt = part(s.c, s.e);
    if (counts)
        counts[pt]++;
    else if (pass_of[pt] == out->pass)
        out->put(s, depth, code);
    if (depth == h3 || (counts && depth == h3 - 1))
        return;
    if (depth == h3 - 1) { // leaves: test the part before building the state
        for (int m = 0; m < n_moves; m++) {
            if (!allowed(prev, m / 3))
                continue;
            int p2 = (mvc[m][s.c[4]] * n_coords + mve[m][s.e[4]]) * n_coords + mve[m][s.e[5]];
            if (pass_of[p2] != out->pass)
                continue;
            state t = s;
            t.turn(m);
            out->put(t, depth + 1, code * n_moves + uint64_t(m));
        }
        return;
    }
    for (int m = 0; m < n_moves; m++)
        if (allowed(prev, m / 3)) {
            state t = s;
            t.turn(m);
            walk(t, depth + 1, m / 3, code * n_moves + uint64_t(m), out, counts);
        }
}

// Runs f(item) for items 0..n-1 on the threads.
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

// Starts the walk for item k: the sequences of up to one move (item 0 on its
// own, without descending), or one two-move prefix.
void walk_item(const std::vector<int>& pre, int k, sink* out, uint64_t* counts)
{
    state s = state::home();
    if (k == 0) {
        int pt = part(s.c, s.e);
        if (counts)
            counts[pt]++;
        else if (pass_of[pt] == out->pass)
            out->put(s, 0, 0);
        for (int m = 0; m < n_moves; m++) {
            state t = s;
            t.turn(m);
            int p1 = part(t.c, t.e);
            if (counts)
                counts[p1]++;
            else if (pass_of[p1] == out->pass)
                out->put(t, 1, uint64_t(m));
        }
        return;
    }
    int a = pre[k - 1] / n_moves, b = pre[k - 1] % n_moves;
    s.turn(a);
    s.turn(b);
    walk(s, 2, b / 3, uint64_t(a) * n_moves + uint64_t(b), out, counts);
}

std::string ckpt_path(const std::string& dir)
{
    return dir + "/mtd3.ckpt";
}

bool write_file(const std::string& path, const void* data, size_t n)
{
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, n, f) == n;
    ok &= fflush(f) == 0 && fsync(fileno(f)) == 0;
    ok &= fclose(f) == 0;
    return ok && rename(tmp.c_str(), path.c_str()) == 0;
}

bool stage3(int threads, const std::string& dir, bool resume, std::vector<unsigned char>& out)
{
    double t0 = now();
    build_stage3_tables();
    std::vector<int> pre = prefixes();
    int items = int(pre.size()) + 1;

    // Spread the parts over the passes by their counts among the sequences
    // of up to h3 - 1 moves (largest first, onto the lightest pass).
    {
        const int np = n_coords * n_coords * n_coords;
        std::vector<std::vector<uint64_t>> cnt(threads, std::vector<uint64_t>(np));
        parallel(threads, items, [&](int t, int k) { walk_item(pre, k, nullptr, cnt[t].data()); });
        std::vector<std::pair<uint64_t, int>> order;
        for (int p = 0; p < np; p++) {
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

    const int sz = sm.sz[3];
    std::vector<best_t> best(sz);
    int first = 0;
    struct header {
        char magic[8];
        int32_t passes, done;
    };
    if (resume) {
        FILE* f = fopen(ckpt_path(dir).c_str(), "rb");
        if (f) {
            header hd;
            bool ok = fread(&hd, sizeof hd, 1, f) == 1 && memcmp(hd.magic, "tqxgen3", 8) == 0
                && hd.passes == n_passes && fread(best.data(), sizeof(best_t), sz, f) == size_t(sz);
            fclose(f);
            if (ok) {
                first = hd.done;
                printf("stage 3: resuming after pass %d of %d\n", first, n_passes);
            } else {
                best.assign(sz, best_t());
            }
        }
    }

    std::vector<std::vector<best_t>> tb(threads);
    for (int pass = first; pass < n_passes; pass++) {
        double p0 = now();
        std::vector<sink> sinks(threads);
        for (auto& s : sinks)
            s.pass = pass;
        parallel(threads, items, [&](int t, int k) { walk_item(pre, k, &sinks[t], nullptr); });
        uint64_t total = 0;
        for (auto& s : sinks)
            total += s.count;
        double p1 = now();

        for (auto& b : tb)
            b = best;
        std::atomic<bool> bad {false};
        std::vector<uint64_t> pairs(threads, 0);
        std::vector<size_t> biggest(threads, 0);
        parallel(threads, n_buckets, [&](int t, int b) {
            std::vector<entry> es;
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
            std::sort(es.begin(), es.end());
            std::vector<best_t>& bt = tb[t];
            for (size_t g = 0; g < es.size();) {
                size_t g1 = g + 1;
                while (g1 < es.size() && es[g1].key == es[g].key)
                    g1++;
                biggest[t] = std::max(biggest[t], g1 - g);
                for (size_t a = g; a < g1 && g1 - g >= 2; a++) {
                    uint64_t ia = es[a].info;
                    int la = int(ia >> 60);
                    int ca = int(ia >> 49 & 2047), ea = int(ia >> 40 & 511);
                    for (size_t v = g; v < g1; v++) {
                        uint64_t iv = es[v].info;
                        int lv = int(iv >> 60);
                        if (lv > la)
                            break; // sorted by length within the group
                        if (lv + 1 < la)
                            continue;
                        int cx = comp_c[size_t(ca) * n_cdesc + (iv >> 49 & 2047)];
                        int ex = comp_e[size_t(ea) * n_edesc + (iv >> 40 & 511)];
                        int i = idx3[size_t(cx) * n_edesc + ex];
                        pairs[t]++;
                        if (i <= 0) {
                            if (i < 0)
                                bad = true;
                            continue;
                        }
                        int d = la + lv;
                        if (d > bt[i].d)
                            continue;
                        uint64_t cda = ia & ((uint64_t(1) << 40) - 1);
                        uint64_t cdb = inverse_code(iv & ((uint64_t(1) << 40) - 1), lv);
                        if (bt[i].better(d, cda, cdb))
                            bt[i] = {cda, cdb, d};
                    }
                }
                g = g1;
            }
        });
        if (bad) {
            fprintf(stderr, "gen_tables: stage 3: a joined state has no index\n");
            return false;
        }
        for (auto& b : tb)
            for (int i = 0; i < sz; i++)
                best[i].take(b[i]);
        int found = 0;
        for (int i = 1; i < sz; i++)
            found += best[i].d <= 16;
        uint64_t np = 0;
        size_t big = 0;
        for (int t = 0; t < threads; t++) {
            np += pairs[t];
            big = std::max(big, biggest[t]);
        }
        printf("stage 3: pass %2d/%d: %llu entries, %llu pairs, largest group %zu, %.1f s + %.1f s, "
               "%d of %d indexes found\n",
            pass + 1, n_passes, (unsigned long long)total, (unsigned long long)np, big, p1 - p0, now() - p1,
            found, sz - 1);
        fflush(stdout);
        if (resume) {
            std::vector<char> buf(sizeof(header) + sizeof(best_t) * sz);
            header hd = {{'t', 'q', 'x', 'g', 'e', 'n', '3', 0}, n_passes, pass + 1};
            memcpy(buf.data(), &hd, sizeof hd);
            memcpy(buf.data() + sizeof hd, best.data(), sizeof(best_t) * sz);
            if (!write_file(ckpt_path(dir), buf.data(), buf.size())) {
                fprintf(stderr, "gen_tables: cannot write %s\n", ckpt_path(dir).c_str());
                return false;
            }
        }
    }
    printf("stage 3: joined in %.1f s\n", now() - t0);

    return encode(3, best, out, [&](int i) {
        int cd = desc_of3[i] / n_edesc, ed = desc_of3[i] % n_edesc;
        state st = state::home();
        const uint8_t* pc = perm_of[cd / 81];
        const uint8_t* pe = perm_of[ed / 16];
        for (int q = 0, x = cd % 81, y = ed % 16; q < 4; q++, x /= 3, y /= 2) {
            st.c[q] = uint8_t(3 * pc[q] + x % 3);
            st.e[q] = uint8_t(2 * pe[q] + y % 2);
        }
        return st.place().make();
    });
}

// ---- driver ---------------------------------------------------------------

bool exists(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

bool read_file(const std::string& path, std::vector<unsigned char>& out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char buf[65536];
    size_t n;
    out.clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return true;
}

int usage()
{
    fprintf(stderr, "usage: gen_tables [--stage 1|2|3] [--threads N] [--out DIR] [--check] [--force]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int only = 0, threads = 0;
    std::string dir = "solver/tables";
    bool check = false, force = false;
    for (int k = 1; k < argc; k++) {
        std::string a = argv[k];
        if (a == "--stage" && k + 1 < argc)
            only = atoi(argv[++k]);
        else if (a == "--threads" && k + 1 < argc)
            threads = atoi(argv[++k]);
        else if (a == "--out" && k + 1 < argc)
            dir = argv[++k];
        else if (a == "--check")
            check = true;
        else if (a == "--force")
            force = true;
        else
            return usage();
    }
    if (only < 0 || only > 3 || threads < 0 || threads > 256)
        return usage();
    if (threads == 0)
        threads = std::max(1, std::min(8, int(std::thread::hardware_concurrency())));
    setvbuf(stdout, nullptr, _IOLBF, 0);
    build_moves();
    for (int s = 1; s <= 3; s++) {
        if (only && s != only)
            continue;
        std::string path = dir + "/mtd" + std::to_string(s) + ".bin";
        if (!check && !force && exists(path)) {
            printf("stage %d: %s exists, skipped\n", s, path.c_str());
            continue;
        }
        double t0 = now();
        std::vector<unsigned char> out;
        bool ok = s < 3 ? small_stage(s, threads, out) : stage3(threads, dir, !check, out);
        if (!ok)
            return 1;
        if (check) {
            std::vector<unsigned char> old;
            if (!read_file(path, old) || old != out) {
                fprintf(stderr, "gen_tables: stage %d differs from %s\n", s, path.c_str());
                return 1;
            }
            printf("stage %d: same as %s\n", s, path.c_str());
        } else {
            if (!write_file(path, out.data(), out.size())) {
                fprintf(stderr, "gen_tables: cannot write %s\n", path.c_str());
                return 1;
            }
            if (s == 3)
                remove(ckpt_path(dir).c_str());
            printf("stage %d: wrote %s (%zu bytes) in %.1f s\n", s, path.c_str(), out.size(), now() - t0);
        }
    }
    return 0;
}
