// Shared by the recordset helpers; not part of the library's interface.
#pragma once

#include <string>

#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace varimo::detail {

// Compares field values with one wanted value, as FindInRs documents.
class ValueMatcher {
 public:
  explicit ValueMatcher(const VARIANT& wanted);
  bool matches(const VARIANT& value);

 private:
  com::Variant wanted_;
  VARTYPE converted_vt_ = VT_EMPTY;
  bool convertible_ = false;
  com::Variant converted_;
};

// Runs fn() and gives its HRESULT; a com_error is turned into its code with
// its description left as the thread's error information.
template <class F>
HRESULT run(F&& fn) noexcept {
  return com::guard([&]() -> HRESULT { return fn(); });
}

inline void require(const void* p) {
  if (!p) com::throw_error(E_POINTER, L"A required argument is null.");
}

}  // namespace varimo::detail
