/*
 * Keeps a civil-law contract's rules and offers the list from which one is chosen. The contract
 * object fills a new row from the parameter table, checks it and tidies dependent dates before
 * saving, and asks the database for bills before a delete. The list object opens a modal window
 * and passes itself along; the window filters its rows by the day it holds and, on OK, writes the
 * day back into the list object. Message texts and the window's template are registered once per
 * process, before their first use.
 */
#include "place/payroll/civil_contract.h"

#include <mutex>

#include "base/object/answers.h"
#include "base/object/errorlist.h"
#include "base/object/sqlhelpers.h"
#include "place/payroll/civil_contract_dlg.h"
#include "place/payroll/contract.h"
#include "place/payroll/contract_lookup.h"
#include "place/payroll/grid.h"
#include "place/payroll/printing.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"
#include "platform/db/errors.h"
#include "varimo/dates.h"
#include "varimo/grid_format.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

// Named apart: the basic payroll's sources are built as one unit.
namespace civil_contract {
namespace {

// The contract has a single data set over pl_UmowaCP. The count given to SetTableDescriptors in
// the constructor has to match the entries here.
const PTX_TABLE_DESCRIPTOR kSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"UmowaCP", L"pl_UmowaCP", L"ucp_id", nullptr, L"*", nullptr}};

// Each contract's constructor calls this, so call_once keeps the strings from being registered
// again with every new object.
void register_messages() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const auto& m : kContractMessages) RegisterStringResource(m.id, m.text);
  });
}

// Tells whether an identifier was filled in. Only integer types pass; empty, NULL, text,
// floating-point and decimal values do not, even if they would convert to a whole number.
bool whole(const Variant& v) {
  switch (v.vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_INT: case VT_UINT:
      return true;
    default:
      return false;
  }
}

// A date: a value that reads as one (NULL, empty and text do not).
bool date(const Variant& v, DATE* out = nullptr) {
  // Text is turned down before the conversion, because VariantChangeType would accept a string
  // that looks like a date.
  if (v.is_empty_or_null() || v.vt == VT_BSTR) return false;
  Variant d;
  if (FAILED(VariantChangeType(&d, &v, 0, VT_DATE))) return false;
  if (out) *out = static_cast<const VARIANT&>(d).date;
  return true;
}

// NULL and empty count as false. A value that cannot be read as a boolean throws, so callers need
// a surrounding HR_TRY or guard.
bool flag(const Variant& v) {
  if (v.is_empty_or_null()) return false;
  Variant b;
  com::throw_if_failed(VariantChangeType(&b, &v, 0, VT_BOOL));
  return static_cast<const VARIANT&>(b).boolVal != VARIANT_FALSE;
}

// Columns copied unchanged from the parameter row, in the order they are copied.
constexpr std::pair<const wchar_t*, const wchar_t*> kDefaults[] = {
    {L"ucp_GenerowanyRaport", L"pucp_GenerowanyRaport"}, {L"ucp_PrzelewNaKonto", L"pucp_PrzelewNaKonto"},
    {L"ucp_PrzelewKwota", L"pucp_PrzelewKwota"}};
// Contribution switches, target column first and parameter column second. InitNew copies them
// after it has set the insurance title.
constexpr std::pair<const wchar_t*, const wchar_t*> kSwitches[] = {
    {L"ucp_SkladkaUbezpEm", L"pucp_SkladkaUbezpEm"},   {L"ucp_SkladkaUbezpChor", L"pucp_SkladkaUbezpChor"},
    {L"ucp_SkladkaUbezpZdr", L"pucp_SkladkaUbezpZdr"}, {L"ucp_SkladkaUbezpRe", L"pucp_SkladkaUbezpRe"},
    {L"ucp_SkladkaUbezpWyp", L"pucp_SkladkaUbezpWyp"}, {L"ucp_SkladkaFP", L"pucp_SkladkaFP"},
    {L"ucp_SkladkaFGSP", L"pucp_SkladkaFGSP"}};

}  // namespace
}  // namespace civil_contract

namespace cc = civil_contract;

// The messages are registered first, so that Validate can load them by number on any contract that
// exists.
CCoUmowaCP::CCoUmowaCP() {
  cc::register_messages();
  SetTableDescriptors(cc::kSets, 1);
  pavento::set_type(*this, kCivilContractObjectType);
  SetImageIds(4152, 4153, 4154, 1, 4155);
  SetOperationRightIds(4152, 4153, 4154, 1, 4155);
}

HRESULT CCoUmowaCP::GetClassId(CLSID* clsid) { return pavento::class_id(clsid, CLSID_CoUmowaCP); }

// Offers IUmowaCP and leaves other interfaces to the base. Only E_NOINTERFACE is passed on; any
// other answer, success or failure, is returned as it is.
HRESULT CCoUmowaCP::QueryExtraInterface(REFIID riid, void** ppv) {
  const HRESULT hr = pavento::answer<IUmowaCP>(this, riid, ppv);
  return hr == E_NOINTERFACE ? CComPtxObjectWith::QueryExtraInterface(riid, ppv) : hr;
}

// Reads a column or throws, so it may be called only where an exception is turned into an HRESULT,
// as Validate does with HR_TRY.
Variant CCoUmowaCP::Field(const wchar_t* column) {
  Variant v;
  com::throw_if_failed(GetFieldVariant(column, &v));
  return v;
}

// The contract is shown by its number. A failed read or a NULL number gives an empty text instead
// of an error, since this method has no way to report one. The const_cast is there only to reach
// the field reader from a const method.
std::wstring CCoUmowaCP::GetObjectText() const {
  Variant v;
  if (FAILED(const_cast<CCoUmowaCP*>(this)->GetFieldVariant(L"ucp_Numer", &v)) || v.is_empty_or_null()) return {};
  return v.to_wstring();
}

// Fills a new contract from the parameter row. Any column that cannot be read or put ends the
// method with an error, so a caller must not go on with the half-filled row.
HRESULT CCoUmowaCP::InitNew(const VARIANT&) {
  HR_TRY
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> params = db::Recordset::Create();
    com::throw_if_failed(OpenRS(c.get(), params.get(), L"select * from pl_ParametrUmowyCP"));
    // A query can succeed and still leave the recordset closed, so the state is tested before
    // EndOfFile, which ADO refuses on a closed recordset.
    if (params->State() != db::adStateOpen || params->EndOfFile())
      com::throw_error(db::ADO_E_BOFEOF, L"Brak parametrów umów cywilnoprawnych (pl_ParametrUmowyCP).");
    com::throw_if_failed(PutFieldLong(L"ucp_Rodzaj", 1));
    com::throw_if_failed(PutFieldVariant(L"ucp_DataOd", Variant::from_date(CBroOleDateTime::GetCurrentDate())));
    auto f = params->Fields();
    for (const auto& [to, from] : cc::kDefaults) com::throw_if_failed(PutFieldVariant(to, f->Item(from)->Value()));
    com::throw_if_failed(PutFieldString(L"ucp_TytulUbezp", L"0411"));
    for (const auto& [to, from] : cc::kSwitches) com::throw_if_failed(PutFieldVariant(to, f->Item(from)->Value()));
    com::throw_if_failed(PutFieldBool(L"ucp_Rozwiazana", FALSE));
    // No statement (PIT-2) until the contractor files one.
    com::throw_if_failed(PutFieldLong(L"ucp_KwotaZmniejszajacaCzesc", 0));
    return S_OK;
  HR_CATCH
}

// The checks do not stop at the first failure; Errors() gathers the entries and gives the result
// at the end. The method also changes the row, and it does so before the dates are compared, so
// that a date which no longer applies cannot raise an error.
HRESULT CCoUmowaCP::Validate() {
  HR_TRY
    if (!cc::whole(Field(L"ucp_IdPracownika"))) Fail(kCivilPageBasic, kCivilCtlEmployee, 16658);
    // Uniqueness is looked up only for a number that is present; an empty one gets just the entry
    // for the missing field.
    if (RequireField(L"ucp_Numer", kCivilPageBasic, kCivilCtlNumber, LoadStringResource(16670)) == S_OK)
      RequireUnique(L"ucp_Numer", kCivilPageBasic, kCivilCtlNumber, LoadStringResource(16675));
    const Variant kind = Field(L"ucp_Rodzaj");
    if (!cc::whole(kind)) Fail(kCivilPageBasic, kCivilCtlKind, 16659);
    // Kind 2 needs an end date, while any other whole kind has it cleared. When the kind itself is
    // missing neither branch runs, and an end date already typed is kept.
    if (cc::whole(kind) && kind.to_long() == 2) {
      if (!cc::date(Field(L"ucp_DataDo"))) Fail(kCivilPageBasic, kCivilCtlTo, 16661);
    } else if (cc::whole(kind)) {
      com::throw_if_failed(PutFieldVariant(L"ucp_DataDo", Variant::null()));
    }
    DATE from = 0, to = 0, ended = 0;
    const bool hasFrom = cc::date(Field(L"ucp_DataOd"), &from);
    if (!hasFrom) Fail(kCivilPageBasic, kCivilCtlFrom, 16660);
    if (cc::flag(Field(L"ucp_Rozwiazana"))) {
      if (!cc::date(Field(L"ucp_DataRozwiazania"))) Fail(kCivilPageBasic, kCivilCtlTermination, 16671);
    } else {
      // A contract that is not terminated loses its termination date and reason here, so unticking
      // the box and saving is enough to drop both.
      com::throw_if_failed(PutFieldVariant(L"ucp_DataRozwiazania", Variant::null()));
      com::throw_if_failed(PutFieldString(L"ucp_PowodRozwiazania", L""));
    }
    // Read only now, after the clearing above: for a kind other than 2 hasTo is false, and without
    // termination hasEnded is false.
    const bool hasTo = cc::date(Field(L"ucp_DataDo"), &to), hasEnded = cc::date(Field(L"ucp_DataRozwiazania"), &ended);
    // Comparisons need a start date. For a contract from 1 March to 30 June, a termination on 15
    // July gives 16667 and one on 20 February gives 16664. Equal dates pass, so a contract may
    // start and end on the same day.
    if (hasFrom) {
      if (hasTo && to < from) Fail(kCivilPageBasic, kCivilCtlTo, 16663);
      if (hasEnded && ended < from) Fail(kCivilPageBasic, kCivilCtlTermination, 16664);
      if (hasEnded && hasTo && ended > to) Fail(kCivilPageBasic, kCivilCtlTermination, 16667);
    }
    const Variant title = Field(L"ucp_TytulUbezp");
    if (title.is_empty_or_null() || title.to_wstring().empty()) Fail(kCivilPageOther, kCivilCtlTitle, 16662);
    return Errors().Result();
  HR_CATCH
}

// The base class decides first, and any answer other than S_OK, S_FALSE included, is returned
// unchanged.
HRESULT CCoUmowaCP::CanDelete() {
  HRESULT hr = CComPtxObject::CanDelete();
  if (hr != S_OK) return hr;
  HR_TRY
    if (!IsStored()) return S_OK;
    CSqlScalarQuery q(GetDataConnection().get(), VT_I4);
    // The id comes back through the ? marker as an output value. One bill is enough to refuse the
    // delete; with no matching row the value stays empty or NULL.
    const Variant bill =
        q.ExecuteFormat(L"SELECT TOP 1 ? = ru_Id FROM pl_RachunekDoUmowyCP WHERE ru_IdUmowy=%ld", GetObjectIdLong());
    if (bill.is_empty_or_null()) return S_OK;
    return com::set_error_info(UCP_E_HAS_BILLS, kCivilContractHasBills, IID_IPtxItem);
  HR_CATCH
}

LONG CCoUmowaCP::Print(HWND) {
  return PrintWithHost(*this, kCivilContractPrintout, [&](IHostPrintComponent& print) {
    com::throw_if_failed(print.SetParameter(com::Bstr(L"IdUmowy").get(), Variant(int32_t{GetObjectIdLong()})));
  }, L"Umowa nie jest zapisana, nie można jej wydrukować.", L"Nie udało się wydrukować umowy.");
}

// A null parent is allowed and gives a window without an owner.
LONG CCoUmowaCP::ShowDialog(HWND parent) {
  return static_cast<LONG>(RunUmowaCPDlg(GetUnknown(), parent ? ui::CWnd::FromHandle(parent) : nullptr));
}

HRESULT CreateUmowaCP(IUnknown* outer, REFIID riid, void** ppv) {
  return CPtxComObject<CCoUmowaCP>::CreateInstance(outer, riid, ppv);
}

// ---- the selection list ----

namespace civil_contract {
namespace {

using grid::formatted;
using grid::grid_column;
using grid::kDefault;

// The second number names the table in kTables that the column comes from: 0 for pl_UmowaCP, 1 for
// pr_Pracownik. Column 2 is an expression that joins two fields of the second table.
const CBroColInfo kColumns[] = {
    grid_column(1, 0, L"ucp_Id", L"id (1)", bftText, 0, false),
    grid_column(2, 1, L"pr_Nazwisko+' '+pr_Imie", L"Pracownik", bftText, 200, true),
    grid_column(3, 0, L"ucp_Numer", L"Numer umowy", bftText, 80, true),
    formatted(grid_column(4, 0, L"ucp_DataOd", L"Data początku umowy", bftDate, 100, true), szFormatDateLongYear),
    formatted(grid_column(5, 0, L"ucp_DataDo", L"Data końca umowy", bftDate, 100, true), szFormatDateLongYear),
    formatted(grid_column(6, 0, L"ucp_Kwota", L"Kwota na umowie", bftCurrency, 50, true), szFormatCy2Dec),
    grid_column(7, 0, L"ucp_Rodzaj", L"Rodzaj umowy", bftText, 80, true),
    grid_column(8, 0, L"ucp_Opis", L"Tytuł umowy", bftText, 100, true),
};

const CBroListInfo kList{0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 18, 18, 15, L"Umowy cywilnoprawne", kDefault,
                         kDefault, L"UmowyCP", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
// The worker's table is tied to the contract through pr_Id and ucp_IdPracownika. The order of the
// entries matters to the table numbers used in kColumns.
const CBroTableInfo kTables[] = {
    {0, 0, 0, L"UmowyCP", L"pl_UmowaCP", L"ucp_ID", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"Prac", L"pr_Pracownik", L"pr_Id", L"ucp_IdPracownika", nullptr, 0, 0, nullptr}};

ui::DialogTemplate LookupTemplate() {
  ui::DialogTemplate t;
  t.caption = L"Lista umów cywilnoprawnych";
  t.controls = {{ui::Kind::Static, IDC_UMOWYCP_DAY_LABEL, L"Umowy ważne na dzień:"},
                {ui::Kind::DateEdit, IDC_UMOWYCP_DAY, L"", WS_TABSTOP},
                {ui::Kind::Hyperlink, IDC_UMOWYCP_SHOW, L"Pokaż", WS_TABSTOP},
                {ui::Kind::Grid, IDC_UMOWYCP_GRID},
                {ui::Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {ui::Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

// Called while the base class of the window is being initialised, so the template is known under
// its id before the base receives that id.
UINT RegisteredLookupTemplate() {
  static std::once_flag once;
  std::call_once(once, [] { ui::RegisterDialogTemplate(IDD_UMOWYCP_LOOKUP, LookupTemplate()); });
  return IDD_UMOWYCP_LOOKUP;
}

// The day of the date edit; false when it holds none.
bool day_of(ui::CWnd& dlg, DATE* day) {
  // Uses an exchange of its own in the saving direction, so a bad date leaves no entry in the
  // exchange of the window. On failure *day is not touched.
  CPtxDataExchange dx(&dlg, true);
  DATE d = 0;
  if (!DSX_Text(dx, IDC_UMOWYCP_DAY, d) || dx.HasErrors()) return false;
  *day = GetDateOnly(GDO_DATE, d);
  return true;
}

}  // namespace
}  // namespace civil_contract

// The window keeps no contract of its own; clicks on the link and the add command are mapped to
// the two private methods below.
CUmowaCPLookupDlg::CUmowaCPLookupDlg(CComPtxLookup* lookup, ui::CWnd* parent)
    : CPtxLookupDlg(lookup, cc::RegisteredLookupTemplate(), parent) {
  SetGridControl(IDC_UMOWYCP_GRID);
  SetColorWindowBkgnd(16572);
  GetContainer().SetTitle(L"Umowy cywilnoprawne");
  SetFlxProfileSection(L"CUmowaCPLookupDlg");
  MapControl(IDC_UMOWYCP_SHOW, HLN_CLICKED, [this] { ApplyDay(); });
  MapCommand(IDC_UMOWYCP_ADD, [this] { AddContract(); });
}

// The configuration points into the constant arrays of this file, with their sizes taken by
// std::size, so a new column needs no other change here. Without a lookup object the instance
// passed on is null.
void CUmowaCPLookupDlg::SetupGrid() {
  com::ComPtr<IUnknown> instance = GetLookup() ? GetLookup()->GetInstance() : nullptr;
  com::throw_if_failed(GetContainer().SetConfig(&cc::kList, cc::kColumns, static_cast<int>(std::size(cc::kColumns)),
                                                cc::kTables, static_cast<int>(std::size(cc::kTables)), instance.get(),
                                                L"Lookup_umow_cywilnoprawnych"));
}

BOOL CUmowaCPLookupDlg::OnInitDialog() {
  CPtxLookupDlg::OnInitDialog();
  if (CBaseGrid* grid = GetGrid()) grid->SetFocus();
  return TRUE;
}

// The edit gets the current moment, while day_ is then cut to the date alone, the same form day_of
// gives. Without that, the time of day could shut out a contract that ends today.
void CUmowaCPLookupDlg::OnLoadData(CPtxDataExchange& dx) {
  day_ = CBroOleDateTime::GetCurrentTime().m_dt;
  DLX_Text(dx, IDC_UMOWYCP_DAY, Variant::from_date(day_));
  day_ = GetDateOnly(GDO_DATE, day_);
}

// The day is read from the edit again, not taken from day_, so OK uses what the edit holds even if
// the rows were not refreshed for it. An unreadable day adds an error and sets nothing in the
// lookup object.
void CUmowaCPLookupDlg::OnSaveData(CPtxDataExchange& dx) {
  DATE day = 0;
  if (!cc::day_of(*this, &day)) {
    dx.AddError(IDC_UMOWYCP_DAY, kCivilLookupNoMonth);
    return;
  }
  if (auto* list = dynamic_cast<CCoUmowaCPLookup*>(GetLookup())) list->put_MiesiacRachunku(day);
}

std::wstring CUmowaCPLookupDlg::GetExtraCondition() { return ValidOnDayCondition(day_); }

// A NULL end or termination date sets no limit. For 15 March, a contract from 1 to 31 March is
// listed, and still is when terminated on 15 March, but not when terminated on 14 March. The
// brackets around each OR are needed, since AND binds tighter in SQL.
std::wstring CUmowaCPLookupDlg::ValidOnDayCondition(DATE day) {
  const std::wstring d = SqlOkDateW(day);
  return L"ucp_DataOd<=" + d + L" and (ucp_DataDo is null OR ucp_DataDo>=" + d +
         L") and (ucp_DataRozwiazania is null OR ucp_DataRozwiazania>=" + d + L")";
}

// With an unreadable date the earlier day and its rows stay. day_ has to be set before Refresh,
// because GetExtraCondition builds the filter from it.
void CUmowaCPLookupDlg::ApplyDay() {
  DATE day = 0;
  if (!cc::day_of(*this, &day)) return;
  day_ = day;
  Refresh();
}

// Any success code leads to a refresh, and a failure skips it. The guard keeps exceptions out of
// the command handler, and the error text is taken afterwards without being shown.
void CUmowaCPLookupDlg::AddContract() {
  com::guard([&]() -> HRESULT {
    const HRESULT hr = NewObjectThroughItsWindow(GetLookup(), CLSID_CoUmowaCP);
    return FAILED(hr) ? hr : Refresh();
  });
  com::take_error_description();
}

std::span<const CBroColInfo> CUmowaCPLookupDlg::Columns() { return cc::kColumns; }

// The class has two interface bases, so the cast is needed to hand out the right part of the
// object. A null ppv is left to the base class.
HRESULT CCoUmowaCPLookup::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == iid_of<IUmowaCPLookup>()) {
    *ppv = static_cast<IUmowaCPLookup*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxLookup::QueryInterface(riid, ppv);
}

HRESULT CCoUmowaCPLookup::get_MiesiacRachunku(DATE* month) {
  if (!month) return E_POINTER;
  *month = month_;
  return S_OK;
}

// The value is stored as given, without a check; the window passes a day already cut to its date.
HRESULT CCoUmowaCPLookup::put_MiesiacRachunku(DATE month) {
  month_ = month;
  return S_OK;
}

// The window lives only for this call and gets this object as its lookup. Its OnSaveData sets
// month_ through that pointer, so the day can be read with get_MiesiacRachunku once the call
// returns.
int CCoUmowaCPLookup::ShowDialog(ui::CWnd* parent) {
  CUmowaCPLookupDlg dlg(this, parent);
  return static_cast<int>(dlg.DoModal());
}

void CCoUmowaCPLookup::FillResultRow(db::Recordset* row) {
  SetResultName(row->Fields()->Item(L"ucp_Numer")->Value().to_wstring());
}

HRESULT CreateUmowaCPLookup(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoUmowaCPLookup>(outer, riid, ppv);
}

}  // namespace vedor::payroll
