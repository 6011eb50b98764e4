/*
 * Builds and runs three modal windows: the employee list with its balance totals, the choice of
 * the first payout month, and the balances of one employee. The list opens the month window
 * through IDaneWdrozeniowe and the employee window through a business object that it loads and
 * puts into edit, and it refreshes its grid afterwards. The month window collects its choice in
 * OnSaveData, and BeforeUpdate then asks about a reset and stores it. The employee window copies
 * fields to and from data set 0, driven by kBalanceGroups, while UpdateTotal keeps the displayed
 * sums current.
 */
#include "place/payroll/implementation_dlg.h"

#include <array>

#include "base/object/connection.h"
#include "base/object/errorlist.h"
#include "base/object/sqlhelpers.h"
#include "place/payroll/balances.h"
#include "place/payroll/grid.h"
#include "place/payroll/implementation.h"
#include "place/payroll/queries.h"
#include "place/payroll/sql.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/dates.h"
#include "varimo/recordset.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;
using ui::Kind;

namespace {

using grid::aliased;
using grid::grid_column;
using grid::kDefault;

ui::DialogItem item(Kind k, UINT id, std::wstring text = {}, DWORD style = 0) {
  return ui::DialogItem(k, id, std::move(text), style, RECT{}, true);
}

// The second argument is the table's number in kTables: 0 for the balances, 1 for the employee.
// The employee's name is a computed expression, so it carries an alias matching its AS name and
// sorts by the underlying surname and first name instead.
const CBroColInfo kColumns[] = {
    grid_column(1, 0, L"pbo_Id", L"Id", bftText, 0, false),
    grid_column(2, 0, L"pbo_IdPracownika", L"Id pracownika", bftText, 0, false),
    aliased(grid_column(3, 1, L"(pr_Nazwisko+' '+pr_Imie) AS Pracownik", L"Pracownik", bftText, 150, true,
                        L"pr_Nazwisko,pr_Imie", L"pr_Nazwisko DESC,pr_Imie"),
            L"Pracownik"),
    grid_column(4, 0, L"pbo_Przychod", L"Przychód", bftCurrency, 100, true),
    grid_column(5, 0, L"pbo_KUP", L"Koszty uzyskania", bftCurrency, 100, true),
    grid_column(6, 0, L"pbo_Zaliczki", L"Zaliczki na podatek", bftCurrency, 100, true),
    grid_column(7, 0, L"pbo_PodstEmRe", L"Podstawa EmRe", bftCurrency, 100, true),
    grid_column(8, 0, L"pbo_SklSpol", L"Składki EmRe i Chor", bftCurrency, 100, true),
    grid_column(9, 0, L"pbo_SklZdr", L"Składki zdrowotne odliczane od podatku", bftCurrency, 100, true),
    grid_column(10, 0, L"pbo_SklZdr2", L"Składki zdrowotne nieodliczane od podatku", bftCurrency, 100, true),
};

const CBroListInfo kList{0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 18, 18, 15, L"Dane wdrożeniowe Tessaro", kDefault,
                         kDefault, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
// The second row ties pr_Id to pbo_IdPracownika of the first, which is how a balance row gets its
// employee's name.
const CBroTableInfo kTables[] = {
    {0, 0, 0, L"DW", L"pr_BO", L"pbo_Id", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"P", L"pr_Pracownik", L"pr_Id", L"pbo_IdPracownika", nullptr, 0, 0, nullptr},
};

// Throws when creation fails, so callers can use the result without a null check. The object has
// no state, so a new one for each call loses nothing.
ComPtr<IDaneWdrozeniowe> implementation_data() {
  ComPtr<IDaneWdrozeniowe> data;
  com::throw_if_failed(CreateDaneWdrozeniowe(nullptr, iid_of<IDaneWdrozeniowe>(), data.put_void()));
  return data;
}

// The stored first payout month; invalid when none is stored or it cannot be read.
CBroOleDateTime stored_month(IUnknown* instance) {
  Variant v;
  CBroOleDateTime d;
  d.SetStatus(CBroOleDateTime::invalid);
  // Only a real VT_DATE counts. VT_NULL, which get_DPW gives when there is no row, and a failed
  // read both return the date marked invalid above.
  if (FAILED(implementation_data()->get_DPW(instance, &v)) || v.vt != VT_DATE) return d;
  return CBroOleDateTime(static_cast<const VARIANT&>(v).date);
}

std::wstring month_text(const CBroOleDateTime& d) {
  if (!d.IsValid()) return kNoMonthText;
  const std::array<varimo::MessageArg, 2> args{varimo::MessageArg(NazwaMiesiaca(d.GetMonth(), 21)),
                                               varimo::MessageArg(d.GetYear())};
  return pavento::format_printf(L"%s %d", args);
}

int chosen_data(const ui::CWnd* wnd, UINT id) {
  // 0 stands for "nothing chosen", whether the combo is absent or has no selection. It cannot
  // clash with a real choice, since months start at 1 and the listed years at 1900.
  const auto* combo = dynamic_cast<const ui::CComboBox*>(wnd->GetDlgItem(id));
  if (!combo || combo->GetCurSel() < 0) return 0;
  return static_cast<int>(combo->GetItemData(combo->GetCurSel()));
}

void choose_data(ui::CWnd* wnd, UINT id, int data) {
  auto* combo = wnd->GetDlgItemAs<ui::CComboBox>(id);
  if (!combo) return;
  // Matches on the item data, not on the text or position. When no item carries the value, the
  // selection stays as it was.
  for (int i = 0; i < combo->GetCount(); ++i)
    if (static_cast<int>(combo->GetItemData(i)) == data) combo->SetCurSel(i);
}

ui::DialogTemplate ListTemplate() {
  ui::DialogTemplate t;
  t.caption = L"Dane wdrożeniowe";
  t.controls = {item(Kind::Static, IDC_STATIC, L"&Data pierwszej wypłaty:"),
                item(Kind::Static, IDC_DW_MONTH_TEXT),
                item(Kind::Hyperlink, IDC_DW_CHANGE, L"Zmień", WS_TABSTOP),
                item(Kind::Hyperlink, IDC_DW_EDIT, L"Popraw", WS_TABSTOP),
                item(Kind::Grid, IDC_DW_GRID),
                item(Kind::Button, static_cast<UINT>(IDCANCEL), L"Zamknij", BS_PUSHBUTTON | WS_TABSTOP),
                item(Kind::Button, ID_HELP, L"Pomoc", BS_PUSHBUTTON | WS_TABSTOP)};
  return t;
}

ui::DialogTemplate MonthTemplate() {
  ui::DialogTemplate t;
  t.caption = L"Miesiąc pierwszej wypłaty";
  t.controls = {item(Kind::Static, IDC_STATIC, L"Miesiąc:"),
                item(Kind::ComboBox, IDC_DPW_MONTH, {}, CBS_DROPDOWNLIST | WS_TABSTOP),
                item(Kind::Static, IDC_STATIC, L"Rok:"),
                item(Kind::ComboBox, IDC_DPW_YEAR, {}, CBS_DROPDOWNLIST | WS_TABSTOP),
                item(Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP),
                item(Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", BS_PUSHBUTTON | WS_TABSTOP),
                item(Kind::Button, ID_HELP, L"Pomoc", BS_PUSHBUTTON | WS_TABSTOP)};
  return t;
}

ui::DialogTemplate EmployeeTemplate() {
  ui::DialogTemplate t;
  t.caption = L"Dane wdrożeniowe pracownika";
  t.controls = {item(Kind::Static, IDC_DWP_YEAR_LABEL), item(Kind::Static, IDC_STATIC, L"W y p ł a t y"),
                item(Kind::Static, IDC_STATIC, L"R a c h u n k i"), item(Kind::Static, IDC_STATIC, L"R a z e m")};
  // Each group adds one row: a label, two editable amounts and their read-only total. A group
  // added to kBalanceGroups therefore appears here, and in loading and saving, without further
  // changes.
  for (const BalanceGroup& g : kBalanceGroups) {
    t.controls.push_back(item(Kind::Static, IDC_STATIC, g.label));
    t.controls.push_back(item(Kind::CurrencyEdit, g.idW, {}, WS_TABSTOP));
    t.controls.push_back(item(Kind::CurrencyEdit, g.idR, {}, WS_TABSTOP));
    t.controls.push_back(item(Kind::CurrencyEdit, g.idTotal, {}, ES_READONLY));
  }
  t.controls.push_back(item(Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP));
  t.controls.push_back(item(Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", BS_PUSHBUTTON | WS_TABSTOP));
  t.controls.push_back(item(Kind::Button, ID_HELP, L"Pomoc", BS_PUSHBUTTON | WS_TABSTOP));
  return t;
}

}  // namespace

// The span points at a static array and takes its length from it, so it stays valid for the whole
// run and follows added columns.
std::span<const CBroColInfo> ImplementationGridColumns() { return kColumns; }

HRESULT EditEmployeeOpeningBalances(IUnknown* instance, const VARIANT& rowId) {
  return com::guard([&]() -> HRESULT {
    ComPtr<IPtxItem> item;
    HRESULT hr = CPtxComObject<CCoDaneWdrozeniowePracownika>::CreateInstance(nullptr, IID_IPtxItem, item.put_void());
    if (FAILED(hr)) return hr;
    // A failure in Load or Edit returns at once, as there is no edit to end yet.
    if (FAILED(hr = item->Load(instance, rowId))) return hr;
    if (FAILED(hr = item->Edit())) return hr;
    ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
    hr = view ? view->ShowModalView(nullptr, instance) : E_NOINTERFACE;
    LONG state = 0;
    // An edit still open after the window closes is cancelled, so the row does not stay in edit.
    // The result of CancelEdit is ignored, which preserves the view's own outcome for the caller.
    if (SUCCEEDED(item->GetState(&state)) && state == PTX_STATE_EDIT) item->CancelEdit();
    return hr;
  });
}

// ---- the implementation-data window ----------------------------------------------

CDaneWdrozenioweDlg::CDaneWdrozenioweDlg(IUnknown* instance, ui::CWnd* parent)
    : CPtxDialog(ListTemplate(), parent), instance_(instance) {
  SetFlxProfileSection(L"CDaneWdrozenioweDlg");
  MapNotify(IDC_DW_CHANGE, HLN_CLICKED, [this] {
    OnChange();
    return LRESULT{0};
  });
  MapNotify(IDC_DW_EDIT, HLN_CLICKED, [this] {
    OnEdit();
    return LRESULT{0};
  });
  // The same id can also arrive as a command rather than a link click; both routes end in OnEdit.
  MapCommand(IDC_DW_EDIT, [this] { OnEdit(); });
}

BOOL CDaneWdrozenioweDlg::OnInitDialog() {
  const BOOL result = CPtxDialog::OnInitDialog();
  // The container gets its columns, tables and connection before it is attached to the grid
  // control, and loads rows only with the Refresh that follows.
  com::throw_if_failed(cnt_.SetConfig(&kList, kColumns, static_cast<int>(std::size(kColumns)), kTables,
                                      static_cast<int>(std::size(kTables)), instance_.get(), nullptr));
  if (ComPtr<db::Connection> c = pavento::FactoryConnection(instance_.get())) cnt_.SetConnection(c.get(), 0);
  cnt_.SetTitle(L"Dane wdrożeniowe Tessaro");
  cnt_.SetSummaryGrid(TRUE);
  cnt_.Init(GetDlgItem(IDC_DW_GRID));
  cnt_.Refresh();
  SetBold(IDC_DW_MONTH_TEXT);
  FillMonthText();
  // Starts as true so that doubt disables the link: the month can be changed here only when the
  // check succeeded and found no payroll data.
  bool any = true;
  const bool readable = SUCCEEDED(HasPayrollData(instance_.get(), &any, true));
  if (ui::CWnd* link = GetDlgItem(IDC_DW_CHANGE)) link->EnableWindow(readable && !any ? TRUE : FALSE);
  return result;
}

void CDaneWdrozenioweDlg::FillMonthText() {
  if (ui::CWnd* text = GetDlgItem(IDC_DW_MONTH_TEXT)) text->SetWindowText(month_text(stored_month(instance_.get())));
}

void CDaneWdrozenioweDlg::OnChange() {
  // S_FALSE for a cancelled window and failures alike leave the display as it is. After S_OK the
  // grid is reloaded too, because storing the month may have zeroed the balances.
  if (implementation_data()->UstawDPW(instance_.get()) != S_OK) return;
  FillMonthText();
  cnt_.Refresh();
}

void CDaneWdrozenioweDlg::OnEdit() {
  Variant id;
  // Without a grid or a current row there is no id to edit.
  if (!cnt_.GetGrid() || !cnt_.GetGrid()->GetID(&id)) return;
  const HRESULT hr = EditEmployeeOpeningBalances(instance_.get(), id);
  // Cancelling gives S_FALSE, which is not a failure, so no message appears. The general text is
  // used only when the error left no description of its own.
  if (FAILED(hr)) {
    const std::wstring why = com::take_error_description();
    MessageBox(why.empty() ? std::wstring(L"Nie można otworzyć danych wdrożeniowych pracownika.") : why,
               L"Dane wdrożeniowe", MB_OK | MB_ICONEXCLAMATION);
  }
  cnt_.Refresh();
}

// ---- the first payout month -------------------------------------------------------

CDaneWdrozenioweDPWDlg::CDaneWdrozenioweDPWDlg(IUnknown* instance, ui::CWnd* parent)
    : CPtxDialog(MonthTemplate(), parent), instance_(instance) {}

void CDaneWdrozenioweDPWDlg::OnLoadData(CPtxDataExchange&) {
  auto* months = GetDlgItemAs<ui::CComboBox>(IDC_DPW_MONTH);
  auto* years = GetDlgItemAs<ui::CComboBox>(IDC_DPW_YEAR);
  if (!months || !years) return;
  months->ResetContent();
  // The month number travels as item data, so reading the choice back does not depend on the names
  // or their order.
  for (int m = 1; m <= 12; ++m) months->SetItemData(months->AddString(NazwaMiesiaca(m, 21)), static_cast<DWORD_PTR>(m));
  CBroOleDateTime d = stored_month(instance_.get());
  if (!d.IsValid()) d = CBroOleDateTime::GetCurrentDate();
  // Twelve years are offered, from eight before the date's year to three after: 2024 gives 2016 to
  // 2027. The limits keep the list within 1900 to 9999: 1903 is raised to 1908 and gives 1900 to
  // 1911, while 9999 gives 9988 to 9999, so both years can still be selected.
  const int y = std::max(d.GetYear(), 1908);
  const int first = std::min(y - 8, 9988);
  years->ResetContent();
  for (int year = first; year < first + 12; ++year) {
    const std::array<varimo::MessageArg, 1> args{varimo::MessageArg(year)};
    years->SetItemData(years->AddString(pavento::format_printf(L"%d", args)), static_cast<DWORD_PTR>(year));
  }
  choose_data(this, IDC_DPW_MONTH, d.GetMonth());
  choose_data(this, IDC_DPW_YEAR, d.GetYear());
}

void CDaneWdrozenioweDPWDlg::OnSaveData(CPtxDataExchange& dx) {
  // BeforeUpdate works from these two members, so they must be filled before it runs. Both are
  // checked, so a missing year and a missing month are reported together.
  year_ = chosen_data(this, IDC_DPW_YEAR);
  month_ = chosen_data(this, IDC_DPW_MONTH);
  if (!year_) dx.AddError(IDC_DPW_YEAR, kChooseYear);
  if (!month_) dx.AddError(IDC_DPW_MONTH, kChooseMonth);
}

BOOL CDaneWdrozenioweDPWDlg::BeforeUpdate() {
  ComPtr<IDaneWdrozeniowe> data = implementation_data();
  Variant zul, stored;
  data->RokBoZulPav(instance_.get(), &zul);
  data->get_DPW(instance_.get(), &stored);
  const wchar_t* question = nullptr;
  // A stored month decides alone; the converted year matters only when no month is stored. Going
  // from March to May 2024 asks nothing and keeps the balances, while going from 2023 to 2024 asks
  // first. With nothing stored and converted balances for 2022, choosing 2023 asks the other
  // question.
  if (stored.vt == VT_DATE) {
    if (CBroOleDateTime(static_cast<const VARIANT&>(stored).date).GetYear() != year_) question = kYearChangeQuestion;
  } else if (zul.vt == VT_I4 && zul.lVal != year_) {
    question = kZulYearQuestion;
  }
  bool reset = false;
  if (question) {
    // Refusing stores nothing and keeps the window open; agreeing is the only path that requests
    // the reset.
    if (MessageBox(question, L"Miesiąc pierwszej wypłaty", MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
    reset = true;
  }
  Variant month;
  month.vt = VT_R8;
  // The month is stored as its first day, so May 2024 becomes 1 May 2024, day number 45413.
  // put_DPW accepts this plain double as well as a VT_DATE.
  month.dblVal = CBroOleDateTime(year_, month_, 1).m_dt;
  if (FAILED(data->put_DPW(instance_.get(), month, reset ? VARIANT_TRUE : VARIANT_FALSE))) {
    // The failure is shown through a separate error list, attached to the year box, and FALSE lets
    // the user try again.
    PtxErrorList errors;
    CPtxDataExchange dx(this, true, &errors);
    dx.AddError(IDC_DPW_YEAR, kStoreError);
    ShowErrors(errors);
    return FALSE;
  }
  return TRUE;
}

// ---- one employee's opening balances ------------------------------------------

CDaneWdrozeniowePracownikaDlg::CDaneWdrozeniowePracownikaDlg(IUnknown* object, ui::CWnd* parent)
    : CPtxObjectDlg(object, EmployeeTemplate(), parent) {
  std::vector<CTRL_ID_TO_CMD> modified;
  for (size_t g = 0; g < kBalanceGroups.size(); ++g) {
    // Both editable boxes of a group lead to the same total. The index g is captured by value,
    // because the handlers run long after this loop has ended.
    for (UINT id : {kBalanceGroups[g].idW, kBalanceGroups[g].idR}) {
      modified.push_back({id, EN_CHANGE});
      MapNotify(id, EN_CHANGE, [this, g] {
        // Filling the boxes can raise the same notification. Skipping it while loading leaves the
        // stored total on display until the user changes a part.
        if (!IsLoading()) UpdateTotal(g);
        return LRESULT{0};
      });
    }
  }
  SetCtrlIdsForModified(modified.data(), modified.size());
}

BOOL CDaneWdrozeniowePracownikaDlg::OnInitDialog() {
  const BOOL result = CPtxObjectDlg::OnInitDialog();
  // The host instance comes from the edited object, as this window is given no instance of its
  // own.
  ComPtr<IUnknown> provider = pavento::ObjectDataFactory(GetObject());
  const CBroOleDateTime month = stored_month(provider.get());
  std::wstring label = L"B O   z a    r o k";
  if (month.IsValid()) {
    const std::array<varimo::MessageArg, 1> args{varimo::MessageArg(month.GetYear())};
    label = pavento::format_printf(L"B O   z a    r o k    %d", args);
  }
  if (ui::CWnd* l = GetDlgItem(IDC_DWP_YEAR_LABEL)) l->SetWindowText(label);
  SetBold(IDC_DWP_YEAR_LABEL);
  for (const BalanceGroup& g : kBalanceGroups)
    if (ui::CWnd* total = GetDlgItem(g.idTotal)) total->SetReadOnly(TRUE);
  std::wstring name;
  if (ComPtr<db::Connection> c = pavento::FactoryConnection(provider.get())) {
    // The name only decorates the title. The guard's result is ignored, so if the lookup fails the
    // window still opens, with nothing after the dash.
    com::guard([&]() -> HRESULT {
      auto rs = DataSetRecordset(GetObject(), 0, L"data set 0 is no recordset");
      const LONG employee = rs->Fields()->Item(L"pbo_IdPracownika")->Value().to_long();
      const std::array<varimo::MessageArg, 1> args{varimo::MessageArg(employee)};
      ComPtr<db::Recordset> names = db::Recordset::Create();
      HRESULT hr = OpenRS(c.get(), names.get(), pavento::format_printf(sql::kEmployeeName, args));
      if (SUCCEEDED(hr) && !names->EndOfFile()) name = names->Fields()->Item(LONG{0})->Value().to_wstring();
      return hr;
    });
  }
  SetWindowText(L"Dane wdrożeniowe pracownika - " + name);
  return result;
}

void CDaneWdrozeniowePracownikaDlg::OnLoadData(CPtxDataExchange& dx) {
  auto rs = DataSetRecordset(GetObject(), 0, L"data set 0 is no recordset");
  CPtxFields f(rs.get());
  for (const BalanceGroup& g : kBalanceGroups) {
    DLX_Text(dx, g.idW, f, g.w);
    DLX_Text(dx, g.idR, f, g.r);
    DLX_Text(dx, g.idTotal, f, g.total);
  }
}

void CDaneWdrozeniowePracownikaDlg::OnSaveData(CPtxDataExchange& dx) {
  auto rs = DataSetRecordset(GetObject(), 0, L"data set 0 is no recordset");
  CPtxFields f(rs.get());
  for (const BalanceGroup& g : kBalanceGroups) {
    // The amounts are written as VT_CY, the type SettleTotals expects. It recomputes the totals
    // from the two parts on Validate, so the total box does not decide what is saved.
    DSX_Text(dx, g.idW, f, g.w, VT_CY);
    DSX_Text(dx, g.idR, f, g.r, VT_CY);
    DSX_Text(dx, g.idTotal, f, g.total, VT_CY);
  }
}

void CDaneWdrozeniowePracownikaDlg::UpdateTotal(size_t group) {
  const BalanceGroup& g = kBalanceGroups[group];
  auto* w = GetDlgItemAs<ui::CCurrencyEdit>(g.idW);
  auto* r = GetDlgItemAs<ui::CCurrencyEdit>(g.idR);
  auto* total = GetDlgItemAs<ui::CCurrencyEdit>(g.idTotal);
  if (!w || !r || !total) return;
  CY a{}, b{}, sum{};
  // A box without a readable amount counts as 0, so the total follows the other box alone while
  // one is being filled in.
  if (!w->GetAmount(a)) a = CY{};
  if (!r->GetAmount(b)) b = CY{};
  // On overflow the old total stays on display; SettleTotals meets the same overflow on Validate
  // and returns an error.
  if (__builtin_add_overflow(a.int64, b.int64, &sum.int64)) return;
  total->SetAmount(sum);
}

// Blocks until the window closes and returns its closing id, which Show compares with IDOK.
INT_PTR RunDaneWdrozenioweDlg(IUnknown* instance, ui::CWnd* parent) {
  CDaneWdrozenioweDlg dlg(instance, parent);
  return dlg.DoModal();
}

INT_PTR RunDaneWdrozenioweDPWDlg(IUnknown* instance, ui::CWnd* parent) {
  CDaneWdrozenioweDPWDlg dlg(instance, parent);
  return dlg.DoModal();
}

INT_PTR RunDaneWdrozeniowePracownikaDlg(IUnknown* object, ui::CWnd* parent) {
  CDaneWdrozeniowePracownikaDlg dlg(object, parent);
  return dlg.DoModal();
}

void CDaneWdrozenioweDlg::AddFlexConstraints() {
  CPtxDialog::AddFlexConstraints();
  namespace f = ::ui;
  // Earlier rules are dropped first, so a repeated call does not add them twice. The grid takes up
  // the extra space while the Close and Help buttons move with the corner; Capture comes last,
  // once the rules are in place.
  flex_.Clear();
  flex_.Add(IDC_DW_GRID, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDCANCEL), ID_HELP}) flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace vedor::payroll
