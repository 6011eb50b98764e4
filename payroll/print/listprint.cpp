/*
 * Prints a payroll list or a period report through the host's print component and starts the
 * payout generation wizard. Both print entries share one preparation, which creates the component,
 * deals with payouts of a wrong status and fills in the list's header; a period report to a file
 * skips it, as it needs no list. Helpers throw on a failed call, and the exported functions turn
 * that into an HRESULT at their border. The component gets the host, then the kind, then its
 * parameters, and prints last.
 */
#include "payroll/print/listprint.h"

#include <string>

#include "base/object/connection.h"
#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/itf.h"
#include "payroll/components/probes.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/object.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"
#include "platform/db/ado.h"
#include "platform/ui/dialog.h"

namespace payroll::print {

using com::ComPtr;
using com::Variant;

namespace {

// S_FALSE and other success codes pass unnoticed; call it inside HR_TRY, since it throws.
void check(HRESULT hr) {
  if (FAILED(hr)) com::throw_error(hr);
}

ComPtr<IHostPrintComponent> MakePrintComponent(IUnknown* host, LONG kind) {
  ComPtr<IHostPrintComponent> print;
  check(CoCreateInstance(components::CLSID_HostPrint, nullptr, CLSCTX_ALL, iid_of<IHostPrintComponent>(),
                         print.put_void()));
  check(print->SetDataFactory(host));
  check(print->SelectDefinition(kind));
  return print;
}

// An empty or NULL column becomes 0, which is then sent as the date; a value that cannot be
// converted to a date throws.
DATE AsDate(const Variant& v) {
  if (v.is_empty_or_null()) return 0;
  Variant d;
  check(VariantChangeType(&d, &v, 0, VT_DATE));
  return d.date;
}

DATE FirstOfMonth(DATE d) {
  com::DateParts p;
  if (!com::parts_from_date(d, &p)) com::throw_error(E_INVALIDARG, L"Nieprawidłowa data okresu.");
  DATE out = 0;
  com::date_from_parts(p.year, p.month, 1, 0, 0, 0, &out);
  return out;
}

// Takes the length of the month of that very year, so February 2024 ends on the 29th; the result
// is midnight at the start of the last day.
DATE LastOfMonth(DATE d) {
  com::DateParts p;
  if (!com::parts_from_date(d, &p)) com::throw_error(E_INVALIDARG, L"Nieprawidłowa data okresu.");
  DATE out = 0;
  com::date_from_parts(p.year, p.month, com::days_in_month(p.year, p.month), 0, 0, 0, &out);
  return out;
}

// Counts VARIANT_TRUE (-1) alone as set: a caller passing 1 gets false.
Variant Flag(VARIANT_BOOL b) { return Variant(b == VARIANT_TRUE); }

}  // namespace

HRESULT PreparePayrollListPrint(ComPtr<IHostPrintComponent>& out, IUnknown* host, LONG kind, LONG listId) {
  out.reset();
  HR_TRY
    if (!host) com::throw_error(E_POINTER);
    // The component comes before the status check, so if it cannot be created the user is not
    // asked for nothing.
    ComPtr<IHostPrintComponent> print = MakePrintComponent(host, kind);
    ComPtr<db::Connection> c = pavento::RequireFactoryConnection(host);
    bool wrong = false;
    check(ListHasPayoutsWithStatus(c.get(), listId, &wrong));
    if (wrong) {
      auto rs = c->Execute(L"SELECT gp_BlokujWydrukUjemnejWyplaty FROM plb_Parametr");
      // No parameter row or a NULL in it means the print is not blocked, and the user is asked
      // instead.
      const Variant blocked = rs->EndOfFile() ? Variant() : rs->Fields()->Item(LONG{0})->Value();
      if (!blocked.is_empty_or_null() && blocked.to_bool()) return kPrintBlocked;
      if (::ui::ShowMessageBox(nullptr, kWrongStatusQuestion, L"", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return S_FALSE;
    }
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(L"SELECT * FROM vwPavCRListaPlac WHERE ID_LP = " + std::to_wstring(listId), c.get(), db::adOpenStatic,
             db::adLockReadOnly);
    check(print->SetObjectId(listId));
    if (rs->EndOfFile()) com::throw_error(E_FAIL, L"Nie znaleziono listy płac do wydruku.");
    auto f = rs->Fields();
    check(print->SetTextParameter(com::Bstr(L"pNazwaLP").get(), f->Item(L"TYTUL")->Value()));
    check(print->SetTextParameter(com::Bstr(L"pNumerLP").get(), f->Item(L"NUMER")->Value()));
    check(print->SetDateParameter(com::Bstr(L"pMiesiac").get(), AsDate(f->Item(L"MIESIAC")->Value())));
    check(print->SetDateParameter(com::Bstr(L"pDataWyplaty").get(), AsDate(f->Item(L"DATA_WYPLATY")->Value())));
    // out is filled in at the very end, so after a failure, a refusal or a blocked print the
    // caller holds no half-prepared component.
    out = std::move(print);
    return S_OK;
  HR_CATCH
}

HRESULT PrintPayrollList(IUnknown* host, LONG kind, LONG listId, LONG definitionId) {
  ComPtr<IHostPrintComponent> print;
  const HRESULT hr = PreparePayrollListPrint(print, host, kind, listId);
  // Compares with S_OK rather than testing for failure, because a declined print returns the
  // success code S_FALSE and must not run.
  if (hr != S_OK) return hr;
  HR_TRY
    if (definitionId != 0) check(print->ChooseDefinition(definitionId));
    check(print->Run());
    return S_OK;
  HR_CATCH
}

HRESULT PrintPayrollListToFile(IUnknown* host, const ListaPlacWydrParams& params, const VARIANT& listId,
                               BSTR file) {
  HR_TRY
    if (!host) com::throw_error(E_POINTER);
    if (!file || !*file) com::throw_error(E_INVALIDARG, L"Nie podano pliku wydruku.");
    const LONG kind = params.lWzorzecTyp;
    ComPtr<IHostPrintComponent> print;
    if (kind == kPrintPeriodReport) {
      print = MakePrintComponent(host, kind);
    } else {
      const Variant id(listId);
      const HRESULT hr = PreparePayrollListPrint(print, host, kind, id.is_empty_or_null() ? 0 : id.to_long());
      // Asked from automation too: a declined or blocked print is a failure
      // with its reason, not a success without the file.
      if (hr == S_FALSE) com::throw_error(E_ABORT, L"Wydruk listy płac został przerwany przez użytkownika.");
      if (hr == kPrintBlocked)
        com::throw_error(kPrintBlocked,
                         L"Wydruk zablokowany: lista płac zawiera wypłaty o nieprawidłowym statusie.");
      if (FAILED(hr)) return hr;
    }
    // A definition given in another type, such as the text "12", is passed over and the component
    // keeps its own choice.
    if (params.vWzorzecId.vt == VT_I4) check(print->SelectDefinitionForKind(kind, params.vWzorzecId.lVal));
    check(print->SetPrintDate(params.dtDataWydruku));
    if (kind == kPrintCashPayrollList)
      check(print->SetParameter(com::Bstr(L"pBool").get(), Flag(params.vbDrukujPracZeroKwota)));
    if (kind == kPrintPeriodReport) {
      DATE from = params.dtOd, to = params.dtDo;
      check(print->SetParameter(com::Bstr(L"pWedlugDatyWyplaty").get(), Flag(params.vbSelWgDatyWyplaty)));
      // Without the pay date the range counts in whole months: 2024-03-15 to 2024-04-20 becomes
      // 2024-03-01 to 2024-04-30.
      if (params.vbSelWgDatyWyplaty == VARIANT_FALSE) {
        from = FirstOfMonth(from);
        to = LastOfMonth(to);
      }
      check(print->SetParameter(com::Bstr(L"pDataOd").get(), Variant::from_date(from)));
      check(print->SetParameter(com::Bstr(L"pDataDo").get(), Variant::from_date(to)));
    }
    check(print->PrintToFile(file));
    return S_OK;
  HR_CATCH
}

HRESULT RunPayoutGenerationWizard(IUnknown* host, LONG mode) {
  // Leaves before the host is checked, so an unknown mode succeeds even with a null host.
  if (mode != 0 && mode != 2 && mode != 9) return S_OK;
  HR_TRY
    if (!host) com::throw_error(E_POINTER);
    Variant templ, paySet;
    LONG skin = -1;
    if (mode == 9) {
      const HRESULT allowed = QueryOperationAllowed(host, 28);
      if (allowed < 0) return allowed;
      skin = QuerySkin(host, 30010, -1);
    } else {
      skin = QuerySkin(host, mode == 0 ? 30010 : 30011, -1);
      ComPtr<IPayrollTemplateChoice> choice;
      const HRESULT made = CoCreateInstance(mode == 0 ? CLSID_SzablonLpWybor : CLSID_SzablonLpZpWybor, nullptr,
                                            CLSCTX_ALL, iid_of<IPayrollTemplateChoice>(), choice.put_void());
      if (FAILED(made)) com::throw_error(made, L"Wybór szablonu listy płac jest niedostępny.");
      // A null pay set pointer tells the choice that no pay set is wanted; both variants stay
      // empty in mode 9, which never gets here.
      const HRESULT chosen = choice->Choose(host, &templ, mode == 2 ? &paySet : nullptr);
      // Cancelling is no error for the caller, so S_FALSE becomes S_OK and the wizard is not
      // created.
      if (chosen != S_OK) return SUCCEEDED(chosen) ? S_OK : chosen;
    }
    ComPtr<IWyplatyGenWizard> wizard;
    const HRESULT made = CoCreateInstance(CLSID_WyplatyGenSheet, nullptr, CLSCTX_ALL, iid_of<IWyplatyGenWizard>(),
                                          wizard.put_void());
    if (FAILED(made)) com::throw_error(made, L"Kreator generowania wypłat jest niedostępny.");
    check(wizard->Init(host, mode, templ, paySet, skin));
    LONG result = 0;
    check(wizard->Show(&result));
    return S_OK;
  HR_CATCH
}

}  // namespace payroll::print
