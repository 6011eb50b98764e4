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
    return com::guard([&]() -> HRESULT {
      HRESULT hr = AttachHost(instance);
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
  bool Ready(bool prepared, bool listChosen) const {
    if (!instance_) return false;
    if (prepared && !paySets_.Prepared()) return false;
    return !listChosen || listId_ >= 1;
  }
  HRESULT ChooseList();
  HRESULT CheckListMonth();
  HRESULT LoadListPaySets();

  PaySetTable paySets_;
  // What choosing the list answered: a run refuses the list it refused.
  HRESULT refusal_ = S_OK;
  std::wstring refusalText_;
};

HRESULT CCoGeneratorWyplat3::put_IdListyPlac(LONG id) {
  listId_ = id;
  refusal_ = S_OK;
  refusalText_.clear();
  if (id <= 0) return S_OK;
  const HRESULT hr = ChooseList();
  if (FAILED(hr)) {
    refusal_ = hr;
    refusalText_ = com::take_error_description();
    return com::set_error_info(hr, refusalText_);
  }
  return hr;
}

HRESULT CCoGeneratorWyplat3::ChooseList() {
  return com::guard([&]() -> HRESULT {
    if (!instance_) return E_FAIL;
    ComPtr<IPtxDataFactory> factory = instance_.query<IPtxDataFactory>();
    if (!factory) return E_NOINTERFACE;
    ComPtr<IUnknown> unk;
    HRESULT hr = factory->GetConnection(unk.put());
    if (FAILED(hr)) return hr;
    connection_ = unk ? unk.query<db::Connection>() : ComPtr<db::Connection>();
    if (!connection_) return E_POINTER;
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    hr = OpenRS(connection_.get(), rs.get(),
                L"SELECT lp_Zatwierdzona, lp_Numer, lp_Miesiac, lp_DataWyplaty, lp_IdDefinicjiLP from plb_listaplac "
                L"WHERE lp_Id=" + std::to_wstring(listId_));
    if (FAILED(hr)) return hr;
    if (rs->State() == db::adStateClosed || rs->EndOfFile())
      return com::set_error_info(E_INVALIDARG, L"Nie ma listy płac o identyfikatorze " + std::to_wstring(listId_) + L".");
    auto f = rs->Fields();
    const Variant approved = f->Item(L"lp_Zatwierdzona")->Value();
    if (!approved.is_empty_or_null() && approved.to_long() != 0)
      return com::set_error_info(GEN_E_LISTAPPROVED, varimo::message_text(GEN_E_LISTAPPROVED));
    const Variant number = f->Item(L"lp_Numer")->Value();
    hasListNumber_ = !number.is_empty_or_null();
    listNumber_ = hasListNumber_ ? number.to_wstring() : L"";
    const Variant month = f->Item(L"lp_Miesiac")->Value();
    month_ = month.is_empty_or_null() ? 0 : month.to_date();
    templateId_ = f->Item(L"lp_IdDefinicjiLP")->Value();
    if (FAILED(hr = CheckListMonth())) return hr;
    return LoadListPaySets();
  });
}

HRESULT CCoGeneratorWyplat3::CheckListMonth() {
  HRESULT hr = ReadPeriod();
  if (FAILED(hr)) return hr;
  DATE first = 0;
  com::date_from_parts(static_cast<int>(period_.year), static_cast<int>(period_.month), 1, 0, 0, 0, &first);
  if (!period_.switchA && period_.switchB && MonthEnd(month_) < MonthEnd(first))
    return com::set_error_info(GEN_E_LISTBEFOREPERIOD, varimo::message_text(GEN_E_LISTBEFOREPERIOD));
  currentMonth_ = IsCurrentPayrollMonth(period_, month_);
  return S_OK;
}

HRESULT CCoGeneratorWyplat3::LoadListPaySets() {
  if (!Ready(false, false)) return E_FAIL;
  const std::wstring date = SqlOkDateW(month_);
  const std::wstring templ =
      templateId_.vt == VT_I4 ? L"=" + std::to_wstring(templateId_.lVal) : std::wstring(L" Is Null");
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
  if (rs->State() == db::adStateClosed) return S_OK;
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    const LONG id = rs->Fields()->Item(L"upz_Id")->Value().to_long();
    if (!paySets_.Has(id)) AddPaySet(id, VARIANT_FALSE);
  }
  return S_OK;
}

HRESULT CCoGeneratorWyplat3::Generate(VARIANT_BOOL, IUnknown* reportArgument) {
  if (!Ready(true, true)) return E_FAIL;
  // A list that choosing it refused (approved, before the payroll period)
  // takes no payouts, whoever chose it.
  if (FAILED(refusal_)) return com::set_error_info(refusal_, refusalText_);
  return com::guard([&]() -> HRESULT {
    ComPtr<IWyplatyGenRaport> report;
    HRESULT hr = QueryReport(reportArgument, report);
    if (FAILED(hr)) return hr;
    db::Recordset& sets = paySets_.rows();
    const LONG rows = sets.RecordCount();
    if (rows < 1) return com::set_error_info(GEN_E_NOTHINGTOGENERATE, varimo::message_text(GEN_E_NOTHINGTOGENERATE));
    if (!report) return E_POINTER;
    if (FAILED(hr = report->Inicjuj(instance_.get(), 1, month_))) return hr;
    sets.MoveFirst();
    if (FAILED(hr = PrepareScripts())) return hr;
    RunProgress progress(instance_.get(), L"Generowanie wypłat", rows);
    IUnknown* self = static_cast<IGeneratorWyplat3*>(this);
    // Each payout in a transaction of its own: what was saved stays.
    LONG saved = 0;
    for (; !sets.EndOfFile(); sets.MoveNext()) {
      sourceId_ = sets.Fields()->Item(L"Id")->Value().to_long();
      progress.Step();
      if (FAILED(hr = ReportedPayout(self, report.get(), &saved))) return hr;
    }
    progress.Close();
    return S_OK;
  });
}

}  // namespace

HRESULT CreateGeneratorWyplat3(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoGeneratorWyplat3>(outer, riid, ppv);
}

}  // namespace payroll::generators
