#pragma once

#include <memory>

#include "Result.h"
#include "SshTunnel.h"

namespace db {

// The open SSH tunnels of the process, shared by the connections that go the same way: a tab's
// connection, the tree loader and a cross-DBMS copy of one definition use one SSH session. A
// tunnel lives while a connection holds it; the last one to let go closes it. Thread-safe.
class SshTunnels {
public:
    // A living tunnel for `config`, opened when there is none (or the last one has ended).
    static Result<std::shared_ptr<SshTunnel>> acquire(const SshTunnelConfig& config);
    // Tunnels alive now (for tests: nothing left behind).
    static int aliveCount();
};

} // namespace db
