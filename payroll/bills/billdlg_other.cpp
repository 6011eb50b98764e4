// The pages "Inne" and "Własne" of the bill window.
#include "base/object/app.h"
#include "base/object/rights.h"
#include "host/itf/dictionaries.h"
#include "host/itf/texts.h"
#include "payroll/bills/bill.h"
#include "payroll/bills/billdlg.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
#include "varimo/dlg_exchange.h"
#include "varimo/dlg_period.h"
#include "varimo/fillers.h"

namespace payroll::bills {

using ::ui::DialogTemplate;
using ::ui::Kind;
using com::Bstr;
using com::ComPtr;
using com::Variant;

namespace {

// The list filler in OnLoadData and the add button in OnInitDialog both get this value. They have
// to go on sharing it, or a text added through the button could be of another kind than those the
// list holds.
constexpr LONG kBillTexts = 6;

// Both ends belong to the range: 101 and 110 count, 100 and 111 do not. Loading, choosing and
// saving a kind all ask this function, so the box and the right check follow the same range.
bool DoubleTaxKind(LONG kind) { return kind >= 101 && kind <= 110; }

// Built through RegisteredBillWindowTemplate when the page is constructed. The constants come from
// the page class, because the load and save passes find the controls by the same ids.
DialogTemplate OtherTemplate() {
  using P = CRachunekPP_Inne;
  DialogTemplate t;
  t.caption = L"Inne";
  t.rect = {0, 0, 291, 248};
  // The order of the controls matters. The mnemonic of a static label moves the focus to the
  // control after it, so a label stands directly before its field. UDS_AUTOBUDDY makes the spin
  // adopt the control before it, so the spin has to follow the year edit directly; UDS_SETBUDDYINT
  // then writes the spin's position into that edit.
  t.controls = {{Kind::Static, P::kPiecework, L""},
                {Kind::Static, P::kCommission, L""},
                {Kind::Static, P::kAbsence, L""},
                {Kind::Static, P::kHours, L""},
                {Kind::Hyperlink, P::kHoursMonth, L""},
                {Kind::Static, P::kKindLabel, L"&Rodzaj przychodu:"},
                {Kind::ComboBox, P::kKind, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Button, P::kDoubleTax, L"Umowa o unikaniu podwójnego opodatkowania:",
                 BS_AUTOCHECKBOX | WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"&Treść rachunku:"},
                {Kind::ComboBox, P::kText, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Button, P::kAddText, L""},
                {Kind::Hyperlink, P::kPreview, L"&Podgląd treści rachunku"},
                {Kind::Static, IDC_STATIC, L"&Kategoria:"},
                {Kind::ComboBox, P::kCategory, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Static, 2131, L"&Data przekazania zaliczek:"},
                {Kind::DateEdit, P::kTaxDate, L"", WS_TABSTOP},
                {Kind::Static, 2130, L"Data przekazania &składek:"},
                {Kind::DateEdit, P::kContributionsDate, L"", WS_TABSTOP},
                {Kind::Static, P::kYearLabel, L"Przychód należny za rok:"},
                {Kind::Edit, P::kYear, L"", WS_TABSTOP},
                {Kind::Spin, P::kYearSpin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT},
                {Kind::Hyperlink, P::kStateBudget, L"Składki płacone przez budżet państwa"},
                {Kind::Static, P::kCommentLabel, L"Komentarz:"},
                {Kind::Edit, P::kComment, L"", ES_MULTILINE | ES_READONLY}};
  return t;
}

// The grid is a bare placeholder here; list_ attaches to it when the page loads.
DialogTemplate CustomTemplate() {
  DialogTemplate t;
  t.caption = L"Własne";
  t.rect = {0, 0, 291, 235};
  t.controls = {{Kind::Static, IDC_STATIC, L"&Pola własne:"}, {Kind::Grid, CRachunekPP_Wlasne::kList}};
  return t;
}

}  // namespace

// ---------------------------------------------------------------- Inne

CRachunekPP_Inne::CRachunekPP_Inne(CCoRachunekDoUmowyCPPQV& bill)
    : CRachunekPP_Base(bill, RegisteredBillWindowTemplate(kDialog, &OtherTemplate)) {
  // Pairs of a control and the notification that counts as a change. The month of hours is altered
  // through a link, which sends none of these, so OnHoursMonthLink marks the page modified itself.
  SetCtrlIdsForModified({{kKind, CBN_SELCHANGE},
                         {kText, CBN_SELCHANGE},
                         {kCategory, CBN_SELCHANGE},
                         {kTaxDate, EN_CHANGE},
                         {kContributionsDate, EN_CHANGE}});
  MapControl(kKind, CBN_SELCHANGE, [this] { OnKindChosen(); });
  MapControl(kPreview, HLN_CLICKED, [this] { OnPreviewText(); });
  MapControl(kStateBudget, HLN_CLICKED, [this] { OnStateBudgetLink(); });
  MapControl(kHoursMonth, HLN_CLICKED, [this] { OnHoursMonthLink(); });
  // The budget's contributions only show: in every state of the bill.
  AddCtrlNoDisable(kStateBudget);
}

// The month goes down by one because the name table counts from zero: for a date in March 2024
// GetMonth gives 3, the name is taken at index 2 and " 2024" is appended. The space belongs to the
// year part.
std::wstring CRachunekPP_Inne::FormatMonthYear(const VARIANT& date) {
  CBroOleDateTime d(date);
  if (!d.IsValid()) return {};
  wchar_t year[16];
  std::swprintf(year, 16, L" %ld", static_cast<long>(d.GetYear()));
  return CCalendarUtils::GetPolishMonthName(d.GetMonth() - 1) + year;
}

// Sets the texts that say what the bill settles. OnLoadData does not write them again, so they
// show the state the bill had when the controls were subclassed. The base call comes first, before
// the controls are used.
void CRachunekPP_Inne::SubclassControls() {
  CRachunekPP_Base::SubclassControls();
  addText_.SubclassDlgItem(kAddText, this);
  CCoRachunekDoUmowyCPPQV& b = Bill();
  // The results of the four getters are not checked. The flags start as false, so a getter that
  // leaves its flag alone leads to the "nie rozlicza" wording.
  VARIANT_BOOL piecework = VARIANT_FALSE, commission = VARIANT_FALSE, absence = VARIANT_FALSE, hours = VARIANT_FALSE;
  b.GetRozliczaAkordy(&piecework);
  b.GetRozliczaProwizje(&commission);
  b.GetRozliczaECP(&absence);
  b.GetRozliczaEwGodz(&hours);
  GetDlgItem(kPiecework)
      ->SetWindowText(piecework ? L"Rachunek rozlicza akordy" : L"Rachunek nie rozlicza akordów");
  GetDlgItem(kCommission)
      ->SetWindowText(commission ? L"Rachunek rozlicza prowizje" : L"Rachunek nie rozlicza prowizji");
  Variant absenceMonth, hoursMonth;
  b.GetFieldVariant(L"ru_ECPMiesiac", &absenceMonth);
  b.GetFieldVariant(L"ru_GodzinyPracyMiesiac", &hoursMonth);
  GetDlgItem(kAbsence)->SetWindowText(absence ? L"Rachunek rozlicza ewidencję absencji za:" +
                                                    FormatMonthYear(absenceMonth)
                                              : std::wstring(L"Rachunek nie rozlicza absencji"));
  GetDlgItem(kHours)->SetWindowText(hours ? L"Rachunek rozlicza ewidencję godzin za:"
                                          : L"Rachunek nie rozlicza ewidencji godzin");
  ::ui::CWnd* link = GetDlgItem(kHoursMonth);
  // Without settled hours the link is disabled as well as hidden, so the month cannot be changed
  // from the page. OnLoadData still reads the month into hoursMonth_ in that case, and OnSaveData
  // writes the same value back.
  if (hours) {
    link->SetWindowText(FormatMonthYear(hoursMonth));
  } else {
    link->EnableWindow(FALSE);
    link->ShowWindow(SW_HIDE);
  }
}

BOOL CRachunekPP_Inne::OnInitDialog() {
  CRachunekPP_Base::OnInitDialog();
  // The range limits what the arrows can reach; a year typed by hand is checked against the same
  // 1900 to 2100 in OnSaveData. Change the two places together.
  if (auto* spin = GetDlgItemAs<::ui::CSpinButtonCtrl>(kYearSpin)) spin->SetRange32(1900, 2100);
  for (UINT id : {kYearLabel, kYear, kYearSpin}) GetDlgItem(id)->EnableWindow(!GetReadOnly());
  // A text added through the button joins the list and is chosen.
  BRO_ADDBTN_INFO info;
  // The button must already be subclassed here, which SubclassControls does. SendMessage returns
  // after the message was handled, so a structure on the stack and a plain provider pointer are
  // enough for the call; the ComPtr holds its reference until the end of the method.
  info.hwndCombo = GetDlgItem(kText)->GetSafeHwnd();
  info.clsid = CLSID_HostDocumentTexts;
  info.creation = Variant(int32_t{kBillTexts}).detach();
  ComPtr<IUnknown> provider = Bill().GetProviderUnknown();
  info.provider = provider.get();
  addText_.SendMessage(BRO_ADDBTN_BIND, 0, reinterpret_cast<LPARAM>(&info));
  // detach handed the variant's contents over to the plain structure, so no destructor releases
  // them and they are cleared by hand once the message has returned.
  VariantClear(&info.creation);
  return TRUE;
}

// Runs on the first load and on every reload. Without a main recordset it leaves before touching
// anything, so the lists stay marked as unfilled and the next load fills them.
void CRachunekPP_Inne::OnLoadData(CPtxDataExchange& dx) {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  ComPtr<db::Recordset> rs;
  if (FAILED(b.GetMainRecordset(rs)) || !rs) return;
  CPtxFields fields(rs.get());
  // The lists are filled once and before any DLX_CBIdent below, because an ident can be selected
  // only when its item is already in the list. Later reloads just select.
  if (fillLists_) {
    fillLists_ = false;
    auto connection = b.GetReadConnection();
    CB_FillKategoria(connection.get(), dx, kCategory, 1, TRUE);
    CB_Fill_TypUmowy_wg_Pit8B_11(dx, kKind);
    CB_FillTrescDokumentu(connection.get(), dx, kText, kBillTexts);
  }
  // A flag that cannot be read counts as not flat-rate, which leaves the kind and the
  // double-taxation box enabled.
  bool flat = false;
  b.GetFieldBool(L"ru_Ryczalt", &flat);
  for (UINT id : {kKindLabel, kKind, kDoubleTax}) GetDlgItem(id)->EnableWindow(!flat);
  if (flat) {
    GetDlgItem(kKind)->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  } else {
    DLX_CBIdent(dx, kKind, fields, L"ru_RodzajPrzychodu");
    DLX_Check(dx, kDoubleTax, fields, L"ru_UnikaniePodwojnegoOpodatkowania");
    const Variant kind = fields.Get(L"ru_RodzajPrzychodu");
    // Taken from the stored kind, not from the box. A bill stored with kind 105 and an unticked
    // box starts as true, so choosing 106 does not tick the box against what was saved.
    tickedForKind_ = !kind.is_empty_or_null() && DoubleTaxKind(kind.to_long());
  }
  DLX_CBIdent(dx, kText, fields, L"ru_IdTresciRachunku");
  DLX_CBIdent(dx, kCategory, fields, L"ru_IdKategorii");
  DLX_Text(dx, kTaxDate, fields, L"ru_DataZaliczek");
  DLX_Text(dx, kContributionsDate, fields, L"ru_DataSkladek");
  if (auto host = b.GetProviderUnknown()) {
    if (!flat) com::guard([&] { return ShowWarningInfoIcon(GetDlgItem(kDoubleTax), host.get(), kDoubleTaxRight, true); });
    com::guard([&] { return ShowWarningInfoIcon(GetDlgItem(kHoursMonth), host.get(), kHoursMonthRight, true); });
  }
  // Holds the chosen month between loading and saving: OnHoursMonthLink replaces it, and the bill
  // receives it in OnSaveData.
  hoursMonth_ = fields.Get(L"ru_GodzinyPracyMiesiac");
  DLV_MaxChars(dx, kYear, 4);
  DLX_Text(dx, kYear, fields, L"ru_RokPrzychodu");
  // Read back from the control instead of the field, so YearTyped compares two texts formatted the
  // same way.
  loadedYear_ = GetDlgItem(kYear)->GetWindowText();
  // The bill's comment (the cap's notes): read only.
  const Variant comment = fields.Get(L"ru_Komentarz");
  GetDlgItem(kComment)->SetWindowText(comment.vt == VT_BSTR ? comment.to_wstring() : std::wstring());
  // Applied last, so that control changes queued for the page win over the state set by the load
  // above.
  queue_.Apply(*this);
}

// Ticks the box once on entering the range 101 to 110 and unticks it on going back below 101. From
// kind 12 to 105 the box is ticked; if the user then unticks it and picks 106, tickedForKind_ is
// already true and the choice stands; back at 12 the box is unticked and the flag cleared. A kind
// above 110 changes neither. Nothing is written to the bill here.
void CRachunekPP_Inne::OnKindChosen() {
  CPtxDataExchange dx(this, true);
  Variant kind;
  if (!DSX_CBIdent(dx, kKind, kind) || kind.is_empty_or_null()) return;
  const LONG k = kind.to_long();
  if (DoubleTaxKind(k) && !tickedForKind_) {
    CheckDlgButton(kDoubleTax, BST_CHECKED);
    tickedForKind_ = true;
  } else if (k < 101 && tickedForKind_) {
    CheckDlgButton(kDoubleTax, BST_UNCHECKED);
    tickedForKind_ = false;
  }
}

// Compares texts, so a year changed and then typed back counts as not typed. Before the window
// exists the answer is false.
bool CRachunekPP_Inne::YearTyped() const {
  return IsWindow() && GetDlgItem(kYear)->GetWindowText() != loadedYear_;
}

// With "2023" loaded and untouched, a call with 2024 shows 2024; had the user typed 2022, that
// would stay. loadedYear_ changes before the control does, so YearTyped keeps answering false for
// the year set here.
void CRachunekPP_Inne::FollowYear(LONG year) {
  if (!IsWindow() || YearTyped()) return;
  loadedYear_ = std::to_wstring(year);
  GetDlgItem(kYear)->SetWindowText(loadedYear_);
}

void CRachunekPP_Inne::OnSaveData(CPtxDataExchange& dx) {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  ComPtr<db::Recordset> rs;
  if (FAILED(b.GetMainRecordset(rs)) || !rs) return;
  CPtxFields fields(rs.get());
  Variant kind;
  DSX_CBIdent(dx, kKind, kind);
  // The right is asked for just the kinds 101 to 110, and a refusal is reported at the kind list.
  // A list without a selection gives no kind, so no right is asked for.
  if (!kind.is_empty_or_null() && DoubleTaxKind(kind.to_long())) {
    auto host = b.GetProviderUnknown();
    bool allowed = true;
    com::guard([&] {
      allowed = QueryOperationAllowed(host.get(), kDoubleTaxRight) >= 0;
      return S_OK;
    });
    if (!allowed) {
      std::wstring refusal;
      com::guard([&] {
        refusal = QueryOperationRefusal(host.get(), kDoubleTaxRight);
        return S_OK;
      });
      dx.AddError(kKind, refusal);
    }
  }
  bool flat = false;
  b.GetFieldBool(L"ru_Ryczalt", &flat);
  // A flat-rate bill has no kind of income (its list is disabled and empty).
  if (!flat) {
    DSX_CBIdent(dx, kKind, fields, L"ru_RodzajPrzychodu");
    DSX_Check(dx, kDoubleTax, fields, L"ru_UnikaniePodwojnegoOpodatkowania");
  }
  DSX_CBIdent(dx, kText, fields, L"ru_IdTresciRachunku");
  DSX_CBIdent(dx, kCategory, fields, L"ru_IdKategorii");
  DSX_Text(dx, kTaxDate, fields, L"ru_DataZaliczek", VT_DATE);
  DSX_Text(dx, kContributionsDate, fields, L"ru_DataSkladek", VT_DATE);
  CBroOleDateTime month(hoursMonth_);
  // A month that is empty or not a valid date is stored as NULL.
  fields.Put(L"ru_GodzinyPracyMiesiac", month.IsValid() ? Variant::from_date(month.m_dt) : Variant::null());
  // The year comes last because a missing or out-of-range one ends the pass. ru_RokPrzychodu then
  // keeps its stored value, while the fields above have already been put into the recordset.
  if (!DV_Required(dx, kYear, L"Należy podać rok.")) return;
  if (!DV_MinMaxLong(dx, kYear, 1900, 2100)) return;
  DSX_Text(dx, kYear, fields, L"ru_RokPrzychodu", VT_I4);
}

// The preview works from the bill, so in an editable bill the text selected on the page is first
// put into it. A bill that cannot be edited is previewed with its stored text.
void CRachunekPP_Inne::OnPreviewText() {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  CPtxDataExchange dx(this, true);
  Variant text;
  DSX_CBIdent(dx, kText, text);
  if (Editable()) b.PutFieldVariant(L"ru_IdTresciRachunku", text);
  Variant stored;
  b.GetFieldVariant(L"ru_IdTresciRachunku", &stored);
  // A bill without a chosen text gives a value that is not VT_I4, and the user is asked to choose
  // one.
  if (stored.vt != VT_I4) {
    MessageBox(L"Należy wybrać szablon wydruku rachunku", {}, MB_ICONINFORMATION);
    return;
  }
  Variant date;
  b.GetFieldVariant(L"ru_DataWystawienia", &date);
  const DATE issued = date.vt == VT_DATE ? date.date : 0;
  // Separates two outcomes: E_NOINTERFACE returns false and the preview ends silently, while any
  // other failure throws with a text for the message below.
  auto create = [](REFCLSID clsid, REFIID iid, void** out) {
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, out);
    if (FAILED(hr) && hr != E_NOINTERFACE) com::throw_error(hr, L"Nie można utworzyć komponentu podglądu treści.");
    return SUCCEEDED(hr);
  };
  SetErrorInfo(0, nullptr);  // a failure without its own text must not show an old one
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IHostTextPreview> preview;
    ComPtr<IHostTextComponent> texts;
    if (!create(CLSID_HostTextPreview, iid_of<IHostTextPreview>(), preview.put_void())) return S_FALSE;
    if (!create(CLSID_HostTextComponent, iid_of<IHostTextComponent>(), texts.put_void())) return S_FALSE;
    com::throw_if_failed(texts->SetItem(b.GetItem()));
    com::throw_if_failed(texts->SetDate(issued));
    // The period is the whole month of issue: for a bill issued on 15 March 2024 it runs from 1 to
    // 31 March.
    com::throw_if_failed(texts->SetPeriod(GetDateOnly(GDO_MONTH_FIRST, issued), GetDateOnly(GDO_MONTH_LAST, issued)));
    std::wstring body;
    if (FAILED(b.GetTextTemplate(stored.lVal, &body))) return S_FALSE;
    ComPtr<IUnknown> host = b.GetProvider<IPtxInstance>();
    return preview->Preview(GetSafeHwnd(), host.get(), texts.get(), Bstr(body));
  });
  // S_FALSE from the steps above is a success code, so it passes here without a message. A failure
  // shows its own description, or the general sentence when there is none.
  if (FAILED(hr)) {
    std::wstring text = com::take_error_description();
    if (text.empty()) text = L"Nie można pokazać podglądu treści rachunku.";
    if (auto host = b.GetProvider<IPtxInstance>())
      host->ShowMessage(Bstr(L"Rachunek."), Bstr(L".\n" + text), GetSafeHwnd());
  }
}

// The dialog opens for a base above zero. A failed read ends in the explanation, just like a zero
// base. The amounts are set before DoModal because the dialog loads them when it opens, and those
// that are not filled stay at zero.
void CRachunekPP_Inne::OnStateBudgetLink() {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  CY base{0};
  if (SUCCEEDED(b.GetFieldCurrency(L"ru_BudzetMacPodstEmRe", &base)) && base.int64 > 0) {
    CRachBudzetPanstwaDlg dlg(this);
    dlg.base = base;
    b.GetFieldCurrency(L"ru_BudzetMacEmer", &dlg.pension);
    b.GetFieldCurrency(L"ru_BudzetMacRent", &dlg.disability);
    dlg.DoModal();
    return;
  }
  MessageBox(L"Nie wystąpiły składki płatne przez budżet państwa.\n\nSkładki takie występują, jeżeli wartość "
                 L"zasiłku macierzyńskiego\njest większa od zera.\nDodatkowo należy określić w umowie "
                 L"cywilnoprawnej,\nże mają być naliczane:\nskładka emerytalna i/lub składka rentowa",
                 {}, MB_ICONINFORMATION);
}

// The month chosen here goes into hoursMonth_ and the link's text, not into the bill, so leaving
// the window without saving drops it. The state of the bill and the right are checked before the
// dialog is shown.
void CRachunekPP_Inne::OnHoursMonthLink() {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  if (!Editable()) return;
  if (CheckPrintRight(b.GetProviderUnknown().get(), kHoursMonthRight, GetSafeHwnd()) < 0) return;
  CDowolnaDataDlg dlg(L"Miesiąc ewidencji godzin", CBroOleDateTime(hoursMonth_), this);
  if (dlg.DoModal() != IDOK) return;
  hoursMonth_ = Variant::from_date(dlg.GetDate().m_dt);
  GetDlgItem(kHoursMonth)->SetWindowText(FormatMonthYear(hoursMonth_));
  SetModified(TRUE);
}

// ---------------------------------------------------------------- Własne

CRachunekPP_Wlasne::CRachunekPP_Wlasne(CCoRachunekDoUmowyCPPQV& bill)
    : CRachunekPP_Base(bill, RegisteredBillWindowTemplate(kDialog, &CustomTemplate)), list_(bill) {}

// list_ has known the bill since construction, but it needs an existing control to attach to, so
// it is created with the load and not in the constructor.
void CRachunekPP_Wlasne::OnLoadData(CPtxDataExchange&) { list_.Create(GetDlgItem(kList)); }

}  // namespace payroll::bills
