// Forced into every source of the brick's own GoogleTest build. Streaming
// results to a socket needs getaddrinfo, which a static link warns about on
// every test binary; the brick's tests never stream. The port header is read
// once (its include guard), so the feature stays off in all of the library.
#include <gtest/internal/gtest-port.h>
#undef GTEST_CAN_STREAM_RESULTS_
