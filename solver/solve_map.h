// The stage plan: which corner and edge slots each of the four solving stages
// brings home, in which order a stage's pieces are ranked, and how many states
// each stage has. Slots are numbered downwards as stages take them: stage s
// owns corner slots cn[s+1]..cn[s]-1 and edge slots en[s+1]..en[s]-1; corner
// slot 0 and edge slot 0 belong to no stage (they follow from the others).
// A corner slot (f0, f1, f2) runs f0 -> f1 -> f2 in one rotational sense
// (f2 follows f1 clockwise around f0); the first face is the reference face
// for orientation. The plan is built at compile time; `sm` is a copy of it.
#pragma once

#include <cstdint>

#include "cube/check.h"
#include "cube/face_map.h"

constexpr int n_stages = 4;
constexpr int last_stage = n_stages - 1; // 3: its record is the last of a solve
// Construction steps 0..5: one per stage, then the last corner and edge.
constexpr int n_steps = n_stages + 2;

struct solve_map {
    // cn[k]: corner slots not yet given to a stage after construction step
    // k (0..5); step s + 1 fills stage s, step 5 the last corner and edge.
    int32_t cn[n_steps] {};
    int32_t en[n_steps] {}; // the same for edge slots
    int32_t sz[n_stages] {}; // number of index values of each stage (stage0_size ...)
    // Corner slot i (0..7) is where faces cp0[i], cp1[i], cp2[i] meet, in
    // that rotational order; cp0[i] is its reference face.
    int32_t cp0[n_corners] {}, cp1[n_corners] {}, cp2[n_corners] {};
    // Edge slot j (0..11) is where faces ep0[j] and ep1[j] meet; ep0[j] is
    // its reference face.
    int32_t ep0[n_edges] {}, ep1[n_edges] {};

    constexpr solve_map();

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
        CHECK(0 <= i && i < n_corners);
        return cp0[i];
    }
    int get_cp1(int i) const
    {
        CHECK(0 <= i && i < n_corners);
        return cp1[i];
    }
    int get_cp2(int i) const
    {
        CHECK(0 <= i && i < n_corners);
        return cp2[i];
    }
    int get_ep0(int i) const
    {
        CHECK(0 <= i && i < n_edges);
        return ep0[i];
    }
    int get_ep1(int i) const
    {
        CHECK(0 <= i && i < n_edges);
        return ep1[i];
    }

    // Construction steps, run by the constructor:
    // stage opens step s + 1 (copies cn[s], en[s] to cn[s+1], en[s+1]) and
    // increments s; adde and addc give the next lower free edge or corner
    // slot (decrementing en[s] or cn[s]) to the faces named; print computes
    // sz[s-1] from the slots step s gave out and writes nothing.
    constexpr void stage(int& s);
    constexpr void adde(int s, int f0, int f1);
    constexpr void addc(int s, int f0, int f1, int f2);
    constexpr void print(int s);
};

constexpr solve_map::solve_map()
{
    cn[0] = n_corners;
    en[0] = n_edges;
    int s = 0;
    // Stage 0: the 2x2x2 block at B-D-R.
    stage(s);
    adde(s, 2, 1);
    adde(s, 2, 4);
    adde(s, 1, 4);
    addc(s, 2, 1, 4);
    print(s);
    // Stage 1: the block at B-U-L.
    stage(s);
    adde(s, 2, 3);
    adde(s, 2, 5);
    adde(s, 3, 5);
    addc(s, 2, 3, 5);
    print(s);
    // Stage 2: the rest of the B layer and the middle layer.
    stage(s);
    adde(s, 4, 3);
    adde(s, 5, 1);
    addc(s, 2, 4, 3);
    addc(s, 2, 5, 1);
    print(s);
    // Stage 3: the F layer.
    stage(s);
    adde(s, 0, 1);
    adde(s, 0, 3);
    adde(s, 0, 4);
    addc(s, 0, 1, 5);
    addc(s, 0, 3, 4);
    addc(s, 0, 4, 1);
    print(s);
    // The last corner and edge, forced by the others.
    stage(s);
    adde(s, 0, 5);
    addc(s, 0, 5, 3);
    CHECK(cn[s] == 0);
    CHECK(en[s] == 0);
}

constexpr void solve_map::stage(int& s)
{
    CHECK(0 <= s && s <= 4);
    cn[s + 1] = cn[s];
    en[s + 1] = en[s];
    s++;
}

constexpr void solve_map::adde(int s, int f0, int f1)
{
    int i = --en[s];
    CHECK(0 <= i && i < n_edges);
    ep0[i] = f0;
    ep1[i] = f1;
}

constexpr void solve_map::addc(int s, int f0, int f1, int f2)
{
    int i = --cn[s];
    CHECK(0 <= i && i < n_corners);
    cp0[i] = f0;
    cp1[i] = f1;
    cp2[i] = f2;
}

constexpr void solve_map::print(int s)
{
    CHECK(0 < s && s <= 4);
    int corners = 1; // each new corner: any free corner slot, 3 twists
    for (int i = cn[s] + 1; i <= cn[s - 1]; i++)
        corners *= 3 * i;
    int edges = 1; // each new edge: any free edge slot, 2 flips
    for (int i = en[s] + 1; i <= en[s - 1]; i++)
        edges *= 2 * i;
    sz[s - 1] = corners * edges;
    if (s == 4)
        sz[s - 1] /= 2; // the last layer's corner and edge parities agree
}

// The plan built at compile time, for code whose loops and tables are fixed
// then (the stage index, the piece tables); sm is the same plan.
inline constexpr solve_map plan;
inline constexpr const int32_t (&plan_cn)[n_steps] = plan.cn;
inline constexpr const int32_t (&plan_en)[n_steps] = plan.en;

// Each slot's faces as one row, for loops over them.
struct plan_slots {
    int32_t cp[n_corners][3];
    int32_t ep[n_edges][2];
    constexpr plan_slots()
        : cp()
        , ep()
    {
        for (int i = 0; i < n_corners; i++) {
            cp[i][0] = plan.cp0[i];
            cp[i][1] = plan.cp1[i];
            cp[i][2] = plan.cp2[i];
        }
        for (int j = 0; j < n_edges; j++) {
            ep[j][0] = plan.ep0[j];
            ep[j][1] = plan.ep1[j];
        }
    }
};
inline constexpr plan_slots slot_faces;
inline constexpr const int32_t (&plan_cp)[n_corners][3] = slot_faces.cp;
inline constexpr const int32_t (&plan_ep)[n_edges][2] = slot_faces.ep;

// Stage sizes: corner places x 3 twists, edge places x 2 flips.
constexpr int stage0_size = plan.sz[0]; // 24 * (24 * 22 * 20) = 253440
constexpr int stage1_size = plan.sz[1]; // 21 * (18 * 16 * 14) = 84672
constexpr int stage2_size = plan.sz[2]; // (18 * 15) * (12 * 10) = 32400
constexpr int stage3_size = plan.sz[3]; // (12 * 9 * 6) * (8 * 6 * 4) / 2 = 62208, halved by parity

extern solve_map sm;
