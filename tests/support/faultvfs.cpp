/*
 * Wraps the process's default SQLite VFS in one that passes every file call through to it, except
 * that write, sync and write-lock calls can be made to fail on demand. install copies the default
 * VFS, renames the copy, enlarges its per-file size so each wrapped file carries the real file's
 * memory right after it, and registers the copy as the new default. xOpen opens the real file in
 * that trailing memory and points the wrapper at `methods`, whose functions reach the real file
 * through real(). arm, disarm and struck set and read the single global Fault that failure()
 * consults on each write, sync or lock.
 */
#include "support/faultvfs.h"

#include <sqlite3.h>

#include <cstring>

namespace faultvfs {

namespace {

// `remaining` counts matching calls down to the one that fails and then stays at 1, so every later
// call fails too: arm(Write, 3, e) lets two writes through (3→2, 2→1) and fails the third and all
// after it.
struct Fault {
    bool armed = false;
    Op op = Op::Write;
    int remaining = 0;
    int error = SQLITE_OK;
    bool struck = false;
};

Fault fault;
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs wrapper;

struct File {
    sqlite3_file base;
    sqlite3_file* real;  // allocated right after this struct
};

// Returns SQLITE_OK, letting the call proceed, when no fault is armed or the call is of another
// kind.
int failure(Op op)
{
    if (!fault.armed || fault.op != op)
        return SQLITE_OK;
    if (fault.remaining > 1) {
        --fault.remaining;
        return SQLITE_OK;
    }
    fault.struck = true;
    return fault.error;
}

sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

int xClose(sqlite3_file* f)
{
    sqlite3_file* r = real(f);
    // A null pMethods on the real file means it holds nothing to close.
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off)
{
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off)
{
    if (const int rc = failure(Op::Write))
        return rc;
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    if (const int rc = failure(Op::Sync))
        return rc;
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level)
{
    // Only the write locks: reading stays possible, as with another program holding the file.
    if (level > SQLITE_LOCK_SHARED) {
        if (const int rc = failure(Op::Lock))
            return rc;
    }
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 off, int amount, void** out)
{
    return real(f)->pMethods->xFetch(real(f), off, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p)
{
    return real(f)->pMethods->xUnfetch(real(f), off, p);
}

// Version 3 of the method table, so the shared-memory and memory-map calls are passed on too; the
// entries follow the field order of sqlite3_io_methods.
const sqlite3_io_methods methods = {
    3,          xClose,      xRead,   xWrite,     xTruncate, xSync,     xFileSize,
    xLock,      xUnlock,     xCheckReservedLock,  xFileControl,         xSectorSize,
    xDeviceCharacteristics,  xShmMap, xShmLock,   xShmBarrier,          xShmUnmap,
    xFetch,     xUnfetch,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    // `file + 1` is the address just past the File struct, inside the szOsFile bytes install
    // reserved.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // The real VFS gets zeroed memory, as SQLite itself would hand it.
    std::memset(file->real, 0, realVfs->szOsFile);
    const int rc = realVfs->xOpen(realVfs, name, file->real, flags, outFlags);
    // On a failed open the wrapper's pMethods stays null, so SQLite does not call xClose on it.
    file->base.pMethods = rc == SQLITE_OK ? &methods : nullptr;
    return rc;
}

}  // namespace

void install()
{
    // Repeated calls do nothing, so every Scope can call it.
    if (realVfs)
        return;
    realVfs = sqlite3_vfs_find(nullptr);
    // Copying the whole struct keeps the real VFS's other functions (delete, access, randomness
    // and the rest) in the wrapper; only the name, file size and open are replaced.
    wrapper = *realVfs;
    wrapper.zName = "faultvfs";
    wrapper.szOsFile = int(sizeof(File)) + realVfs->szOsFile;
    wrapper.xOpen = xOpen;
    wrapper.pNext = nullptr;
    // The second argument makes the wrapper the default VFS for every connection opened
    // afterwards.
    sqlite3_vfs_register(&wrapper, 1);
}

void arm(Op op, int nth, int sqliteError)
{
    // Re-arming clears `struck`; disarm leaves it, so struck() can still be read after disarming.
    fault = Fault{true, op, nth, sqliteError, false};
}

void disarm()
{
    fault.armed = false;
}

bool struck()
{
    return fault.struck;
}

}  // namespace faultvfs
