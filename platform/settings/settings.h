// The settings store: a registry-like tree of keys with typed values, kept in
// files under the user's configuration folder.
//
// Roots: CurrentUser (file "user.settings"), LocalMachine ("machine.settings")
// and ClassesRoot, which is LocalMachine\SOFTWARE\Classes seen from its own root.
// Key and value names compare case-insensitively and keep the case they were
// created with. The default value of a key has the empty name.
//
// Every change is written at once: under an exclusive lock on "settings.lock"
// the file is read again when another process changed it, the change is
// applied, and the file is replaced atomically (temporary file, fsync, rename).
// A Batch groups several changes into one locked write.
//
// A file that cannot be read is never overwritten: every use of its root fails
// with settings::error (code ERROR_REGISTRY_CORRUPT) naming the file and line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef PAVENTO_API
#define PAVENTO_API __attribute__((visibility("default")))
#endif

namespace settings {

enum class Root { CurrentUser, LocalMachine, ClassesRoot };

// Value types, numbered as the registry numbers them.
enum class Type : uint32_t { None = 0, String = 1, Binary = 3, Dword = 4, Qword = 11 };

struct Value {
  Type type = Type::None;
  std::wstring text;           // String
  uint64_t number = 0;         // Dword (low 32 bits), Qword
  std::vector<uint8_t> bytes;  // Binary

  static Value string(std::wstring s) { Value v; v.type = Type::String; v.text = std::move(s); return v; }
  static Value dword(uint32_t n) { Value v; v.type = Type::Dword; v.number = n; return v; }
  static Value qword(uint64_t n) { Value v; v.type = Type::Qword; v.number = n; return v; }
  static Value binary(std::vector<uint8_t> b) { Value v; v.type = Type::Binary; v.bytes = std::move(b); return v; }

  friend bool operator==(const Value&, const Value&) = default;
};

// A failure of the store; code is the registry's error number.
class PAVENTO_API error : public std::runtime_error {
 public:
  error(int32_t code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int32_t code() const noexcept { return code_; }

 private:
  int32_t code_;
};

// Registry error numbers used by the store.
constexpr int32_t ERROR_SUCCESS = 0;
constexpr int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr int32_t ERROR_ACCESS_DENIED = 5;
constexpr int32_t ERROR_INVALID_HANDLE = 6;
constexpr int32_t ERROR_OUTOFMEMORY = 14;
constexpr int32_t ERROR_INVALID_PARAMETER = 87;
constexpr int32_t ERROR_MORE_DATA = 234;
constexpr int32_t ERROR_NO_MORE_ITEMS = 259;
constexpr int32_t ERROR_CANTWRITE = 1013;
constexpr int32_t ERROR_REGISTRY_CORRUPT = 1015;
constexpr int32_t ERROR_KEY_DELETED = 1018;

class PAVENTO_API Store {
 public:
  // A store over the files of folder (created on the first write).
  explicit Store(std::filesystem::path folder);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::filesystem::path& folder() const;
  std::filesystem::path file(Root root) const;

  // Keys. Paths are backslash-separated, relative to the root; empty segments
  // are ignored, so "" is the root itself.
  bool key_exists(Root root, std::wstring_view path);
  // Creates the key and its missing parents; true when the key was new.
  bool create_key(Root root, std::wstring_view path);
  // Deletes a key without subkeys; false when it does not exist. A key with
  // subkeys throws ERROR_ACCESS_DENIED.
  bool delete_key(Root root, std::wstring_view path);
  // Deletes a key with everything below it; false when it does not exist.
  // The root itself cannot be deleted: its contents are removed.
  bool delete_tree(Root root, std::wstring_view path);
  // Names of the subkeys, in case-insensitive order; nullopt for a missing key.
  std::optional<std::vector<std::wstring>> subkeys(Root root, std::wstring_view path);

  // Values. set_value creates the key when it is missing.
  void set_value(Root root, std::wstring_view path, std::wstring_view name, const Value& value);
  std::optional<Value> get_value(Root root, std::wstring_view path, std::wstring_view name);
  bool delete_value(Root root, std::wstring_view path, std::wstring_view name);
  // Values in the order they were first set; nullopt for a missing key.
  std::optional<std::vector<std::pair<std::wstring, Value>>> values(Root root, std::wstring_view path);

  // Shorthands.
  void set_string(Root root, std::wstring_view path, std::wstring_view name, std::wstring_view text) {
    set_value(root, path, name, Value::string(std::wstring(text)));
  }
  void set_dword(Root root, std::wstring_view path, std::wstring_view name, uint32_t n) {
    set_value(root, path, name, Value::dword(n));
  }
  // The value as text or number; nullopt when missing or of another type.
  std::optional<std::wstring> get_string(Root root, std::wstring_view path, std::wstring_view name);
  std::optional<uint32_t> get_dword(Root root, std::wstring_view path, std::wstring_view name);

  // Holds the lock from begin to end; changes in between are written once at
  // the outermost end. Nested batches join the outer one.
  void begin_batch();
  void end_batch();     // writes the changes; throws when writing fails
  void cancel_batch();  // drops the changes of the whole batch

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A batch held by scope: commit() writes, leaving the scope without it drops
// the changes.
class Batch {
 public:
  explicit Batch(Store& store) : store_(&store) { store_->begin_batch(); }
  ~Batch() {
    if (store_) store_->cancel_batch();
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  void commit() {
    Store* s = store_;
    store_ = nullptr;
    s->end_batch();
  }

 private:
  Store* store_;
};

// The folder of the process's store: $PAVENTO_HOME, else
// $XDG_CONFIG_HOME/pavento, else ~/.config/pavento.
PAVENTO_API std::filesystem::path default_folder();
// The process's store over default_folder(), made on first use.
PAVENTO_API Store& store();
// Drops the process's store so that the next store() looks at the
// environment again (tests that change PAVENTO_HOME).
PAVENTO_API void reset_store();

}  // namespace settings
