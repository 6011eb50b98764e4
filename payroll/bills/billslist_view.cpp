/*
 * Runs the list window of bills for civil-law contracts: it wires menu commands to handlers,
 * builds the row preview and carries out the work on one bill or on a selection. Batch work such
 * as deleting, printing and approving starts from ChosenBills, while the preview and the contract
 * lookup use the current row. The handlers share a pattern: an early S_FALSE when there is nothing
 * to do, then COM work inside com::guard, where the helpers may throw, then a message and the
 * HRESULT. After a bill is created or edited with S_OK, CapBill runs on it, and grid rows are
 * brought up to date through PostAdd, PostEdit and PostDel.
 */
#include <cstdio>
#include <cwchar>
#include <memory>

#include "base/object/rights.h"
#include "base/service/stateguard.h"
#include "host/htmlfile.h"
#include "host/itf/payroll.h"
#include "payroll/bills/bill.h"
#include "payroll/bills/billfilter.h"
#include "payroll/bills/billslist.h"
#include "payroll/bills/cap.h"
#include "payroll/bills/listdata.h"
#include "payroll/components/faces.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/dlg_tips.h"
#include "varimo/errors.h"
#include "varimo/rs_sql.h"

namespace payroll::bills {

using com::ComPtr;
using com::Variant;
namespace cmd = list_ids;

namespace {

// Both queries yield only bill ids and end with a space, so that a condition can be appended
// directly. In the patterns of the table below, %% stands for a literal percent sign: a search for
// 12 turns '%%%s%%' into '%12%', which matches 12 anywhere in the number. The all-null row ends
// the table and must stay last.
const wchar_t* const kByContract =
    L"SELECT DISTINCT ru_Id FROM plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP ON ru_IdUmowy = ucp_Id ";
const wchar_t* const kByNumber = L"SELECT DISTINCT ru_Id FROM plb_RachunekDoUmowyCP ";

// The same two modes find and select.
const varimo::GridFindParam kFind[] = {
    {kByContract, L"ucp_Numer like '%%%s%%'", L"Według numeru umowy cywilnoprawnej",
     L"Wyszukaj według numeru umowy cywilnoprawnej", L"0", L"0"},
    {kByNumber, L"ru_Numer like '%%%s%%'", L"Według numeru rachunku", L"Wyszukaj według numeru rachunku", L"0", L"0"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// A host object made by class id and started.
ComPtr<IUnknown> MakeObject(REFCLSID clsid) {
  ComPtr<IUnknown> object;
  // Throws on failure, so callers run it inside com::guard. CapBill, which has no guard, calls
  // CoCreateInstance itself.
  com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, object.put_void()));
  OleRun(object.get());
  return object;
}

// Asks an object for one of its interfaces and throws if it lacks it. The result holds its own
// reference, so the object may be a temporary that dies at the end of the statement, as in
// Face<...>(MakeObject(...).get()).
template <class Itf>
ComPtr<Itf> Face(IUnknown* object) {
  ComPtr<Itf> face;
  com::throw_if_failed(object->QueryInterface(iid_of<Itf>(), face.put_void()));
  return face;
}

// The format must take exactly two %ld, first the bills done and then the bills chosen; the casts
// to long are there to match them. With 3 and 5, "Usunięto %ld z %ld rachunków." becomes "Usunięto
// 3 z 5 rachunków." The text has to fit in 160 characters with its terminator.
std::wstring Counted(const wchar_t* format, size_t done, size_t of) {
  wchar_t text[160];
  std::swprintf(text, std::size(text), format, static_cast<long>(done), static_cast<long>(of));
  return text;
}

// The first and last day of the day's month, at midnight.
void MonthOf(DATE day, DATE* first, DATE* last) {
  // Splits the day and rebuilds two dates from its year and month, so the time of day is dropped.
  // For 17 February 2024 the results are 1 and 29 February 2024. The last date is the midnight
  // that opens the last day, not the one that closes it.
  com::DateParts p;
  com::parts_from_date(day, &p);
  com::date_from_parts(p.year, p.month, 1, 0, 0, 0, first);
  com::date_from_parts(p.year, p.month, com::days_in_month(p.year, p.month), 0, 0, 0, last);
}

}  // namespace

// Gives the month as two digits, a dot and the year: March 2024 is "03.2024" and November 2024 is
// "11.2024". The leading zero comes from choosing another format for months below 10.
std::wstring MonthText(DATE month) {
  com::DateParts p;
  com::parts_from_date(month, &p);
  wchar_t text[32];
  std::swprintf(text, std::size(text), p.month < 10 ? L"0%ld.%ld" : L"%ld.%ld", static_cast<long>(p.month),
                static_cast<long>(p.year));
  return text;
}

// Builds the summary shown after bills are made from schedules. The first sentence and the count
// of created bills are always there; each further line appears only when its counter or flag is
// set, so a zero adds nothing. One and more than one have separate wordings because the Polish
// noun and verb forms differ.
std::wstring ScheduleMessage(const ScheduleOutcome& o) {
  std::wstring text = L"Wygenerowano rachunki na podstawie harmonogramów.\nLiczba utworzonych rachunków: " +
                      std::to_wstring(o.created);
  if (o.refusedFlatRate == 1)
    text += L"\nNie wygenerowano 1 rachunku ryczałtowego którego kwota przekroczyła limit.";
  else if (o.refusedFlatRate > 1)
    text += L"\nNie wygenerowano " + std::to_wstring(o.refusedFlatRate) +
            L" rachunków ryczałtowych których kwota przekroczyła limit.";
  // The months are read only when the limit flag is set. They are compared as text, so two
  // different days of one month count as the same month: 1 and 31 January 2024 give "miesiącu
  // 01.2024", while January to March gives "miesiącach 01.2024 - 03.2024".
  if (o.limitExceeded) {
    const std::wstring first = MonthText(o.firstMonth), last = MonthText(o.lastMonth);
    text += L"\nWygenerowanie pewnych rachunków spowodowało, że są umowy z rachunkami ryczałtowymi, z których suma "
            L"rachunków w ";
    text += first == last ? L"miesiącu " + first : L"miesiącach " + first + L" - " + last;
    text += L" przekroczyła limit - szczegóły na stronie głównej";
  }
  if (o.capped == 1) text += L"\nKwota 1 rachunku została ograniczona zgodnie z umową.";
  else if (o.capped > 1)
    text += L"\nKwoty " + std::to_wstring(o.capped) + L" rachunków zostały ograniczone zgodnie z umową.";
  return text;
}

// ---- the window ----

CRachunkiQvSvcView::CRachunkiQvSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CWyplatyRachunkiBase(service, site, instance, 1), _Ox2ServiceViewImpl(this) {
  const varimo::StaticGrid& g = BillsListGrid();
  SetGridConfig(g.list, g.columns, g.columnCount, g.tables, g.tableCount, g.configName);
  SetViewConfigName(kBillsViewConfigName);
  GetContainer().SetSummaryGrid(TRUE);
  GetContainer().SetTitle(kBillsCaption);
  SetContextMenu(cmd::kContextMenu, 0, cmd::kEdit);
  // Class index 0 is the bill. DeleteBills and PrintBills create their objects with a literal 0,
  // so the bill has to keep this index.
  SetObjectClass(0, CLSID_CoRachunekDoUmowyCPPQV, Variant::null());
  // Static storage keeps the array alive after the constructor returns.
  static const CLSID refresh[] = {CLSID_HostCivilContract, payouts::CLSID_HostGeneralNotification};
  SetRefreshClasses(refresh);
  SetFilterStateVersion(kBillFilterStateVersion);
  SetFlagSupport(std::make_unique<CUtFlagSupport>(instance, kBillFlagGroup, kBillLockType, CLSID_CoRachunekDoUmowyCPPQV));

  MapCommand(cmd::kPrintTransfers, [this] { OnPrintBillTransfers(); });
  MapCommand(cmd::kBankOperations, [this] { OnAddBankOperations(); });
  MapCommand(cmd::kCashPayouts, [this] { OnAddCashDocuments(); });
  MapCommand(cmd::kListReport, [this] { OnListReport(); });
  MapCommand(cmd::kFromSchedules, [this] { OnBillsFromSchedules(); });
  MapCommand(cmd::kShowEmployee, [this] { OnShowEmployee(); });
  MapCommand(cmd::kShowContract, [this] { OnShowContract(); });
  MapCommand(cmd::kInformer, [this] { OnEmployeeInformer(); });
  MapCommand(cmd::kLabels, [this] { OnEmployeeLabels(); });
  MapCommand(cmd::kApprove, [this] { OnApprove(); });
  MapCommand(cmd::kCancelApproval, [this] { OnCancelApproval(); });
  MapCommand(cmd::kWorkingHours, [this] { OnWorkingHours(); });
  // Enabled only with exactly one bill chosen. OnWorkingHours tests the same condition again, so
  // the two must change together.
  MapUpdateUI(cmd::kWorkingHours, [this](ui::CCmdUI& state) { state.Enable(ChosenBills().size() == 1); });
  // An empty handler: the command is mapped here and deliberately does nothing.
  MapCommand(cmd::kSwallowed, [] {});
  for (UINT id : {cmd::kDelete, cmd::kPrint}) MapUpdateUI(id, [this](ui::CCmdUI& s) { OnUpdateRowCommand(s); });
}

CRachunkiQvSvcView::~CRachunkiQvSvcView() = default;

BOOL CRachunkiQvSvcView::CreateView(ui::CWnd* parent) {
  // Table 2058.
  std::vector<svc::ModuleShortcut> keys = GetShortcuts();
  // These keys are added to the list from GetShortcuts, so the existing ones stay. SetShortcuts
  // runs before the base creates the window.
  keys.push_back({VK_F2, 0, cmd::kFlagSet});
  keys.push_back({VK_F2, 1, cmd::kFlagRemove});
  keys.push_back({'G', 2, cmd::kWorkingHours});
  keys.push_back({'I', 2, cmd::kInformer});
  SetShortcuts(std::move(keys));
  return CWyplatyRachunkiBase::CreateView(parent);
}

std::unique_ptr<CPtxTitleWnd> CRachunkiQvSvcView::CreateTitlePane() { return std::make_unique<CRachDoUCPTitleWnd>(this); }

std::unique_ptr<CPtxFilterDlg> CRachunkiQvSvcView::CreateFilterPane() {
  auto panel = std::make_unique<CRachDoUCPFiltrWnd>(this);
  panel->SetColumns(kContractKindColumn, kCategoryColumn, kBillDateColumn);
  panel->SetConnection(GetConnection());
  // The same version constant goes to SetFilterStateVersion in the constructor, so the flag filter
  // and the view agree on one version.
  panel->Flag().SetFlagSupport(GetFlagSupport(), kBillFilterStateVersion);
  return panel;
}

std::wstring CRachunkiQvSvcView::GetFilterCondition() {
  // The cast gives null when there is no filter pane or it is of another class; the condition is
  // then an empty string.
  auto* panel = dynamic_cast<CRachDoUCPFiltrWnd*>(GetFilterPane());
  return panel ? panel->BuildFilterSql() : std::wstring();
}

const varimo::GridFindParam* CRachunkiQvSvcView::GetFindParameters() { return kFind; }
const varimo::GridFindParam* CRachunkiQvSvcView::GetSelectParameters() { return kFind; }

// Returns the ids of the selected rows. A failed read clears whatever was already collected, so
// callers see either the full selection or an empty one, which they treat as nothing to do. The
// const_cast is needed because the container is reached from a const method.
std::vector<LONG> CRachunkiQvSvcView::ChosenBills() const {
  std::vector<LONG> rows;
  auto& cnt = const_cast<CRachunkiQvSvcView*>(this)->GetContainer();
  if (FAILED(cnt.GetSelectedRowIDs(rows))) rows.clear();
  return rows;
}

void CRachunkiQvSvcView::Inform(const std::wstring& text) { TipMsgBox(this, text, kBillsCaption, MB_ICONINFORMATION); }

// ---- the row preview ----

BOOL CRachunkiQvSvcView::GetRowPreview(VARIANT* document, VARIANT* kind) {
  // Fills both output variants and returns TRUE only if the whole page was built. A missing row,
  // an id that is not VT_I4 or an exception on the way leaves shown at FALSE, and the HRESULT of
  // the guard is not used.
  if (!document || !kind) return FALSE;
  const Variant id = GetCurrentId();
  if (id.vt != VT_I4) return FALSE;
  BOOL shown = FALSE;
  com::guard([&]() -> HRESULT {
    // The employee is joined with LEFT JOIN, so a bill whose contract has no matching employee
    // still gets a preview, with the name parts empty. The contract is an inner join and must
    // exist.
    auto rs = GetConnection()->Execute(
        L"SELECT ru_Numer, ru_DataWystawienia, ucp_Numer, pr_Imie, pr_Nazwisko, ru_KwotaRachunku, "
        L"ru_ZaliczkaNaPodatek, ru_PracownikOtrzymuje, ru_Przelew, ru_DoReki, ru_Komentarz "
        L"FROM plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP ON ucp_Id = ru_IdUmowy "
        L"LEFT JOIN pr_Pracownik ON pr_Id = ucp_IdPracownika WHERE ru_Id = ?",
        {id});
    if (!rs || rs->EndOfFile()) return S_FALSE;
    auto value = [&](const wchar_t* column) { return Variant(rs->Fields()->Item(column)->Value()); };
    // Anything that is not a string, a database null included, reads as empty text.
    auto text = [&](const wchar_t* column) {
      const Variant v = value(column);
      return v.vt == VT_BSTR ? v.to_wstring() : std::wstring();
    };
    // A null amount leaves the cell empty, whereas a stored zero is still formatted and shown with
    // its currency.
    auto money = [&](const wchar_t* column) {
      const Variant v = value(column);
      return v.is_empty_or_null() ? std::wstring() : ::ui::CCurrencyEdit::Format(v.to_cy(), 2) + L" zł";
    };
    std::wstring date;
    com::DateParts p{};
    // The date stays empty unless the column holds a real date that can be split into parts. 5
    // March 2024 becomes "2024-03-05", ten characters, which fits the buffer of 16.
    if (const Variant d = value(L"ru_DataWystawienia"); d.vt == VT_DATE && com::parts_from_date(d.date, &p)) {
      wchar_t b[16];
      std::swprintf(b, 16, L"%04d-%02d-%02d", p.year, p.month, p.day);
      date = b;
    }
    std::wstring h = L"<html><body><h3>Rachunek " + host::html_escaped(text(L"ru_Numer")) + L"</h3><table>";
    // The value is escaped here, so callers pass plain text. The label goes into the page as it is
    // and must already be valid HTML.
    auto row = [&](const wchar_t* label, const std::wstring& v) {
      h += L"<tr><td>" + std::wstring(label) + L"</td><td>" + host::html_escaped(v) + L"</td></tr>";
    };
    row(L"Data wystawienia", date);
    row(L"Umowa", text(L"ucp_Numer"));
    row(L"Zleceniobiorca", text(L"pr_Imie") + L" " + text(L"pr_Nazwisko"));
    row(L"Kwota rachunku", money(L"ru_KwotaRachunku"));
    row(L"Zaliczka na podatek", money(L"ru_ZaliczkaNaPodatek"));
    row(L"Do wypłaty", money(L"ru_PracownikOtrzymuje"));
    row(L"w tym przelewem", money(L"ru_Przelew"));
    row(L"w tym gotówką", money(L"ru_DoReki"));
    h += L"</table>";
    if (const std::wstring note = text(L"ru_Komentarz"); !note.empty())
      h += L"<p>" + host::html_escaped(note) + L"</p>";
    h += L"</body></html>";
    // Frees what the caller's variant held before it is overwritten; detach then passes ownership
    // of the new string to the caller.
    VariantClear(document);
    *document = Variant(h).detach();
    CGridHtmlPreviewCallback::SetKind(kind, kPreviewKind);
    shown = TRUE;
    return S_OK;
  });
  return shown;
}

// ---- new and edit, with the cap ----

HRESULT CRachunkiQvSvcView::CapBill(LONG id) {
  // Has the correction object bring the bill's amount into line with its contract, on the view's
  // own connection. Callers must have finished with the bill first, since NewObject notes that an
  // open bill object holds the edit lock. A failure is shown to the user here, so callers need not
  // report it again.
  ComPtr<IRachunekKorekta> cap;
  HRESULT hr = CoCreateInstance(CLSID_CoRachunekKorekta, nullptr, CLSCTX_ALL, iid_of<IRachunekKorekta>(),
                                cap.put_void());
  if (SUCCEEDED(hr)) {
    auto connection = GetConnection();
    hr = cap->KorygujKwoteRachunkuDoKwotyUmowy(GetInstanceUnknown(), connection.get(), id, VARIANT_FALSE);
  }
  if (FAILED(hr)) ShowError(this, hr);
  // The row is refreshed even when the correction failed, because the bill itself was just created
  // or edited.
  if (CBaseGrid* g = GetGrid()) g->PostEdit(Variant(int32_t{id}));
  return hr;
}

// Creates the bill, lets the user fill it in, adds its row and then caps it. The id is read only
// when the view closes with S_OK; with any other success code no row is added, no cap runs and the
// caller gets an empty id. The result is that of the creation and the view, not of CapBill.
HRESULT CRachunkiQvSvcView::NewObject(UINT classIndex, VARIANT* newId) {
  Variant id;
  HRESULT hr = S_OK;
  {
    // The bill object goes before the cap: it holds the bill's edit lock.
    ComPtr<IPtxItem> item;
    hr = CreateObject(classIndex, std::addressof(item));
    if (FAILED(hr)) {
      ShowError(this, hr);
      return hr;
    }
    const PTX_OBJECT_CLASS* c = GetObjectClass(classIndex);
    hr = item->New(GetInstanceUnknown(), c ? static_cast<const VARIANT&>(c->creation) : Variant());
    // A cancelled creation dialog ends the command silently.
    if (hr == RU_E_CREATIONCANCELLED) {
      com::take_error_description();
      return hr;
    }
    // Failures are shown with the item's own error details. A success code other than S_OK ends
    // the command without a message.
    if (hr != S_OK) {
      if (FAILED(hr)) ShowError(this, hr, item.get(), IID_IPtxItem);
      return hr;
    }
    ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
    if (!view) return E_NOINTERFACE;
    hr = view->OpenView(GetWindowObject().get(), GetInstanceUnknown());
    if (FAILED(hr)) {
      ShowError(this, hr, view.get(), IID_IPtxItemView);
      return hr;
    }
    if (hr == S_OK) {
      if (ComPtr<IPtxData> data = item.query<IPtxData>()) data->GetId(&id);
      if (CBaseGrid* g = GetGrid(); g && id.vt == VT_I4) g->PostAdd(id);
    }
  }
  // VariantCopy clears the target first, so newId must point to an initialised variant.
  if (newId) VariantCopy(newId, &id);
  if (hr == S_OK && id.vt == VT_I4) CapBill(id.lVal);
  return hr;
}

HRESULT CRachunkiQvSvcView::EditObject(const VARIANT& id, UINT command) {
  // The base does the whole edit before the cap is applied. Any result but S_OK skips the cap, and
  // the base's result is returned whatever CapBill gives.
  const HRESULT hr = CWyplatyRachunkiBase::EditObject(id, command);
  const Variant bill(id);
  if (hr == S_OK && bill.vt == VT_I4) CapBill(bill.lVal);
  return hr;
}

// ---- delete and print ----

HRESULT CRachunkiQvSvcView::OnDeleteObject(UINT classIndex) {
  // A single bill goes through DeleteObject and its result is returned. Several bills get one
  // common question, with No as the default button, and then go to DeleteBills.
  const std::vector<LONG> ids = ChosenBills();
  if (ids.empty()) return S_FALSE;
  if (ids.size() == 1) {
    const HRESULT hr = DeleteObject(Variant(int32_t{ids[0]}), classIndex);
    OpRowsChanged();
    return hr;
  }
  if (ui::ShowMessageBox(this, L"Czy chcesz usunąć wybrane rachunki ?", kBillsCaption,
                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return S_FALSE;
  return DeleteBills(ids);
}

HRESULT CRachunkiQvSvcView::DeleteBills(const std::vector<LONG>& ids) {
  // Deletes the bills one after another; one that cannot be loaded, edited or deleted is skipped
  // and the rest go on. The outcome is told only by the closing message: with 5 chosen and 1
  // refused it reads 4 of 5, and S_OK is returned all the same.
  size_t deleted = 0;
  {
    // The inner block destroys the guard before OpRowsChanged runs and before the message box
    // waits for the user.
    HostStateGuard guard(static_cast<IPtxRefresh*>(GetService()));
    for (LONG id : ids) {
      ComPtr<IPtxItem> item;
      const Variant v(int32_t{id});
      if (FAILED(CreateObject(0, std::addressof(item))) || FAILED(item->Load(GetInstanceUnknown(), v))) {
        com::take_error_description();
        continue;
      }
      if (SUCCEEDED(item->Edit())) {
        // The bill's own questions first; a No keeps it.
        ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
        auto* bill = dynamic_cast<CCoRachunekDoUmowyCPPQV*>(view.get());
        // A view that is not a CCoRachunekDoUmowyCPPQV cannot ask its questions and is treated as
        // having no warning. Deletion goes ahead only on kNoWarning or IDYES, so every other
        // answer keeps the bill.
        const LONG answer = bill ? bill->ConfirmDeleteWarnings(GetSafeHwnd()) : CCoRachunekDoUmowyCPPQV::kNoWarning;
        if ((answer == CCoRachunekDoUmowyCPPQV::kNoWarning || answer == IDYES) &&
            SUCCEEDED(item->Delete(GetInstanceUnknown(), v))) {
          ++deleted;
          if (CBaseGrid* g = GetGrid()) g->PostDel(v);
        }
        // Matches the successful Edit above and runs whether the bill was deleted, kept by the
        // user or refused by Delete.
        item->CancelEdit();
      }
      com::take_error_description();
    }
  }
  OpRowsChanged();
  Inform(Counted(L"Usunięto %ld z %ld rachunków.", deleted, ids.size()));
  return S_OK;
}

HRESULT CRachunkiQvSvcView::OnPrintObject(UINT classIndex) {
  // Follows the same split as OnDeleteObject: one bill is printed at once through PrintObject,
  // several only after a Yes.
  const std::vector<LONG> ids = ChosenBills();
  if (ids.empty()) return S_FALSE;
  if (ids.size() == 1) return PrintObject(Variant(int32_t{ids[0]}), classIndex);
  if (ui::ShowMessageBox(this, L"Czy chcesz wydrukować wybrane rachunki ?", kBillsCaption,
                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return S_FALSE;
  return PrintBills(ids);
}

HRESULT CRachunkiQvSvcView::PrintBills(const std::vector<LONG>& ids) {
  // Progress display is optional: if the instance does not offer the interface, the pointer stays
  // null and printing runs without it.
  ComPtr<IPtxProgress> progress;
  if (IUnknown* instance = GetInstanceUnknown())
    instance->QueryInterface(IID_IPtxProgress, progress.put_void());
  if (progress) {
    progress->Open();
    progress->SetCaption(com::Bstr(L"Drukowanie rachunków"), 0);
    progress->SetRange(com::Bstr(L"Drukowanie"), 0, static_cast<LONG>(ids.size()));
  }
  // Kept outside the guarded block, so that the message can still give the number of bills printed
  // if an exception cuts the loop short.
  size_t printed = 0;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    HostStateGuard guard(static_cast<IPtxRefresh*>(GetService()));
    LONG position = 0;
    for (LONG id : ids) {
      ComPtr<IPtxItem> item;
      if (FAILED(CreateObject(0, std::addressof(item))) || FAILED(item->Load(GetInstanceUnknown(), Variant(int32_t{id})))) {
        com::take_error_description();
        continue;
      }
      if (progress) {
        progress->SetPosition(position++);
        com::Bstr text;
        if (ComPtr<IPtxText> t = item.query<IPtxText>(); t && SUCCEEDED(t->GetText(0, text.put())))
          progress->SetStepText(text);
      }
      // Set to false before Print for each bill of the batch. Bills without this interface are
      // printed as they are.
      if (ComPtr<IRachunekDoUmowyCPPQV> bill = item.query<IRachunekDoUmowyCPPQV>())
        bill->put_PokazUIDrukowania(VARIANT_FALSE);
      ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
      // Only S_OK counts as printed; S_FALSE is a success code too, but it leaves the counter
      // unchanged.
      if (view && view->Print(nullptr, GetInstanceUnknown()) == S_OK) ++printed;
      com::take_error_description();
    }
    return S_OK;
  });
  Inform(Counted(L"Wydrukowano %ld z %ld rachunków.", printed, ids.size()));
  // Comes after the guarded block, so the progress display is closed on failure as well as on
  // success.
  if (progress) {
    progress->EndFirst();
    progress->EndSecond();
    progress->EndLast();
  }
  return hr;
}

// ---- approval ----

HRESULT CRachunkiQvSvcView::RunApproval(bool approve) {
  IUnknown* instance = GetInstanceUnknown();
  // Both rights are required for approving and for cancelling; only the order of the checks
  // differs, and with it which refusal comes first. Either refusal ends the command with S_FALSE
  // before any bill is touched.
  if (approve) {
    if (FAILED(CheckPrintRight(instance, kFnApproval, GetSafeHwnd())) ||
        FAILED(CheckOperationRight(instance, kOpApproval, GetSafeHwnd())))
      return S_FALSE;
  } else if (FAILED(CheckOperationRight(instance, kOpApproval, GetSafeHwnd())) ||
             FAILED(CheckPrintRight(instance, kFnApproval, GetSafeHwnd()))) {
    return S_FALSE;
  }
  const std::vector<LONG> ids = ChosenBills();
  if (ids.empty()) return S_FALSE;
  HostStateGuard guard(static_cast<IPtxRefresh*>(GetService()));
  // Each call makes a new bill object and has a guard of its own, so an exception on one bill
  // becomes that bill's HRESULT and the batch moves on to the next.
  auto run = [&](LONG id) -> HRESULT {
    return com::guard([&]() -> HRESULT {
      ComPtr<IUnknown> object = MakeObject(CLSID_CoRachunekDoUmowyCPPQV);
      auto bill = Face<IRachunekDoUmowyCPPQV>(object.get());
      auto factory = GetDataFactory();
      return approve ? bill->Zatwierdz(factory.get(), id) : bill->AnulujZatwierdzenie(factory.get(), id);
    });
  };
  if (ids.size() == 1) {
    // With one bill the error text is shown and the HRESULT returned. In a batch, single errors
    // are dropped and appear only as the gap between the two numbers in the final message.
    const HRESULT hr = run(ids[0]);
    if (FAILED(hr)) Inform(ErrorText(hr));
    if (CBaseGrid* g = GetGrid()) g->PostEdit(Variant(int32_t{ids[0]}));
    return hr;
  }
  if (ui::ShowMessageBox(this,
                         approve ? L"Czy chcesz zatwierdzić wybrane rachunki ?"
                                 : L"Czy chcesz anulować zatwierdzenie wybranych rachunków ?",
                         kBillsCaption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return S_FALSE;
  size_t done = 0;
  for (LONG id : ids) {
    if (SUCCEEDED(run(id))) ++done;
    com::take_error_description();
    // Posted for failed bills too, so each row is refreshed whatever the outcome.
    if (CBaseGrid* g = GetGrid()) g->PostEdit(Variant(int32_t{id}));
  }
  Inform(Counted(approve ? L"Zatwierdzono %ld z %ld rachunków." : L"Anulowano zatwierdzenie %ld z %ld rachunków.", done,
                 ids.size()));
  return S_OK;
}

// ---- the report and the schedules ----

HRESULT CRachunkiQvSvcView::OnListReport() {
  IUnknown* instance = GetInstanceUnknown();
  if (FAILED(CheckOperationRight(instance, kOpListReport, GetSafeHwnd())) ||
      FAILED(CheckPrintRight(instance, kFnListReport, GetSafeHwnd())))
    return S_FALSE;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    DATE first = 0, last = 0;
    // The report covers the current month: on 10 April 2024, pDataOd is 1 April and pDataDo is 30
    // April. Both parameters are set before the definition is selected and run.
    MonthOf(com::local_now(), &first, &last);
    auto print = Face<IHostPrintComponent>(MakeObject(components::CLSID_HostPrint).get());
    com::throw_if_failed(print->SetDataFactory(instance));
    com::throw_if_failed(print->SetDateParameter(com::Bstr(L"pDataOd"), first));
    com::throw_if_failed(print->SetDateParameter(com::Bstr(L"pDataDo"), last));
    com::throw_if_failed(print->SelectDefinition(kListReportKind));
    return print->Run();
  });
  if (FAILED(hr)) ShowError(this, hr);
  return hr;
}

HRESULT CRachunkiQvSvcView::OnBillsFromSchedules() {
  HostStateGuard guard(static_cast<IPtxRefresh*>(GetService()));
  ScheduleOutcome o;
  // The generator writes a VARIANT_BOOL, whose true value is -1, so it goes into a local and is
  // turned into a bool by comparison with VARIANT_FALSE.
  VARIANT_BOOL exceeded = VARIANT_FALSE;
  LONG unused = 0;
  SAFEARRAY* details = nullptr;
  HRESULT hr = com::guard([&]() -> HRESULT {
    auto generator = Face<IHostScheduleBillsGenerator>(MakeObject(CLSID_HostScheduleBillsGenerator).get());
    return generator->Generate(GetInstanceUnknown(), GetSafeHwnd(), &o.created, &o.refusedFlatRate, &exceeded,
                               &o.capped, &unused, &o.firstMonth, &o.lastMonth, &details);
  });
  // The array now belongs to this method, which does not read it. It is released outside the
  // guard, so that this also happens when Generate fails after filling it.
  if (details) SafeArrayDestroy(details);
  o.limitExceeded = exceeded != VARIANT_FALSE;
  // The summary is shown only for S_OK. A failure gives one fixed message in place of the error's
  // own text, and any other success code ends without a message.
  if (hr == S_OK) ShowHostMessage(ScheduleMessage(o), kScheduleTitle);
  else if (FAILED(hr)) {
    com::take_error_description();
    ShowHostMessage(L"Wystąpił błąd podczas tworzenia rachunków", kScheduleTitle);
  }
  return hr;
}

// ---- the employee and the contract of the row ----

Variant CRachunkiQvSvcView::RowContract() {
  // Looks up the contract of the current bill in the database: ?= in the SELECT puts the column
  // into an output parameter. Without a current bill it returns a null variant, so callers that
  // need an id test for VT_I4. It throws when the query fails and must therefore be called inside
  // com::guard.
  const Variant bill = GetCurrentId();
  if (bill.vt != VT_I4) return Variant::null();
  Variant contract;
  auto connection = GetConnection();
  com::throw_if_failed(exeSql_GetLongValue(
      connection.get(), L"SELECT ?=ru_IdUmowy FROM plb_RachunekDoUmowyCP WHERE ru_Id=" + std::to_wstring(bill.lVal),
      &contract));
  return contract;
}

HRESULT CRachunkiQvSvcView::OnShowEmployee() {
  const Variant id = RowValue(L"pr_Id");
  if (id.vt != VT_I4) return S_FALSE;
  // Declared outside the guarded block so that the object still exists when ShowError asks it for
  // error details. If its creation failed, the pointer passed is null.
  ComPtr<IUnknown> employee;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    employee = MakeObject(CLSID_HostEmployee);
    CWaitCursor wait;
    HRESULT r = Face<IPtxItem>(employee.get())->Load(GetDataFactory().get(), id);
    // Any result but S_OK from Load stops before the view opens; only failures are then shown.
    if (r != S_OK) return r;
    return Face<IPtxItemView>(employee.get())->ShowModalView(GetWindowObject().get(), GetInstanceUnknown());
  });
  if (FAILED(hr)) ShowError(this, hr, employee.get(), IID_IPtxItem);
  return hr;
}

HRESULT CRachunkiQvSvcView::OnShowContract() {
  if (GetCurrentId().vt != VT_I4) return S_FALSE;
  ComPtr<IUnknown> contract;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    // Called inside the guard because RowContract throws. A bill without a contract id gives
    // S_FALSE and opens nothing.
    const Variant id = RowContract();
    if (id.vt != VT_I4) return S_FALSE;
    contract = MakeObject(CLSID_HostCivilContract);
    HRESULT r = Face<IPtxItem>(contract.get())->Load(GetDataFactory().get(), id);
    if (r != S_OK) return r;
    return Face<IPtxItemView>(contract.get())->ShowModalView(GetWindowObject().get(), GetInstanceUnknown());
  });
  if (FAILED(hr)) ShowError(this, hr, contract.get(), IID_IPtxItem);
  return hr;
}

HRESULT CRachunkiQvSvcView::OnEmployeeInformer() {
  const Variant id = RowValue(L"pr_Id");
  if (id.vt != VT_I4) return S_FALSE;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IUnknown> informer = MakeObject(CLSID_HostEmployeeInformer);
    // The employee is set before the window is shown; a failure here throws, and the window does
    // not open.
    com::throw_if_failed(Face<IHostEmployeeInformer>(informer.get())->SetEmployee(id.lVal));
    return Face<IPtxView>(informer.get())->ShowModal(GetSite(), GetInstanceUnknown());
  });
  if (FAILED(hr)) ShowError(this, hr);
  return hr;
}

HRESULT CRachunkiQvSvcView::OnEmployeeLabels() {
  // No parentheses are added around the list in the query below, so it must bring its own, as in
  // (11,12). The check on ChosenBills keeps the query from running with nothing selected. DISTINCT
  // gives one label per employee: two bills for the same person add that person once.
  const std::wstring list = GetSelectedIdsList();
  if (ChosenBills().empty()) return S_FALSE;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    auto connection = GetConnection();
    // The ids are numbers the list formatted.
    ComPtr<db::Recordset> rows = connection->Execute(
        L"SELECT DISTINCT ucp_IdPracownika FROM plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP ON ru_IdUmowy=ucp_Id "
        L"WHERE ru_Id IN " + list);
    auto labels = Face<IHostEmployeeLabels>(MakeObject(CLSID_HostEmployeeLabels).get());
    for (; !rows->EndOfFile(); rows->MoveNext())
      com::throw_if_failed(labels->AddEmployee(rows->Fields()->Item(LONG{0})->Value().to_long()));
    com::throw_if_failed(labels->SetInstance(GetInstanceUnknown()));
    com::throw_if_failed(labels->SetKind(6));
    return labels->Print();
  });
  // A failure shows no message here; only the returned HRESULT tells of it.
  if (FAILED(hr)) com::take_error_description();
  return hr;
}

HRESULT CRachunkiQvSvcView::OnWorkingHours() {
  // Tested again here, so the handler does not depend on the menu state being current.
  if (ChosenBills().size() != 1) return S_FALSE;
  const Variant employee = RowValue(L"pr_Id");
  if (employee.is_empty_or_null()) return S_FALSE;
  ComPtr<IUnknown> hours;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    const Variant contract = RowContract();
    hours = MakeObject(CLSID_HostCivilWorkingHours);
    auto face = Face<IHostCivilWorkingHours>(hours.get());
    // Init binds the employee first, then the contract is set, and Show comes last; a failure in
    // either of the first two throws and the window is not shown.
    com::throw_if_failed(face->Init(GetInstanceUnknown(), employee));
    com::throw_if_failed(face->SetContract(contract));
    return face->Show(GetWindowObject().get());
  });
  if (FAILED(hr)) ShowError(this, hr, hours.get(), iid_of<IHostCivilWorkingHours>());
  return hr;
}

HRESULT CRachunkiQvSvcView::OnPrintBillTransfers() {
  // Without the right, the command ends with S_FALSE and the dialog is not opened.
  if (FAILED(CheckOperationRight(GetInstanceUnknown(), kOpPrintTransfers, GetSafeHwnd()))) return S_FALSE;
  return RunBankOperationsDialog(4, L"", false, false);
}

}  // namespace payroll::bills
