// The platform's file layer with the appends to a write-ahead log gathered.
// A log frame is written as two writes, its 24-byte header then its page;
// a commit writes its frames one after another. Writes that continue the
// last one are kept in a run, written with one call:
//  - at the write that ends a commit frame (a frame header whose bytes 4-7,
//    the database size after the commit, are not zero): the commit is
//    published in shared memory only after that write returns, so a failed
//    write fails the commit and nothing published is missing from the file;
//  - before any other call on the log: read, size, truncate, sync, lock, close;
//  - before any shared-memory lock change or barrier of its database: frames
//    still kept when the write lock is given up belong to a transaction that
//    did not commit, and are dropped if they cannot be written;
//  - before a write that does not continue the run, which is written as it
//    comes, and when the run is full.
// Database files are the platform's (a checkpoint publishes its progress with
// no call whose failure the engine would see), other files are untouched.
#include "platform/db/vfs.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace db::detail {
namespace {

// The most the platform's file writes with one call (it cuts longer writes into 128 KiB ones).
constexpr int kRunBytes = 128 * 1024 - 1;
constexpr int kFrameHeaderBytes = 24;
constexpr int kWriteLock = 0;  // the wal-index lock slot of the writer

struct Wal;

// The file handed to the engine, and the platform's file it stands for.
struct Shim {
  sqlite3_file base{};
  sqlite3_file* real = nullptr;
};

// A database file: the platform's, telling its log of shared-memory locks.
struct Db {
  Shim shim;
  Wal* wal = nullptr;
};

// A write-ahead log: the platform's, with its appends kept in a run.
struct Wal {
  Shim shim;
  Db* db = nullptr;
  std::unique_ptr<char[]> run;
  sqlite3_int64 start = 0;  // file offset of the run's first byte
  int size = 0;             // bytes kept
  sqlite3_int64 end = -1;   // where the last write ended; -1 unknown
  bool commit_pending = false;

  int write_through(const void* data, int amount, sqlite3_int64 offset) {
    return shim.real->pMethods->xWrite(shim.real, data, amount, offset);
  }

  int flush() {
    if (size == 0) return SQLITE_OK;
    int rc = write_through(run.get(), size, start);
    if (rc == SQLITE_OK) size = 0;
    return rc;
  }

  // Adds the write to the run, when there is room (the run was written if it was full).
  bool keep(const void* data, int amount, sqlite3_int64 offset) {
    if (amount > kRunBytes) return false;
    if (!run) run.reset(new (std::nothrow) char[kRunBytes]);
    if (!run) return false;
    if (size == 0) start = offset;
    std::memcpy(run.get() + size, data, static_cast<size_t>(amount));
    size += amount;
    return true;
  }

  void drop() {
    size = 0;
    end = -1;
    commit_pending = false;
  }

  int write(const void* data, int amount, sqlite3_int64 offset) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    const bool commit_header =
        amount == kFrameHeaderBytes && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
    const bool ends_commit = commit_pending;
    commit_pending = false;
    const bool continues = db && offset == end;  // kept only while its database hears of locks
    int rc = SQLITE_OK;
    if (size > 0 && (!continues || size + amount > kRunBytes)) rc = flush();
    if (rc == SQLITE_OK && !(continues && keep(data, amount, offset))) rc = write_through(data, amount, offset);
    if (rc == SQLITE_OK && ends_commit) rc = flush();
    if (rc != SQLITE_OK) {
      end = -1;
      return rc;
    }
    end = offset + amount;
    commit_pending = commit_header;
    return SQLITE_OK;
  }
};

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<Shim*>(f)->real; }
Db* db_of(sqlite3_file* f) { return reinterpret_cast<Db*>(f); }
Wal* wal_of(sqlite3_file* f) { return reinterpret_cast<Wal*>(f); }
sqlite3_vfs* base_vfs(sqlite3_vfs* v) { return static_cast<sqlite3_vfs*>(v->pAppData); }

// Calls passed on to the platform's file, and for a log after its run is written.
using Io = sqlite3_io_methods;

template <auto Method, class... A>
int passed(sqlite3_file* f, A... a) {
  sqlite3_file* real = real_of(f);
  return (real->pMethods->*Method)(real, a...);
}

template <auto Method, class... A>
int flushed(sqlite3_file* f, A... a) {
  if (int rc = wal_of(f)->flush(); rc != SQLITE_OK) return rc;
  return passed<Method>(f, a...);
}

// ---- database files: shared-memory calls first write the log's run

int db_close(sqlite3_file* f) {
  Db* d = db_of(f);
  if (d->wal) d->wal->db = nullptr;
  sqlite3_file* real = d->shim.real;
  d->~Db();
  return real->pMethods->xClose(real);
}
int db_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  Db* d = db_of(f);
  if (Wal* w = d->wal; w && w->size > 0) {
    if (int rc = w->flush(); rc != SQLITE_OK) {
      if (!(flags & SQLITE_SHM_UNLOCK)) return rc;
      // Given up with the write lock: the frames of a transaction that did not commit.
      if (offset == kWriteLock && (flags & SQLITE_SHM_EXCLUSIVE)) w->drop();
    }
  }
  return passed<&Io::xShmLock>(f, offset, n, flags);
}
void db_shm_barrier(sqlite3_file* f) {
  Db* d = db_of(f);
  if (d->wal) d->wal->flush();
  d->shim.real->pMethods->xShmBarrier(d->shim.real);
}
int db_shm_unmap(sqlite3_file* f, int del) {
  Db* d = db_of(f);
  if (d->wal) d->wal->flush();
  return passed<&Io::xShmUnmap>(f, del);
}

const Io kDbMethods = {
    3,
    db_close,
    passed<&Io::xRead>,
    passed<&Io::xWrite>,
    passed<&Io::xTruncate>,
    passed<&Io::xSync>,
    passed<&Io::xFileSize>,
    passed<&Io::xLock>,
    passed<&Io::xUnlock>,
    passed<&Io::xCheckReservedLock>,
    passed<&Io::xFileControl>,
    passed<&Io::xSectorSize>,
    passed<&Io::xDeviceCharacteristics>,
    passed<&Io::xShmMap>,
    db_shm_lock,
    db_shm_barrier,
    db_shm_unmap,
    passed<&Io::xFetch>,
    passed<&Io::xUnfetch>,
};

// ---- logs: the run written before every call but a write

int wal_close(sqlite3_file* f) {
  Wal* w = wal_of(f);
  int rc = w->flush();
  if (w->db) w->db->wal = nullptr;
  sqlite3_file* real = w->shim.real;
  w->~Wal();
  int closed = real->pMethods->xClose(real);
  return rc != SQLITE_OK ? rc : closed;
}
int wal_write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) { return wal_of(f)->write(p, n, o); }
void wal_shm_barrier(sqlite3_file* f) {
  Wal* w = wal_of(f);
  w->flush();
  w->shim.real->pMethods->xShmBarrier(w->shim.real);
}

const Io kWalMethods = {
    3,
    wal_close,
    flushed<&Io::xRead>,
    wal_write,
    flushed<&Io::xTruncate>,
    flushed<&Io::xSync>,
    flushed<&Io::xFileSize>,
    flushed<&Io::xLock>,
    flushed<&Io::xUnlock>,
    flushed<&Io::xCheckReservedLock>,
    flushed<&Io::xFileControl>,
    passed<&Io::xSectorSize>,
    passed<&Io::xDeviceCharacteristics>,
    flushed<&Io::xShmMap>,
    flushed<&Io::xShmLock>,
    wal_shm_barrier,
    flushed<&Io::xShmUnmap>,
    flushed<&Io::xFetch>,
    passed<&Io::xUnfetch>,
};

// ---- the file layer

constexpr int kRealOffset = static_cast<int>(
    ((sizeof(Db) > sizeof(Wal) ? sizeof(Db) : sizeof(Wal)) + alignof(std::max_align_t) - 1) /
    alignof(std::max_align_t) * alignof(std::max_align_t));

int open_file(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  sqlite3_vfs* base = base_vfs(vfs);
  const bool main_db = flags & SQLITE_OPEN_MAIN_DB, wal = flags & SQLITE_OPEN_WAL;
  if (!main_db && !wal) return base->xOpen(base, name, file, flags, out_flags);
  auto* real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
  real->pMethods = nullptr;
  file->pMethods = nullptr;
  int rc = base->xOpen(base, name, real, flags, out_flags);
  if (rc != SQLITE_OK) {
    if (real->pMethods) real->pMethods->xClose(real);
    return rc;
  }
  if (real->pMethods->iVersion < 3) {
    real->pMethods->xClose(real);
    return SQLITE_CANTOPEN;
  }
  if (main_db) {
    Db* d = new (file) Db;
    d->shim.real = real;
    d->shim.base.pMethods = &kDbMethods;
  } else {
    Wal* w = new (file) Wal;
    w->shim.real = real;
    sqlite3_file* database = sqlite3_database_file_object(name);
    if (database && database->pMethods == &kDbMethods) {
      w->db = db_of(database);
      w->db->wal = w;
    }
    w->shim.base.pMethods = &kWalMethods;
  }
  return SQLITE_OK;
}

sqlite3_vfs g_vfs;

}  // namespace

const char* coalescing_vfs() {
  static const char* name = [] () -> const char* {
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    if (!base) return nullptr;
    g_vfs.iVersion = base->iVersion < 3 ? base->iVersion : 3;
    g_vfs.szOsFile = kRealOffset + base->szOsFile;
    g_vfs.mxPathname = base->mxPathname;
    g_vfs.zName = "pavento";
    g_vfs.pAppData = base;
    g_vfs.xOpen = open_file;
    g_vfs.xDelete = [](sqlite3_vfs* v, const char* n, int s) { return base_vfs(v)->xDelete(base_vfs(v), n, s); };
    g_vfs.xAccess = [](sqlite3_vfs* v, const char* n, int f, int* r) { return base_vfs(v)->xAccess(base_vfs(v), n, f, r); };
    g_vfs.xFullPathname = [](sqlite3_vfs* v, const char* n, int size, char* out) {
      return base_vfs(v)->xFullPathname(base_vfs(v), n, size, out);
    };
    g_vfs.xDlOpen = [](sqlite3_vfs* v, const char* n) { return base_vfs(v)->xDlOpen(base_vfs(v), n); };
    g_vfs.xDlError = [](sqlite3_vfs* v, int n, char* m) { base_vfs(v)->xDlError(base_vfs(v), n, m); };
    g_vfs.xDlSym = [](sqlite3_vfs* v, void* h, const char* s) { return base_vfs(v)->xDlSym(base_vfs(v), h, s); };
    g_vfs.xDlClose = [](sqlite3_vfs* v, void* h) { base_vfs(v)->xDlClose(base_vfs(v), h); };
    g_vfs.xRandomness = [](sqlite3_vfs* v, int n, char* out) { return base_vfs(v)->xRandomness(base_vfs(v), n, out); };
    g_vfs.xSleep = [](sqlite3_vfs* v, int us) { return base_vfs(v)->xSleep(base_vfs(v), us); };
    g_vfs.xCurrentTime = [](sqlite3_vfs* v, double* t) { return base_vfs(v)->xCurrentTime(base_vfs(v), t); };
    g_vfs.xGetLastError = [](sqlite3_vfs* v, int n, char* m) { return base_vfs(v)->xGetLastError(base_vfs(v), n, m); };
    if (g_vfs.iVersion >= 2)
      g_vfs.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* t) {
        return base_vfs(v)->xCurrentTimeInt64(base_vfs(v), t);
      };
    if (g_vfs.iVersion >= 3) {
      g_vfs.xSetSystemCall = [](sqlite3_vfs* v, const char* n, sqlite3_syscall_ptr p) {
        return base_vfs(v)->xSetSystemCall(base_vfs(v), n, p);
      };
      g_vfs.xGetSystemCall = [](sqlite3_vfs* v, const char* n) { return base_vfs(v)->xGetSystemCall(base_vfs(v), n); };
      g_vfs.xNextSystemCall = [](sqlite3_vfs* v, const char* n) { return base_vfs(v)->xNextSystemCall(base_vfs(v), n); };
    }
    return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK ? g_vfs.zName : nullptr;
  }();
  return name;
}

}  // namespace db::detail
