#pragma once

// A SQLite VFS for the tests that wraps the system's default one and fails the N-th write, sync
// or lock of any database file with the error a full disk, an I/O fault or another program's
// lock gives. Installed as the default VFS, so the program's own connections go through it.
namespace faultvfs {

enum class Op { Write, Sync, Lock };

void install();
// The `nth` call of `op` from now on (1 = the next one) fails with `sqliteError`, and so does
// every later one until disarm(): a full disk stays full.
void arm(Op op, int nth, int sqliteError);
void disarm();
// Whether an armed fault has struck since arm().
bool struck();

class Scope {
public:
    Scope() { install(); }
    ~Scope() { disarm(); }
};

}  // namespace faultvfs
