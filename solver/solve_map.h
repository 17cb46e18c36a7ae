// The stage plan: which corner and edge slots each of the four solving stages
// brings home, in which order a stage's pieces are ranked, and how many states
// each stage has. Slots are numbered downwards as stages take them: stage s
// owns corner slots cn[s+1]..cn[s]-1 and edge slots en[s+1]..en[s]-1; corner
// slot 0 and edge slot 0 belong to no stage (they follow from the others).
// A corner slot (f0, f1, f2) runs f0 -> f1 -> f2 in one rotational sense
// (f2 follows f1 clockwise around f0); the first face is the reference face
// for orientation. `sm` is built during static initialisation.
#pragma once

#include <cstdint>

#include "cube/check.h"

constexpr int n_stages = 4;
constexpr int n_corners = 6 * 4 / 3; // 8
constexpr int n_edges = 6 * 4 / 2; // 12

// Stage sizes: corner places x 3 twists, edge places x 2 flips.
constexpr int stage0_size = 24 * (24 * 22 * 20); // 253440
constexpr int stage1_size = 21 * (18 * 16 * 14); // 84672
constexpr int stage2_size = (18 * 15) * (12 * 10); // 32400
constexpr int stage3_size = (12 * 9 * 6) * (8 * 6 * 4) / 2; // 62208, halved by parity

// The same plan as constants, for code whose loops and tables are built at
// compile time (the stage index, the piece tables); sm agrees with them (the
// stage index checks it on first use).
constexpr int plan_cn[6] = {8, 7, 6, 4, 1, 0};
constexpr int plan_en[6] = {12, 9, 6, 4, 1, 0};
constexpr int plan_cp[n_corners][3]
    = {{0, 5, 3}, {0, 4, 1}, {0, 3, 4}, {0, 1, 5}, {2, 5, 1}, {2, 4, 3}, {2, 3, 5}, {2, 1, 4}};
constexpr int plan_ep[n_edges][2]
    = {{0, 5}, {0, 4}, {0, 3}, {0, 1}, {5, 1}, {4, 3}, {3, 5}, {2, 5}, {2, 3}, {1, 4}, {2, 4}, {2, 1}};

struct solve_map {
    // cn[k]: corner slots not yet given to a stage after construction step
    // k (0..5); step s + 1 fills stage s, step 5 the last corner and edge.
    int32_t cn[6];
    int32_t en[6]; // the same for edge slots
    int32_t sz[4]; // number of index values of each stage (stage0_size ...)
    // Corner slot i (0..7) is where faces cp0[i], cp1[i], cp2[i] meet, in
    // that rotational order; cp0[i] is its reference face.
    int32_t cp0[8], cp1[8], cp2[8];
    // Edge slot j (0..11) is where faces ep0[j] and ep1[j] meet; ep0[j] is
    // its reference face.
    int32_t ep0[12], ep1[12];

    solve_map();

    int get_sz(int s) const
    {
        CHECK(0 <= s && s < 4);
        return sz[s];
    }
    int get_cn(int s) const
    {
        CHECK(0 <= s && s <= 4);
        return cn[s];
    }
    int get_en(int s) const
    {
        CHECK(0 <= s && s <= 4);
        return en[s];
    }
    int get_cp0(int i) const
    {
        CHECK(0 <= i && i < (6 * 4 / 3));
        return cp0[i];
    }
    int get_cp1(int i) const
    {
        CHECK(0 <= i && i < (6 * 4 / 3));
        return cp1[i];
    }
    int get_cp2(int i) const
    {
        CHECK(0 <= i && i < (6 * 4 / 3));
        return cp2[i];
    }
    int get_ep0(int i) const
    {
        CHECK(0 <= i && i < (6 * 4 / 2));
        return ep0[i];
    }
    int get_ep1(int i) const
    {
        CHECK(0 <= i && i < (6 * 4 / 2));
        return ep1[i];
    }

    // Construction steps, run by the constructor:
    // stage opens step s + 1 (copies cn[s], en[s] to cn[s+1], en[s+1]) and
    // increments s; adde and addc give the next lower free edge or corner
    // slot (decrementing en[s] or cn[s]) to the faces named; print computes
    // sz[s-1] from the slots step s gave out and writes nothing.
    void stage(int& s);
    void adde(int s, int f0, int f1);
    void addc(int s, int f0, int f1, int f2);
    void print(int s);
};

extern solve_map sm;
