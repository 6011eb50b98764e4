// The payouts window's print, transfer, e-mail and cash-payout commands.
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/object/rights.h"
#include "host/cashdoc.h"
#include "payroll/payouts/maildlg.h"
#include "payroll/payouts/payouts.h"
#include "payroll/print/payslips.h"
#include "payroll/payouts/pickdlg.h"
#include "payroll/print/listprint.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"

namespace payroll::payouts {

using namespace ids;
using com::ComPtr;
using namespace print;
using com::Variant;

namespace {

// The severity bit is set, so callers that test with FAILED see a failure. OnPrintSummaryPayslips
// both shows it and returns it.
constexpr HRESULT kBlockedByStatus = static_cast<HRESULT>(0x800412C2);

// Midnight on the first of the month; 2024 and 5 give 1 May 2024, the DATE 45413. If the parts are
// refused and d is left alone, the result is 0.
DATE MonthStart(int year, int month) {
  DATE d = 0;
  com::date_from_parts(year, month, 1, 0, 0, 0, &d);
  return d;
}

}  // namespace

// Ties each menu command to its handler. The lambdas drop the handler's HRESULT, so whatever the
// user has to learn must be shown inside the handler.
void CWyplatyQvSvcView::MapPayoutCommands() {
  MapCommand(kPrintPayslip, [this] { OnPrintPayslip(); });
  MapCommand(kPrintTransfer, [this] { OnPrintPayoutTransfer(); });
  MapCommand(kPrintSummaryPayslips, [this] { OnPrintSummaryPayslips(); });
  MapCommand(kPrintPayrollList, [this] { OnPrintPayrollList(); });
  MapCommand(kPrintCashPayrollList, [this] { OnPrintCashPayrollList(); });
  MapCommand(kPrintListPayslips, [this] { OnPrintListPayslips(); });
  MapCommand(kPrintListTransfers, [this] { OnPrintListTransfers(); });
  MapCommand(kPrintListsSummary, [this] { OnPrintListsSummary(); });
  MapCommand(kEmailPayslips, [this] { OnEmailPayslips(); });
  MapCommand(kPrintCashPayoutOfList, [this] { OnPrintCashPayoutOfList(); });
  MapCommand(kPrintCashPayoutOfSelection, [this] { OnPrintCashPayoutOfSelection(); });
  MapCommand(kSetPayoutComment, [this] { OnSetPayoutComment(); });
  MapCommand(kRemovePayoutComment, [this] { OnRemovePayoutComment(); });
  MapCommand(kEditEarlier, [this] { OnEditEarlierPayout(); });
  MapCommand(kEditSickHolidayAmounts, [this] { OnEditSickHolidayAmounts(); });
}

// Shows the outcome of a printed or mailed series. An empty message means there is nothing to
// tell, and without a host instance the report is dropped. The flag changes both the wording and
// the caption.
void CWyplatyQvSvcView::ReportSeries(const SeriesOutcome& outcome, bool mailed) {
  const std::wstring text = outcome.Message(mailed);
  if (text.empty()) return;
  if (auto host = GetInstance())
    host->ShowMessage(com::Bstr(mailed ? L"Wysyłanie odcinków wypłat" : L"Drukowanie odcinków wypłat").get(),
                      com::Bstr(text).get(), GetSafeHwnd());
}

// S_FALSE here means that nothing was started: no selection, a refused right or no connection. The
// selection is tested first, so an empty one raises no question about rights.
HRESULT CWyplatyQvSvcView::OnPrintPayslip() {
  std::vector<LONG> ids;
  if (FAILED(GetContainer().GetSelectedRowIDs(ids)) || ids.empty()) return S_FALSE;
  if (FAILED(CheckOperationRight(GetInstanceUnknown(), kOpPrintPayslip, GetSafeHwnd()))) return S_FALSE;
  // Printing several payslips needs a further right. A single payslip must not ask for it.
  if (ids.size() > 1 && FAILED(CheckPrintRight(GetInstanceUnknown(), kFnPrintSeries, GetSafeHwnd()))) return S_FALSE;
  auto c = GetConnection();
  if (!c) return S_FALSE;
  SeriesOutcome outcome;
  const HRESULT hr = PrintPayslips(GetDataFactory().get(), c.get(), ids, &outcome);
  // Reported whatever hr says, because a series can fail in part. With three payouts of which one
  // has no data, two are printed and the message names the third.
  ReportSeries(outcome, false);
  return hr;
}

HRESULT CWyplatyQvSvcView::OnPrintPayoutTransfer() {
  if (FAILED(CheckOperationRight(GetInstanceUnknown(), kOpPrintTransfer, GetSafeHwnd()))) return S_FALSE;
  // The same mode as in OnPrintListTransfers, which hands over an id list, whereas no ids are
  // passed here.
  return RunBankOperationsDialog(4, L"", false, false);
}

// Prints the summary payslips of a whole month. The selection only supplies the month that the
// dialog proposes, taken from the first selected payout, and the user may change it.
HRESULT CWyplatyQvSvcView::OnPrintSummaryPayslips() {
  if (FAILED(CheckPrintRight(GetInstanceUnknown(), kFnSummaryPayslips, GetSafeHwnd()))) return S_FALSE;
  std::vector<LONG> ids;
  if (FAILED(GetContainer().GetSelectedRowIDs(ids)) || ids.empty()) return S_FALSE;
  auto c = GetConnection();
  if (!c) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    // The left join keeps a payout that has no list. Its month is then NULL, which the VT_DATE
    // test below turns into S_FALSE, as it does for a payout that is gone.
    auto rs = OpenReadOnly(c.get(), L"SELECT lp_Miesiac FROM plb_Wyplata LEFT JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id "
                                  L"WHERE wyp_Id=" + std::to_wstring(ids[0]));
    const Variant month = rs->EndOfFile() ? Variant() : rs->Fields()->Item(LONG{0})->Value();
    com::DateParts p;
    if (month.vt != VT_DATE || !com::parts_from_date(month.date, &p)) return S_FALSE;
    COdcinkiSumaryczneMiesiacDlg dlg(GetInstanceUnknown(), L"Drukuj sumaryczne odcinki wypłat - wybór okresu", p.month,
                                     p.year, this);
    if (dlg.DoModal() != IDOK) return S_FALSE;
    const DATE first = MonthStart(dlg.m_nYear, dlg.m_nMonth);
    ComPtr<IHostPrintComponent> print;
    if (FAILED(MakePrintComponent(GetDataFactory().get(), kDefSummaryPayslips, std::addressof(print)))) return S_FALSE;
    // The flag picks one of two fixed column names, and the other parts joined into the query are
    // integers, so no typed text enters the SQL.
    const std::wstring column = dlg.m_bForMonth ? L"lp_Miesiac" : L"lp_DataWyplaty";
    // Looks at the whole month and not just at the selected payouts. A payout with status 1 on the
    // May list, paid on 10 June, blocks "for May" but not "paid in May", since the second form
    // tests lp_DataWyplaty.
    auto blocked = OpenReadOnly(c.get(), L"SELECT 1 FROM plb_Wyplata LEFT JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id "
                                       L"WHERE wyp_Status>0 AND YEAR(" + column + L")=" + std::to_wstring(dlg.m_nYear) +
                                           L" AND MONTH(" + column + L")=" + std::to_wstring(dlg.m_nMonth));
    if (!blocked->EndOfFile()) {
      ShowError(this, kBlockedByStatus);
      return kBlockedByStatus;
    }
    // The parameters must be in place before Run. The BOOL flags are compared with FALSE so that
    // real booleans are passed.
    if (FAILED(print->SetDateParameter(com::Bstr(L"pMiesiac").get(), first)) ||
        FAILED(print->SetTextParameter(com::Bstr(L"pZaMiesiac").get(), Variant(dlg.m_bForMonth != FALSE))) ||
        FAILED(print->SetTextParameter(com::Bstr(L"pTylkoGlowne").get(), Variant(dlg.m_bMainOnly != FALSE))))
      return S_FALSE;
    return print->Run();
  });
}

// Common path of the three list prints: right, list dialog, print. Callers supply the dialog title
// and the print definition. A cancelled dialog gives S_FALSE without a message, while a failed
// print is shown and returned.
HRESULT CWyplatyQvSvcView::PrintPickedList(const wchar_t* title, LONG definition) {
  if (FAILED(CheckOperationRight(GetInstanceUnknown(), kOpPrintList, GetSafeHwnd()))) return S_FALSE;
  LONG list = 0;
  if (PickPayrollList(title, &list) != S_OK) return S_FALSE;
  const HRESULT hr = print::PrintPayrollList(GetDataFactory().get(), definition, list, 0);
  if (FAILED(hr)) ShowError(this, hr);
  return hr;
}

HRESULT CWyplatyQvSvcView::OnPrintPayrollList() {
  // The print:: qualifier matters: this is the print definition, not the command id of the same
  // name mapped in MapPayoutCommands.
  return PrintPickedList(L"Drukuj listę płac - wybór listy płac", print::kPrintPayrollList);
}
HRESULT CWyplatyQvSvcView::OnPrintCashPayrollList() {
  return PrintPickedList(L"Drukuj kasową listę płac - wybór listy płac", print::kPrintCashPayrollList);
}
HRESULT CWyplatyQvSvcView::OnPrintListPayslips() {
  return PrintPickedList(L"Drukuj odcinki z wypłat - wybór listy płac", print::kPrintPayslips);
}

// Passes on date ranges, not rows: one pass over the grid finds the earliest and latest month and
// pay date of the selected payouts. Payouts of 31 May and 30 June, paid on 10 June and 10 July,
// give months 5/2024 to 6/2024 and those two pay dates. With nothing selected no range is set and
// the print still runs.
HRESULT CWyplatyQvSvcView::OnPrintListsSummary() {
  if (FAILED(CheckOperationRight(GetInstanceUnknown(), kOpPrintList, GetSafeHwnd()))) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    ComPtr<IHostPrintComponent> print;
    com::throw_if_failed(MakePrintComponent(GetDataFactory().get(), kDefListsSummary, std::addressof(print)));
    std::vector<LONG> ids;
    GetContainer().GetSelectedRowIDs(ids);
    CBaseGrid* grid = GetGrid();
    bool any = false;
    DATE monthMin = 0, monthMax = 0, payMin = 0, payMax = 0;
    for (int r = 0; grid && r < grid->GetDataRowCount(); ++r) {
      Variant id;
      if (!grid->GetIdFromRow(r, &id) || id.vt != VT_I4 || std::find(ids.begin(), ids.end(), id.lVal) == ids.end())
        continue;
      Variant month, paid;
      grid->GetValueFromRow(r, L"lp_Miesiac", &month);
      grid->GetValueFromRow(r, L"lp_DataWyplaty", &paid);
      // NAN stands for a missing date, because a 0 would be a valid DATE and would win every
      // minimum.
      const DATE m = month.vt == VT_DATE ? month.date : NAN, d = paid.vt == VT_DATE ? paid.date : NAN;
      // The first matching row seeds all four limits, even with NAN.
      if (!any) {
        monthMin = monthMax = m, payMin = payMax = d, any = true;
        continue;
      }
      // A comparison with NAN is false, so a missing date does not displace a real one. The isnan
      // test covers the reverse case, in which a limit seeded with NAN gives way to the first real
      // date.
      if (m < monthMin || std::isnan(monthMin)) monthMin = m;
      if (m > monthMax || std::isnan(monthMax)) monthMax = m;
      if (d < payMin || std::isnan(payMin)) payMin = d;
      if (d > payMax || std::isnan(payMax)) payMax = d;
    }
    if (any) {
      // Splits a limit into its month or year, with -1 for a missing date. Pay dates have no such
      // mark, so their setters are skipped below instead.
      auto part = [](DATE d, bool year) {
        com::DateParts p;
        if (std::isnan(d) || !com::parts_from_date(d, &p)) return LONG{-1};
        return static_cast<LONG>(year ? p.year : p.month);
      };
      if (!std::isnan(payMin)) com::throw_if_failed(print->SetFirstPayDate(payMin));
      if (!std::isnan(payMax)) com::throw_if_failed(print->SetLastPayDate(payMax));
      com::throw_if_failed(print->SetFirstMonth(part(monthMin, false)));
      com::throw_if_failed(print->SetFirstYear(part(monthMin, true)));
      com::throw_if_failed(print->SetLastMonth(part(monthMax, false)));
      com::throw_if_failed(print->SetLastYear(part(monthMax, true)));
    }
    return print->Run();
  });
}

HRESULT CWyplatyQvSvcView::OnPrintListTransfers() {
  if (FAILED(CheckOperationRight(GetInstanceUnknown(), kOpPrintListTransfers, GetSafeHwnd()))) return S_FALSE;
  LONG list = 0;
  if (PickPayrollList(L"Drukuj przelewy - wybór listy płac", &list) != S_OK) return S_FALSE;
  auto c = GetConnection();
  if (!c) return S_FALSE;
  std::wstring ids;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    // Only payouts with an amount to transfer are taken; for amounts 3000, 3100 and 0 the first
    // two ids go on.
    auto rs = OpenReadOnly(c.get(), L"SELECT wyp_Id FROM plb_Wyplata\nINNER JOIN plb_ListaPlac ON lp_Id = wyp_IdListyPlac\n"
                                  L"WHERE lp_Id = " + std::to_wstring(list) + L" AND wyp_Przelew > 0 \n");
    for (; !rs->EndOfFile(); rs->MoveNext()) ids += rs->Fields()->Item(LONG{0})->Value().to_wstring() + L", ";
    return S_OK;
  });
  if (FAILED(hr)) {
    ShowError(this, hr);
    return hr;
  }
  // Must come before the brackets are added, or a list without transfers would open the bank
  // dialog with "()".
  if (ids.empty()) return S_FALSE;
  // Cuts the trailing comma and blank: "100, 101, " becomes "(100, 101)".
  ids = L"(" + ids.substr(0, ids.size() - 2) + L")";
  return RunBankOperationsDialog(4, ids, false, false);
}

HRESULT CWyplatyQvSvcView::OnEmailPayslips() {
  std::vector<LONG> ids;
  if (FAILED(GetContainer().GetSelectedRowIDs(ids)) || ids.empty()) return S_FALSE;
  auto c = GetConnection();
  if (!c) return S_FALSE;
  std::vector<std::wstring> addresses;
  if (FAILED(ReadPayslipAddresses(c.get(), ids, &addresses))) return S_FALSE;
  std::vector<LONG> withAddress;
  // Relies on ReadPayslipAddresses giving one entry per id in the same order; an empty entry means
  // no address.
  for (size_t i = 0; i < ids.size(); ++i)
    if (!addresses[i].empty()) withAddress.push_back(ids[i]);
  if (withAddress.empty()) {
    MessageBox(kNoAddressWarning, L"", MB_OK | MB_ICONWARNING);
    return S_FALSE;
  }
  CWyslijDokGrupowoEmailemDlg dlg(this);
  // The dialog shows both numbers, so the user sees before sending how many payouts will be left
  // out.
  dlg.SetCounts(static_cast<LONG>(withAddress.size()), static_cast<LONG>(ids.size()));
  if (dlg.DoModal() != IDOK) return S_FALSE;
  PayslipMail mail;
  mail.subject = dlg.GetSubject();
  mail.body = dlg.GetBody();
  mail.sendAutomatically = dlg.GetSendAutomatically();
  mail.addDocumentNumber = dlg.GetAddDocumentNumber();
  mail.addEmployeeName = dlg.GetAddEmployeeName();
  SeriesOutcome outcome;
  // Only payouts with an address go in, so the total in the report is theirs and not that of the
  // selection.
  const HRESULT hr = EmailPayslips(GetDataFactory().get(), c.get(), withAddress, mail, &outcome);
  ReportSeries(outcome, true);
  return hr;
}

HRESULT CWyplatyQvSvcView::OnPrintCashPayoutOfList() {
  LONG list = 0;
  if (PickPayrollList(L"Drukuj wypłatę z kasy - wybór listy płac", &list) != S_OK) return S_FALSE;
  return PrintCashPayout(L"lp_Id = " + std::to_wstring(list) + L" AND wyp_DoReki > 0");
}

HRESULT CWyplatyQvSvcView::OnPrintCashPayoutOfSelection() {
  if (!HasChosenRows()) return S_FALSE;
  // The test above comes first, so the id list is built only when there are rows to put into it.
  return PrintCashPayout(L" wyp_Id in " + GetSelectedIdsList() + L" AND wyp_DoReki > 0");
}

// Prints one cash document per payout that meets the condition, in order of payout id. An error at
// one payout leaves the loop, so the later ones are not printed.
HRESULT CWyplatyQvSvcView::PrintCashPayout(const std::wstring& condition) {
  auto c = GetConnection();
  if (!c) return S_FALSE;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    // The condition is the window's own, built from ids.
    auto rs = OpenReadOnly(c.get(), L"SELECT wyp_Id, wyp_DoReki FROM plb_Wyplata INNER JOIN plb_ListaPlac ON lp_Id = "
                                  L"wyp_IdListyPlac WHERE " + condition + L" ORDER BY wyp_Id");
    // Tested before the print component is made, so an empty result creates nothing.
    if (rs->EndOfFile()) return S_FALSE;
    ComPtr<IHostPrintComponent> print;
    com::throw_if_failed(MakePrintComponent(GetDataFactory().get(), kDefCashDocument, std::addressof(print)));
    // Asks for exactly S_OK; a success code such as S_FALSE also means that no series is running.
    if (print->StartSeries() != S_OK) return S_FALSE;
    // floor drops the time of day. The date is read once, so documents printed across midnight
    // still agree.
    const DATE today = std::floor(com::local_now());
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      Variant amount = rs->Fields()->Item(LONG{1})->Value();
      // Converts the amount in place to currency, the type SetAmount is given. A NULL cannot reach
      // this line, since both callers ask for wyp_DoReki > 0.
      com::throw_if_failed(VariantChangeType(&amount, &amount, 0, VT_CY));
      ComPtr<IHostFinancialDocument> doc;
      // A new document for each payout, so no value is carried over from the one before. It is
      // filled and handed to the print, and no save is called here.
      com::throw_if_failed(CoCreateInstance(CLSID_HostCashDocument, nullptr, CLSCTX_ALL,
                                            iid_of<IHostFinancialDocument>(), doc.put_void()));
      OleRun(doc.get());
      com::throw_if_failed(doc.query<IPtxItem>()->New(GetDataFactory().get(), Variant(int32_t{1})));
      com::throw_if_failed(doc->SetKind(2));
      com::throw_if_failed(doc->SetDirection(1));
      com::throw_if_failed(doc->SetDate(today));
      com::throw_if_failed(doc->SetAmount(amount.cyVal));
      // The item must be set before each PrintInSeries, which prints the item set last.
      com::throw_if_failed(print->SetPrintedItem(doc.get()));
      com::throw_if_failed(print->PrintInSeries());
    }
    return S_OK;
  });
  if (FAILED(hr)) ShowError(this, hr);
  return hr;
}

}  // namespace payroll::payouts
