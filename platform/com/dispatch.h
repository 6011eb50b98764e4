// Late binding by name: a static table of members per class and an IDispatch
// over it.
//
//   class Calc : public com::Object<com::Dispatch<Calc, ICalc>> {
//    public:
//     static const com::DispatchTable<Calc>& dispatch_table() {
//       static const com::DispatchTable<Calc> table{
//           {L"Add", 1, com::DispKind::method, {VT_I4, VT_I4}, 0, VT_I4,
//            [](Calc& c, const com::DispArgs& a, com::Variant* r) { *r = c.add(a[0].lVal, a[1].lVal); }},
//           {L"Name", 2, com::DispKind::get, {}, 0, VT_BSTR,
//            [](Calc& c, const com::DispArgs&, com::Variant* r) { *r = c.name_; }},
//           {L"Name", 2, com::DispKind::put, {VT_BSTR}, 0, VT_EMPTY,
//            [](Calc& c, const com::DispArgs& a, com::Variant*) { c.name_ = a.str(0); }},
//       };
//       return table;
//     }
//   };
//
// Invoke converts the arguments (which arrive in reverse order) to the declared
// types with VariantChangeType and hands them over first argument first; an
// omitted optional argument arrives as VT_ERROR / DISP_E_PARAMNOTFOUND. A put
// takes the new value as its last declared argument. A member may return an
// HRESULT or nothing (S_OK), and may throw com_error.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/com/object.h"
#include "platform/com/variant.h"

namespace com {

enum class DispKind { method, get, put };

// The arguments of a call, first argument first, converted to the declared types.
class PAVENTO_API DispArgs {
 public:
  explicit DispArgs(size_t n) : values_(n) {}
  size_t size() const { return values_.size(); }
  const Variant& operator[](size_t i) const { return values_.at(i); }
  Variant& at(size_t i) { return values_.at(i); }
  bool missing(size_t i) const { return values_.at(i).is_missing(); }
  // The text of a VT_BSTR argument.
  std::wstring str(size_t i) const;

 private:
  std::vector<Variant> values_;
};

// A member's call, from a lambda returning HRESULT or nothing.
template <class T>
class DispCall {
 public:
  using Fn = std::function<HRESULT(T&, const DispArgs&, Variant*)>;
  template <class F>
  DispCall(F f) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&, T&, const DispArgs&, Variant*>>) {
      fn_ = [f = std::move(f)](T& self, const DispArgs& args, Variant* result) mutable -> HRESULT {
        f(self, args, result);
        return S_OK;
      };
    } else {
      fn_ = std::move(f);
    }
  }
  const Fn& fn() const { return fn_; }

 private:
  Fn fn_;
};

// The declared type of an out-argument: the caller passes a reference
// (VT_BYREF with its type, as a script host does), the member writes it
// with set_out.
constexpr VARTYPE kDispOut = VT_BYREF | VT_VARIANT;
// Writes the value into an out-argument's reference, converted to its type.
PAVENTO_API HRESULT set_out(const VARIANT& ref, const Variant& value);

template <class T>
struct DispMember {
  const wchar_t* name;
  DISPID id;
  DispKind kind;
  std::vector<VARTYPE> args;  // declared types; VT_VARIANT takes the value as given
  unsigned optional;          // how many of the last arguments may be left out
  VARTYPE result;             // VT_EMPTY for none, VT_VARIANT for the value as made
  DispCall<T> call;
};

// The type-erased table that does the work.
class PAVENTO_API DispTable {
 public:
  struct Entry {
    std::wstring name;
    DISPID id;
    DispKind kind;
    std::vector<VARTYPE> args;
    unsigned optional;
    VARTYPE result;
    std::function<HRESULT(void*, const DispArgs&, Variant*)> call;
  };

  explicit DispTable(std::vector<Entry> entries);

  HRESULT ids_of_names(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) const;
  HRESULT invoke(void* self, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) const;
  // The member called for id and flags, or null.
  const Entry* find(DISPID id, WORD flags) const;

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::wstring, DISPID> by_name_;  // upper-case names
};

template <class T>
class DispatchTable : public DispTable {
 public:
  DispatchTable(std::initializer_list<DispMember<T>> members) : DispTable(erase(members)) {}

 private:
  static std::vector<Entry> erase(std::initializer_list<DispMember<T>> members) {
    std::vector<Entry> out;
    out.reserve(members.size());
    for (const DispMember<T>& m : members) {
      auto fn = m.call.fn();
      out.push_back(Entry{m.name, m.id, m.kind, m.args, m.optional, m.result,
                          [fn](void* self, const DispArgs& args, Variant* result) {
                            return fn(*static_cast<T*>(self), args, result);
                          }});
    }
    return out;
  }
};

// IDispatch of T over T::dispatch_table(), for an interface Itf derived from
// IDispatch (or IDispatch itself). List it among the interfaces of Object.
template <class T, class Itf = IDispatch>
class Dispatch : public Itf {
  static_assert(std::is_base_of_v<IDispatch, Itf>);

 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_INVALIDARG;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return T::dispatch_table().ids_of_names(riid, names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    return T::dispatch_table().invoke(static_cast<T*>(this), id, riid, flags, params, result, excep, argErr);
  }

 protected:
  ~Dispatch() = default;
};

template <class T, class Itf>
struct interface_parent<Dispatch<T, Itf>> {
  using type = std::conditional_t<std::is_same_v<Itf, IDispatch>, IUnknown, typename interface_parent<Itf>::type>;
};

// Helpers for callers of IDispatch.
// The DISPID of a member by name.
PAVENTO_API HRESULT dispid_of(IDispatch* disp, std::wstring_view name, DISPID* id);
// Calls a member by name with arguments in their natural order; result may be null.
PAVENTO_API HRESULT invoke_by_name(IDispatch* disp, std::wstring_view name, WORD flags,
                                   std::vector<Variant> args, Variant* result, EXCEPINFO* excep = nullptr);

}  // namespace com

// Calls of an automation object's optional methods by name, in the user's
// default locale, as a method (DISPATCH_METHOD), with no named arguments.
// The name is resolved first; an unknown name calls nothing.
//
// InvokeByName: no arguments, no result; failures are dropped.
PAVENTO_API void InvokeByName(IDispatch* dispatch, const std::wstring& name);
// No arguments; the result goes to the caller's VARIANT (which may be null).
// Returns the resolving failure (DISP_E_UNKNOWNNAME, the VARIANT untouched)
// or that of Invoke; an exception of the method is only its HRESULT.
PAVENTO_API HRESULT InvokeByNameWithResult(IDispatch* dispatch, const std::wstring& name, VARIANT* result);
// One positional argument: the caller's VARIANT itself, not a copy; no
// result; failures are dropped.
PAVENTO_API void InvokeByNameWithArg(IDispatch* dispatch, const std::wstring& name, VARIANT* argument);

template <class T, class Itf>
struct iid_traits<com::Dispatch<T, Itf>> : iid_traits<Itf> {};
