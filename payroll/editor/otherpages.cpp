// The pages "PPK" and "Inne" and the mode-2 dialog of the sick and holiday
// amounts.
#include "payroll/editor/support.h"
#include "payroll/editor/texts.h"
#include "payroll/editor/window.h"
#include "payroll/payout/wyplata.h"
#include "platform/ui/controls.h"

namespace payroll::editor {

using ::ui::DialogTemplate;
using ::ui::Kind;
using payout::CCoWyplataPQV;

namespace {

// The one list behind loading and saving these amounts, for the page "Inne" and the dialog alike.
// A row added here is read and written in both windows, so its control must also be created in
// AddSickHolidayControls.
constexpr std::pair<UINT, const wchar_t*> kSickHolidayAmounts[] = {
    {SickHolidayControls::kSick, L"wyp_KwotaChorobowego"},
    {SickHolidayControls::kHolidayFixed, L"wyp_KwotaUrlopowegoStale"},
    {SickHolidayControls::kHolidayVariable, L"wyp_KwotaUrlopowegoZmienne"},
};
// A single column behind two edits: LoadHoursMinutes and SaveHoursMinutes convert between it and
// the separate hours and minutes.
constexpr const wchar_t* kHolidayHours = L"wyp_LiczbaGodzinUrlopowego";

// Appends the controls that the page and the mode-2 dialog have in common. With accelerators the
// labels carry & mnemonics; the page "Inne" passes false and shows the same texts without them.
void AddSickHolidayControls(DialogTemplate& t, bool accelerators) {
  using C = SickHolidayControls;
  t.controls.emplace_back(Kind::Static, IDC_STATIC, accelerators ? L"Kwota do &chorobowego:" : L"Kwota do chorobowego:");
  t.controls.emplace_back(Kind::CurrencyEdit, C::kSick);
  t.controls.emplace_back(Kind::Static, IDC_STATIC,
                          accelerators ? L"Kwota do urlopowego (składniki &stałe):"
                                       : L"Kwota do urlopowego (składniki stałe):");
  t.controls.emplace_back(Kind::CurrencyEdit, C::kHolidayFixed);
  t.controls.emplace_back(Kind::Static, IDC_STATIC,
                          accelerators ? L"Kwota do urlopowego (składniki &zmienne):"
                                       : L"Kwota do urlopowego (składniki zmienne):");
  t.controls.emplace_back(Kind::CurrencyEdit, C::kHolidayVariable);
  // The label has its own id, unlike the others here, because the calculator's page disables it
  // together with the hours and minutes edits.
  t.controls.emplace_back(Kind::Static, CWyplata2PP_Inne::kHoursLabel,
                          accelerators ? L"Liczba &godzin (h:m):" : L"Liczba godzin (h:m):");
  t.controls.emplace_back(Kind::Edit, C::kHours);
  // UDS_AUTOBUDDY attaches a spin to the window that precedes it in the z-order, so each spin must
  // directly follow its edit. UDS_SETBUDDYINT then lets the arrows write the number into that
  // edit. A control inserted between the two would become the buddy instead.
  t.controls.emplace_back(Kind::Spin, C::kHoursSpin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT);
  t.controls.emplace_back(Kind::Edit, C::kMinutes);
  t.controls.emplace_back(Kind::Spin, C::kMinutesSpin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT);
}

// The base and the four payments are editable and match the entries of AmountEdits. The sum and
// both totals are read-only, since OnLoadData works them out from those payments.
DialogTemplate PpkTemplate() {
  using P = CWyplata2PP_PPK;
  DialogTemplate t;
  t.caption = L"PPK";
  t.rect = {0, 0, 261, 223};
  t.controls = {{Kind::Static, IDC_STATIC, L"Podstawa wpłat na PPK:"},
                {Kind::CurrencyEdit, P::kBase},
                {Kind::Static, IDC_STATIC, L"Suma:"},
                {Kind::CurrencyEdit, P::kSum, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"W p ł a t a"},
                {Kind::Static, IDC_STATIC, L"P r a c o w n i k"},
                {Kind::Static, IDC_STATIC, L"P r a c o d a w c a"},
                {Kind::Static, IDC_STATIC, L"Podstawowa:"},
                {Kind::CurrencyEdit, P::kEmployeeBasic},
                {Kind::CurrencyEdit, P::kEmployerBasic},
                {Kind::Static, IDC_STATIC, L"Dodatkowa:"},
                {Kind::CurrencyEdit, P::kEmployeeExtra},
                {Kind::CurrencyEdit, P::kEmployerExtra},
                {Kind::Static, IDC_STATIC, L"R A Z E M :"},
                {Kind::CurrencyEdit, P::kEmployeeTotal, L"", ES_READONLY},
                {Kind::CurrencyEdit, P::kEmployerTotal, L"", ES_READONLY}};
  return t;
}

// The two notices at the end are always created and have ids of their own, because OnLoadData
// shows or hides each one according to the payout's amounts.
DialogTemplate OtherTemplate() {
  using P = CWyplata2PP_Inne;
  DialogTemplate t;
  t.caption = L"Inne";
  t.rect = {0, 0, 261, 223};
  AddSickHolidayControls(t, false);
  t.controls.emplace_back(Kind::Static, IDC_STATIC, L"Koszty uzyskania przychodu\ndo deklaracji rocznych (miesięczne):");
  t.controls.emplace_back(Kind::CurrencyEdit, P::kDeclaredCosts);
  t.controls.emplace_back(Kind::Static, P::kBudgetNotice, L"Wystąpiły składki płatne przez budżet");
  t.controls.emplace_back(Kind::Static, P::kBenefitsNotice, L"Wystąpiły zasiłki płatne przez ZUS");
  return t;
}

DialogTemplate SickHolidayTemplate() {
  DialogTemplate t;
  t.caption = L"Dane do chorobowego i urlopowego";
  t.rect = {0, 0, 268, 178};
  // This assignment replaces the whole list, so it must stay ahead of the calls that append to it.
  // The band gets its colour in the dialog's constructor, and the header controls get their
  // contents in OnInitDialog.
  t.controls = {{Kind::Static, CWyplata2_KwotyDoChorUrlDlg::kBand, L""}};
  AddPayoutHeader(t);
  AddSickHolidayControls(t, true);
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON);
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj");
  t.controls.emplace_back(Kind::Button, ID_HELP, L"Pomoc");
  return t;
}

// Stops at the first positive column and leaves the rest unread. The comparison is on the raw CY
// integer, which counts ten-thousandths: amounts of 0, 0 and 12.50 give 0, 0 and 125000, so the
// answer is true at the third. Zero and negative amounts do not count, and an empty list gives
// false.
bool AnyAbove0(CCoWyplataPQV& w, std::initializer_list<const wchar_t*> columns) {
  for (const wchar_t* c : columns)
    if (Amount(w, c, payout::kSetWyplata).int64 > 0) return true;
  return false;
}

// A spin that cannot be found is skipped. Both ends of a range are included, so the minutes run
// from 0 to 59.
void SetHoursRanges(::ui::CWnd& dlg) {
  using C = SickHolidayControls;
  if (auto* spin = dlg.GetDlgItemAs<::ui::CSpinButtonCtrl>(C::kHoursSpin)) spin->SetRange32(0, C::kMaxHours);
  if (auto* spin = dlg.GetDlgItemAs<::ui::CSpinButtonCtrl>(C::kMinutesSpin)) spin->SetRange32(0, 59);
}

// With hours false the hours and minutes edits are left untouched; that is the calculator's case.
void LoadSickHoliday(CPtxDataExchange& dx, CCoWyplataPQV& w, bool hours) {
  for (auto [control, column] : kSickHolidayAmounts) DLX_Text(dx, control, Amount(w, column, payout::kSetWyplata));
  if (hours)
    LoadHoursMinutes(dx, SickHolidayControls::kHours, SickHolidayControls::kMinutes,
                     w.GetRecordset(payout::kSetWyplata).get(), kHolidayHours);
}

// False when a control holds no amount (the exchange marked it).
bool SaveSickHoliday(CPtxDataExchange& dx, CCoWyplataPQV& w, bool hours) {
  // The columns are written one by one, so when a later control holds no amount the earlier ones
  // have already been put into the data set. The hours are then not reached.
  for (auto [control, column] : kSickHolidayAmounts) {
    CY v{};
    if (!DSX_Text(dx, control, v)) return false;
    // A refused write raises instead of returning false; false is kept for input that could not be
    // read.
    com::throw_if_failed(w.PutFieldCurrency(column, v, payout::kSetWyplata));
  }
  if (hours)
    SaveHoursMinutes(dx, SickHolidayControls::kHours, SickHolidayControls::kMinutes,
                     w.GetRecordset(payout::kSetWyplata).get(), kHolidayHours);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- PPK

std::span<const AmountEdit> CWyplata2PP_PPK::AmountEdits() {
  // These entries serve twice: the constructor maps them for editing and OnLoadData walks them to
  // fill the edits. A new payment column also has to be added to the sums in OnLoadData.
  static constexpr AmountEdit edits[] = {
      {kBase, L"wyp_PodstPPK", 3},
      {kEmployeeBasic, L"wyp_WplataPodstPracownikaPPK", 6},
      {kEmployeeExtra, L"wyp_WplataDodatkPracownikaPPK", 6},
      {kEmployerBasic, L"wyp_WplataPodstPracodawcyPPK", 6},
      {kEmployerExtra, L"wyp_WplataDodatkPracodawcyPPK", 6},
  };
  return edits;
}

CWyplata2PP_PPK::CWyplata2PP_PPK(CCoWyplataPQV& payout) : CWyplata2PP_Base(payout, Registered(kDialog, &PpkTemplate)) {
  MapAmountEdits(AmountEdits());
}

void CWyplata2PP_PPK::OnLoadData(CPtxDataExchange& dx) {
  CCoWyplataPQV& w = Payout();
  const auto a = [&](const wchar_t* column) { return Amount(w, column, payout::kSetWyplata); };
  const CY employee{a(L"wyp_WplataDodatkPracownikaPPK").int64 + a(L"wyp_WplataPodstPracownikaPPK").int64};
  const CY employer{a(L"wyp_WplataDodatkPracodawcyPPK").int64 + a(L"wyp_WplataPodstPracodawcyPPK").int64};
  for (const AmountEdit& e : AmountEdits()) DLX_Text(dx, e.control, a(e.column));
  DLX_Text(dx, kSum, CY{employer.int64 + employee.int64});
  DLX_Text(dx, kEmployeeTotal, employee);
  DLX_Text(dx, kEmployerTotal, employer);
}

// ---------------------------------------------------------------- Inne

CWyplata2PP_Inne::CWyplata2PP_Inne(CCoWyplataPQV& payout, bool calculator)
    : CWyplata2PP_Base(payout, Registered(kDialog, &OtherTemplate)), calculator_(calculator) {
  // Typing only marks the page as modified; the values are written when the focus leaves an edit,
  // so a half-typed amount is not stored at each keystroke.
  for (UINT id : {kSick, kHolidayVariable, kHolidayFixed, kHours, kMinutes})
    MapControl(id, EN_CHANGE, [this] { SetModified(TRUE); });
  for (UINT id : {kSick, kHolidayVariable, kHolidayFixed, kHours, kMinutes, kDeclaredCosts})
    MapControl(id, EN_KILLFOCUS, [this] { SaveData(); });
}

BOOL CWyplata2PP_Inne::OnInitDialog() {
  CWyplata2PP_Base::OnInitDialog();
  // Disabling the spins along with the edits matters, as their arrows would otherwise still change
  // the numbers. The hours label is greyed with them.
  if (calculator_)
    for (UINT id : {kHoursLabel, kHours, kHoursSpin, kMinutes, kMinutesSpin}) GetDlgItem(id)->EnableWindow(FALSE);
  return TRUE;
}

void CWyplata2PP_Inne::OnLoadData(CPtxDataExchange& dx) {
  CCoWyplataPQV& w = Payout();
  // The ranges are set before the hours are loaded, so the spins already have their limits when
  // the numbers arrive.
  SetHoursRanges(*this);
  LoadSickHoliday(dx, w, !calculator_);
  DLX_Text(dx, kDeclaredCosts, Amount(w, L"wyp_KosztUzyskDeklRoczne", payout::kSetWyplata));
  // Each notice depends on its own group of columns, and one positive amount in the group is
  // enough. Both are set on every load, so a notice disappears again once its amounts have gone
  // back to zero.
  const bool benefits = AnyAbove0(w, {L"wyp_ZusZasChor", L"wyp_ZusZasMac", L"wyp_ZusZasOp", L"wyp_ZusZasReh"});
  const bool budget = AnyAbove0(w, {L"wyp_BudzetMacEmer", L"wyp_BudzetMacRent", L"wyp_BudzetWychEmer",
                                    L"wyp_BudzetWychRent", L"wyp_BudzetWychZdr"});
  GetDlgItem(kBenefitsNotice)->ShowWindow(benefits ? SW_SHOW : SW_HIDE);
  GetDlgItem(kBudgetNotice)->ShowWindow(budget ? SW_SHOW : SW_HIDE);
}

void CWyplata2PP_Inne::OnSaveData(CPtxDataExchange& dx) {
  CCoWyplataPQV& w = Payout();
  // Leaving an edit triggers a save even on a payout that may not be changed, so the check has to
  // come before the first write.
  if (!Editable()) return;
  // The calculator's hours are neither loaded nor written.
  if (!SaveSickHoliday(dx, w, !calculator_)) return;
  CY costs{};
  // An unreadable cost ends the save here, after the sick and holiday amounts have been written.
  if (!DSX_Text(dx, kDeclaredCosts, costs)) return;
  com::throw_if_failed(w.PutFieldCurrency(L"wyp_KosztUzyskDeklRoczne", costs, payout::kSetWyplata));
  for (auto [control, column] : kSickHolidayAmounts) {
    (void)control;
    com::throw_if_failed(w.SetAmountFieldUnlessFixed(column, CY{0}, FALSE));
  }
}

// ---------------------------------------------------------------- mode 2

CWyplata2_KwotyDoChorUrlDlg::CWyplata2_KwotyDoChorUrlDlg(CCoWyplataPQV& payout, ::ui::CWnd* parent)
    : CPtxObjectDlg(payout.GetUnknown(), Registered(kDialog, &SickHolidayTemplate), parent), payout_(payout) {
  // The same two steps as on the page "Inne", change marks and focus loss saves, but with no
  // calculator case: the hours always take part.
  for (UINT id : {kSick, kHolidayVariable, kHolidayFixed, kHours, kMinutes})
    MapControl(id, EN_CHANGE, [this] { SetModified(TRUE); });
  for (UINT id : {kSick, kHolidayVariable, kHolidayFixed, kHours, kMinutes})
    MapControl(id, EN_KILLFOCUS, [this] { SaveData(); });
  SetColorWindowBkgnd(kBand);
  // A payout without a provider is no error: ApplySkin returns at once on a null source.
  ApplySkin(*this, payout.GetProviderUnknown().get());
}

// The header is filled once, after the base call has made the controls available; later reloads
// through OnLoadData do not touch it.
BOOL CWyplata2_KwotyDoChorUrlDlg::OnInitDialog() {
  CPtxObjectDlg::OnInitDialog();
  FillPayoutHeader(*this, payout_);
  return TRUE;
}

void CWyplata2_KwotyDoChorUrlDlg::OnLoadData(CPtxDataExchange& dx) {
  SetHoursRanges(*this);
  LoadSickHoliday(dx, payout_, true);
}

// Only a new payout or one being edited accepts values. In any other state the focus handlers
// still call in, and the save ends without writing. The result of SaveSickHoliday can be dropped,
// as nothing follows it.
void CWyplata2_KwotyDoChorUrlDlg::OnSaveData(CPtxDataExchange& dx) {
  const LONG state = payout_.GetState();
  if (state != PTX_STATE_NEW && state != PTX_STATE_EDIT) return;
  SaveSickHoliday(dx, payout_, true);
}

}  // namespace payroll::editor
