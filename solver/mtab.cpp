/*
 * Binds each stage's view to its packed table, which init_views must do before records can be
 * looked up.
 */
#include "solver/mtab.h"

const unsigned char* const mtd[n_stages] = {nullptr, mtd1, mtd2, mtd3};

void mtab::init(int s)
{
    CHECK(0 <= s && s < 4);
    stage = s;
    sz = sm.get_sz(s);
    nb = mtb[s];
    data = mtd[s];
}

bool mtab::moves(int i, int& n, int* face, int* turn) const
{
    CHECK(0 <= i && i < sz);
    // Stage 0 fails this even for index 0, since the home test comes after.
    CHECK(data != nullptr);
    if (i == 0)
        return false;
    // In stage 2, index 3 reads from byte 2 * 7 = 14.
    int m = decode_record(data + (i - 1) * nb, nb, face, turn);
    if (m == 0)
        return false;
    n = m;
    return true;
}

void init_views()
{
    for (int s = 0; s < n_stages; s++)
        mt[s].init(s);
}
