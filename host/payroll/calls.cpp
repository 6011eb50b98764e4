/*
 * Keeps one process-wide log of component calls and a list of failures to inject, both behind a
 * single mutex. A component passes its work to run_call, which asks injected for a planned answer,
 * runs the body when there is none, and appends the call with its result. Two atomic flags mirror
 * the locked state, so that with recording off and nothing to inject a call takes no lock. The arg
 * functions turn argument values into the texts the log holds.
 */
#include "host/payroll/calls.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

#include "host/itf/instance.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"

namespace host::payroll {

namespace {

struct Failure {
  HRESULT code;
  int count;
};

struct Log {
  std::mutex m;
  bool recording = true;
  std::vector<Call> calls;
  struct Key {
    CLSID component;
    IID itf;
    int slot;
    bool operator==(const Key&) const = default;
  };
  std::vector<std::pair<Key, Failure>> failures;
};

Log& log() {
  static Log l;
  return l;
}

std::atomic<bool> recording_now{true};  // log().recording, read without the lock
std::atomic<bool> any_failures{false};  // whether log().failures has any

// The injected answer of the call, if any; uses one of its count.
bool injected(REFCLSID component, REFIID itf, int slot, HRESULT* code) {
  Log& l = log();
  std::lock_guard g(l.m);
  for (auto it = l.failures.begin(); it != l.failures.end(); ++it) {
    // The first match wins, so several failures set for one slot are answered in the order they
    // were added.
    if (!(it->first == Log::Key{component, itf, slot})) continue;
    *code = it->second.code;
    // A count of 2 goes to 1, then to 0 and is removed; a count of -1 is not reduced and lasts
    // until clear_failures.
    if (it->second.count > 0 && --it->second.count == 0) l.failures.erase(it);
    any_failures = !l.failures.empty();
    return true;
  }
  return false;
}

}  // namespace

std::vector<Call> calls(REFCLSID component) {
  Log& l = log();
  std::lock_guard g(l.m);
  if (component == GUID_NULL) return l.calls;
  std::vector<Call> r;
  for (const Call& c : l.calls)
    if (c.component == component) r.push_back(c);
  return r;
}

std::vector<Call> calls(REFCLSID component, REFIID itf, int slot) {
  std::vector<Call> r;
  // Filters the copy that the other overload returns, so the lock is not held here and is not
  // taken twice.
  for (const Call& c : calls(component))
    if (c.itf == itf && c.slot == slot) r.push_back(c);
  return r;
}

void record_calls(bool on) {
  Log& l = log();
  std::lock_guard g(l.m);
  l.recording = on;
  // Set under the lock together with l.recording, so the two agree once the lock is released.
  recording_now = on;
}

bool recording_calls() { return recording_now; }

void clear_calls() {
  Log& l = log();
  std::lock_guard g(l.m);
  l.calls.clear();
}

void fail_call(REFCLSID component, REFIID itf, int slot, HRESULT code, int count) {
  Log& l = log();
  std::lock_guard g(l.m);
  l.failures.push_back({Log::Key{component, itf, slot}, Failure{code, count}});
  any_failures = true;
}

void clear_failures() {
  Log& l = log();
  std::lock_guard g(l.m);
  l.failures.clear();
  any_failures = false;
}

HRESULT run_call(REFCLSID component, REFIID itf, int slot, std::wstring arguments,
                 FunctionRef<HRESULT(std::wstring& answer)> body) {
  std::wstring answer;
  if (!any_failures && !recording_now) return com::guard([&] { return body(answer); });
  HRESULT hr = S_OK;
  // The lock is not held while body runs, so body may make logged calls of its own. Those are
  // logged before this one, which is added after it returns.
  if (!injected(component, itf, slot, &hr)) hr = com::guard([&] { return body(answer); });
  Log& l = log();
  std::lock_guard g(l.m);
  // Recording is tested again under the lock, since it may have been switched while body ran.
  if (l.recording) l.calls.push_back(Call{component, itf, slot, std::move(arguments), std::move(answer), hr});
  return hr;
}

std::wstring arg(DATE day) {
  std::wstring iso = com::date_to_iso(day);
  if (iso.empty()) return L"?";
  // A date without a time of day is a whole number, so only the date part is kept.
  if (day == std::floor(day)) return iso.substr(0, 10);
  return iso;
}

std::wstring arg(LONG value) { return std::to_wstring(value); }

std::wstring arg(const CY& value) {
  const bool negative = value.int64 < 0;
  // Negates as unsigned, because the smallest 64-bit value has no positive counterpart. -125000
  // becomes 125000, which splits into 12 and 5000 for "-12.5000".
  const unsigned long long a = negative ? 0ULL - static_cast<unsigned long long>(value.int64) : value.int64;
  wchar_t buf[48];
  std::swprintf(buf, 48, L"%s%llu.%04llu", negative ? "-" : "", a / 10000, a % 10000);
  return buf;
}

std::wstring arg(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY: return L"empty";
    case VT_NULL: return L"null";
    case VT_DATE: return arg(value.date);
    case VT_CY: return arg(value.cyVal);
    case VT_BSTR: return arg(value.bstrVal);
    case VT_BOOL: return value.boolVal ? L"true" : L"false";
    case VT_UNKNOWN:
    case VT_DISPATCH: return L"object";
    default: {
      com::Variant v(value);
      return v.to_wstring();
    }
  }
}

std::wstring arg(BSTR text) { return L"\"" + (text ? std::wstring(text, SysStringLen(text)) : std::wstring()) + L"\""; }

std::wstring arg_object(IUnknown* object) {
  if (!object) return L"null";
  com::ComPtr<IPtxDataFactory> f;
  return SUCCEEDED(object->QueryInterface(IID_IPtxDataFactory, f.put_void())) && f ? L"factory" : L"object";
}

std::wstring args(std::initializer_list<std::wstring> parts) {
  std::wstring r;
  for (const std::wstring& p : parts) {
    if (!r.empty()) r += L", ";
    r += p;
  }
  return r;
}

}  // namespace host::payroll
