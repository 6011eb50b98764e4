// The output folders of --out DIR and --file PATH: made when missing, taken
// away again when the command fails.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/pavento/command.h"

namespace pavento {

namespace fs = std::filesystem;

namespace {
std::vector<fs::path>& made() {
  static std::vector<fs::path> m;
  return m;
}
}  // namespace

fs::path out_folder(const fs::path& dir) {
  if (dir.empty()) return dir;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return dir;
  fs::path p = fs::absolute(dir, ec).lexically_normal();
  if (p.filename().empty()) p = p.parent_path();
  // The folders to make, innermost first.
  std::vector<fs::path> missing;
  while (!fs::exists(fs::symlink_status(p, ec)) && p != p.parent_path()) {
    missing.push_back(p);
    p = p.parent_path();
  }
  if (!fs::is_directory(p, ec))
    throw usage_error("cannot make the folder " + dir.string() + ": " + p.string() + " is a file");
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) == 0) {
      made().push_back(*it);
    } else if (errno != EEXIST) {
      const int err = errno;
      remove_made_folders();
      throw usage_error("cannot make the folder " + dir.string() + ": " + std::strerror(err));
    }
  }
  return dir;
}

fs::path out_file(const fs::path& file) {
  const fs::path parent = file.parent_path();
  if (!parent.empty()) out_folder(parent);
  return file;
}

void remove_made_folders() {
  std::error_code ec;
  for (auto it = made().rbegin(); it != made().rend(); ++it) fs::remove(*it, ec);  // only an empty one goes
  made().clear();
}

}  // namespace pavento
