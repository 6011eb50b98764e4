// The store behind the cloud storage client: channels by account,
// direction and data type, each an append-ordered queue of items, and named
// static data. One interface, so that a store on a server can stand beside
// the folder on disk that is the embedded default.
//
// Contract: Append returns only once the item is durable (AppendMany once
// each item it reports written is); an item stays
// until Remove (the reader's answer 1) or until it expires; Refuse counts a
// reader's refusal and after kMaxAttempts moves the item aside as dead, so
// that it does not hold up the items behind it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nimbex/account/crypto.h"

namespace nimbex::cloud {

enum class Direction : uint8_t { ToBranch = 0, ToHeadOffice = 1 };

struct ItemRef {
  LONG account = 0;
  Direction direction = Direction::ToBranch;
  LONG type = 0;
  std::string name;  // the item's key within its channel
};

struct Item {
  ItemRef ref;
  Bytes data;
};

inline constexpr int kMaxAttempts = 5;

class CloudStore {
 public:
  virtual ~CloudStore() = default;
  // expires: seconds since the epoch (0 never).
  virtual HRESULT Append(LONG account, Direction direction, LONG type, const Bytes& data, int64_t expires) = 0;
  // The items in order, made durable together; *written: how many of them
  // (from the first) are durable, also when it fails part way.
  virtual HRESULT AppendMany(LONG account, Direction direction, LONG type, const std::vector<Bytes>& data,
                             int64_t expires, size_t* written) {
    *written = 0;
    for (const Bytes& d : data) {
      if (HRESULT hr = Append(account, direction, type, d, expires); FAILED(hr)) return hr;
      ++*written;
    }
    return S_OK;
  }
  // Up to limit unexpired items of the channel (of every account when account
  // is 0), in append order.
  virtual HRESULT Pending(LONG account, Direction direction, LONG type, size_t limit, int64_t now,
                          std::vector<Item>& items) = 0;
  virtual HRESULT Remove(const ItemRef& item) = 0;
  virtual HRESULT Refuse(const ItemRef& item) = 0;
  virtual HRESULT PutStatic(const std::wstring& name, const Bytes& data, LONG owner) = 0;
  // S_FALSE when nothing is kept under the name.
  virtual HRESULT GetStatic(const std::wstring& name, Bytes& data) = 0;
  // The dead items of a channel (for inspection).
  virtual HRESULT Dead(LONG account, Direction direction, LONG type, std::vector<Item>& items) = 0;
};

// The folder store: <folder>/<account>/<direction>-<type>/<name>.item, each
// item written to a temporary file, flushed and renamed into place (the
// folder flushed too, once for a batch); a removal is one unlink (one lost
// to a power failure hands the item over again, which the channel's
// sequence refuses). A temporary file a killed writer left is removed when a
// reader lists the channel or this store first writes to it (its writer's
// process ended, or it is older than an hour). Named data lives in
// <folder>/static as files named by the hexadecimal SHA-256 of the name.
std::unique_ptr<CloudStore> OpenFolderStore(const std::filesystem::path& folder);

// The folder of the embedded store: the setting SOFTWARE\Nimbex\CloudStore
// "Folder" of the machine, else "cloudstore" in the settings folder.
std::filesystem::path DefaultStoreFolder();

// Test hooks: the store kills its process (SIGKILL) on reaching the named
// point: "append-written" (before the rename), "append-durable" (after it),
// "remove" (before the unlink); the client's "deliver" (an item read, before
// the reader has it). The point a process starts with is the environment's
// PAVENTO_SYNC_CRASH_POINT.
void SetCrashPoint(std::string point);
void ReachCrashPoint(const char* point);

}  // namespace nimbex::cloud
