/*
 * Adds payouts to a payroll list that already exists, working through the pay sets held in its
 * table. Attaching comes first and readies that table; choosing a list then supplies the month and
 * template and loads the matching pay sets. The caller may add or remove some before the run. The
 * month and template members steer both the loading and later additions by hand.
 */
#include "payroll/generators/core.h"
#include "payroll/generators/generators.h"
#include "payroll/generators/paysets.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace payroll::generators {

namespace {

using com::ComPtr;
using com::Variant;

class CCoGeneratorWyplat3 : public GeneratorBaseObject<IGeneratorWyplat3, IGeneratorWyplat_Base, IGeneratorWyplat_Wyp,
                                                        IGeneratorWyplat_FromZP> {
 public:
  // IGeneratorWyplat_Base
  HRESULT putref_Instance(IUnknown* instance) override {
    // The payroll period is read when the list is chosen.
    return com::guard([&]() -> HRESULT {
      HRESULT hr = AttachConnection(instance);
      if (FAILED(hr)) return hr;
      paySets_.Prepare();
      return S_OK;
    });
  }
  HRESULT put_IdListyPlac(LONG id) override;
  HRESULT Generate(VARIANT_BOOL, IUnknown* report) override;
  HRESULT GetListNumber(BSTR* number) override { return GiveListNumber(number); }

  // IGeneratorWyplat_FromZP
  HRESULT GetPaySets(IUnknown** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // Reading needs a chosen list, while adding and removing need only the prepared table. After
    // list id 0 this returns E_FAIL, with the out-pointer already set to null.
    if (!Ready(true, true)) return E_FAIL;
    return paySets_.Give(out);
  }
  HRESULT AddPaySet(LONG id, VARIANT_BOOL onlyIfFree) override {
    if (!Ready(true, false) || !connection_) return E_FAIL;
    return paySets_.Add(*connection_, ContractSource::Table, id, onlyIfFree != VARIANT_FALSE, month_, templateId_);
  }
  HRESULT LoadPaySets(VARIANT_BOOL) override {
    if (!Ready(true, false) || !connection_) return E_FAIL;
    return paySets_.Load(*connection_, ContractSource::Table, instance_.get(), month_, templateId_);
  }
  HRESULT RemovePaySet(LONG id) override {
    if (!Ready(true, false)) return E_FAIL;
    return paySets_.Remove(id);
  }
  HRESULT RemoveAllPaySets() override {
    if (!Ready(true, false)) return E_FAIL;
    return paySets_.RemoveAll();
  }

 private:
  // Each flag adds a condition to being attached: a prepared table, then a list id of at least 1.
  // With id 0 kept, Ready(true, false) can hold while Ready(true, true) does not.
  bool Ready(bool prepared, bool listChosen) const {
    if (!instance_) return false;
    if (prepared && !paySets_.Prepared()) return false;
    return !listChosen || listId_ >= 1;
  }
  HRESULT LoadListPaySets();

  PaySetTable paySets_;
};

HRESULT CCoGeneratorWyplat3::put_IdListyPlac(LONG id) {
  HRESULT hr = ChooseExistingList(id);
  // A refused list loads no pay sets, and an id of 0 or less names no list to load from.
  if (FAILED(hr) || id <= 0) return hr;
  if (FAILED(hr = LoadListPaySets())) return KeepRefusal(hr);
  return hr;
}

HRESULT CCoGeneratorWyplat3::LoadListPaySets() {
  if (!Ready(false, false)) return E_FAIL;
  const std::wstring date = SqlOkDateW(month_);
  // In SQL a comparison with = NULL matches no row, so a list without a template needs Is Null to
  // find the pay sets that have none.
  const std::wstring templ =
      templateId_.vt == VT_I4 ? L"=" + std::to_wstring(templateId_.lVal) : std::wstring(L" Is Null");
  // A payout on whichever list of the same calendar month rules a pay set out. DateDiff by MONTH
  // ignores the day: 1 March and 31 March differ by 0.
  const std::wstring sql =
      L"SELECT plb_UmowaZestaw.*, up_Numer, pr_Pracownik.pr_Nazwisko+' '+pr_Imie AS Pracownik FROM plb_UmowaZestaw "
      L"INNER JOIN plb_Umowa ON upz_IdUmowy=up_Id INNER JOIN pr_Pracownik ON up_IdPracownika=pr_Id WHERE "
      L"upz_IdSzablonuLP" + templ +
      L" AND NOT EXISTS (  SELECT * FROM plb_Wyplata INNER JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id   WHERE "
      L"wyp_IdZestawu=upz_Id AND DateDiff(MONTH,lp_Miesiac," + date + L")=0 ) AND " +
      ActiveContractCondition(month_);
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  HRESULT hr = OpenRS(connection_.get(), rs.get(), sql);
  if (FAILED(hr)) return hr;
  // A closed recordset has no rows to walk, so this counts as a successful load of nothing.
  if (rs->State() == db::adStateClosed) return S_OK;
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    const LONG id = rs->Fields()->Item(L"upz_Id")->Value().to_long();
    // Pay sets already in the table are skipped. The flag is false because the query has left out
    // those paid in the month, and the result is not checked, so one refusal does not stop the
    // loop.
    if (!paySets_.Has(id)) AddPaySet(id, VARIANT_FALSE);
  }
  return S_OK;
}

HRESULT CCoGeneratorWyplat3::Generate(VARIANT_BOOL, IUnknown* report) {
  if (!Ready(true, true)) return E_FAIL;
  // A list that choosing it refused (approved, before the payroll period)
  // takes no payouts, whoever chose it.
  if (HRESULT refused = ListRefusal(); FAILED(refused)) return refused;
  return RunIntoList(static_cast<IGeneratorWyplat3*>(this), paySets_.rows(), L"Id", 1, GEN_E_NOTHINGTOGENERATE,
                     report);
}

}  // namespace

HRESULT CreateGeneratorWyplat3(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoGeneratorWyplat3>(outer, riid, ppv);
}

}  // namespace payroll::generators
