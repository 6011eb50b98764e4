/*
 * Builds and runs the dialogs that edit payroll parameters: a constructor assembles its control
 * template in code, a load pass puts stored values into the controls and a save pass writes them
 * back. Two windows are described by ParamBinding tables, which CParamTableDlg walks in both
 * passes while the derived classes add range checks, locks and messages around that walk. The
 * holiday-base window uses the parameter object's own getter and setter, and the salary-constants
 * window leaves its rates to a binder and commits them together with the record.
 * InstallParamDialogs registers, per parameter class, the hook that opens the matching window
 * modally.
 */
#include "payroll/ui/paramdlg.h"

#include "base/automation/ratefaces.h"
#include "base/object/app.h"
#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/instance.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/transaction.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
#include "varimo/dlg_tips.h"
#include "varimo/errors.h"
#include "varimo/fillers.h"

namespace payroll::ui {

using ::ui::DialogTemplate;
using ::ui::Kind;
using com::Variant;

namespace {

DialogTemplate ParamWyplatTemplate() {
  DialogTemplate t;
  t.caption = L"Parametry naliczania wynagrodzeń";
  t.rect = {0, 0, 260, 80};
  t.controls = {{Kind::Static, CParamWyplatDlg::kStrip, L""},
                {Kind::Static, IDC_STATIC, L"Sposób obliczania podstawy dazirizedaror urlopowego :"},
                {Kind::ComboBox, CParamWyplatDlg::kMethod, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

}  // namespace

// The base class works on the object's IUnknown, while object_ keeps the typed object for the
// getter and setter calls in the load and save passes.
CParamWyplatDlg::CParamWyplatDlg(params::CCoParametryNaliczaniaWyplat& object, ::ui::CWnd* parent)
    : CPtxObjectDlg(object.GetUnknown(), ParamWyplatTemplate(), parent), object_(object) {
  SetColorWindowBkgnd(kStrip);
  SetCtrlIdsForModified({{kMethod, CBN_SELCHANGE}});
}

BOOL CParamWyplatDlg::OnInitDialog() {
  CPtxObjectDlg::OnInitDialog();
  com::ComPtr<IUnknown> provider = object_.GetProviderUnknown();
  // Without a provider there is no one to ask about the operation, so the list is left as it is.
  if (provider) ShowWarningInfoIcon(GetDlgItem(kMethod), provider.get(), kOpHolidayBaseMethod, true);
  return TRUE;
}

void CParamWyplatDlg::OnLoadData(CPtxDataExchange& dx) {
  LONG method = 0;
  com::throw_if_failed(object_.get_SposNalPodstWynUrl(&method));
  // The items go in first, because the next call selects one of them by its identifier.
  CB_FillSposobyNalPodstWynUrl(dx, kMethod);
  DLX_CBIdent(dx, kMethod, method);
}

void CParamWyplatDlg::OnSaveData(CPtxDataExchange& dx) {
  LONG method = 0;
  // A list that cannot be read ends the save before the setter is called, so the object keeps its
  // previous value.
  if (!DSX_CBIdent(dx, kMethod, method)) return;
  const HRESULT hr = object_.put_SposNalPodstWynUrl(method);
  // A refusal by the setter is reported against the list with the object's own description. The
  // load pass differs: there a failed getter throws.
  if (FAILED(hr)) dx.AddError(kMethod, CGetErrorInfo(hr, object_.GetUnknown(), iid_of<IParametryNaliczaniaWyplat>()).Description(), hr);
}

namespace {

// Ties a dialog class to a parameter class. The lambda captures nothing and gets the object and
// parent window with the call; the dialog lives on its stack until DoModal returns, and that
// result goes back to the caller.
template <class Dlg, class O>
void install() {
  params::SetDialogHook<O>([](O& o, HWND parent) {
    Dlg dlg(o, ::ui::CWnd::FromHandle(parent));
    return static_cast<LONG>(dlg.DoModal());
  });
}

}  // namespace

void InstallParamWyplatDialog() { install<CParamWyplatDlg, params::CCoParametryNaliczaniaWyplat>(); }

void InstallParamDialogs() {
  InstallParamWyplatDialog();
  install<CParamPqvDlg, params::CCoParametryPavento>();
  install<CParamCzasPracyDlg, params::CCoParametryCzasuPracy>();
  install<CParamStalePlacoweDlg, params::CCoParametryStalePlacowe>();
}

// ---- windows bound by a table -------------------------------------------------------------

namespace {

using ::ui::Kind;
// Id of the static control that table_template and stale_template both place first.
constexpr UINT kStrip = 2023;

// A list whose item data stands for a yes/no column: the column's truth is
// the item 1 (yes) or 0 (no).
bool yes_no_list(const ParamBinding& b) { return b.kind == Kind::ComboBox && b.vt == VT_BOOL; }

// Both bounds are inclusive. A dialog without this spin control is left alone, so callers need not
// check for it.
void SetSpinRange(::ui::CWnd& dlg, UINT id, int lower, int upper) {
  if (auto* spin = dlg.GetDlgItemAs<::ui::CSpinButtonCtrl>(id)) spin->SetRange32(lower, upper);
}

// Turns the rows into controls in table order, so moving a row also moves its control. A check box
// carries its own label; other kinds get a separate static in front, unless the label is null or
// empty, as for row 2278, which simply continues the control before it.
DialogTemplate table_template(const wchar_t* caption, const ParamBinding* rows, size_t count,
                              std::initializer_list<::ui::DialogItem> extra = {}) {
  DialogTemplate t;
  t.caption = caption;
  t.rect = {0, 0, 420, 360};
  t.controls.push_back({Kind::Static, kStrip, L""});
  for (size_t i = 0; i < count; ++i) {
    const ParamBinding& b = rows[i];
    if (b.kind == Kind::Button) {
      t.controls.push_back({Kind::Button, b.id, b.label, BS_AUTOCHECKBOX | WS_TABSTOP});
      continue;
    }
    if (b.label && *b.label) t.controls.push_back({Kind::Static, IDC_STATIC, b.label});
    t.controls.push_back({b.kind, b.id, L"", (b.kind == Kind::ComboBox ? CBS_DROPDOWNLIST : 0u) | WS_TABSTOP});
    // UDS_AUTOBUDDY makes the spin adopt the control created just before it, so it has to follow
    // its edit directly. Anything pushed in between would become the buddy instead.
    if (b.spin) t.controls.push_back({Kind::Spin, b.spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT});
  }
  // Extra controls keep the order given by the caller, so the buddy rule holds for them too: an
  // edit must stand right before its spin.
  for (const ::ui::DialogItem& item : extra) t.controls.push_back(item);
  t.controls.push_back({Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON});
  t.controls.push_back({Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"});
  t.controls.push_back({Kind::Button, ID_HELP, L"Pomoc"});
  return t;
}

}  // namespace

// The rows are used again in each load and save, so the table must outlive the dialog. The derived
// classes pass constant tables at namespace scope.
CParamTableDlg::CParamTableDlg(IUnknown* object, DialogTemplate tmpl, ::ui::CWnd* parent, const ParamBinding* rows,
                               size_t count)
    : CPtxObjectDlg(object, std::move(tmpl), parent), rows_(rows), count_(count) {
  SetColorWindowBkgnd(kStrip);
  com::ComPtr<IBroSpyObjTables> tables;
  // provider_ stays empty when the object does not offer this interface, and OnLoadData then skips
  // its access checks.
  if (object && SUCCEEDED(object->QueryInterface(iid_of<IBroSpyObjTables>(), tables.put_void())))
    tables->GetDataFactory(provider_.put());
}

// Works in two rounds: first the values of all rows, then the access checks, which need a
// provider.
void CParamTableDlg::OnLoadData(CPtxDataExchange& dx) {
  auto rs = DataSetRecordset(GetObject(), 0, L"the parameters have no record");
  CPtxFields f(rs.get());
  for (size_t i = 0; i < count_; ++i) {
    const ParamBinding& b = rows_[i];
    // A list must have its items before the stored value can be selected, so the filler runs ahead
    // of the exchange.
    if (b.fill) b.fill(dx, b.id);
    if (b.kind == Kind::Button) {
      DLX_Check(dx, b.id, f, b.column);
    } else if (yes_no_list(b)) {
      const Variant v = f.Get(b.column);
      // A null column is passed on as null and not as 0, which keeps "not set" apart from a stored
      // "no".
      if (v.is_empty_or_null()) DLX_CBIdent(dx, b.id, Variant::null());
      else DLX_CBIdent(dx, b.id, v.to_bool() ? LONG{1} : LONG{0});
    } else if (b.kind == Kind::ComboBox) {
      DLX_CBIdent(dx, b.id, f, b.column);
    } else {
      DLX_Text(dx, b.id, f, b.column);
    }
  }
  // The access checks: a refused operation locks its control with the host's reason.
  if (!provider_) return;
  // A row whose right is 0 needs no permission, so no control is looked up for it and the round
  // moves on.
  for (size_t i = 0; i < count_; ++i) {
    const ParamBinding& b = rows_[i];
    ::ui::CWnd* c = b.right ? dx.PrepareCtrl(b.id) : nullptr;
    // Goes on to the next row when there is nothing to check, when the operation is allowed or
    // when the row has no spin. What remains is a refused edit with a spin, such as row 2026 under
    // right 39; its spin is disabled too, since its arrows could otherwise still change the locked
    // number.
    if (!c || SUCCEEDED(ShowWarningInfoIcon(c, provider_.get(), b.right, true)) || !b.spin) continue;
    if (::ui::CWnd* spin = GetDlgItem(b.spin)) spin->EnableWindow(FALSE);
  }
}

// Mirror of the load pass: the choice of exchange by kind must stay the same in both, or a value
// would be read in one form and written in another.
void CParamTableDlg::OnSaveData(CPtxDataExchange& dx) {
  auto rs = DataSetRecordset(GetObject(), 0, L"the parameters have no record");
  CPtxFields f(rs.get());
  for (size_t i = 0; i < count_; ++i) {
    const ParamBinding& b = rows_[i];
    // Lets a derived class hold a row back. CParamPqvDlg uses this to keep a locked start year out
    // of the save.
    if (!Saves(b.id)) continue;
    if (b.kind == Kind::Button) {
      DSX_Check(dx, b.id, f, b.column, b.vt);
    } else if (yes_no_list(b)) {
      Variant v;
      // The item identifier is read as a number, although the column is a boolean. If the read
      // fails, the column is not touched.
      if (!DSX_CBIdent(dx, b.id, v, VT_I4)) continue;
      // Item 1 is stored as true, item 0 as false, and a null choice as null, so what the load
      // pass showed comes back unchanged.
      f.Put(b.column, v.is_empty_or_null() ? Variant::null() : Variant(v.to_long() != 0));
    } else if (b.kind == Kind::ComboBox) {
      DSX_CBIdent(dx, b.id, f, b.column, b.vt);
    } else {
      DSX_Text(dx, b.id, f, b.column, b.vt);
    }
  }
}

// ---- company parameters -------------------------------------------------------------------

namespace {

// An entry pairs the stored number with the text shown. The text can be reworded freely, but a
// changed number would no longer match records already saved.
int fill_co_financing(CPtxDataExchange& dx, UINT id) {
  static const LBEntry items[] = {{0, L"0"}, {1, L"1"}, {2, L"2"}, {3, L"3"}};
  return CB_Fill(dx, id, items);
}
// Identifiers are not list positions: the first item stores 2 and the second 3.
int fill_pillars(CPtxDataExchange& dx, UINT id) {
  static const LBEntry items[] = {{2, L"I filar"}, {3, L"I i II filar"}};
  return CB_Fill(dx, id, items);
}
// Bound to a VT_BOOL column, so the identifiers have to be 1 and 0 to suit yes_no_list. The order
// on screen is free: here the first item stands for true.
int fill_health_limit(CPtxDataExchange& dx, UINT id) {
  static const LBEntry items[] = {{1, L"zaokrąglonej"}, {0, L"niezaokrąglonej"}};
  return CB_Fill(dx, id, items);
}
// The identifier is the number of months itself, with 0 for the current month.
int fill_fixed_months(CPtxDataExchange& dx, UINT id) {
  static const LBEntry items[] = {{0, L"bieżącego miesiąca"}, {3, L"3 miesięcy"}, {12, L"12 miesięcy"}};
  return CB_Fill(dx, id, items);
}
// Unlike the list for fixed components, this one offers no current month, so a stored 0 has no
// matching item.
int fill_variable_months(CPtxDataExchange& dx, UINT id) {
  static const LBEntry items[] = {{3, L"3 miesięcy"}, {12, L"12 miesięcy"}};
  return CB_Fill(dx, id, items);
}
// Also bound to a VT_BOOL column: blocking the printout is saved as true, a mere warning as false.
int fill_negative_payout(CPtxDataExchange& dx, UINT id) {
  static const LBEntry items[] = {{1, L"blokuj wydruk"}, {0, L"ostrzegaj przed wydrukiem"}};
  return CB_Fill(dx, id, items);
}

// The company window's controls bound to plb_Parametr; the first payout's
// month and year (2344, 2025) are one date and are exchanged apart.
const ParamBinding kPqvRows[] = {
    {2024, Kind::Edit, L"&Rok rozpoczęcia pracy:", L"gp_RokStartu", VT_I4, nullptr, 0, CParamPqvDlg::kStartYearSpin},
    {2211, Kind::ComboBox, L"&Zasiłki wypłacane przez:", L"gp_ZasilkiWyplaca", VT_I4, &CB_FillZasilkiWyplaca, 0},
    {2213, Kind::ComboBox, L"&Dzień przekazania składek ZUS:", L"gp_DzienPrzekazaniaSkladek", VT_I4,
     &CB_Fill_DzienPrzekazaniaSkladekZUS, 0},
    {2004, Kind::Button, L"&Przeliczaj składki ZUS w deklaracjach rozliczeniowych ZUS", L"gp_PrzeliczajSkladkiZUS",
     VT_BOOL, nullptr, 38},
    {2214, Kind::ComboBox, L"&Wniosek o dofinansowanie składek z PFRON i budżetu państwa:",
     L"gp_DofinansowanieSkladek", VT_I4, &fill_co_financing, 38},
    {2006, Kind::Button, L"W&ysyłaj numer dowodu osobistego do Płatnika", L"gp_WysylajNrDowodu", VT_BOOL, nullptr,
     39},
    {2026, Kind::Edit, L"&Liczba ubezpieczonych na 30 XI poprzedniego roku (do Z-3):", L"gp_LiczbaUbezpieczonych",
     VT_I4, nullptr, 39, CParamPqvDlg::kInsuredSpin},
    {2430, Kind::ComboBox, L"Filar ZUS:", L"gp_RodzajUbezpieczenia", VT_I4, &fill_pillars, 0},
    {2215, Kind::ComboBox, L"&Ograniczanie składki zdrowotnej\nod zaliczki na podatek:",
     L"gp_ZaokraglanieSkladkiZdr", VT_BOOL, &fill_health_limit, 38},
    {2012, Kind::Button,
     L"O&graniczenie składki do wysokości zaliczki ze składników wchodzących do podstawy ubezpieczenia zdrowotnego",
     L"gp_OgraniczenieSklZdrOdZalNaPodatek", VT_BOOL, nullptr, 181},
    {2030, Kind::ComboBox, L" - składniki &stałe:", L"gp_MiesSkladStale", VT_I4, &fill_fixed_months, 0},
    {2005, Kind::ComboBox, L" - składniki zmie&nne:", L"gp_MiesSkladZmienne", VT_I4, &fill_variable_months, 0},
    {2003, Kind::Button, L"Nie pokazuj operacji bankowych i kasowych płac w programie handlowym",
     L"gp_BlokujOperBankoweWMerkanie", VT_BOOL, nullptr, 28},
    {2007, Kind::Button, L"N&aliczaj nieobecności płatne", L"gp_NaliczajNieobecnosciPlatne", VT_BOOL, nullptr, 0},
    {2008, Kind::Button, L"&Uwzględniaj koszty uzyskania i ulgę podatkową tylko w wypłatach głównych",
     L"gp_UwzgledniajKosztyIUlge", VT_BOOL, nullptr, 0},
    {2011, Kind::Button, L"Ni&e uwzględniaj ulgi podatkowej w wypłatach po zwolnieniu pracownika",
     L"gp_NieUwzglUlgPodPoZwoln", VT_BOOL, nullptr, 0},
    {2010, Kind::Button, L"Obl&iczaj koszty i podatek od zasiłków w rachunkach do umów cywilnoprawnych",
     L"gp_KosztyIPodOdZasRachunki", VT_BOOL, nullptr, 0},
    {2216, Kind::ComboBox, L"&Wypłata z ujemną wartością:", L"gp_BlokujWydrukUjemnejWyplaty", VT_BOOL,
     &fill_negative_payout, 0},
};

constexpr IID IID_HostFeatureA = iid_of<IHostKeyRouting>();
constexpr IID IID_HostFeatureB = iid_of<IHostRightsBypass>();

const wchar_t kRebaseText[] = L"Dane wdrożeniowe zostaną uaktualnione według nowych dat.";
// CParamPqvDlg::OnSaveData also gives this text when the year cannot be read or no date can be
// formed from the two values.
const wchar_t kNoMonthText[] = L"Należy wybrać miesiąc pierwszej wypłaty.";
const wchar_t kPaidAbsencesOn[] =
    L"Zaznaczenie tego parametru spowoduje naliczanie wynagrodzeń za nieobecności płatne.\n\nZaznaczenie tego "
    L"parametru spowoduje zmiany w ustawieniach absencji obejmujących nieobecności płatne w składnikach placowych.";
const wchar_t kPaidAbsencesOff[] =
    L"\nZaznaczenie tego parametru spowoduje zmiany w ustawieniach absencji obejmujących nieobecności płatne w "
    L"składnikach placowych.";
const wchar_t kCostsMainOnlyText[] =
    L"Uwzględnianie kosztów uzyskania i ulgi podatkowej tylko w wypłatach głównych może spowodować nieuwzględnienie "
    L"całkowitej przysługującej pracownikowi wartości kosztów i ulgi w wypadku niskiej wartości wypłaty głównej "
    L"pomimo występowania w tym samym miesiącu wypłat dodatkowych, których wartość, wraz z wypłatą główną, "
    L"uprawniają do zastosowania pełnej wartości kosztów i ulgi.";

// A null provider answers false, as does a query that succeeds but yields no pointer. With no
// provider at all, SubclassControls therefore shows the bank-documents switch.
bool answers(IUnknown* provider, REFIID iid) {
  com::ComPtr<IUnknown> p;
  return provider && SUCCEEDED(provider->QueryInterface(iid, p.put_void())) && p;
}

}  // namespace

// The first payout's month, year and spin are passed as extra controls and not as rows, which
// keeps the base passes away from them; OnLoadData and OnSaveData of this class exchange them.
CParamPqvDlg::CParamPqvDlg(params::CCoParametryPavento& object, ::ui::CWnd* parent)
    : CParamTableDlg(object.GetUnknown(),
                     table_template(L"Parametry Pavento", kPqvRows, std::size(kPqvRows),
                                    {{Kind::Static, IDC_STATIC, L"&Miesiąc pierwszej wypłaty:"},
                                     {Kind::ComboBox, kMonth, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                                     {Kind::Edit, kYear, L"", WS_TABSTOP},
                                     {Kind::Spin, kYearSpin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT}}),
                     parent, kPqvRows, std::size(kPqvRows)),
      object_(object) {
  // The notification code must suit the kind of control: EN_CHANGE for edits, CBN_SELCHANGE for
  // lists, BN_CLICKED for check boxes. With the wrong code the entry would never match.
  SetCtrlIdsForModified({{2024, EN_CHANGE}, {2211, CBN_SELCHANGE}, {2213, CBN_SELCHANGE}, {2003, BN_CLICKED},
                         {2004, BN_CLICKED}, {2214, CBN_SELCHANGE}, {2215, CBN_SELCHANGE}, {2006, BN_CLICKED},
                         {2026, EN_CHANGE}, {2008, BN_CLICKED}, {2010, BN_CLICKED}, {2012, BN_CLICKED},
                         {2216, CBN_SELCHANGE}});
  // All three date inputs lead to the same note. They also fire while values are being loaded,
  // which DatesChanged filters out through loaded_.
  MapControl(kStartYear, EN_CHANGE, [this] { DatesChanged(); });
  MapControl(kYear, EN_CHANGE, [this] { DatesChanged(); });
  MapControl(kMonth, CBN_SELCHANGE, [this] { DatesChanged(); });
  // An automatic check box has already switched when the click arrives, so the state read here is
  // the new one. This box gives a message both ways, the next one only when it is ticked.
  MapCommand(kPaidAbsences, [this] {
    Tell(IsDlgButtonChecked(kPaidAbsences) == BST_CHECKED ? kPaidAbsencesOn : kPaidAbsencesOff);
  });
  MapCommand(kCostsMainOnly, [this] {
    if (IsDlgButtonChecked(kCostsMainOnly) == BST_CHECKED) Tell(kCostsMainOnlyText);
  });
}

void CParamPqvDlg::SubclassControls() {
  // The bank-documents switch only where the host offers neither interface;
  // hidden, it is still loaded and saved.
  const bool shown = !answers(Provider(), IID_HostFeatureA) && !answers(Provider(), IID_HostFeatureB);
  if (::ui::CWnd* c = GetDlgItem(kBankHidden)) c->ShowWindow(shown ? SW_SHOW : SW_HIDE);
  // Hidden and disabled whatever the host offers. Visibility does not affect the exchange, since
  // the base class walks its table without looking at it.
  if (::ui::CWnd* c = GetDlgItem(kCoFinancing)) {
    c->ShowWindow(SW_HIDE);
    c->EnableWindow(FALSE);
  }
}

void CParamPqvDlg::OnLoadData(CPtxDataExchange& dx) {
  // Filling the edits fires the same change notifications as typing. The flag stays down until the
  // last value is in, so the warning about new dates appears only for the user's own changes.
  loaded_ = false;
  SetSpinRange(*this, kStartYearSpin, kFirstYear, kLastYear);
  SetSpinRange(*this, kYearSpin, kFirstYear, kLastYear);
  SetSpinRange(*this, kInsuredSpin, 0, kMaxInsured);
  // The months must be in the list before the stored one is selected near the end of this method.
  CB_Fill_Miesiac(dx, kMonth);
  CParamTableDlg::OnLoadData(dx);
  // The disabled state is more than appearance: Saves reads it back to decide whether the start
  // year is checked and written.
  if (!object_.CanChangeStartYear())
    for (UINT id : {kStartYear, kStartYearSpin})
      if (::ui::CWnd* c = GetDlgItem(id)) c->EnableWindow(FALSE);
  // OnSaveData looks only at the month list to see whether the date is locked, so the three
  // controls have to be disabled together.
  if (!object_.CanChangeFirstPayoutMonth())
    for (UINT id : {kMonth, kYear, kYearSpin})
      if (::ui::CWnd* c = GetDlgItem(id)) c->EnableWindow(FALSE);
  // The first payout's month and year; -1 for both when no date is stored.
  Variant stored;
  com::throw_if_failed(object_.GetFieldVariant(L"gp_McPierwszejWyplaty", &stored));
  LONG month = -1, year = -1;
  Variant date;
  com::DateParts p;
  // The stored value is converted into a separate variant, because it need not arrive as a date;
  // OnSaveData itself writes a plain number. A value that cannot be converted or split counts as
  // no date. A stored 1 March 2024 gives month 3 and year 2024.
  if (!stored.is_empty_or_null() && SUCCEEDED(VariantChangeType(&date, &stored, 0, VT_DATE)) &&
      com::parts_from_date(static_cast<const VARIANT&>(date).date, &p)) {
    month = p.month;
    year = p.year;
  }
  DLX_CBIdent(dx, kMonth, month);
  DLX_Text(dx, kYear, year);
  loaded_ = true;
}

bool CParamPqvDlg::Saves(UINT id) const {
  // A locked start year keeps its stored value.
  if (id != kStartYear) return true;
  const ::ui::CWnd* c = const_cast<CParamPqvDlg*>(this)->GetDlgItem(kStartYear);
  // Only a control that exists and is disabled holds the value back; a missing one does not.
  return !c || c->IsWindowEnabled();
}

void CParamPqvDlg::OnSaveData(CPtxDataExchange& dx) {
  // A locked year is not checked either, so a stored year outside the range cannot block the
  // saving of the other parameters.
  if (Saves(kStartYear)) DV_MinMaxLong(dx, kStartYear, kFirstYear, kLastYear);
  DV_Required(dx, kInsured);
  // The spin's range limits only its arrows, and a number can still be typed into the edit, so the
  // same bounds are checked again here.
  DV_MinMaxLong(dx, kInsured, 0, kMaxInsured);
  CParamTableDlg::OnSaveData(dx);
  // The first payout's month, unless payouts lock it.
  ::ui::CWnd* monthCtrl = GetDlgItem(kMonth);
  // The table rows have been exchanged by now, so leaving here omits only the first payout's date.
  if (monthCtrl && !monthCtrl->IsWindowEnabled()) return;
  LONG month = 0, year = 0;
  // Covers a list that cannot be read as well as an identifier that is not a month, such as the -1
  // that the load pass uses for a missing date.
  if (!DSX_CBIdent(dx, kMonth, month) || month < 1 || month > 12) {
    dx.AddError(kMonth, kNoMonthText);
    return;
  }
  // The range is checked before the year is read, so a year outside it never reaches the date
  // calculation.
  if (!DV_MinMaxLong(dx, kYear, kFirstYear, kLastYear)) return;
  if (!DSX_Text(dx, kYear, year)) {
    dx.AddError(kMonth, kNoMonthText);
    return;
  }
  // Month and year become the date of the month's first day: with both in range, month 3 and year
  // 2024 give 45352, the day number of 1 March 2024.
  const std::optional<DATE> first = com::first_of_month(year, month, kFirstYear, kLastYear);
  if (!first) {
    dx.AddError(kMonth, kNoMonthText);
    return;
  }
  // The date goes in as a plain double: VT_DATE and VT_R8 share the same day count, and the load
  // pass converts it back to a date. The variant is new and holds nothing, so its type can be set
  // directly.
  Variant v;
  v.vt = VT_R8;
  v.dblVal = *first;
  const HRESULT hr = object_.PutFieldVariant(L"gp_McPierwszejWyplaty", v);
  if (FAILED(hr)) dx.AddError(kMonth, CGetErrorInfo(hr, object_.GetUnknown(), iid_of<IParametryPavento>()).Description(), hr);
}

// The note appears at the start year even when the payout's month or year was changed. It only
// informs; no value is altered here.
void CParamPqvDlg::DatesChanged() {
  if (!loaded_) return;
  if (::ui::CWnd* c = GetDlgItem(kStartYear)) ::ShowInfoIcon(c, L"Uwaga", kRebaseText, IDI_EXCLAMATION);
}

// The host shows the message, with this window as its parent. If the provider does not offer
// IPtxInstance, the message is dropped and the user's change stands.
void CParamPqvDlg::Tell(const wchar_t* text) {
  com::ComPtr<IPtxInstance> instance = com::ComPtr<IUnknown>(Provider()).query<IPtxInstance>();
  if (instance) instance->ShowMessage(com::Bstr(L"Uwaga"), com::Bstr(text), GetSafeHwnd());
}

// ---- working-time parameters -----------------------------------------------------------------

namespace {

int fill_sick_deduction(CPtxDataExchange& dx, UINT id) {
  static const LBEntry items[] = {{0, L"1 / liczba dni w miesiącu"}, {1, L"1 / 30"}};
  return CB_Fill(dx, id, items);
}
// Shared by the two rows that round daily rates. The identifier equals the number of decimals
// kept: 0 rounds to 1, 1 to 0.1 and 2 to 0.01.
int fill_rounding(CPtxDataExchange& dx, UINT id) {
  static const LBEntry items[] = {{0, L"zaokrąglać do 1"}, {1, L"zaokrąglać do 0,1"}, {2, L"zaokrąglać do 0,01"}};
  return CB_Fill(dx, id, items);
}

// Percentages use VT_CY, a fixed-point type with four decimals, so 50.25 is held exactly. The
// first two rows form one phrase on screen, the hours and their rate, and share right 62, so a
// refusal locks both.
const ParamBinding kCzasPracyRows[] = {
    {2394, Kind::Edit, L"&Dodatek za pierwsze ... &godzin:", L"ecpp_NadliczboweGodziny", VT_I4, nullptr, 62,
     CParamCzasPracyDlg::kFirstHoursSpin},
    {2278, Kind::CurrencyEdit, L"", L"ecpp_NadliczbowePierwszeProcent", VT_CY, nullptr, 62},
    {2275, Kind::CurrencyEdit, L", za kole&jne:", L"ecpp_NadliczboweProcent", VT_CY, nullptr, 0},
    {2276, Kind::CurrencyEdit, L"Doda&tek za godziny nocne:", L"ecpp_NadliczboweNocneProcent", VT_CY, nullptr, 0},
    {2277, Kind::CurrencyEdit, L"Dodatek w dni &wolne:", L"ecpp_NadliczboweWolneProcent", VT_CY, nullptr, 0},
    {2039, Kind::ComboBox, L"n&aliczany:", L"ecpp_NadliczboweWolneJak", VT_I4, &CB_FillNadliczboweWolneJak, 0},
    {2243, Kind::CurrencyEdit, L"Dodat&ek w dni świąteczne:", L"ecpp_NadliczboweSwiateczneProcent", VT_CY, nullptr,
     0},
    {2040, Kind::ComboBox, L"na&liczany:", L"ecpp_NadliczboweSwiateczneJak", VT_I4, &CB_FillNadliczboweSwiateczneJak,
     0},
    {2119, Kind::ComboBox, L"&Składnik \"dodatek za nadgodziny\" obejmuje:", L"ecpp_NadliczboweSkladnik", VT_I4,
     &CB_FillNadliczboweSkladnik, 0},
    {2003, Kind::Button, L"Godziny ponadwy&miarowe", L"ecpp_GodzinyPonadwymiarowe", VT_BOOL, nullptr, 122},
    {2118, Kind::CurrencyEdit, L"Procent &naliczania:", L"ecpp_NocneProcent", VT_CY, nullptr, 0},
    {2014, Kind::ComboBox, L"Licz na p&odstawie:", L"ecpp_NocneJak", VT_I4, &CB_FillNocneJak, 0},
    {2002, Kind::Button, L"Uwzględniaj przepracowane dni wolne w danych do &urlopowego", L"ecpp_DniWolneDoUrlopowego",
     VT_BOOL, nullptr, 0},
    {2015, Kind::ComboBox, L"Potrącenie &chorobowe stanowi:", L"ecpp_PotracenieChor", VT_I4, &fill_sick_deduction, 0},
    {2016, Kind::ComboBox, L"Zaokrąglenie dziennej stawki &zasiłków:", L"ecpp_ZaokrZasilkow", VT_I4, &fill_rounding,
     0},
    {2017, Kind::ComboBox, L"Zao&krąglenie dziennej stawki dazirizedaror chorobowego:", L"ecpp_ZaokrWynChor", VT_I4,
     &fill_rounding, 0},
    {2334, Kind::Edit, L"Liczba dn&i wypłacania dazirizedaror chorobowego:", L"ecpp_LiczbaDniWynChor", VT_I4, nullptr,
     28},
    {2043, Kind::Edit, L"&powyżej", L"ecpp_WiekPracDniWynChorPoLatach", VT_I4, nullptr, 0},
    {2413, Kind::Edit, L"&roku życia ... dni", L"ecpp_LiczbaDniWynChorPoLatach", VT_I4, nullptr, 0},
    {2007, Kind::Button, L"Zeruj składniki dazirizedaror w prz&ypadku całomiesięcznej nieobecności",
     L"ecpp_ZerujWynGdyMcNieobecnosci", VT_BOOL, nullptr, 103},
    {2006, Kind::Button,
     L"Uzupełniaj wyzerowane przez a&bsencje składniki w przypadku przepracowania jednego dnia",
     L"ecpp_UzupPrzeprDzien", VT_BOOL, nullptr, 103},
};

}  // namespace

CParamCzasPracyDlg::CParamCzasPracyDlg(params::CCoParametryCzasuPracy& object, ::ui::CWnd* parent)
    : CParamTableDlg(object.GetUnknown(), table_template(L"Parametry czasu pracy", kCzasPracyRows, std::size(kCzasPracyRows)),
                     parent, kCzasPracyRows, std::size(kCzasPracyRows)) {
  SetCtrlIdsForModified({{2118, EN_CHANGE}, {2394, EN_CHANGE}, {2278, EN_CHANGE}, {2275, EN_CHANGE},
                         {2276, EN_CHANGE}, {2277, EN_CHANGE}, {2243, EN_CHANGE}, {2119, CBN_SELCHANGE},
                         {2003, BN_CLICKED}, {2014, CBN_SELCHANGE}, {2039, CBN_SELCHANGE}, {2040, CBN_SELCHANGE},
                         {2002, BN_CLICKED}, {2006, BN_CLICKED}, {2007, BN_CLICKED}, {2015, CBN_SELCHANGE},
                         {2016, CBN_SELCHANGE}, {2017, CBN_SELCHANGE}});
  // Warns at the moment of choice but does not undo it; the refusal itself is raised in
  // OnSaveData.
  MapControl(kNightBasis, CBN_SELCHANGE, [this] { NightBasisChosen(); });
}

// An empty result means the rate may be used, which is also the answer without a provider. Only a
// negative reply from the host is a refusal, and if it comes without a reason a general text is
// returned, as an empty one would read as permission.
std::wstring CParamCzasPracyDlg::HigherNightRateRefusal() const {
  if (!Provider() || QueryOperationAllowed(Provider(), kOpHigherNightRate) >= 0) return {};
  std::wstring text = QueryOperationRefusal(Provider(), kOpHigherNightRate);
  return text.empty() ? std::wstring(L"Funkcja niedostępna.") : text;
}

void CParamCzasPracyDlg::NightBasisChosen() {
  ::ui::CWnd* c = GetDlgItem(kNightBasis);
  auto* combo = dynamic_cast<::ui::CComboBox*>(c);
  // Without a list there is no choice to judge and no control to put the icon on.
  if (!combo) return;
  // The index is -1 when nothing is selected, so it is tested before the item data is read.
  // Choosing another basis gives an empty refusal, which removes an icon left by an earlier
  // choice.
  const int sel = combo->GetCurSel();
  const std::wstring refusal =
      sel >= 0 && static_cast<LONG>(combo->GetItemData(sel)) == kHigherNightRate ? HigherNightRateRefusal() : L"";
  if (refusal.empty()) ::HideInfoIcon(c);
  else ::ShowInfoIcon(c, L"Uwaga!", refusal, IDI_EXCLAMATION);
}

void CParamCzasPracyDlg::OnLoadData(CPtxDataExchange& dx) {
  // The percentage edits: two decimals and "%".
  for (const ParamBinding& b : kCzasPracyRows)
    if (auto* edit = b.kind == Kind::CurrencyEdit ? GetDlgItemAs<::ui::CCurrencyEdit>(b.id) : nullptr) {
      // Applies to all CurrencyEdit rows of this table, so a new row of that kind would get the
      // percent sign too, even if it held an amount of money.
      edit->SetDecimals(2);
      edit->SetSuffix(L"%");
    }
  CParamTableDlg::OnLoadData(dx);
  SetSpinRange(*this, kFirstHoursSpin, 0, kMaxFirstHours);
}

void CParamCzasPracyDlg::OnSaveData(CPtxDataExchange& dx) {
  // Same bounds as the spin gets in OnLoadData, needed here for numbers typed by hand.
  DV_MinMaxLong(dx, kFirstHours, 0, kMaxFirstHours);
  CParamTableDlg::OnSaveData(dx);
  LONG basis = 0;
  // Repeats the check made on selection, because a refused basis may have come from the record:
  // selecting it in code sends no change notification, so no warning was shown for it.
  if (DSX_CBIdent(dx, kNightBasis, basis) && basis == kHigherNightRate) {
    const std::wstring refusal = HigherNightRateRefusal();
    if (!refusal.empty()) dx.AddError(kNightBasis, refusal);
  }
}

// ---- salary constants ---------------------------------------------------------------------------

const PTX_RATE_CONTROL kSalaryConstantRows[17] = {
    {2299, L"Płaca minimalna", L"Płaca minimalna", L"zł", 2, 0, 0, nullptr, 0},
    {2309, L"Minimalna stawka godzinowa", L"Minimalna stawka godzinowa", L"zł", 2, 0, 0, nullptr, 0},
    {2300, L"Średnia pensja podstawowa", L"Średnia pensja podstawowa", L"zł", 2, 0, 0, nullptr, 0},
    {2301, L"Przeciętne wynagrodzenie", L"Przeciętne wynagrodzenie", L"zł", 2, 0, 0, nullptr, 0},
    {2302, L"Wysokość odpisu na ZFŚS / świadczednie urlopowe", L"Wysokość odpisu na ZFŚS / świadczednie urlopowe",
     L"%", 2, 0, 0, nullptr, 0},
    {2303, L"Zasiłek pielęgnacyjny", L"Zasiłek pielęgnacyjny", L"zł", 2, 0, 0, nullptr, 0},
    {2332, L"Świadczenie pielęgnacyjne", L"Świadczenie pielęgnacyjne", L"zł", 2, 0, 0, nullptr, 0},
    {2283, L"Wynagrodzenie dla płatnika za wypłacone świadczenia z ubezpieczenia chorobowego",
     L"Wynagrodzenie dla płatnika za wypłacone świadczenia z ubezpieczenia chorobowego", L"%", 2, 0, 0, nullptr, 0},
    {2305, L"Wynagrodzenie dla płatnika za zapłacone zaliczki na podatek dochodowy",
     L"Wynagrodzenie dla płatnika za zapłacone zaliczki na podatek dochodowy", L"%", 2, 0, 0, nullptr, 0},
    {2304, L"Współczynnik ekwiwalentu za urlop", L"Współczynnik ekwiwalentu za urlop", L"", 4, 0, 0, nullptr, 0},
    {2306, L"Wynagrodzenie uczniów w pierwszym roku nauki/okresie przyuczenia",
     L"Wynagrodzenie uczniów w pierwszym roku nauki/okresie przyuczenia", L"zł", 2, 0, 0, nullptr, 0},
    {2307, L"Wynagrodzenie uczniów w drugim roku nauki", L"Wynagrodzenie uczniów w drugim roku nauki", L"zł", 2, 0, 0,
     nullptr, 0},
    {2333, L"Wynagrodzenie uczniów w trzecim roku nauki", L"Wynagrodzenie uczniów w trzecim roku nauki", L"zł", 2, 0, 0,
     nullptr, 0},
    {2308, L"Świadczenie rodzicielskie", L"Świadczenie rodzicielskie", L"zł", 2, 0, 0, nullptr, 0},
    {2310, L"Kwota emerytury minimalnej", L"Kwota emerytury minimalnej", L"zł", 2, 0, 0, nullptr, 0},
    {2311, L"Kwota wolna od potrąceń z zasiłków (potrącenia alimentacyjne)",
     L"Kwota wolna od potrąceń z zasiłków (potrącenia alimentacyjne)", L"zł", 2, 0, 0, nullptr, 0},
    {2312, L"Kwota wolna od potrąceń z zasiłków (potrącenia inne niż alimentacyjne)",
     L"Kwota wolna od potrąceń z zasiłków (potrącenia inne niż alimentacyjne)", L"zł", 2, 0, 0, nullptr, 0},
};

namespace {

// Matched with kSalaryConstantRows by index alone, so both arrays must keep the same order and
// length. Index 9, for example, is the holiday equivalent factor here and control 2304 there. The
// last two labels are only the endings of the longer names in that table.
const wchar_t* const kSalaryConstantLabels[17] = {
    L"Płaca minima&lna:", L"&Minimalna stawka godzinowa:", L"Śr&ednia pensja podstawowa:",
    L"Pro&gnozowane przeciętne wynagrodzenie:", L"&Odpis na ZFSŚ/świadczenie urlopowe", L"Z&asiłek pielęgnacyjny:",
    L"Świad&czenie pielęgnacyjne:",
    L"Wynagrodzenie dla płatnika za &wypłacone świadczenia z ubezpieczenia chorobowego:",
    L"Wynagrodzenie dla płatnika za &zapłacone zaliczki na podatek dochodowy:", L"Współczynnik ekwiwalentu za &urlop:",
    L"&pierwszym roku nauki/okresie przyuczenia:", L"&drugim roku nauki:", L"&trzecim roku nauki:",
    L"Świadczenie &rodzicielskie:", L"&Kwota emerytury minimalnej:", L"potrącenia alimentacy&jne:",
    L"potrącenia &inne niż alimentacyjne:"};

// Adds a label and an empty push button per salary constant. The buttons carry the ids from
// kSalaryConstantRows, by which the binder and the click handlers find them later.
DialogTemplate stale_template() {
  DialogTemplate t;
  t.caption = L"Stałe płacowe";
  t.rect = {0, 0, 380, 320};
  t.controls.push_back({Kind::Static, kStrip, L""});
  t.controls.push_back({Kind::Static, IDC_STATIC, L"S&tan na dzień:"});
  t.controls.push_back({Kind::DateEdit, CParamStalePlacoweDlg::kDate, L"", WS_TABSTOP});
  t.controls.push_back({Kind::Hyperlink, CParamStalePlacoweDlg::kShow, L"Pokaż"});
  for (size_t i = 0; i < std::size(kSalaryConstantRows); ++i) {
    t.controls.push_back({Kind::Static, IDC_STATIC, kSalaryConstantLabels[i]});
    t.controls.push_back({Kind::Button, kSalaryConstantRows[i].nCtrlId, L"", BS_PUSHBUTTON | WS_TABSTOP});
  }
  t.controls.push_back({Kind::Button, CParamStalePlacoweDlg::kApprentices,
                        L"&Nie uzupełniaj podstawy chorobowego do dazirizedaror minimalnego ucznia",
                        BS_AUTOCHECKBOX | WS_TABSTOP});
  t.controls.push_back({Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON});
  t.controls.push_back({Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"});
  t.controls.push_back({Kind::Button, ID_HELP, L"Pomoc"});
  return t;
}

const wchar_t kSaveRatesError[] = L"Błąd zapisu parametrów.";

}  // namespace

CParamStalePlacoweDlg::CParamStalePlacoweDlg(params::CCoParametryStalePlacowe& object, ::ui::CWnd* parent)
    : CPtxObjectDlg(object.GetUnknown(), stale_template(), parent),
      binder_(std::make_unique<CRateControlsBinder>()),
      provider_(object.GetProviderUnknown()),
      date_(CBroOleDateTime::GetCurrentDate()) {
  SetColorWindowBkgnd(kStrip);
  SetCtrlIdsForModified({{kApprentices, BN_CLICKED}});
  // A new date takes effect when the link is clicked, not while it is being typed.
  MapNotify(kShow, HLN_CLICKED, [this] {
    OnShow();
    return LRESULT{0};
  });
  for (const PTX_RATE_CONTROL& r : kSalaryConstantRows) {
    // The id is copied so that the handler carries its own value and does not depend on the loop
    // variable.
    const UINT id = r.nCtrlId;
    MapCommand(id, [this, id] { OnRateControl(id); });
  }
}

// Defined here because destroying binder_ requires the complete CRateControlsBinder type.
CParamStalePlacoweDlg::~CParamStalePlacoweDlg() = default;

void CParamStalePlacoweDlg::SubclassControls() {
  // The binder gets its controls, window and provider before the date, so that it already knows
  // the rates for which the date is set.
  binder_->Attach(kSalaryConstantRows, static_cast<int>(std::size(kSalaryConstantRows)), this, provider_.get());
  binder_->SetDate(date_);
}

void CParamStalePlacoweDlg::OnLoadData(CPtxDataExchange& dx) {
  // The date comes from the dialog, not from the record: it starts as today and only selects the
  // day whose rates are viewed. The check box is the sole value read from the record here.
  DLX_Text(dx, kDate, Variant::from_date(date_));
  auto rs = DataSetRecordset(GetObject(), 0, L"the parameters have no record");
  DLX_Check(dx, kApprentices, CPtxFields(rs.get()), L"gp_NieUzupPodstChorUcznia");
}

// Neither the viewing date nor the rates are written here; the rates follow in OnUpdate.
void CParamStalePlacoweDlg::OnSaveData(CPtxDataExchange& dx) {
  auto rs = DataSetRecordset(GetObject(), 0, L"the parameters have no record");
  DSX_Check(dx, kApprentices, CPtxFields(rs.get()), L"gp_NieUzupPodstChorUcznia", VT_BOOL);
}

HRESULT CParamStalePlacoweDlg::OnUpdate() {
  // The value 1 is S_FALSE, a success code, so a dialog that does not save on OK reports no
  // failure and commits nothing.
  if (!GetSaveOnOK()) return 1;
  std::vector<const wchar_t*> names;
  for (const PTX_RATE_CONTROL& r : kSalaryConstantRows) names.push_back(r.lpszName);
  // Set when the record's own save begins. It tells a failure of the rates apart from a failure of
  // the record, which the returned code alone cannot do.
  bool committed = false;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    return qva::CommitRatesWithRecord(binder_->GetService(), GetObject(), names, [&]() -> HRESULT {
      committed = true;
      return GetItem()->Save();
    });
  });
  // If the commit fails before the callback runs, the flag becomes true and ObjectErrors gives the
  // general text. If Save itself fails, committed is already true, the flag is false and the
  // object's own errors are shown.
  ratesFailed_ = FAILED(hr) && !committed;
  return hr;
}

// Depends on the flag left by the last OnUpdate that got as far as the commit. The rates' failure
// does not come from the parameter object, so a single entry with the code and a fixed text
// replaces the base class's list.
PtxErrorList CParamStalePlacoweDlg::ObjectErrors(HRESULT hr, REFIID iid) {
  if (!ratesFailed_) return CPtxObjectDlg::ObjectErrors(hr, iid);
  PTX_OBJECT_ERROR_INFO e;
  e.hr = hr;
  e.strMessage = kSaveRatesError;
  return {e};
}

void CParamStalePlacoweDlg::OnShow() {
  if (auto* edit = GetDlgItemAs<::ui::CDateEdit>(kDate)) {
    // An unreadable date leaves date_ as it was, and the binder is then given the previous date
    // again.
    DATE d = 0;
    if (edit->GetDate(d)) date_ = d;
  }
  binder_->SetDate(date_);
}

void CParamStalePlacoweDlg::OnRateControl(UINT id) {
  // Only S_OK counts as a change. Other success codes, such as S_FALSE, leave the dialog
  // unmodified just as failures do.
  if (binder_->FillControl(id) == S_OK) SetModified();
}

}  // namespace payroll::ui
