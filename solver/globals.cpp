// The solver's global tables, defined in one file so that they are built in
// this order during static initialisation: the plan first (a constant, copied
// before any dynamic initialisation), since the table views and the breadth
// table take their sizes from it.
#include "solver/btab.h"
#include "solver/mtab.h"
#include "solver/solve_map.h"

solve_map sm = plan;
mtab mt[4];
btab bt;
