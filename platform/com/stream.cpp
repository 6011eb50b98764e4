// IStream over memory. Clones share the bytes and keep their own position.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/com/stream_bytes.h"

namespace com {
namespace {

// The position may lie beyond the end, after a Seek or when the shared bytes shrink. Reading there
// gives nothing, and writing there first fills the gap with zeros.
class MemoryStream final : public Object<IStream> {
 public:
  MemoryStream() : data_(std::make_shared<std::vector<BYTE>>()) {}
  MemoryStream(std::shared_ptr<std::vector<BYTE>> data, ULONGLONG pos) : data_(std::move(data)), pos_(pos) {}

  HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
    if (read) *read = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    const ULONGLONG size = data_->size();
    // The test for the end comes first because size - pos_ is unsigned and would wrap. With 10
    // bytes, position 8 and cb 5, n is 2; a short read still answers S_OK, so callers must look at
    // the count.
    ULONG n = pos_ >= size ? 0 : ULONG(std::min<ULONGLONG>(cb, size - pos_));
    if (n) std::memcpy(pv, data_->data() + pos_, n);
    pos_ += n;
    if (read) *read = n;
    return S_OK;
  }

  HRESULT Write(const void* pv, ULONG cb, ULONG* written) override {
    if (written) *written = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    // Without this, an empty write beyond the end would grow the stream up to the position.
    if (cb == 0) return S_OK;
    HR_TRY
      if (pos_ + cb > data_->max_size()) return STG_E_MEDIUMFULL;
      // Only grows, so overwriting in the middle keeps the tail. If it throws, the position and
      // the reported count have not moved yet.
      if (pos_ + cb > data_->size()) data_->resize(size_t(pos_ + cb));
      std::memcpy(data_->data() + pos_, pv, cb);
      pos_ += cb;
      if (written) *written = cb;
      return S_OK;
    HR_CATCH
  }

  HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPos) override {
    LONGLONG base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = LONGLONG(pos_); break;
      case STREAM_SEEK_END: base = LONGLONG(data_->size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    // Tested before the position changes, and for a forward move by subtraction, so that the sum
    // cannot overflow. From base 4, a move of -5 gives -1 and is refused; a target beyond the end
    // is allowed.
    if ((move < 0 && base + move < 0) || (move > 0 && base > INT64_MAX - move)) return STG_E_INVALIDFUNCTION;
    pos_ = ULONGLONG(base + move);
    if (newPos) *newPos = pos_;
    return S_OK;
  }

  // The position stays where it is, even when the cut leaves it beyond the new end.
  HRESULT SetSize(ULONGLONG size) override {
    if (size > data_->max_size()) return STG_E_MEDIUMFULL;
    HR_TRY
      data_->resize(size_t(size));
      return S_OK;
    HR_CATCH
  }

  HRESULT CopyTo(IStream* target, ULONGLONG cb, ULONGLONG* read, ULONGLONG* written) override {
    if (read) *read = 0;
    if (written) *written = 0;
    if (!target) return STG_E_INVALIDPOINTER;
    const ULONGLONG size = data_->size();
    // Fixed before the loop: a target that is a clone may grow the shared bytes, and the copy must
    // still end.
    ULONGLONG n = pos_ >= size ? 0 : std::min(cb, size - pos_);
    // Through a copy, so that a clone of this stream may be the target.
    std::vector<BYTE> chunk;
    ULONGLONG done_read = 0, done_written = 0;
    HRESULT hr = S_OK;
    while (done_read < n) {
      // At most 1 MiB at a time, which bounds the buffer. The iterators below are taken anew in
      // each round, since a write to a clone may reallocate the bytes.
      ULONG part = ULONG(std::min<ULONGLONG>(n - done_read, 1u << 20));
      hr = guard([&] {
        chunk.assign(data_->begin() + ptrdiff_t(pos_), data_->begin() + ptrdiff_t(pos_ + part));
        return S_OK;
      });
      if (FAILED(hr)) break;
      // Moves before the write, so after a failed write the position counts the bytes read, not
      // those written.
      pos_ += part;
      done_read += part;
      ULONG w = 0;
      hr = target->Write(chunk.data(), part, &w);
      done_written += w;
      if (FAILED(hr)) break;
    }
    if (read) *read = done_read;
    if (written) *written = done_written;
    return hr;
  }

  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }

  // Fills in the size alone, so callers clear the structure first.
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    stat->cbSize = data_->size();
    return S_OK;
  }

  HRESULT Clone(IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    // The clone starts at the current position, and detach hands its reference to the caller.
    return guard([&] {
      *out = make<MemoryStream>(data_, pos_).detach();
      return S_OK;
    });
  }

 private:
  // Shared with the clones; the bytes live until the last of these streams is gone.
  std::shared_ptr<std::vector<BYTE>> data_;
  ULONGLONG pos_ = 0;
};

}  // namespace
}  // namespace com

extern "C" {

// The stream always owns its memory: a handle to adopt must be null and
// deleteOnRelease has no effect.
HRESULT CreateStreamOnHGlobal(void* reserved, BOOL, IStream** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (reserved) return E_INVALIDARG;
  return com::create_instance<com::MemoryStream>(nullptr, iid_of<IStream>(), reinterpret_cast<void**>(out));
}

}  // extern "C"

namespace com {

ComPtr<IStream> stream_of_bytes(std::string_view bytes) {
  ComPtr<IStream> s;
  throw_if_failed(CreateStreamOnHGlobal(nullptr, TRUE, s.put()));
  if (!bytes.empty()) throw_if_failed(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr));
  // Writing left the position after the bytes, where a reader would find nothing.
  throw_if_failed(s->Seek(0, STREAM_SEEK_SET, nullptr));
  return s;
}

std::string stream_bytes(IStream* stream) {
  if (!stream) throw_error(E_POINTER);
  STATSTG stat{};
  throw_if_failed(stream->Stat(&stat, 1));  // without the name
  std::string out(static_cast<size_t>(stat.cbSize), '\0');
  throw_if_failed(stream->Seek(0, STREAM_SEEK_SET, nullptr));
  ULONG got = 0;
  if (!out.empty()) throw_if_failed(stream->Read(out.data(), static_cast<ULONG>(out.size()), &got));
  // Read may succeed with fewer bytes than asked for, so the text is cut to the count it reported.
  out.resize(got);
  return out;
}

}  // namespace com
