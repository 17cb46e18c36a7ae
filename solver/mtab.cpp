#include "solver/mtab.h"

const unsigned char* const mtd[4] = {nullptr, mtd1, mtd2, mtd3};

void mtab::init(int s)
{
    CHECK(0 <= s && s < 4);
    stage = s;
    sz = sm.get_sz(s);
    nb = mtb[s];
    data = mtd[s];
}

// A record of nb bytes:
//
//   byte 0     byte 1      byte 2      ...  byte nb-1
//   +--------+-----+-----+-----+-----+     +-----+-----+
//   | move 0 | m2  | m1  | m4  | m3  | ... |m2nb-2|m2nb-3|
//   +--------+-----+-----+-----+-----+     +-----+-----+
//    3f + t   hi    lo    hi    lo
//
// Move 0 takes a whole byte: 3*face + turn code (0 for +1, 1 for 2, 2 for
// -1), 0..17, or 255 for "no sequence". Move k >= 1 is in byte (k+1)/2, in
// the low nibble when k is odd and the high nibble when k is even: 3*f' + turn
// code, where the face is f' below the previous move's face and f'+1 from it
// on (a face never follows itself, so 15 values suffice). Nibble 15 ends the
// sequence, and every later nibble is 15 too; a full record has no end mark.
bool mtab::moves(int i, int& n, int* face, int* turn) const
{
    CHECK(0 <= i && i < sz);
    CHECK(data != nullptr);
    if (i == 0)
        return false;
    const unsigned char* p = data + (i - 1) * nb;
    int b = p[0];
    if (b == 255)
        return false;
    face[0] = b / 3;
    turn[0] = ((b % 3 + 2) & 3) - 1;
    int m = 1;
    int v = 0;
    for (int k = 1; k < 2 * nb - 1; k++) {
        int x;
        if (k & 1) {
            v = p[(k + 1) / 2];
            x = v & 15;
        } else {
            x = v >> 4;
        }
        if (x == 15)
            break;
        int f = x / 3;
        face[k] = f < face[k - 1] ? f : f + 1;
        turn[k] = ((x % 3 + 2) & 3) - 1;
        m = k + 1;
    }
    n = m;
    return true;
}

void init_views()
{
    for (int s = 0; s < 4; s++)
        mt[s].init(s);
}
