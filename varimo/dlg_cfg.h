// The dialog configuration store of the dialog library: a byte stream per
// user and key, kept in the company database (host_KonfiguracjaDialogu), by
// which a dialog remembers its last choices from one opening to the next.
//
// A dialog registers its stream with CPtxDialog::SetDataForCfgSave (the host
// instance and the key); the dialog then reads the stream before its first
// LoadData (LoadDlgCfg) and writes it after an OK that closed it
// (SaveDlgCfg). The user is the host instance's (IHostUserInfo), the
// connection its data factory's. Storing the configuration decorates a
// dialog: a failure to read or write it is never shown and never stops the
// dialog.
//
// CDlgCfgStream: the stream's bytes with little-endian writers and readers.
// A read past the end fails (false, value untouched) and leaves the stream
// failed, so a short or corrupt stream is recognised and ignored.
//
// A dialog that gives its configuration a version (non-zero) has it stored
// as a 32-bit little-endian prefix of its bytes; the stream it reads starts
// after the prefix and tells the version stored (Version), so that a record
// of another layout is recognised. Without a version the bytes are stored as
// they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/types.h"

struct IUnknown;

class PAVENTO_API CDlgCfgStream {
 public:
  CDlgCfgStream() = default;
  explicit CDlgCfgStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  void WriteLong(LONG value);
  void WriteByte(uint8_t value) { bytes_.push_back(value); }
  // A currency value and its 32-bit validity status (0 = valid).
  void WriteCy(CY value, LONG status = 0);
  bool ReadLong(LONG& value);
  bool ReadByte(uint8_t& value) { return Take(&value, 1); }
  bool ReadCy(CY& value, LONG& status);
  // An OLE date as its 8 bytes (a double).
  void WriteDate(DATE value);
  bool ReadDate(DATE& value);

  // The version of the stored configuration (0: none given).
  LONG Version() const { return version_; }
  void SetVersion(LONG version) { version_ = version; }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  bool Empty() const { return bytes_.empty(); }
  // Bytes not read yet.
  size_t Remaining() const { return failed_ ? 0 : bytes_.size() - pos_; }
  bool Failed() const { return failed_; }

 private:
  bool Take(void* out, size_t n);
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  bool failed_ = false;
  LONG version_ = 0;
};

namespace varimo {

// The user's stream under the key: S_OK with the bytes, S_FALSE (bytes
// empty) when none is stored; a failure of the instance or the database.
PAVENTO_API HRESULT ReadDlgCfg(IUnknown* instance, std::wstring_view key, std::vector<uint8_t>& bytes);
// Stores (replaces) the user's stream under the key.
PAVENTO_API HRESULT WriteDlgCfg(IUnknown* instance, std::wstring_view key, const std::vector<uint8_t>& bytes);

}  // namespace varimo
