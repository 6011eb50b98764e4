/*
 * Hands out a fixed list of VARIANTs to callers that enumerate the COM way. The list moves once
 * into a shared constant vector and an enumerator adds only its position, so a clone costs a
 * pointer and a number and then moves on its own.
 */
#include "platform/com/enumvariant.h"

#include <memory>

#include "platform/com/object.h"

namespace com {
namespace {

using Items = std::shared_ptr<const std::vector<Variant>>;

class EnumVariant final : public Object<IEnumVARIANT> {
 public:
  EnumVariant(Items items, size_t pos) : items_(std::move(items)), pos_(pos) {}

  // items receive copies; the caller clears them. Fewer than asked is S_FALSE.
  HRESULT Next(ULONG celt, VARIANT* items, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (celt == 0) return S_OK;
    if (!items || (celt > 1 && !fetched)) return E_INVALIDARG;
    // pos_ never passes the size, so this cannot wrap. With 5 items and pos_ at 3, Next(4) copies
    // 2 and returns S_FALSE.
    const size_t left = items_->size() - pos_;
    const ULONG n = ULONG(std::min<size_t>(celt, left));
    for (ULONG i = 0; i < n; ++i) {
      VariantInit(&items[i]);
      HRESULT hr = VariantCopy(&items[i], &(*items_)[pos_ + i]);
      if (FAILED(hr)) {
        // Undoes the copies already made; pos_ has not moved, so the caller owns nothing and can
        // ask again.
        for (ULONG k = 0; k < i; ++k) VariantClear(&items[k]);
        return hr;
      }
    }
    pos_ += n;
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }

  HRESULT Skip(ULONG celt) override {
    const size_t left = items_->size() - pos_;
    if (celt > left) {
      pos_ = items_->size();
      return S_FALSE;
    }
    pos_ += celt;
    return S_OK;
  }

  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }

  HRESULT Clone(IEnumVARIANT** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Allocation may throw, and no exception may cross the interface.
    return guard([&] {
      *out = make<EnumVariant>(items_, pos_).detach();
      return S_OK;
    });
  }

 private:
  Items items_;
  size_t pos_;
};

}  // namespace

ComPtr<IEnumVARIANT> make_enum_variant(std::vector<Variant> items) {
  return make<EnumVariant>(std::make_shared<const std::vector<Variant>>(std::move(items)), 0);
}

}  // namespace com
