#include "nimbex/cloud/store.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>

#include "platform/settings/settings.h"

namespace nimbex::cloud {

namespace fs = std::filesystem;

namespace {

std::mutex g_crash_mu;
// A process started with PAVENTO_SYNC_CRASH_POINT set dies at that point.
std::string g_crash = [] {
  const char* p = std::getenv("PAVENTO_SYNC_CRASH_POINT");
  return std::string(p ? p : "");
}();

void crash_point(const char* point) {
  std::lock_guard g(g_crash_mu);
  if (g_crash == point) ::kill(::getpid(), SIGKILL);
}

constexpr char kMagic[4] = {'N', 'C', 'I', '1'};

bool sync_dir(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

fs::path temp_of(const fs::path& target) { return target.parent_path() / ("." + target.filename().string() + ".tmp"); }

// Opens the temporary file of target and writes the bytes; -1 (nothing
// left behind) on failure.
int write_temp(const fs::path& target, const Bytes& bytes) {
  const fs::path tmp = temp_of(target);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return fd;
}

// Flushes and closes a file of write_temp.
bool flush_temp(int fd, const fs::path& target) {
  if (::fdatasync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(temp_of(target).c_str());
    return false;
  }
  return true;
}

bool rename_temp(const fs::path& target) {
  if (::rename(temp_of(target).c_str(), target.c_str()) == 0) return true;
  ::unlink(temp_of(target).c_str());
  return false;
}

// Writes the bytes to a temporary file beside target, flushes, renames.
bool write_durable(const fs::path& target, const Bytes& bytes, const char* crash) {
  int fd = write_temp(target, bytes);
  if (fd < 0 || !flush_temp(fd, target)) return false;
  if (crash) crash_point(crash);
  return rename_temp(target) && sync_dir(target.parent_path());
}

// The files of a batch: all written (their write-back started) before any
// is flushed, then renamed in order, and the folder flushed once. The
// number durable, counted from the first.
size_t write_durable_batch(const std::vector<fs::path>& targets, const std::vector<Bytes>& data) {
  constexpr size_t kOpenAtOnce = 64;
  size_t flushed = 0;
  while (flushed < targets.size()) {
    const size_t start = flushed, end = std::min(targets.size(), start + kOpenAtOnce);
    std::vector<int> fds;
    for (size_t i = start; i < end; ++i) {
      int fd = write_temp(targets[i], data[i]);
      if (fd < 0) break;
      ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      fds.push_back(fd);
    }
    for (size_t k = 0; k < fds.size(); ++k) {
      const fs::path& target = targets[start + k];
      if (flushed == start + k) {
        if (flush_temp(fds[k], target)) ++flushed;
      } else {
        ::close(fds[k]);
        ::unlink(temp_of(target).c_str());
      }
    }
    if (flushed < end) break;
  }
  if (flushed == 0) return 0;
  crash_point("append-written");
  size_t renamed = 0;
  while (renamed < flushed && rename_temp(targets[renamed])) ++renamed;
  for (size_t i = renamed + 1; i < flushed; ++i) ::unlink(temp_of(targets[i]).c_str());
  return sync_dir(targets[0].parent_path()) ? renamed : 0;
}

bool read_file(const fs::path& p, Bytes& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void put_i64(Bytes& b, int64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
}
int64_t get_i64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return static_cast<int64_t>(v);
}

// A temporary file a writer left behind: one whose writer (the process its
// name gives) is no longer running on this machine, or older than an hour
// (a writer elsewhere).
bool leftover_temp(const fs::directory_entry& e) {
  const std::string n = e.path().filename().string();
  if (n.size() < 5 || n[0] != '.' || n.compare(n.size() - 4, 4, ".tmp") != 0) return false;
  // .<time>-<process>-<counter>.item.tmp
  if (n.size() > 30 && n[21] == '-' && n[30] == '-' &&
      std::all_of(n.begin() + 22, n.begin() + 30, [](char c) { return c >= '0' && c <= '9'; })) {
    const pid_t pid = static_cast<pid_t>(std::stol(n.substr(22, 8)));
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) return true;
  }
  std::error_code ec;
  const auto written = e.last_write_time(ec);
  return !ec && fs::file_time_type::clock::now() - written > std::chrono::hours(1);
}

// Removes the leftover temporary files of a channel's folder.
void sweep_temps(const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (leftover_temp(e)) fs::remove(e.path(), ec);
}

HRESULT io_error() { return static_cast<HRESULT>(0x80030000L | 0x1D);  /* STG_E_WRITEFAULT */ }

class FolderStore final : public CloudStore {
 public:
  explicit FolderStore(fs::path folder) : root_(std::move(folder)) {}

  HRESULT Append(LONG account, Direction direction, LONG type, const Bytes& data, int64_t expires) override {
    const fs::path dir = opened(account, direction, type);
    if (dir.empty()) return io_error();
    Bytes file(kMagic, kMagic + 4);
    put_i64(file, expires);
    file.insert(file.end(), data.begin(), data.end());
    if (!write_durable(dir / (next_name() + ".item"), file, "append-written")) return io_error();
    crash_point("append-durable");
    return S_OK;
  }

  HRESULT AppendMany(LONG account, Direction direction, LONG type, const std::vector<Bytes>& data, int64_t expires,
                     size_t* written) override {
    *written = 0;
    if (data.empty()) return S_OK;
    const fs::path dir = opened(account, direction, type);
    if (dir.empty()) return io_error();
    std::vector<fs::path> targets;
    std::vector<Bytes> files;
    for (const Bytes& d : data) {
      targets.push_back(dir / (next_name() + ".item"));
      Bytes file(kMagic, kMagic + 4);
      put_i64(file, expires);
      file.insert(file.end(), d.begin(), d.end());
      files.push_back(std::move(file));
    }
    *written = write_durable_batch(targets, files);
    if (*written < data.size()) return io_error();
    crash_point("append-durable");
    return S_OK;
  }

  HRESULT Pending(LONG account, Direction direction, LONG type, size_t limit, int64_t now,
                  std::vector<Item>& items) override {
    items.clear();
    std::vector<std::pair<std::string, ItemRef>> found;
    std::error_code ec;
    std::vector<LONG> accounts;
    if (account != 0) {
      accounts.push_back(account);
    } else {
      for (const auto& e : fs::directory_iterator(root_, ec)) {
        const std::string n = e.path().filename().string();
        if (!n.empty() && std::all_of(n.begin(), n.end(), ::isdigit)) accounts.push_back(std::stol(n));
      }
    }
    for (LONG a : accounts) {
      for (const auto& e : fs::directory_iterator(channel(a, direction, type), ec)) {
        const std::string n = e.path().filename().string();
        if (n[0] == '.') {
          std::error_code rm;
          if (leftover_temp(e)) fs::remove(e.path(), rm);
          continue;
        }
        if (e.path().extension() != ".item") continue;
        found.push_back({n, ItemRef{a, direction, type, e.path().stem().string()}});
      }
    }
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [n, ref] : found) {
      if (items.size() >= limit) break;
      Bytes file;
      if (!read_file(path_of(ref), file) || file.size() < 12 || !std::equal(kMagic, kMagic + 4, file.begin()))
        continue;
      const int64_t expires = get_i64(file.data() + 4);
      if (expires != 0 && expires <= now) {
        std::error_code rm;
        fs::remove(path_of(ref), rm);
        continue;
      }
      items.push_back(Item{ref, Bytes(file.begin() + 12, file.end())});
    }
    return S_OK;
  }

  HRESULT Remove(const ItemRef& item) override {
    crash_point("remove");
    std::error_code ec, tries;
    fs::remove(path_of(item), ec);
    fs::remove(tries_of(item), tries);
    return ec || tries ? io_error() : S_OK;
  }

  HRESULT Refuse(const ItemRef& item) override {
    Bytes tries;
    int n = read_file(tries_of(item), tries) && !tries.empty() ? tries[0] : 0;
    if (++n < kMaxAttempts) return write_durable(tries_of(item), Bytes{static_cast<uint8_t>(n)}, nullptr) ? S_OK : io_error();
    const fs::path dead = channel(item.account, item.direction, item.type) / "dead";
    std::error_code ec;
    fs::create_directories(dead, ec);
    if (ec || ::rename(path_of(item).c_str(), (dead / (item.name + ".item")).c_str()) != 0) return io_error();
    fs::remove(tries_of(item), ec);
    return sync_dir(dead) && sync_dir(dead.parent_path()) ? S_OK : io_error();
  }

  HRESULT PutStatic(const std::wstring& name, const Bytes& data, LONG owner) override {
    std::error_code ec;
    fs::create_directories(root_ / "static", ec);
    if (ec) return io_error();
    Bytes file(kMagic, kMagic + 4);
    put_i64(file, owner);
    file.insert(file.end(), data.begin(), data.end());
    return write_durable(static_of(name), file, nullptr) ? S_OK : io_error();
  }

  HRESULT GetStatic(const std::wstring& name, Bytes& data) override {
    Bytes file;
    if (!read_file(static_of(name), file)) return S_FALSE;
    if (file.size() < 12 || !std::equal(kMagic, kMagic + 4, file.begin())) return io_error();
    data.assign(file.begin() + 12, file.end());
    return S_OK;
  }

  HRESULT Dead(LONG account, Direction direction, LONG type, std::vector<Item>& items) override {
    items.clear();
    std::error_code ec;
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(channel(account, direction, type) / "dead", ec)) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      Bytes file;
      if (read_file(p, file) && file.size() >= 12)
        items.push_back(Item{ItemRef{account, direction, type, p.stem().string()}, Bytes(file.begin() + 12, file.end())});
    }
    return S_OK;
  }

 private:
  // The channel's folder made, its leftover temporary files removed the
  // first time this store writes to it; empty when it cannot be made.
  fs::path opened(LONG account, Direction direction, LONG type) {
    fs::path dir = channel(account, direction, type);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return {};
    std::lock_guard g(swept_mu_);
    if (swept_.insert(dir.string()).second) sweep_temps(dir);
    return dir;
  }
  fs::path channel(LONG account, Direction direction, LONG type) const {
    return root_ / std::to_string(account) /
           ((direction == Direction::ToBranch ? "to-branch-" : "to-ho-") + std::to_string(type));
  }
  fs::path path_of(const ItemRef& r) const { return channel(r.account, r.direction, r.type) / (r.name + ".item"); }
  fs::path tries_of(const ItemRef& r) const { return channel(r.account, r.direction, r.type) / (r.name + ".tries"); }
  fs::path static_of(const std::wstring& name) const {
    std::string u = com::to_utf8(name);
    Key256 d = Sha256(reinterpret_cast<const uint8_t*>(u.data()), u.size());
    std::wstring hex = HexText(d.data(), d.size());
    return root_ / "static" / std::string(hex.begin(), hex.end());
  }
  // Names sort in append order: the time in nanoseconds, the process and a
  // counter of the process.
  static std::string next_name() {
    static std::mutex mu;
    static int64_t last = 0;
    static uint64_t counter = 0;
    std::lock_guard g(mu);
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    last = std::max(now, last + 1);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%020lld-%08d-%06llu", static_cast<long long>(last), static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(counter++ % 1000000));
    return buf;
  }

  fs::path root_;
  std::mutex swept_mu_;
  std::set<std::string> swept_;  // the channels written to
};

}  // namespace

std::unique_ptr<CloudStore> OpenFolderStore(const fs::path& folder) { return std::make_unique<FolderStore>(folder); }

fs::path DefaultStoreFolder() {
  try {
    if (auto f = settings::store().get_string(settings::Root::LocalMachine, L"SOFTWARE\\Nimbex\\CloudStore", L"Folder"))
      if (!f->empty()) return fs::path(com::to_utf8(*f));
  } catch (const settings::error&) {
  }
  return settings::default_folder() / "cloudstore";
}

void ReachCrashPoint(const char* point) { crash_point(point); }

void SetCrashPoint(std::string point) {
  std::lock_guard g(g_crash_mu);
  g_crash = std::move(point);
}

}  // namespace nimbex::cloud
