// Dispatch tables of automation interfaces: the members of an interface by
// name, built from its methods in slot order, and the IDispatch over them.
//
// A class writes one table per dispatch interface it carries, as the shared
// parts followed by its own members:
//
//   static const qva::Table<CQVAFoo>& dispatch_table(std::type_identity<QVA::Foo>) {
//     static const qva::Table<CQVAFoo> table{
//         qva::ObiektMembers<CQVAFoo>(),
//         {qva::member<CQVAFoo>(L"Nazwa", 22, get, &QVA::Foo::get_Nazwa),
//          qva::member<CQVAFoo>(L"Nazwa", 22, put, &QVA::Foo::put_Nazwa)}};
//     return table;
//   }
//
// member() reads the argument and result types from the method: its
// arguments are the member's arguments (LONG, BSTR, VARIANT_BOOL, CY, DATE,
// VARIANT, IDispatch*), and a last argument that is a pointer to LONG, BSTR,
// VARIANT_BOOL, CY, DATE, VARIANT or an interface pointer is its result. Members
// are named by the Polish business names of what they reach, found without
// regard to case; the DISPID of a member is the slot of its first entry
// (a property's put and get share one), DISPID_VALUE for a collection's Item
// and DISPID_NEWENUM for its enumerator. Operations a class carries after
// its interface's slots get DISPIDs from 0x100.
#pragma once

#include <initializer_list>
#include <map>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"

namespace qva {

using com::DispKind;
inline constexpr DispKind get = DispKind::get;
inline constexpr DispKind put = DispKind::put;
inline constexpr DispKind method = DispKind::method;

template <class T>
using Members = std::vector<com::DispMember<T>>;

// A dispatch table made of parts, in order.
template <class T>
class Table : public com::DispTable {
 public:
  Table(std::initializer_list<Members<T>> parts) : com::DispTable(erase(parts)) {}

 private:
  static std::vector<Entry> erase(std::initializer_list<Members<T>> parts) {
    std::vector<Entry> out;
    std::map<std::wstring, DISPID> ids;  // one DISPID per name, whatever its case
    for (const Members<T>& part : parts)
      for (const com::DispMember<T>& m : part) {
        std::wstring key;
        for (const wchar_t* c = m.name; *c; ++c) key += com::to_upper(*c);
        auto [it, fresh] = ids.emplace(key, m.id);
        if (!fresh && it->second != m.id)
          throw std::logic_error("dispatch table: a member name is used for two DISPIDs");
        auto fn = m.call.fn();
        out.push_back(Entry{m.name, m.id, m.kind, m.args, m.optional, m.result,
                            [fn](void* self, const com::DispArgs& args, com::Variant* result) {
                              return fn(*static_cast<T*>(self), args, result);
                            }});
      }
    return out;
  }
};

namespace detail {

template <class X>
struct in_arg;
template <>
struct in_arg<LONG> {
  static constexpr VARTYPE vt = VT_I4;
  static LONG get(const com::Variant& v) { return v.lVal; }
};
template <>
struct in_arg<BSTR> {
  static constexpr VARTYPE vt = VT_BSTR;
  static BSTR get(const com::Variant& v) { return v.bstrVal; }
};
template <>
struct in_arg<VARIANT_BOOL> {
  static constexpr VARTYPE vt = VT_BOOL;
  static VARIANT_BOOL get(const com::Variant& v) { return v.boolVal; }
};
template <>
struct in_arg<CY> {
  static constexpr VARTYPE vt = VT_CY;
  static CY get(const com::Variant& v) { return v.cyVal; }
};
template <>
struct in_arg<VARIANT> {
  static constexpr VARTYPE vt = VT_VARIANT;
  static VARIANT get(const com::Variant& v) { return static_cast<const VARIANT&>(v); }
};
template <>
struct in_arg<DATE> {
  static constexpr VARTYPE vt = VT_DATE;
  static DATE get(const com::Variant& v) { return v.date; }
};
template <>
struct in_arg<IDispatch*> {
  static constexpr VARTYPE vt = VT_DISPATCH;
  static IDispatch* get(const com::Variant& v) { return v.vt == VT_DISPATCH ? v.pdispVal : nullptr; }
};

template <>
struct in_arg<IUnknown*> {
  static constexpr VARTYPE vt = VT_VARIANT;
  static IUnknown* get(const com::Variant& v) {
    if (v.vt == VT_UNKNOWN) return v.punkVal;
    if (v.vt == VT_DISPATCH) return v.pdispVal;
    return nullptr;
  }
};

template <class X>
struct out_arg {
  static constexpr bool is = false;
};
template <class V, VARTYPE T>
struct plain_out {
  static constexpr bool is = true;
  static constexpr VARTYPE vt = T;
  using Value = V;
  static V* addr(V& v) { return &v; }
};
template <>
struct out_arg<LONG*> : plain_out<LONG, VT_I4> {
  static void to(LONG& v, com::Variant* r) { *r = com::Variant(static_cast<int32_t>(v)); }
};
template <>
struct out_arg<VARIANT_BOOL*> : plain_out<VARIANT_BOOL, VT_BOOL> {
  static void to(VARIANT_BOOL& v, com::Variant* r) {
    r->clear();
    r->vt = VT_BOOL;
    r->boolVal = v;
  }
};
template <>
struct out_arg<CY*> : plain_out<CY, VT_CY> {
  static void to(CY& v, com::Variant* r) { *r = com::Variant(v); }
};
template <>
struct out_arg<DATE*> : plain_out<DATE, VT_DATE> {
  static void to(DATE& v, com::Variant* r) { *r = com::Variant::from_date(v); }
};
template <>
struct out_arg<BSTR*> : plain_out<BSTR, VT_BSTR> {
  static void to(BSTR& v, com::Variant* r) {
    r->clear();
    r->vt = VT_BSTR;
    r->bstrVal = std::exchange(v, nullptr);
  }
};
template <>
struct out_arg<VARIANT*> {
  static constexpr bool is = true;
  static constexpr VARTYPE vt = VT_VARIANT;
  using Value = com::Variant;
  static VARIANT* addr(com::Variant& v) { return &v; }
  static void to(com::Variant& v, com::Variant* r) { *r = std::move(v); }
};
template <class I>
  requires std::is_base_of_v<IUnknown, I>
struct out_arg<I**> {
  static constexpr bool is = true;
  static constexpr VARTYPE vt = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
  using Value = I*;
  static I** addr(I*& v) { return &v; }
  static void to(I*& v, com::Variant* r) {
    r->clear();
    if constexpr (std::is_base_of_v<IDispatch, I>) {
      r->vt = VT_DISPATCH;
      r->pdispVal = static_cast<IDispatch*>(std::exchange(v, nullptr));
    } else {
      r->vt = VT_UNKNOWN;
      r->punkVal = static_cast<IUnknown*>(std::exchange(v, nullptr));
    }
  }
};

template <class... A>
struct signature {
  static constexpr size_t n = sizeof...(A);
  using Tuple = std::tuple<A...>;
  static constexpr bool has_out = [] {
    if constexpr (n == 0) return false;
    else return out_arg<std::tuple_element_t<n - 1, Tuple>>::is;
  }();
  static constexpr size_t inputs = has_out ? n - 1 : n;
  template <size_t I>
  using In = std::tuple_element_t<I, Tuple>;
};

template <class T, class C, class... A, size_t... I>
HRESULT call(T& self, HRESULT (C::*m)(A...), const com::DispArgs& args, com::Variant* result,
             std::index_sequence<I...>) {
  using S = signature<A...>;
  C& target = static_cast<C&>(self);
  if constexpr (S::has_out) {
    using Out = out_arg<std::tuple_element_t<S::n - 1, typename S::Tuple>>;
    typename Out::Value value{};
    HRESULT hr = (target.*m)(in_arg<typename S::template In<I>>::get(args[I])..., Out::addr(value));
    Out::to(value, result);
    return hr;
  } else {
    (void)result;
    return (target.*m)(in_arg<typename S::template In<I>>::get(args[I])...);
  }
}

}  // namespace detail

// A member that calls method m of the interface C that T implements.
template <class T, class C, class... A>
com::DispMember<T> member(const wchar_t* name, DISPID id, DispKind kind, HRESULT (C::*m)(A...),
                          unsigned optional = 0) {
  using S = detail::signature<A...>;
  std::vector<VARTYPE> types;
  [&]<size_t... I>(std::index_sequence<I...>) {
    (types.push_back(detail::in_arg<typename S::template In<I>>::vt), ...);
  }(std::make_index_sequence<S::inputs>{});
  VARTYPE result = VT_EMPTY;
  if constexpr (S::has_out) result = detail::out_arg<std::tuple_element_t<S::n - 1, typename S::Tuple>>::vt;
  return com::DispMember<T>{
      name, id, kind, std::move(types), optional, result,
      com::DispCall<T>([m](T& self, const com::DispArgs& args, com::Variant* r) -> HRESULT {
        return detail::call(self, m, args, r, std::make_index_sequence<S::inputs>{});
      })};
}

// IDispatch of Itf over T::dispatch_table(std::type_identity<Itf>()).
template <class T, class Itf>
class TableDispatch : public Itf {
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
    return T::dispatch_table(std::type_identity<Itf>()).ids_of_names(riid, names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    T* self = static_cast<T*>(this);
    return T::dispatch_table(std::type_identity<Itf>())
        .invoke(self, id, riid, flags, params, result, excep, argErr);
  }

 protected:
  ~TableDispatch() = default;
};

}  // namespace qva
