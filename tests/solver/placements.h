// Every placement of one stage's pieces, for tests that walk a whole stage.
#pragma once

#include <cstdint>

#include "tablegen/placement.h"

namespace test_solver {

inline bool odd(const int* perm, int n)
{
    bool p = false;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            p ^= perm[i] > perm[j];
    return p;
}

// Puts the pieces of stage s (named by their home slots) into the slots that
// the earlier stages leave free, in every orientation, and hands each
// placement to visit(const placement&). The pieces of later stages fill the
// remaining slots in order; in the last layer the forced corner and edge take
// the twist and flip that complete a valid cube, and arrangements whose
// corner and edge parities differ (not reachable) are left out. So every
// index of the stage is visited exactly once.
template <class F> struct placement_walk {
    int s;
    F& visit;
    placement p;
    int cps[n_corners], eps[n_edges], ncp = 0, nep = 0; // the stage's pieces, in index order
    bool used_c[n_corners] = {}, used_e[n_edges] = {};

    placement_walk(int stage, F& f)
        : s(stage)
        , visit(f)
    {
        for (int i = sm.cn[s] - 1; i >= sm.cn[s + 1]; i--)
            cps[ncp++] = i;
        for (int j = sm.en[s] - 1; j >= sm.en[s + 1]; j--)
            eps[nep++] = j;
    }

    void corners(int k)
    {
        if (k == ncp)
            return edges(0);
        for (int slot = 0; slot < sm.cn[s]; slot++) {
            if (used_c[slot])
                continue;
            used_c[slot] = true;
            p.corner[slot] = cps[k];
            for (int o = 0; o < 3; o++) {
                p.twist[slot] = o;
                corners(k + 1);
            }
            used_c[slot] = false;
        }
    }
    void edges(int k)
    {
        if (k == nep)
            return leaf();
        for (int slot = 0; slot < sm.en[s]; slot++) {
            if (used_e[slot])
                continue;
            used_e[slot] = true;
            p.edge[slot] = eps[k];
            for (int o = 0; o < 2; o++) {
                p.flip[slot] = o;
                edges(k + 1);
            }
            used_e[slot] = false;
        }
    }
    void leaf()
    {
        uint32_t uc = 0, ue = 0;
        int tw = 0, fl = 0;
        for (int slot = 0; slot < sm.cn[s]; slot++)
            if (used_c[slot]) {
                uc |= 1u << slot;
                tw += p.twist[slot];
            }
        for (int slot = 0; slot < sm.en[s]; slot++)
            if (used_e[slot]) {
                ue |= 1u << slot;
                fl += p.flip[slot];
            }
        p.fill_later(s, uc, ue);
        if (s == 3) {
            for (int slot = 0; slot < sm.cn[s]; slot++)
                if (!used_c[slot])
                    p.twist[slot] = (2 * 4 - tw) % 3;
            for (int slot = 0; slot < sm.en[s]; slot++)
                if (!used_e[slot])
                    p.flip[slot] = (4 - fl) % 2;
            if (odd(p.corner, 4) != odd(p.edge, 4))
                return;
        }
        visit(static_cast<const placement&>(p));
    }
};

template <class F> void each_placement(int s, F visit)
{
    placement_walk<F> w(s, visit);
    w.corners(0);
}

} // namespace test_solver
