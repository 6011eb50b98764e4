// The connections' file layer: every commit is on the file for any other
// reader and survives its process; a write that fails fails the commit.
// Readers open the file with the platform's own layer, so they see only what
// was written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/db/db_testing.h"
#include "platform/db/vfs.h"

namespace db::testing {
namespace {

// A handle on the database: through the connections' layer, or the platform's (nullptr).
class Handle {
 public:
  Handle(const std::string& path, const char* vfs) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs) != SQLITE_OK)
      throw std::runtime_error("cannot open " + path);
    sqlite3_busy_timeout(db_, 2000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
  }
  ~Handle() { sqlite3_close_v2(db_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  int run(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  void exec(const std::string& sql) {
    if (run(sql) != SQLITE_OK) throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
  }
  std::string text(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string r = "(error)";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    else
      r += sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    return r;
  }
  // Frames in the log after a checkpoint of the given mode.
  int checkpoint(int mode) {
    int log = -1, done = -1;
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, mode, &log, &done) != SQLITE_OK)
      throw std::runtime_error(std::string("checkpoint: ") + sqlite3_errmsg(db_));
    return log;
  }

  // Rows first.. of `length` characters, the last one of each telling its id.
  void insert(int first, int count, int length) {
    exec("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(first + count - 1) + ") INSERT INTO t SELECT i, printf('%.*c', " + std::to_string(length) +
         ", char(65 + i % 26)) FROM n");
  }

  // Count, length and a sum over the rows, and the integrity check.
  std::string summary() {
    return text("SELECT count(*) || '/' || ifnull(sum(length(body)), 0) || '/' || "
                "ifnull(sum(id * unicode(substr(body, -1))), 0) FROM t") +
           " " + text("PRAGMA integrity_check");
  }

 private:
  sqlite3* db_ = nullptr;
};

// What summary() gives for rows id -> length.
using Rows = std::map<int, int>;
std::string expected(const Rows& rows) {
  int64_t bytes = 0, sum = 0;
  for (auto [id, length] : rows) {
    bytes += length;
    sum += int64_t{id} * (65 + id % 26);
  }
  return std::to_string(rows.size()) + "/" + std::to_string(bytes) + "/" + std::to_string(sum) + " ok";
}
void add(Rows& rows, int first, int count, int length) {
  for (int i = first; i < first + count; ++i) rows[i] = length;
}

// The exit code of a forked process running f.
template <class F>
int in_child(F&& f) {
  pid_t pid = fork();
  if (pid == 0) {
    int code = 100;
    try {
      code = f();
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Another process keeping a reader open, forked before this one opens the database.
class Peer {
 public:
  explicit Peer(const std::string& path) {
    if (pipe(ask_) != 0 || pipe(answer_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ask_[1]);
      close(answer_[0]);
      serve(path);
      _exit(0);
    }
    close(ask_[0]);
    close(answer_[1]);
  }
  ~Peer() {
    close(ask_[1]);
    close(answer_[0]);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  std::string summary() {
    char c = 's';
    uint32_t n = 0;
    if (write(ask_[1], &c, 1) != 1 || read(answer_[0], &n, sizeof n) != sizeof n) return "(no peer)";
    std::string s(n, '\0');
    size_t got = 0;
    while (got < n) {
      ssize_t r = read(answer_[0], s.data() + got, n - got);
      if (r <= 0) return "(no peer)";
      got += static_cast<size_t>(r);
    }
    return s;
  }

 private:
  void serve(const std::string& path) {
    std::unique_ptr<Handle> reader;
    char c;
    while (read(ask_[0], &c, 1) == 1) {
      std::string s;
      try {
        if (!reader) reader = std::make_unique<Handle>(path, nullptr);
        s = reader->summary();
      } catch (const std::exception& e) {
        s = e.what();
      }
      uint32_t n = static_cast<uint32_t>(s.size());
      if (write(answer_[1], &n, sizeof n) != sizeof n || write(answer_[1], s.data(), n) != static_cast<ssize_t>(n))
        return;
    }
  }
  int ask_[2] = {-1, -1}, answer_[2] = {-1, -1};
  pid_t pid_ = -1;
};

class CoalescingFiles : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::string path_ = std::filesystem::path(folder_.file("firma.db")).string();
  const char* vfs_ = detail::coalescing_vfs();

  void create() {
    Handle h(path_, vfs_);
    h.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
  }
};

TEST_F(CoalescingFiles, EachCommitIsOnTheFileForAnotherConnectionAndProcess) {
  ASSERT_NE(vfs_, nullptr);
  Peer peer(path_);
  create();
  Handle writer(path_, vfs_), reader(path_, nullptr);
  Rows rows;
  EXPECT_EQ(reader.summary(), expected(rows));
  EXPECT_EQ(peer.summary(), expected(rows));
  for (int k = 0; k < 6; ++k) {
    // Some commits of one frame, most of many.
    const int count = k % 3 == 0 ? 1 : 40, length = k % 3 == 0 ? 10 : 700;
    writer.exec("BEGIN");
    writer.insert(k * 100, count, length);
    writer.exec("COMMIT");
    add(rows, k * 100, count, length);
    EXPECT_EQ(reader.summary(), expected(rows)) << "commit " << k;
    EXPECT_EQ(peer.summary(), expected(rows)) << "commit " << k;
  }
}

TEST_F(CoalescingFiles, AProcessThatEndsWithoutClosingLeavesItsCommits) {
  create();
  const std::wstring source = folder_.file("firma.db");
  EXPECT_EQ(in_child([&] {
              com::ComPtr<Connection> c = connect(source);
              for (int k = 0; k < 3; ++k) {
                c->BeginTrans();
                for (int i = 0; i < 20; ++i)
                  c->Execute(L"INSERT INTO t VALUES (" + std::to_wstring(k * 100 + i) + L", '" +
                             std::wstring(300, static_cast<wchar_t>(L'A' + (k * 100 + i) % 26)) + L"')");
                c->CommitTrans();
              }
              _exit(0);  // no close, no destructor
              return 1;
            }),
            0);
  Rows rows;
  for (int k = 0; k < 3; ++k) add(rows, k * 100, 20, 300);
  EXPECT_EQ(Handle(path_, nullptr).summary(), expected(rows));
}

TEST_F(CoalescingFiles, AWriteThatFailsFailsTheCommitAndKeepsTheEarlierOnes) {
  create();
  Rows rows;
  {
    Handle h(path_, vfs_);
    for (int k = 0; k < 2; ++k) {
      h.insert(k * 100, 10, 500);
      add(rows, k * 100, 10, 500);
    }
  }  // the last to close: checkpointed, the log gone
  const std::wstring source = folder_.file("firma.db");
  EXPECT_EQ(in_child([&] {
              signal(SIGXFSZ, SIG_IGN);
              com::ComPtr<Connection> c = connect(source);
              if (scalar(c, L"SELECT COUNT(*) FROM t") != 20) return 3;  // the shared memory is made
              struct stat st {};
              stat(path_.c_str(), &st);
              // No file may grow past a little of the log: its next writes fail with EFBIG.
              rlimit limit{};
              limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(std::max<off_t>(st.st_size, 32768) + 8192);
              if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
              c->BeginTrans();
              for (int i = 0; i < 60; ++i)
                c->Execute(L"INSERT INTO t VALUES (" + std::to_wstring(1000 + i) + L", '" + std::wstring(900, L'x') + L"')");
              if (hr_of([&] { c->CommitTrans(); }) == S_OK) return 2;
              _exit(scalar(c, L"SELECT COUNT(*) FROM t") == 20 ? 0 : 5);  // not closed
              return 1;
            }),
            0);
  EXPECT_EQ(Handle(path_, nullptr).summary(), expected(rows));
}

TEST_F(CoalescingFiles, ABigTransactionAndARollbackBetweenOtherWriters) {
  create();
  Handle writer(path_, vfs_), other(path_, vfs_), reader(path_, nullptr);
  writer.exec("PRAGMA cache_size=10");  // transactions spill pages into the log before their commit
  Rows rows;
  writer.exec("BEGIN");
  writer.insert(1, 1000, 4000);  // ~4 MB
  writer.exec("COMMIT");
  add(rows, 1, 1000, 4000);
  EXPECT_EQ(reader.summary(), expected(rows));

  // Spilled frames of a transaction rolled back, then frames of another writer where they were.
  for (int k = 0; k < 3; ++k) {
    writer.exec("BEGIN");
    writer.insert(5000, 30, 4000);
    writer.exec("ROLLBACK");
    EXPECT_EQ(reader.summary(), expected(rows)) << k;
    other.exec("BEGIN");
    other.insert(2000 + k * 100, 30, 3000);
    other.exec("COMMIT");
    add(rows, 2000 + k * 100, 30, 3000);
    writer.exec("BEGIN");
    writer.insert(3000 + k * 100, 2, 100);
    writer.exec("COMMIT");
    add(rows, 3000 + k * 100, 2, 100);
    EXPECT_EQ(reader.summary(), expected(rows)) << k;
  }
  EXPECT_EQ(writer.summary(), expected(rows));

  // Frames spilled after a savepoint, rolled back to it: the next ones are written over them.
  writer.exec("BEGIN");
  writer.insert(4000, 5, 4000);
  writer.exec("SAVEPOINT s");
  writer.insert(6000, 40, 4000);
  writer.exec("ROLLBACK TO s");
  writer.insert(4100, 20, 2000);
  writer.exec("RELEASE s");
  writer.exec("COMMIT");
  add(rows, 4000, 5, 4000);
  add(rows, 4100, 20, 2000);
  EXPECT_EQ(reader.summary(), expected(rows));
}

TEST_F(CoalescingFiles, CheckpointsAndALogWrittenFromItsStartAgain) {
  create();
  Handle writer(path_, vfs_), reader(path_, nullptr);
  Rows rows;
  int id = 0;
  auto commit = [&](int count) {
    writer.exec("BEGIN");
    writer.insert(id, count, 600);
    writer.exec("COMMIT");
    add(rows, id, count, 600);
    id += count;
  };
  commit(30);
  commit(30);
  writer.checkpoint(SQLITE_CHECKPOINT_PASSIVE);
  commit(30);
  EXPECT_EQ(reader.summary(), expected(rows));

  const int before = writer.checkpoint(SQLITE_CHECKPOINT_RESTART);
  commit(5);  // from the log's start: fewer frames than before
  EXPECT_LT(writer.checkpoint(SQLITE_CHECKPOINT_PASSIVE), before);
  EXPECT_EQ(reader.summary(), expected(rows));

  EXPECT_EQ(writer.checkpoint(SQLITE_CHECKPOINT_TRUNCATE), 0);
  commit(30);
  EXPECT_EQ(reader.summary(), expected(rows));

  // Checkpoints run by the commits themselves, the log restarted by the next ones.
  writer.exec("PRAGMA wal_autocheckpoint=20");
  for (int k = 0; k < 8; ++k) {
    commit(12);
    ASSERT_EQ(reader.summary(), expected(rows)) << k;
  }
  EXPECT_EQ(Handle(path_, nullptr).summary(), expected(rows));
}

}  // namespace
}  // namespace db::testing
