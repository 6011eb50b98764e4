/*
 * Asks for the source and target month of a copy and accepts them only after checking them against
 * the cards in the database. The dialog opens with the current month on both sides. On saving, the
 * controls are read into locals, checked for range, difference and existing cards, and only then
 * stored for the caller to fetch. The copying itself is not done here.
 */
#include "payroll/costcards/copydlg.h"

#include "base/service/ox2impl.h"
#include "payroll/costcards/copymonth.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/fillers.h"

namespace payroll::costcards {

using com::ComPtr;
using ::ui::DialogTemplate;
using ::ui::Kind;

namespace {

constexpr wchar_t kEqualMonths[] = L"Miesiąc docelowy musi być inny niż źródłowy.";
constexpr wchar_t kEmptySource[] = L"W wybranym miesiącu źródłowym nie istnieją karty kosztów wynagrodzeń.";
constexpr wchar_t kTargetHoldsCards[] =
    L"W wybranym miesiącu docelowym istnieją już karty kosztów wynagrodzeń. Istniejące karty nie zostaną "
    L"zastąpione nowymi. Kontynuować powielanie?";
constexpr wchar_t kTargetRefused[] =
    L"Zrezygnowano z powielania gdyż w wybranym miesiącu docelowym istnieją już karty kosztów wynagrodzeń.";

// The order of the controls matters. UDS_AUTOBUDDY ties a spin button to the control just before
// it, so each Spin must directly follow its year Edit, and the mnemonic of a label moves the focus
// to the next control that can take it.
DialogTemplate CopyMonthTemplate() {
  using D = CKartyKosztowWynagrodzenPowielMiesiacParamDlg;
  DialogTemplate t;
  t.caption = L"Powielanie kart kosztów wynagrodzeń";
  t.rect = {0, 0, 225, 70};
  t.controls = {{Kind::Static, D::kBackground, L""},
                {Kind::Static, IDC_STATIC, L"Miesiąc ź&ródłowy:"},
                {Kind::ComboBox, D::kSourceMonth, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Edit, D::kSourceYear, L"", WS_TABSTOP},
                {Kind::Spin, D::kSourceSpin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT},
                {Kind::Static, IDC_STATIC, L"Miesiąc &docelowy:"},
                {Kind::ComboBox, D::kTargetMonth, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Edit, D::kTargetYear, L"", WS_TABSTOP},
                {Kind::Spin, D::kTargetSpin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

}  // namespace

CKartyKosztowWynagrodzenPowielMiesiacParamDlg::CKartyKosztowWynagrodzenPowielMiesiacParamDlg(IUnknown* instance,
                                                                                             ::ui::CWnd* parent)
    : CPtxDialog(CopyMonthTemplate(), parent), instance_(instance) {
  // Both months start out equal, so pressing OK without a change is answered with the equal-months
  // error.
  com::DateParts today;
  com::parts_from_date(com::local_now(), &today);
  sourceYear_ = targetYear_ = today.year;
  sourceMonth_ = targetMonth_ = today.month;
  SetColorWindowBkgnd(kBackground);
  if (instance_) SetSkin(instance_.get());
  SetCtrlIdsForModified({{kSourceMonth, CBN_SELCHANGE},
                         {kSourceYear, EN_CHANGE},
                         {kTargetMonth, CBN_SELCHANGE},
                         {kTargetYear, EN_CHANGE}});
}

CKartyKosztowWynagrodzenPowielMiesiacParamDlg::~CKartyKosztowWynagrodzenPowielMiesiacParamDlg() = default;

void CKartyKosztowWynagrodzenPowielMiesiacParamDlg::OnLoadData(CPtxDataExchange& dx) {
  // The range binds the arrows only; a year typed by hand is checked in OnSaveData.
  for (UINT id : {kSourceSpin, kTargetSpin})
    if (auto* spin = GetDlgItemAs<::ui::CSpinButtonCtrl>(id)) spin->SetRange32(kMinYear, kMaxYear);
  // The month lists are filled first, since an entry must exist before it can be selected.
  CB_Fill_Miesiac(dx, kSourceMonth);
  CB_Fill_Miesiac(dx, kTargetMonth);
  DLX_CBIdent(dx, kSourceMonth, sourceMonth_);
  DLX_Text(dx, kSourceYear, sourceYear_);
  DLX_CBIdent(dx, kTargetMonth, targetMonth_);
  DLX_Text(dx, kTargetYear, targetYear_);
}

// Each failed check returns before the members are assigned, so the earlier choice stays whole.
// The cheap checks come first and the database is asked last.
void CKartyKosztowWynagrodzenPowielMiesiacParamDlg::OnSaveData(CPtxDataExchange& dx) {
  LONG sm = 0, sy = 0, tm = 0, ty = 0;
  // Reading stops at the first control that fails, so later ones are not read in that pass.
  if (!DSX_CBIdent(dx, kSourceMonth, sm) || !DSX_Text(dx, kSourceYear, sy) || !DSX_CBIdent(dx, kTargetMonth, tm) ||
      !DSX_Text(dx, kTargetYear, ty))
    return;
  const std::optional<DATE> sourceMonth = com::first_of_month(sy, sm, kMinYear, kMaxYear);
  if (!sourceMonth) {
    dx.AddError(kSourceYear, kBadMonthText);
    return;
  }
  const std::optional<DATE> targetMonth = com::first_of_month(ty, tm, kMinYear, kMaxYear);
  if (!targetMonth) {
    dx.AddError(kTargetYear, kBadMonthText);
    return;
  }
  const DATE source = *sourceMonth, target = *targetMonth;
  // Year and month must both match to be refused; March 2023 to March 2024 is a valid copy.
  if (sm == tm && sy == ty) {
    dx.AddError(kTargetMonth, kEqualMonths);
    return;
  }
  ComPtr<db::Connection> c = Ox2ProviderConnection(instance_.get());
  if (!c) com::throw_error(E_UNEXPECTED, L"Brak połączenia z bazą danych.");
  // Months are calendar months: a card is found whatever day its month column holds.
  if (MonthCards(*c, source).empty()) {
    dx.AddError(kSourceMonth, kEmptySource);
    return;
  }
  // The question appears only when the target month holds cards. No is the default button, so
  // pressing Enter at once declines, and declining is reported as an error on the target month.
  if (!MonthCards(*c, target).empty() && MessageBox(kTargetHoldsCards, {}, MB_YESNO | MB_DEFBUTTON2) != IDYES) {
    dx.AddError(kTargetMonth, kTargetRefused);
    return;
  }
  sourceYear_ = sy;
  sourceMonth_ = sm;
  targetYear_ = ty;
  targetMonth_ = tm;
  source_ = source;
  target_ = target;
}

}  // namespace payroll::costcards
