// Scans may reach the solvability check, which runs the whole-cube search:
// every test process prepares the solver once, as the daemon's start-up does.
#include <gtest/gtest.h>

#include "tests/solver/ready.h"

namespace {

struct solver_env : testing::Environment {
    void SetUp() override { solver_ready(); }
};

testing::Environment* const env = testing::AddGlobalTestEnvironment(new solver_env);

} // namespace
