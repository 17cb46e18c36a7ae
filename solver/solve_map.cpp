#include "solver/solve_map.h"

solve_map::solve_map()
{
    for (int k = 0; k < 6; k++)
        cn[k] = en[k] = 0;
    for (int& x : sz)
        x = 0;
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

void solve_map::stage(int& s)
{
    CHECK(0 <= s && s <= 4);
    cn[s + 1] = cn[s];
    en[s + 1] = en[s];
    s++;
}

void solve_map::adde(int s, int f0, int f1)
{
    int i = --en[s];
    CHECK(0 <= i && i < (6 * 4 / 2));
    ep0[i] = f0;
    ep1[i] = f1;
}

void solve_map::addc(int s, int f0, int f1, int f2)
{
    int i = --cn[s];
    CHECK(0 <= i && i < (6 * 4 / 3));
    cp0[i] = f0;
    cp1[i] = f1;
    cp2[i] = f2;
}

void solve_map::print(int s)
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
