/*
 * Serves both ends of a late-bound call. On the called side, DispTable turns a name into a DISPID,
 * picks the entry for the id and flags, converts the arguments into a DispArgs and runs the
 * member, reporting its failure through EXCEPINFO. On the calling side, the helpers resolve a name
 * with GetIDsOfNames and then call Invoke, and set_out writes a result back through a caller's
 * reference. Details of a failure travel in the thread's error info object, which invoke clears
 * before the member runs.
 */
#include "platform/com/dispatch.h"

#include <algorithm>
#include <cstring>

#include "platform/com/error.h"

namespace com {
namespace {

// Used both when the table is built and when a name is looked up, which is what makes names match
// whatever their case.
std::wstring upper(std::wstring_view s) {
  std::wstring out(s);
  for (wchar_t& c : out) c = to_upper(c);
  return out;
}

bool is_missing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

void fill_excep(EXCEPINFO* excep, HRESULT hr) {
  // Zeroed first, so that the string pointers are null when there is no error info; on return the
  // strings belong to the caller of Invoke.
  std::memset(excep, 0, sizeof *excep);
  excep->scode = hr;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.put()) == S_OK && info) {
    info->GetDescription(&excep->bstrDescription);
    info->GetSource(&excep->bstrSource);
    info->GetHelpFile(&excep->bstrHelpFile);
    info->GetHelpContext(&excep->dwHelpContext);
  }
}

}  // namespace

std::wstring DispArgs::str(size_t i) const {
  const Variant& v = (*this)[i];
  // The length comes from the BSTR itself, so embedded null characters survive; a null BSTR counts
  // as empty text.
  if (v.vt == VT_BSTR) return v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
  return v.to_wstring();
}

DispTable::DispTable(std::vector<Entry> entries) : entries_(std::move(entries)) {
  // emplace keeps the first id of a name. The get and put entries of one property should therefore
  // share an id.
  for (const Entry& e : entries_) by_name_.emplace(upper(e.name), e.id);
}

HRESULT DispTable::ids_of_names(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) const {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids || count == 0) return E_INVALIDARG;
  // All ids are preset, so the names that are not resolved read DISPID_UNKNOWN on failure as well.
  std::fill(ids, ids + count, DISPID_UNKNOWN);
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  auto it = by_name_.find(upper(names[0]));
  if (it == by_name_.end()) return DISP_E_UNKNOWNNAME;
  ids[0] = it->second;
  // Arguments are positional only: their names are not known.
  return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

const DispTable::Entry* DispTable::find(DISPID id, WORD flags) const {
  auto pick = [&](DispKind kind) -> const Entry* {
    for (const Entry& e : entries_)
      if (e.id == id && e.kind == kind) return &e;
    return nullptr;
  };
  // A put is looked for first and has no fallback. Otherwise a method wins over a get, as a caller
  // may pass both flags when it cannot tell a call from a property read.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return pick(DispKind::put);
  const Entry* e = nullptr;
  if (flags & DISPATCH_METHOD) e = pick(DispKind::method);
  if (!e && (flags & DISPATCH_PROPERTYGET)) e = pick(DispKind::get);
  return e;
}

HRESULT DispTable::invoke(void* self, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* excep, UINT* argErr) const {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  if ((params->cArgs && !params->rgvarg) || params->cNamedArgs > params->cArgs ||
      (params->cNamedArgs && !params->rgdispidNamedArgs))
    return E_INVALIDARG;
  const Entry* e = find(id, flags);
  if (!e) return DISP_E_MEMBERNOTFOUND;

  const bool put = e->kind == DispKind::put;
  if (put) {
    // The new value of a put must arrive as the single named argument, DISPID_PROPERTYPUT.
    if (params->cNamedArgs == 0) return DISP_E_PARAMNOTFOUND;
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_NONAMEDARGS;
  } else if (params->cNamedArgs) {
    return DISP_E_NONAMEDARGS;
  }

  const size_t declared = e->args.size();
  // The new value of a put is never counted as optional. With three declared arguments and one
  // optional, two or three may be passed.
  const size_t required = declared - std::min<size_t>(e->optional, put ? declared - 1 : declared);
  const size_t total = params->cArgs;
  const size_t positional = total - params->cNamedArgs;
  if (total > declared || total < required || (put && declared == 0)) return DISP_E_BADPARAMCOUNT;

  DispArgs args(declared);
  // rgvarg index of the argument at natural position i.
  auto source_index = [&](size_t i) -> size_t {
    if (put && i == declared - 1) return 0;
    // rgvarg is in reverse order: of three arguments, the first sits at index 2. The named value
    // of a put comes before the positional ones, at index 0.
    return total - 1 - i;
  };
  // With a put of three declared arguments and two passed, slot 0 and the last slot are filled and
  // slot 1 is marked missing.
  auto given = [&](size_t i) { return i < positional || (put && i == declared - 1); };
  for (size_t i = 0; i < declared; ++i) {
    Variant& slot = args.at(i);
    if (!given(i)) {
      slot = Variant::missing();
      continue;
    }
    const size_t k = source_index(i);
    const VARIANT& src = params->rgvarg[k];
    HRESULT hr;
    if (is_missing(src)) {
      if (i < required) {
        if (argErr) *argErr = UINT(k);
        return DISP_E_PARAMNOTOPTIONAL;
      }
      slot = Variant::missing();
      continue;
    }
    if (e->args[i] == kDispOut) {
      // an out-argument: the caller's reference itself, written by set_out
      if (!(src.vt & VT_BYREF) || !src.byref) {
        if (argErr) *argErr = UINT(k);
        return DISP_E_TYPEMISMATCH;
      }
      // A plain struct copy keeps the reference, where a conversion would follow it. A VT_BYREF
      // VARIANT does not own what it points to, so the caller still does.
      VARIANT& raw = slot;
      raw = src;
      continue;
    }
    // VariantCopyInd follows a reference and copies the value behind it, so the member gets a
    // value of its own.
    if (e->args[i] == VT_VARIANT) hr = VariantCopyInd(&slot, &src);
    else hr = VariantChangeType(&slot, &src, 0, e->args[i]);
    if (FAILED(hr)) {
      if (argErr) *argErr = UINT(k);
      return hr;
    }
  }

  // Clears what an earlier call left on this thread; fill_excep would otherwise report a stale
  // description.
  SetErrorInfo(0, nullptr);
  Variant value;
  HRESULT hr = guard([&] { return e->call(self, args, &value); });
  if (SUCCEEDED(hr) && result && e->result != VT_EMPTY && e->result != VT_VARIANT && value.vt != e->result)
    hr = VariantChangeType(&value, &value, 0, e->result);
  // Covers a failed member and a failed result conversion alike. With an EXCEPINFO the real code
  // moves into scode; without one it is returned directly.
  if (FAILED(hr)) {
    if (!excep) return hr;
    fill_excep(excep, hr);
    return DISP_E_EXCEPTION;
  }
  if (result) {
    // The result is treated as uninitialised output: an old value in it is overwritten, not freed.
    // detach then hands ownership to the caller.
    VariantInit(result);
    if (e->result != VT_EMPTY) *result = value.detach();
  }
  return hr;
}

HRESULT dispid_of(IDispatch* disp, std::wstring_view name, DISPID* id) {
  if (!disp || !id) return E_POINTER;
  // GetIDsOfNames needs writable, null-terminated text, which a string_view does not promise.
  std::wstring text(name);
  LPOLESTR names[1] = {text.data()};
  return disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

HRESULT set_out(const VARIANT& ref, const Variant& value) {
  if (!(ref.vt & VT_BYREF) || !ref.byref) return DISP_E_TYPEMISMATCH;
  const VARTYPE type = ref.vt & VT_TYPEMASK;
  if (type == VT_VARIANT) {
    VariantClear(ref.pvarVal);
    return VariantCopy(ref.pvarVal, &value);
  }
  // Converting before the target is touched leaves the caller's value in place when the conversion
  // fails.
  Variant converted;
  HRESULT hr = VariantChangeType(&converted, &value, 0, type);
  if (FAILED(hr)) return hr;
  switch (type) {
    case VT_I4: *ref.plVal = converted.lVal; return S_OK;
    case VT_I2: *ref.piVal = converted.iVal; return S_OK;
    case VT_BOOL: *ref.pboolVal = converted.boolVal; return S_OK;
    case VT_R8: *ref.pdblVal = converted.dblVal; return S_OK;
    case VT_DATE: *ref.pdate = converted.date; return S_OK;
    case VT_BSTR:
      SysFreeString(*ref.pbstrVal);
      *ref.pbstrVal = converted.bstrVal;
      // The string now belongs to the caller's variable; marking converted as empty keeps it from
      // being freed here as well.
      converted.vt = VT_EMPTY;
      return S_OK;
    default: return DISP_E_TYPEMISMATCH;
  }
}

HRESULT invoke_by_name(IDispatch* disp, std::wstring_view name, WORD flags, std::vector<Variant> args,
                       Variant* result, EXCEPINFO* excep) {
  DISPID id;
  HRESULT hr = dispid_of(disp, name, &id);
  if (FAILED(hr)) return hr;
  // Reversing puts the last argument at index 0, which is also where a put's named value must be.
  // args is a copy, so the caller's vector keeps its order.
  std::reverse(args.begin(), args.end());
  DISPID named = DISPID_PROPERTYPUT;
  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  DISPPARAMS params{args.empty() ? nullptr : args.data(), put ? &named : nullptr, UINT(args.size()),
                    put ? 1u : 0u};
  VARIANT out;
  VariantInit(&out);
  hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result ? &out : nullptr, excep, nullptr);
  // Once Invoke has been reached, *result is replaced even if the call failed; a name that does
  // not resolve leaves it alone.
  if (result) *result = Variant::attach(out);
  return hr;
}

}  // namespace com

namespace {

// The member's DISPID, or the resolving failure.
HRESULT resolve(IDispatch* dispatch, const std::wstring& name, DISPID* id) {
  if (!dispatch) return E_POINTER;
  std::wstring text(name);
  LPOLESTR names[1] = {text.data()};
  return dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

HRESULT call(IDispatch* dispatch, DISPID id, VARIANT* argument, VARIANT* result) {
  // A null argument means a call without arguments. A single one needs no reversing.
  DISPPARAMS params{argument, nullptr, argument ? 1u : 0u, 0u};
  EXCEPINFO excep{};
  UINT argErr = static_cast<UINT>(-1);
  return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, &excep, &argErr);
}

}  // namespace

void InvokeByName(IDispatch* dispatch, const std::wstring& name) {
  DISPID id = 0;
  if (FAILED(resolve(dispatch, name, &id))) return;
  call(dispatch, id, nullptr, nullptr);
}

HRESULT InvokeByNameWithResult(IDispatch* dispatch, const std::wstring& name, VARIANT* result) {
  DISPID id = 0;
  HRESULT hr = resolve(dispatch, name, &id);
  if (FAILED(hr)) return hr;
  // The result pointer goes straight to Invoke, so the caller owns the value it receives and has
  // to clear it.
  return call(dispatch, id, nullptr, result);
}

void InvokeByNameWithArg(IDispatch* dispatch, const std::wstring& name, VARIANT* argument) {
  DISPID id = 0;
  if (FAILED(resolve(dispatch, name, &id))) return;
  call(dispatch, id, argument, nullptr);
}
