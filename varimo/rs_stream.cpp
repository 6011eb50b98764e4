// Streams from and to recordset columns and files.
#include "varimo/rs_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "varimo/rs_internal.h"

using varimo::detail::require;
using varimo::detail::run;

namespace {

// Decides how StreamToRs stores the bytes: these types get them decoded from UTF-8 as text, any
// other type gets a byte array.
bool is_text_type(LONG type) {
  switch (type) {
    case db::adBSTR: case db::adChar: case db::adWChar: case db::adVarChar: case db::adLongVarChar:
    case db::adVarWChar: case db::adLongVarWChar:
      return true;
    default:
      return false;
  }
}

// Makes a memory stream that holds a copy of the data and is rewound for the reader. data may be
// null when size is 0, since the loop then does not run.
com::ComPtr<IStream> new_stream(const void* data, size_t size) {
  com::ComPtr<IStream> s;
  com::throw_if_failed(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), L"A memory stream cannot be made.");
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // Write() takes a 32-bit count, so larger data goes in pieces of at most 1 GiB: 2.5 GiB takes
    // three.
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
    ULONG written = 0;
    com::throw_if_failed(s->Write(p, chunk, &written), L"The memory stream cannot be written.");
    p += written;
    size -= written;
  }
  com::throw_if_failed(s->Seek(0, STREAM_SEEK_SET, nullptr), L"The memory stream cannot be rewound.");
  return s;
}

// The whole stream, from its start; the stream is left at its end.
std::vector<uint8_t> read_all(IStream* stream) {
  com::throw_if_failed(stream->Seek(0, STREAM_SEEK_SET, nullptr), L"The stream cannot be rewound.");
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = stream->Read(buf, sizeof buf, &got);
    if (FAILED(hr)) com::throw_error(hr, L"The stream cannot be read.");
    bytes.insert(bytes.end(), buf, buf + got);
    // The bytes are added before this test because S_FALSE can come with a last, partly filled
    // buffer.
    if (got == 0 || hr == S_FALSE) break;
  }
  return bytes;
}

// Maps the errors that callers may want to tell apart; the rest become the caller's fallback, a
// read or a write fault.
HRESULT hr_from_errno(int err, HRESULT fallback) {
  switch (err) {
    case ENOENT: return E_FILE_NOT_FOUND;
    case ENOTDIR: return E_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: return E_ACCESSDENIED;
    case ENOSPC: case EDQUOT: return STG_E_MEDIUMFULL;
    default: return fallback;
  }
}

// Throws with the path the caller gave, even when the failing call worked on the temporary file.
// err is passed in because the calls made here may change errno.
[[noreturn]] void fail_file(int err, HRESULT fallback, const std::wstring& what, const wchar_t* path) {
  HRESULT hr = hr_from_errno(err, fallback);
  // A missing folder on the way: ENOENT for the file itself cannot tell, so look.
  if (err == ENOENT) {
    std::string p = com::to_utf8(path);
    const size_t slash = p.find_last_of('/');
    // For "a/b.txt" the folder "a" is tested. A path with no slash, or with its only slash at the
    // front, has no folder to look for.
    if (slash != std::string::npos && slash > 0 && access(p.substr(0, slash).c_str(), F_OK) != 0) hr = E_PATH_NOT_FOUND;
  }
  com::throw_error(hr, what + L" '" + path + L"': " + com::from_utf8(std::strerror(err)) + L".");
}

// Owns one file descriptor and closes it on every way out, exceptions included. Copying is
// forbidden because two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives the result of ::close for callers that must know it. Setting -1 makes a second call, or
  // the destructor, do nothing.
  int close() {
    int r = 0;
    if (fd_ >= 0) r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

}  // namespace

HRESULT StreamFromRs(db::Recordset* rs, const wchar_t* column, IStream** stream) {
  // Cleared before anything can fail, so the caller never finds an old pointer there after an
  // error.
  if (stream) *stream = nullptr;
  return run([&] {
    require(rs);
    require(column);
    require(stream);
    com::Variant v = rs->Fields()->Item(column)->Value();
    com::ComPtr<IStream> s;
    HRESULT result = S_OK;
    // A NULL still gives a usable stream, an empty one; S_FALSE lets the caller tell it from an
    // empty text or array, which give S_OK.
    if (v.is_empty_or_null()) {
      s = new_stream(nullptr, 0);
      result = S_FALSE;
    } else if (v.vt == VT_BSTR) {
      // The length is taken from the BSTR itself, so embedded null characters are kept; a null
      // BSTR has length 0.
      const std::string text = com::to_utf8(std::wstring_view(v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal)));
      s = new_stream(text.data(), text.size());
    } else if (v.vt == (VT_ARRAY | VT_UI1)) {
      // These bounds describe an empty array and stay in force when parray is null. Otherwise the
      // size is hi - lo + 1: bounds 0 and 9 give 10 bytes.
      LONG lo = 0, hi = -1;
      void* data = nullptr;
      if (v.parray) {
        SafeArrayGetLBound(v.parray, 1, &lo);
        SafeArrayGetUBound(v.parray, 1, &hi);
      }
      if (hi >= lo) com::throw_if_failed(SafeArrayAccessData(v.parray, &data), L"The bytes cannot be read.");
      // The array stays locked while it is copied, so the lock must be released on an exception
      // too.
      try {
        s = new_stream(data, hi >= lo ? static_cast<size_t>(hi - lo + 1) : 0);
      } catch (...) {
        if (data) SafeArrayUnaccessData(v.parray);
        throw;
      }
      if (data) SafeArrayUnaccessData(v.parray);
    } else {
      com::throw_error(DISP_E_TYPEMISMATCH, L"The column '" + std::wstring(column) + L"' holds neither bytes nor text.");
    }
    *stream = s.detach();
    return result;
  });
}

HRESULT StreamToRs(db::Recordset* rs, const wchar_t* column, IStream* stream) {
  return run([&] {
    require(rs);
    require(column);
    require(stream);
    // The column is looked up first: if that throws, the stream has not been moved.
    db::Field* field = rs->Fields()->Item(column);
    std::vector<uint8_t> bytes = read_all(stream);
    if (is_text_type(field->Type())) {
      field->Value(com::Variant(com::from_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))));
      return S_OK;
    }
    com::Variant v;
    v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!v.parray) com::throw_error(E_OUTOFMEMORY, L"No memory for the bytes.");
    // Set only once the array exists; until then v is still empty and owns nothing.
    v.vt = VT_ARRAY | VT_UI1;
    if (!bytes.empty()) {
      void* data = nullptr;
      com::throw_if_failed(SafeArrayAccessData(v.parray, &data), L"The bytes cannot be written.");
      std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
      SafeArrayUnaccessData(v.parray);
    }
    field->Value(v);
    return S_OK;
  });
}

HRESULT StreamFromFile(const wchar_t* path, IStream** stream) {
  if (stream) *stream = nullptr;
  return run([&] {
    require(path);
    require(stream);
    const std::string name = com::to_utf8(path);
    Fd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail_file(errno, STG_E_READFAULT, L"The file cannot be opened", path);
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    for (;;) {
      const ssize_t got = ::read(fd.get(), buf, sizeof buf);
      if (got < 0) {
        // A signal interrupted the read before any data came, so it is simply repeated.
        if (errno == EINTR) continue;
        fail_file(errno, STG_E_READFAULT, L"The file cannot be read", path);
      }
      if (got == 0) break;
      bytes.insert(bytes.end(), buf, buf + got);
    }
    *stream = new_stream(bytes.data(), bytes.size()).detach();
    return S_OK;
  });
}

// Writes a temporary file and renames it over the target, so the old file stays whole until the
// new content is complete.
HRESULT StreamToFile(const wchar_t* path, IStream* stream) {
  return run([&] {
    require(path);
    require(stream);
    const std::vector<uint8_t> bytes = read_all(stream);
    const std::string name = com::to_utf8(path);
    static std::atomic<unsigned> counter{0};
    // The same folder keeps the rename within one file system. The process id separates processes,
    // the counter separates calls within one; O_EXCL refuses a name that exists all the same.
    const std::string temp = name + ".~" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) fail_file(errno, STG_E_WRITEFAULT, L"The file cannot be created", path);
    // Takes the error by value because close and unlink may change errno. It does not return, as
    // fail_file throws.
    auto abandon = [&](int err, const wchar_t* what) {
      fd.close();
      ::unlink(temp.c_str());
      fail_file(err, STG_E_WRITEFAULT, what, path);
    };
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        abandon(errno, L"The file cannot be written");
      }
      // write() may take fewer bytes than offered, so the next round goes on from done.
      done += static_cast<size_t>(n);
    }
    // The content is flushed before the rename, so that the name is not switched to data that has
    // yet to reach the disk.
    if (::fsync(fd.get()) != 0) abandon(errno, L"The file cannot be written");
    if (fd.close() != 0) {
      ::unlink(temp.c_str());
      fail_file(errno, STG_E_WRITEFAULT, L"The file cannot be written", path);
    }
    if (::rename(temp.c_str(), name.c_str()) != 0) {
      // Kept before the unlink, which may set errno itself.
      const int err = errno;
      ::unlink(temp.c_str());
      fail_file(err, STG_E_WRITEFAULT, L"The file cannot be replaced", path);
    }
    return S_OK;
  });
}
