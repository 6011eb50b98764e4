// What the host's payroll components were asked, for tests: every call with
// its slot, its arguments and its answer, in order; and failures to inject,
// so that a caller's failure paths can be driven. The log is the process's,
// kept under a lock.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "platform/com/com.h"

namespace host::payroll {

// A callable handed down a call and not kept: a reference to it, made
// without copying it (a std::function may allocate for each call).
template <class Signature>
class FunctionRef;
template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef> &&
                                              std::is_invocable_r_v<R, F&, Args...>>>
  FunctionRef(F&& f) noexcept
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* o, Args... a) -> R {
          return std::invoke(*static_cast<std::remove_reference_t<F>*>(o), std::forward<Args>(a)...);
        }) {}
  R operator()(Args... a) const { return call_(object_, std::forward<Args>(a)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

struct Call {
  CLSID component;
  IID itf;  // slots are counted within an interface
  int slot;
  std::wstring arguments;  // "2025-01-01, 7"
  std::wstring answer;     // the outputs, "" when none
  HRESULT result;
};

// Whether calls are logged: on at first; a program that is not a test turns
// it off so that the log does not grow for as long as it runs.
void record_calls(bool on);
// Whether they are logged now: a caller may skip making the texts of a call
// that no log keeps.
bool recording_calls();
// Sets a call's answer text to make(), made only while calls are logged.
template <class Make>
void answer(std::wstring& text, Make&& make) {
  if (recording_calls()) text = make();
}

// The calls made since the last clear_calls, of one component or of all
// (GUID_NULL).
std::vector<Call> calls(REFCLSID component = GUID_NULL);
void clear_calls();

// The calls of one slot of an interface of a component.
std::vector<Call> calls(REFCLSID component, REFIID itf, int slot);

// The next count calls of the slot (every one with count -1) answer code at
// once, doing nothing. Calls are logged with that answer.
void fail_call(REFCLSID component, REFIID itf, int slot, HRESULT code, int count = 1);
void clear_failures();

// Runs body as the call of the slot: the injected failure when there is one,
// else body's result (a com_error thrown inside becomes its HRESULT). body
// may fill answer with the outputs. The call is logged.
HRESULT run_call(REFCLSID component, REFIID itf, int slot, std::wstring arguments,
                 FunctionRef<HRESULT(std::wstring& answer)> body);

// Argument texts for the log.
std::wstring arg(DATE day);  // "2025-01-31", or the whole date and time
std::wstring arg(LONG value);
std::wstring arg(const CY& value);  // "12.5000"
std::wstring arg(const VARIANT& value);
std::wstring arg(BSTR text);  // in quotes
std::wstring args(std::initializer_list<std::wstring> parts);  // joined by ", "
// An object argument: "factory" for one answering IPtxDataFactory, "object"
// for another, "null".
std::wstring arg_object(IUnknown* object);

}  // namespace host::payroll
