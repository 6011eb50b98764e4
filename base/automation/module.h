// Kind 6 of the model: the automation module of a list service, and the
// command table through which a list service resolves commands by name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/automation/grid.h"
#include "base/automation/object.h"

namespace qva {

// A list service's commands by name, built once per process on first use:
//   static const qva::QVACommandTable& commands() {
//     static const qva::QVACommandTable table{{L"Dodaj kartę", 0x3400}, ...};
//     return table;
//   }
// Names are upper-cased and hashed as cmdhash.h tells.
class QVACommandTable {
 public:
  struct Entry {
    uint32_t hash;
    std::string name;  // upper-cased, code page 1250
    UINT id;
  };
  QVACommandTable(std::initializer_list<std::pair<const wchar_t*, UINT>> commands);
  const std::vector<Entry>& entries() const { return entries_; }
  // Kind 11: the text is the number. Kind 1: "#n" is n; any other text is
  // found by hash, then by name, without regard to case. False when nothing
  // matches.
  bool Resolve(LONG kind, std::wstring_view text, UINT* id) const;

 private:
  std::vector<Entry> entries_;
};

// QVA::Modul, slots 12-16, and the module's operation after them: a command
// of the list service's command table run by name.
template <class T, class Itf>
class ModulPart : public QVAPart<T, Itf> {
  using QVAPart<T, Itf>::self;

 public:
  HRESULT Refresh() override {
    return entry(self(), [&]() -> HRESULT {
      com::ComPtr<IPtxRefresh> refresh = service().template query<IPtxRefresh>();
      if (refresh) refresh->SetAutoRefresh(TRUE);
      return S_OK;
    });
  }
  HRESULT get_Grid(IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return entry(self(), [&] {
      EnableGridObjects();
      return list()->GetGridObject(1, com::Variant(), out);
    });
  }
  HRESULT GridObject(VARIANT value, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return entry(self(), [&]() -> HRESULT {
      EnableGridObjects();
      com::ComPtr<IDispatch> object;
      HRESULT hr = list()->GetGridObject(2, value, object.put());
      if (FAILED(hr)) return hr;
      com::ComPtr<QVE::IObject> engine = object.query<QVE::IObject>();
      if (!engine) return E_FAIL;
      com::throw_if_failed(engine->SetOwner(self().qva_engine()));
      *out = object.detach();
      return S_OK;
    });
  }
  HRESULT get_ModuleId(LONG* out) override {
    if (!out) return E_POINTER;
    return entry(self(), [&]() -> HRESULT {
      com::ComPtr<IErpService> erp = service().template query<IErpService>();
      if (!erp) return E_NOINTERFACE;
      return erp->GetModuleId(out);
    });
  }
  HRESULT RunModuleOperation(LONG operation) override {
    return entry(self(), [&] { return ReportOwn(T::qva_iid(), list()->RunModuleOperation(operation)); });
  }

  // After the interface's slots: runs a command of the service's table,
  // named as in the table (any letter case) or as "#" and its number.
  virtual HRESULT RunCommand(BSTR name) {
    return entry(self(), [&]() -> HRESULT {
      com::ComPtr<IErpService> erp = service().template query<IErpService>();
      if (!erp) return E_NOINTERFACE;
      return ReportOwn(T::qva_iid(), erp->RunNamedCommand(1, name));
    });
  }

 protected:
  ~ModulPart() = default;

 private:
  com::ComPtr<IUnknown> service() { return com::ComPtr<IUnknown>(self().qva_object()); }
  com::ComPtr<IQVAListSupport> list() {
    com::ComPtr<IQVAListSupport> l = service().template query<IQVAListSupport>();
    if (!l) com::throw_error(E_NOTIMPL, L"The list service has no list window support.");
    return l;
  }
};

template <class T>
Members<T> ModulMembers() {
  using I = QVA::_Modul;
  Members<T> m = QVAMembers<T>();
  Members<T> own{
      member<T>(L"Odswiez", 12, method, &I::Refresh),
      member<T>(L"Siatka", 13, get, &I::get_Grid),
      member<T>(L"ObiektSiatki", 14, method, &I::GridObject),
      member<T>(L"IdModulu", 15, get, &I::get_ModuleId),
      member<T>(L"WykonajOperacje", 16, method, &I::RunModuleOperation),
      member<T>(L"WykonajPolecenie", 0x100, method, &ModulPart<T, QVA::_Modul>::RunCommand),
  };
  m.insert(m.end(), own.begin(), own.end());
  return m;
}

}  // namespace qva

template <class T, class Itf>
struct com::interface_parent<qva::ModulPart<T, Itf>> {
  using type = typename com::interface_parent<Itf>::type;
};
template <class T, class Itf>
struct iid_traits<qva::ModulPart<T, Itf>> : iid_traits<Itf> {};

// Kind 6: the module of the list service Svc, the automation half of their
// two-object component (component.h). T is the module class itself:
//   class CQVAModulFoo : public _Ox2QVAModul<CQVAModulFoo, CCoFooSvc> {
//    public:
//     static const qva::Table<CQVAModulFoo>& dispatch_table(std::type_identity<QVA::Modul>) {
//       static const qva::Table<CQVAModulFoo> t{qva::ModulMembers<CQVAModulFoo>()};
//       return t;
//     }
//   };
template <class T, class Svc, class Itf = QVA::Modul>
class _Ox2QVAModul : public com::Object<qva::ModulPart<T, Itf>, IObjectImpl,
                                        com::SupportErrorInfo<Itf, QVE::IObject>, qva::Win32WindowPart<T>>,
                     public ox2::Half<Svc> {
 public:
  ~_Ox2QVAModul() override { IObjectImpl::DestroyBase(); }

  IUnknown* qva_object() {
    Svc* svc = this->partner();
    if (!svc) com::throw_error(E_UNEXPECTED, L"The module has no list service.");
    return static_cast<IErpService*>(svc);
  }
  QVE::IObject* qva_engine() { return this; }
  bool qva_disconnected() const { return disconnected_; }
  static REFIID qva_iid() { return iid_of<Itf>(); }
  HWND qva_window() {
    HWND w = nullptr;
    com::ComPtr<IQVAListSupport> l;
    if (qva_object()->QueryInterface(iid_of<IQVAListSupport>(), l.put_void()) == S_OK) l->GetWindow(&w);
    return w;
  }
  HRESULT Disconnect() override {
    HRESULT hr = IObjectImpl::Disconnect();
    disconnected_ = true;
    return hr;
  }

 private:
  bool disconnected_ = false;
};
