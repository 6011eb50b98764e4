/*
 * Makes payroll lists for one month from the ticked list templates, with the due contract pay sets
 * of each as payouts. Attaching the host comes first: it sets a default month and loads the
 * templates into a recordset that the caller shares and ticks. Generate then checks the right, the
 * report and the ticks, queries the pay sets in template order and hands them to Run. Run
 * publishes the current list, template and pay set in members, since the payouts and the report
 * read them back from the generator. Each list has a transaction of its own.
 */
#include "base/object/rights.h"
#include "payroll/components/probes.h"
#include "payroll/generators/core.h"
#include "payroll/generators/generators.h"
#include "payroll/lists/faces.h"
#include "platform/com/datetime.h"
#include "platform/db/transaction.h"
#include "varimo/dates.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace payroll::generators {

namespace {

using com::ComPtr;
using com::Variant;

// The right to add payroll lists and payouts collectively.
constexpr LONG kCollectiveGenerationRight = 28;


class CCoGeneratorWyplat0 : public GeneratorObject<IGeneratorWyplat0, IGeneratorWyplat_Base, IGeneratorWyplat_LP,
                                                    IGeneratorWyplat_FromZP> {
 public:
  // The recordset stays closed until the first LoadTemplates defines its fields and opens it;
  // Ready relies on that to tell an attached generator from a fresh one.
  CCoGeneratorWyplat0() : templates_(db::Recordset::Create()) { templates_->CursorLocation(db::adUseClient); }

  // IGeneratorWyplat_Base
  HRESULT putref_Instance(IUnknown* instance) override {
    return com::guard([&]() -> HRESULT {
      HRESULT hr = AttachHost(instance);
      if (FAILED(hr)) return hr;
      // The host must be attached before this, as the period and the connection are used from here
      // on. Attaching again with the same month gives S_FALSE, which is no failure, so the
      // templates are still reloaded.
      if (FAILED(hr = put_Miesiac(DefaultMonth(period_)))) return hr;
      return LoadTemplates();
    });
  }
  HRESULT Generate(VARIANT_BOOL, IUnknown* report) override;
  HRESULT GetListNumber(BSTR* number) override { return GiveListNumber(number); }

  // IGeneratorWyplat0
  HRESULT put_Miesiac(DATE month) override {
    if (!ValidDate(month)) return E_INVALIDARG;
    // A month_ of 0 means none set yet. The comparison is on the exact date, so another day of the
    // held month is taken as a new value.
    if (month_ != 0 && month_ == month) return S_FALSE;
    currentMonth_ = IsCurrentPayrollMonth(period_, month);
    month_ = month;
    return S_OK;
  }
  HRESULT get_Szablony(IUnknown** out) override {
    if (!Ready()) return E_FAIL;
    if (!out) return E_INVALIDARG;
    // Hands out the live recordset, not a copy: a tick the caller writes into Wybrany is what
    // Generate reads.
    return templates_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  }
  HRESULT put_SzablonZaznaczony(LONG, VARIANT_BOOL) override { return Ready() ? S_OK : E_FAIL; }
  HRESULT UstawMiesiac(LONG year, LONG month) override {
    if (!Ready()) return E_FAIL;
    if (month < 1 || month > 12 || year < 1900 || year > 9999) return E_INVALIDARG;
    DATE first = 0;
    com::date_from_parts(static_cast<int>(year), static_cast<int>(month), 1, 0, 0, 0, &first);
    return com::guard([&]() -> HRESULT {
      // The last day is stored, so 2025 and 2 give 28 February 2025. S_FALSE for the month already
      // held goes on to the reload, which puts the ticks back to their defaults.
      HRESULT hr = put_Miesiac(MonthEnd(first));
      if (FAILED(hr)) return hr;
      return LoadTemplates();
    });
  }

 private:
  bool Ready() const { return instance_ && templates_->State() != db::adStateClosed; }
  HRESULT LoadTemplates();
  LONG CountSelectedTemplates();
  HRESULT FillListFromTemplate(IUnknown* list, db::Recordset& row);
  HRESULT Run(IWyplatyGenRaport* report, db::Recordset& sets);

  ComPtr<db::Recordset> templates_;
};

HRESULT CCoGeneratorWyplat0::LoadTemplates() {
  // Empties the open recordset row by row instead of replacing it, so pointers given out by
  // get_Szablony stay good after a change of month. A deleted row stays current until MoveNext
  // leaves it.
  if (templates_->State() != db::adStateClosed) {
    if (templates_->RecordCount() > 0) {
      templates_->MoveFirst();
      while (!templates_->EndOfFile()) {
        templates_->Delete(db::adAffectCurrent);
        templates_->MoveNext();
      }
    }
  } else {
    auto f = templates_->Fields();
    f->Append(L"Id", db::adInteger, 0, 68);
    f->Append(L"Wybrany", db::adBoolean, 0, 68);
    f->Append(L"Nazwa", db::adVarChar, 51, 68);
    f->Append(L"Opis", db::adVarChar, 256, 68);
    f->Append(L"Kategoria", db::adVarChar, 51, 68);
    templates_->Open();
  }
  const std::wstring day = SqlOkDateW(GetDateOnly(GDO_MONTH_FIRST, month_));
  // A template is listed only if at least one of its pay sets is paid in the month and has an
  // active contract. It starts unticked when a list made from it already exists in that calendar
  // month; the outer join keeps templates without a category.
  const std::wstring sql =
      L"SELECT slp_Id AS Id, CASE WHEN (EXISTS (SELECT * FROM plb_ListaPlac WHERE lp_IdDefinicjiLP=slp_Id AND "
      L"DateDiff(month,lp_Miesiac," + day + L")=0)) THEN 0 ELSE 1 END AS Wybrany, slp_Nazwa AS Nazwa, slp_Opis AS Opis, "
      L"kat_Nazwa AS Kategoria FROM plb_SzablonLP LEFT OUTER JOIN sl_Kategoria ON slp_IdKategorii=kat_Id"
      L" WHERE EXISTS (SELECT * FROM plb_UmowaZestaw INNER JOIN vwPavUmowy ON upz_IdUmowy=up_Id WHERE "
      L"upz_IdSzablonuLP=slp_Id AND " + PaidInMonthCondition(month_) + L" AND " + ActiveContractCondition(month_) +
      L") ORDER BY slp_Nazwa";
  ComPtr<db::Recordset> source = db::Recordset::Create();
  source->CursorLocation(db::adUseClient);
  HRESULT hr = OpenRS(connection_.get(), source.get(), sql);
  if (FAILED(hr)) return hr;
  auto in = source->Fields();
  auto out = templates_->Fields();
  for (; !source->EndOfFile(); source->MoveNext()) {
    templates_->AddNew();
    out->Item(L"Wybrany")->Value(Variant(in->Item(L"Wybrany")->Value().to_long() == 1));
    for (const wchar_t* name : {L"Id", L"Nazwa", L"Opis", L"Kategoria"}) out->Item(name)->Value(in->Item(name)->Value());
    templates_->Update();
  }
  if (templates_->RecordCount() > 0) templates_->MoveFirst();
  return S_OK;
}

LONG CCoGeneratorWyplat0::CountSelectedTemplates() {
  LONG n = 0;
  // The caller may be standing on a row of the shared recordset, so its place is kept and
  // restored. At either end, or with no rows, there is no row to mark and the cursor is left at
  // the end.
  const Variant place = !templates_->EndOfFile() && !templates_->BOF() ? templates_->Bookmark() : Variant();
  if (templates_->RecordCount() > 0) templates_->MoveFirst();
  for (; !templates_->EndOfFile(); templates_->MoveNext()) {
    const Variant v = templates_->Fields()->Item(L"Wybrany")->Value();
    if (!v.is_empty_or_null() && v.to_long() != 0) ++n;
  }
  if (!place.is_empty_or_null()) templates_->Bookmark(place);
  return n;
}

// Expects row to stand on a pay set of the wanted template: the slp_ columns come from the join in
// Generate. The first setter that fails ends the filling.
HRESULT CCoGeneratorWyplat0::FillListFromTemplate(IUnknown* list, db::Recordset& row) {
  return com::guard([&]() -> HRESULT {
    auto f = row.Fields();
    auto code = [&](const wchar_t* column) {
      const Variant v = f->Item(column)->Value();
      return v.is_empty_or_null() ? LONG{0} : v.to_long();
    };
    // The pay date is worked out first because the other two are counted from it, not from the
    // month. With codes 10, 115 and 120 in March 2025 they come to 10 March, 15 April and 20
    // April. A null code counts as 0, the month's last day.
    const DATE pay = DateFromDayCode(month_, code(L"slp_DataWyplaty"));
    const DATE contributions = DateFromDayCode(pay, code(L"slp_DataPrzekazaniaSkladek"));
    const DATE advances = DateFromDayCode(pay, code(L"slp_DataPrzekazaniaZaliczek"));
    ComPtr<IListaPlacDane> d = ComPtr<IUnknown>(list).query<IListaPlacDane>();
    if (!d) return E_NOINTERFACE;
    com::throw_if_failed(d->put_Miesiac(month_));
    com::throw_if_failed(d->put_DataWyplaty(pay));
    com::throw_if_failed(d->put_DataZaliczek(advances));
    com::throw_if_failed(d->put_DataSkladek(contributions));
    com::throw_if_failed(d->put_Tytul(com::Bstr(L"(auto)").get()));
    com::throw_if_failed(d->put_Numer(com::Bstr(L"(auto)").get()));
    com::throw_if_failed(d->put_Automatyczna(VARIANT_TRUE));
    com::throw_if_failed(d->put_IdDefinicjiLP(f->Item(L"slp_Id")->Value()));
    com::throw_if_failed(d->put_IdKategorii(f->Item(L"slp_IdKategorii")->Value()));
    com::throw_if_failed(d->put_NumerujAutomatycznie(1));
    com::throw_if_failed(d->put_NazywajAutomatycznie(1));
    return S_OK;
  });
}

HRESULT CCoGeneratorWyplat0::Generate(VARIANT_BOOL, IUnknown* reportArgument) {
  if (!instance_) return E_FAIL;
  return com::guard([&]() -> HRESULT {
    if (FAILED(QueryOperationAllowed(instance_.get(), kCollectiveGenerationRight))) return com::set_error_info(GEN_E_RIGHTREFUSED, varimo::message_text(GEN_E_RIGHTREFUSED));
    if (!Ready()) return E_FAIL;
    ComPtr<IWyplatyGenRaport> report;
    HRESULT hr = QueryReport(reportArgument, report);
    if (FAILED(hr)) return hr;
    // Counted before Inicjuj, so a run with nothing ticked leaves the report's rows as they were;
    // it also keeps the In list below from being empty.
    if (CountSelectedTemplates() < 1) return com::set_error_info(GEN_E_NOTHINGTOGENERATE, varimo::message_text(GEN_E_NOTHINGTOGENERATE));
    if (!report) return E_POINTER;
    if (FAILED(hr = report->Inicjuj(instance_.get(), 0, month_))) return hr;

    std::wstring ids;
    const Variant ticked(true);
    if (FAILED(hr = BuildIdListFromRecordset(templates_.get(), &ids, L"Id", L"Wybrany", &ticked))) return hr;
    // The month and contract conditions are applied again, because pay sets may have changed since
    // the templates were loaded. Sorting by template first is essential: Run starts a new list
    // whenever the template id changes.
    const std::wstring sql =
        L"SELECT plb_UmowaZestaw.*, up_Numer, ZatrudnienieKrotkie AS Zatrudnienie, pr_Pracownik.pr_Nazwisko+' '+pr_Imie "
        L"AS Pracownik, plb_SzablonLP.* FROM plb_UmowaZestaw INNER JOIN plb_SzablonLP ON upz_IdSzablonuLP=slp_Id INNER "
        L"JOIN vwPavUmowy ON upz_IdUmowy=up_Id INNER JOIN pr_Pracownik ON up_IdPracownika=pr_Pracownik.pr_Id WHERE "
        L"(upz_IdSzablonuLP In " + ids + L") AND " + PaidInMonthCondition(month_) + L" AND " +
        ActiveContractCondition(month_) + L" ORDER BY upz_IdSzablonuLP, Zatrudnienie";
    ComPtr<db::Recordset> sets = db::Recordset::Create();
    sets->CursorLocation(db::adUseClient);
    if (FAILED(hr = OpenRS(connection_.get(), sets.get(), sql))) return hr;
    if (sets->State() == db::adStateClosed || sets->EndOfFile()) return com::set_error_info(GEN_E_NOTHINGTOGENERATE, varimo::message_text(GEN_E_NOTHINGTOGENERATE));
    // Scripts are prepared once for the whole run and before the first list, so a failure here
    // leaves no list behind.
    if (FAILED(hr = PrepareScripts())) return hr;
    return Run(report.get(), *sets);
  });
}

HRESULT CCoGeneratorWyplat0::Run(IWyplatyGenRaport* report, db::Recordset& sets) {
  // Going to the last row and back makes sure the whole result is fetched before its rows are
  // counted.
  sets.MoveLast();
  sets.MoveFirst();
  const LONG n = sets.RecordCount();
  RunProgress progress(instance_.get(), L"Generowanie wypłat", n + 1);
  IUnknown* self = static_cast<IGeneratorWyplat0*>(this);
  auto base = static_cast<IGeneratorWyplat_Base*>(this);
  auto f = sets.Fields();
  while (!sets.EndOfFile()) {
    db::TransactionScope scope(*connection_);
    // Cleared so that a list that fails cannot leave the id of the one before it; the payouts
    // below are made only for an id above 0.
    listId_ = 0;
    templateId_ = f->Item(L"upz_IdSzablonuLP")->Value();
    const LONG templateId = templateId_.to_long();
    progress.Step();
    const HRESULT listResult =
        MakeList([&](IUnknown* list) { return FillListFromTemplate(list, sets); }, false);
    // A list that failed before the numbering gave it a number is named by
    // its template.
    if (FAILED(listResult) && (!hasListNumber_ || listNumber_ == L"(auto)")) {
      const Variant name = f->Item(L"slp_Nazwa")->Value();
      listNumber_ = name.is_empty_or_null() ? L"" : name.to_wstring();
      hasListNumber_ = true;
    }
    HRESULT hr = report->DodajLP(base, listResult);
    if (FAILED(hr)) return hr;
    LONG saved = 0;
    // Walks the template's rows even when its list failed, as this is what brings the cursor to
    // the next template.
    while (!sets.EndOfFile() && f->Item(L"slp_Id")->Value().to_long() == templateId) {
      progress.Step();
      if (listId_ > 0) {
        // Set before the payout is made, which asks the generator for its pay set. A payout that
        // fails is put in the report and not counted in saved; the run goes on.
        sourceId_ = f->Item(L"upz_Id")->Value().to_long();
        if (FAILED(hr = ReportedPayout(self, report, &saved))) return hr;
      }
      sets.MoveNext();
    }
    // With saved at 0 the list is rolled back and its report row changed; one saved payout is
    // enough to commit it.
    if (FAILED(hr = EndList(scope, report, saved))) return hr;
  }
  progress.Close();
  return S_OK;
}

}  // namespace

HRESULT CreateGeneratorWyplat0(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoGeneratorWyplat0>(outer, riid, ppv);
}

}  // namespace payroll::generators
