// Every helper of the host tests: processes, log relays and, with
// TQX_DAEMON defined, the daemon fixture.
#pragma once

#include "tests/host/log_relay.h"
#include "tests/host/processes.h"
#ifdef TQX_DAEMON
#include "tests/host/daemon_case.h"
#endif
