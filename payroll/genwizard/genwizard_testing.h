// Test support of the generation wizard: a scripted generator of pay sets
// into a list.
#pragma once

#include <set>

#include "base/object/connection.h"
#include "payroll/generators/faces.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "host/itf/lookup.h"
#include "platform/db/ado.h"
#include "varimo/grid_cnt.h"

namespace payroll::genwizard::testing {

using com::ComPtr;
using com::Variant;

// The ids of the grid's rows.
inline std::set<LONG> GridIds(CBaseCnt& cnt) {
  std::set<LONG> ids;
  CBaseGrid* grid = cnt.GetGrid();
  // Without a grid the result is empty. Rows that give no id are skipped and equal ids count once,
  // so the size of the set is not a row count.
  for (int r = 0; grid && r < grid->GetDataRowCount(); ++r) {
    Variant v;
    if (grid->GetIdFromRow(r, &v)) ids.insert(v.to_long());
  }
  return ids;
}

// A selection list that answers its choice with the ids given (none: a
// choice without a row).
class FixedChoice final : public com::Object<IPtxLookup, IPtxView> {
 public:
  explicit FixedChoice(std::vector<LONG> ids) : ids_(std::move(ids)) {}
  // Builds a new one-column record set for each call and hands its reference to the caller. The id
  // stands in field 0, where ChooseFromList reads it.
  HRESULT GetResult(IUnknown** out) override {
    auto rs = db::Recordset::Create();
    rs->Fields()->Append(L"ID", db::adInteger);
    rs->Open();
    for (LONG id : ids_) {
      rs->AddNew();
      rs->Fields()->Item(L"ID")->Value(Variant(int32_t{id}));
      rs->Update();
    }
    // Adding leaves the cursor on the last record. An empty record set has no first record to move
    // to, and trying would be an error.
    if (!ids_.empty()) rs->MoveFirst();
    *out = static_cast<IUnknown*>(rs.detach());
    return S_OK;
  }
  HRESULT Init(IUnknown*, VARIANT) override { return S_OK; }
  HRESULT SetFilter(BSTR) override { return S_OK; }
  HRESULT GetWindow(HWND* w) override {
    *w = nullptr;
    return E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // Answers S_OK without a window, as if the user had accepted, so the caller goes on to
  // GetResult.
  HRESULT ShowModal(IUnknown*, IUnknown*) override { return S_OK; }

 private:
  std::vector<LONG> ids_;
};

// A generator of pay sets into a list (generator 3's class id): a run saves
// one payout into its list when asked to, and answers the result given.
class ScriptedGenerator final
    : public com::Object<IGeneratorWyplat3, IGeneratorWyplat_Base, IGeneratorWyplat_FromZP> {
 public:
  // The generator is made by class id and a test has no object to set up, so the settings and the
  // counter are static. They are shared by all instances and keep their values until a test sets
  // them.
  static inline int runs = 0;
  static inline bool saves = true;
  static inline HRESULT result = E_FAIL;
  // The caller gets its own reference; without an instance the result is null and E_POINTER.
  HRESULT GetInstance(IUnknown** out) override {
    *out = instance_.get();
    if (*out) (*out)->AddRef();
    return instance_ ? S_OK : E_POINTER;
  }
  HRESULT putref_Instance(IUnknown* instance) override {
    instance_ = instance;
    return S_OK;
  }
  HRESULT put_IdListyPlac(LONG id) override {
    list_ = id;
    return S_OK;
  }
  HRESULT get_IdListyPlac(LONG* id) override {
    *id = list_;
    return S_OK;
  }
  HRESULT get_IdBiezacegoObiektu(LONG* id) override {
    *id = 0;
    return S_OK;
  }
  HRESULT get_ScriptsRunner(IUnknown**) override { return S_OK; }
  HRESULT get_PozwolRozliczacECP(VARIANT_BOOL* on) override {
    *on = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT GetListNumber(BSTR* number) override {
    *number = SysAllocString(L"R/1");
    return S_OK;
  }
  HRESULT GetMonth(DATE* month) override {
    com::date_from_parts(2025, 3, 31, 0, 0, 0, month);
    return S_OK;
  }
  // A null id means that the list has no template.
  HRESULT GetTemplateId(VARIANT* id) override {
    VariantInit(id);
    id->vt = VT_NULL;
    return S_OK;
  }
  // Gives the columns but no rows, so the page can bind its grid and shows it empty.
  HRESULT GetPaySets(IUnknown** sets) override {
    auto rs = db::Recordset::Create();
    for (const wchar_t* f : {L"Id", L"IdUmowy", L"Status"}) rs->Fields()->Append(f, db::adInteger);
    for (const wchar_t* f : {L"Zatrudnienie", L"Zestaw"}) rs->Fields()->Append(f, db::adVarWChar, 100);
    for (const wchar_t* f : {L"ECP", L"GDR", L"EA", L"EP", L"ENP", L"U"}) rs->Fields()->Append(f, db::adBoolean);
    rs->Open();
    *sets = static_cast<IUnknown*>(rs.detach());
    return S_OK;
  }
  // The counter is raised first because the payout's id is built from it: run 1 saves 901 and run
  // 2 saves 902. The row is written before the result is answered, so a failing run can still
  // leave a saved payout.
  HRESULT Generate(VARIANT_BOOL, IUnknown*) override {
    ++runs;
    if (saves) {
      auto c = pavento::RequireFactoryConnection(instance_.get());
      c->Execute(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_IdZestawu) VALUES (?, ?, 1, 1)",
                 {Variant(int32_t{900 + runs}), Variant(int32_t{list_})});
    }
    // The text is attached to failures only; a successful result goes back as it is.
    return FAILED(result) ? com::set_error_info(result, L"Przerwano generowanie.") : result;
  }

 private:
  ComPtr<IUnknown> instance_;
  // Stays 0 until the sheet passes a list.
  LONG list_ = 0;
};

}  // namespace payroll::genwizard::testing
