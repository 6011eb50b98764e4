// com_error, the exception that carries an HRESULT inside a method, and the
// helpers that throw it and catch it at the method's edge.
#pragma once

#include <exception>
#include <string>

#include "platform/com/api.h"
#include "platform/com/ptr.h"

namespace com {

class PAVENTO_API com_error : public std::exception {
 public:
  explicit com_error(HRESULT hr, std::wstring description = {});
  HRESULT hr() const noexcept { return hr_; }
  const std::wstring& description() const noexcept { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  HRESULT hr_;
  std::wstring description_;
  std::string what_;
};

// Throws a com_error when hr failed. The description is taken from the thread's
// error information when none is given.
PAVENTO_API void throw_if_failed(HRESULT hr, std::wstring_view description = {});
[[noreturn]] PAVENTO_API void throw_error(HRESULT hr, std::wstring_view description = {});

// Sets the thread's error information: description, source and interface.
PAVENTO_API HRESULT set_error_info(HRESULT hr, std::wstring_view description,
                                   REFIID iid = IID_NULL, std::wstring_view source = {});
// The description of the thread's error information, taken (cleared) from it.
PAVENTO_API std::wstring take_error_description();
// The failure code the error information was set for (set_error_info); S_OK
// for information that does not say.
PAVENTO_API HRESULT error_info_code(IErrorInfo* info);
// The thread's description when it was set for hr (or does not say for
// which code), taken; otherwise empty and the information is left alone.
PAVENTO_API std::wstring take_error_description_of(HRESULT hr);

// Runs fn(), returning its HRESULT; a com_error or other exception inside is
// caught and turned into an HRESULT with the error information set.
template <class F>
HRESULT guard(F&& fn, REFIID iid = IID_NULL) noexcept {
  try {
    return fn();
  } catch (const com_error& e) {
    if (!e.description().empty()) set_error_info(e.hr(), e.description(), iid);
    return e.hr();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    set_error_info(E_FAIL, from_utf8(e.what()), iid);
    return E_FAIL;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace com

#define HR_TRY return ::com::guard([&]() -> HRESULT {
#define HR_CATCH });
