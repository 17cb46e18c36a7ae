// Linked into the scan tests only while the whole-cube search is not part of
// the build: the tests here never need a solvable cube, and this stand-in
// counts the calls and accepts nothing, so a test can show that a scan path
// never asked the solver.
#include "cube/cube.h"

int solver_calls;

int cube::valid_positions() const
{
    solver_calls++;
    return 0;
}
