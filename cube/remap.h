// One rotation of the whole cube. fwd[x] is the face that reference face x is
// carried to; rev is its inverse. A built remap is always a proper rotation.
// A part that looks at the cube "as if turned" reads reference face x from
// actual face fmap(x); actual face y stands for reference face rmap(y).
#pragma once

#include <cstdint>

#include "cube/check.h"
#include "cube/face_map.h"

struct remap {
    int32_t fwd[n_faces];
    int32_t rev[n_faces];

    void init_maps(int f, int r)
    {
        CHECK_FACE(f);
        CHECK_FACE(r);
        fwd[f] = r;
        rev[r] = f;
    }
    int fmap(int f) const
    {
        CHECK_FACE(f);
        return fwd[f];
    }
    int rmap(int f) const
    {
        CHECK_FACE(f);
        return rev[f];
    }
};
