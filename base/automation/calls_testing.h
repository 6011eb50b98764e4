// Calls of automation objects by name, as a script makes them, for tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"

namespace qva::testing {

using com::ComPtr;
using com::Variant;

constexpr WORD GET = DISPATCH_PROPERTYGET;
constexpr WORD PUT = DISPATCH_PROPERTYPUT;
constexpr WORD CALL = DISPATCH_METHOD;

// A call that must succeed: fails the test with the error's description otherwise.
inline Variant call(IDispatch* d, const wchar_t* name, WORD flags, std::vector<Variant> args = {}) {
  Variant r;
  EXCEPINFO ex{};
  HRESULT hr = com::invoke_by_name(d, name, flags, std::move(args), &r, &ex);
  EXPECT_EQ(hr, S_OK) << com::to_utf8(name) << ": " << com::to_utf8(com::Bstr::attach(ex.bstrDescription).str());
  SysFreeString(ex.bstrSource);
  SysFreeString(ex.bstrHelpFile);
  return r;
}
// The code of a failing call (the exception's code) and its description.
inline std::pair<HRESULT, std::wstring> failure(IDispatch* d, const wchar_t* name, WORD flags,
                                                std::vector<Variant> args = {}) {
  Variant r;
  EXCEPINFO ex{};
  HRESULT hr = com::invoke_by_name(d, name, flags, std::move(args), &r, &ex);
  std::wstring text = com::Bstr::attach(ex.bstrDescription).str();
  SysFreeString(ex.bstrSource);
  SysFreeString(ex.bstrHelpFile);
  return {hr == DISP_E_EXCEPTION ? ex.scode : hr, text};
}
// The object a call gave.
inline ComPtr<IDispatch> disp(const Variant& v) {
  EXPECT_EQ(v.vt, VT_DISPATCH);
  return v.vt == VT_DISPATCH ? ComPtr<IDispatch>(v.pdispVal) : nullptr;
}

}  // namespace qva::testing
