// Test fixtures of the extension layer: a company database in memory and an
// extension component registered in the process under a ProgID, which logs
// the calls it gets and answers as it is told.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/service/ox2.h"
#include "platform/com/classtable.h"
#include "platform/com/object.h"
#include "schema/database.h"

namespace ox2test {

// What one component answers.
struct Behaviour {
  std::map<std::wstring, LONG> answers;    // event -> answer written to the in/out argument
  std::map<std::wstring, LONG> returned;   // event -> answer returned as the result
  std::set<std::wstring> failing;          // event -> Invoke fails with E_FAIL
  std::set<std::wstring> unknown;          // names the component does not know
  std::map<std::wstring, std::function<void()>> actions;  // run during the call
};

struct Log {
  std::vector<std::wstring> calls;  // "Tag:Name:answer-in[:object]"
  int live = 0;                     // components alive
  int created = 0;
};

inline Log& log() {
  static Log l;
  return l;
}

// An extension component with a hand-made IDispatch: every name is known
// (except Behaviour::unknown); a call writes its answer into the in/out
// argument as a real component built over a type library would.
class Extension final : public com::Object<IDispatch> {
 public:
  Extension(std::wstring tag, const Behaviour* behaviour) : tag_(std::move(tag)), b_(behaviour) {
    ++log().live;
    ++log().created;
  }
  ~Extension() override { --log().live; }

  HRESULT GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) {
      std::wstring n = names[i];
      if (b_->unknown.count(n)) return DISP_E_UNKNOWNNAME;
      auto it = std::find(names_.begin(), names_.end(), n);
      if (it == names_.end()) it = names_.insert(names_.end(), n);
      ids[i] = DISPID(it - names_.begin()) + 1;
    }
    return S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id < 1 || size_t(id) > names_.size()) return DISP_E_MEMBERNOTFOUND;
    const std::wstring& name = names_[size_t(id) - 1];
    std::wstring entry = tag_ + L":" + name;
    // The answer is the first argument, the last in rgvarg.
    LONG* answer = nullptr;
    if (p && p->cArgs > 0) {
      VARIANT& first = p->rgvarg[p->cArgs - 1];
      if (first.vt == (VT_BYREF | VT_I4)) answer = first.plVal;
      else if (first.vt == VT_DISPATCH || first.vt == VT_UNKNOWN) entry += L":context";
    }
    if (answer) entry += L":" + std::to_wstring(*answer);
    if (p && p->cArgs == 2 && p->rgvarg[0].vt == VT_UNKNOWN) entry += L":object";
    log().calls.push_back(entry);
    if (auto it = b_->actions.find(name); it != b_->actions.end()) it->second();
    if (b_->failing.count(name)) return E_FAIL;
    if (auto it = b_->answers.find(name); it != b_->answers.end() && answer) *answer = it->second;
    if (auto it = b_->returned.find(name); it != b_->returned.end() && result) {
      VariantInit(result);
      result->vt = VT_I4;
      result->lVal = it->second;
    }
    return S_OK;
  }

 private:
  std::wstring tag_;
  const Behaviour* b_;
  std::vector<std::wstring> names_;
};

// A component class registered under "Test.<tag>" while it lives.
class Registered {
 public:
  explicit Registered(std::wstring tag, CLSID clsid) : tag_(std::move(tag)) {
    progid_ = L"Test." + tag_;
    cookie_ = com::register_class(clsid, progid_ + L".1", progid_, [this](REFIID riid, void** ppv) {
      return com::make<Extension>(tag_, &behaviour)->QueryInterface(riid, ppv);
    });
  }
  ~Registered() { com::revoke_class(cookie_); }
  Registered(const Registered&) = delete;
  Registered& operator=(const Registered&) = delete;

  const std::wstring& progid() const { return progid_; }
  Behaviour behaviour;

 private:
  std::wstring tag_, progid_;
  DWORD cookie_;
};

// A company database in memory.
inline com::ComPtr<db::Connection> company() {
  auto c = db::Connection::Create();
  c->Open(L":memory:");
  schema::create_database(*c);
  return c;
}

inline LONG count(db::Connection& c, const wchar_t* table) {
  auto rs = c.Execute(std::wstring(L"SELECT COUNT(*) AS n FROM ") + table);
  return rs->Fields()->Item(L"n")->Value().to_long();
}

// The HRESULT and description of a call that may throw.
template <class F>
std::pair<HRESULT, std::wstring> outcome(F&& f) {
  try {
    f();
    return {S_OK, L""};
  } catch (const com::com_error& e) {
    return {e.hr(), e.description()};
  }
}

inline constexpr CLSID CLSID_ExtA = make_guid("{5D3C8E10-7A41-4C58-9E2B-0F7A6C1D2E01}");
inline constexpr CLSID CLSID_ExtB = make_guid("{5D3C8E10-7A41-4C58-9E2B-0F7A6C1D2E02}");

}  // namespace ox2test
