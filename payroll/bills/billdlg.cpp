// The bill window: the reload registry, the control queue, the page base,
// the edit protocol and the window itself.
#include "payroll/bills/billdlg.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "base/object/app.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/instance.h"
#include "payroll/bills/bill.h"
#include "payroll/stages/stages.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
#include "varimo/dlg_exchange.h"
#include "varimo/dlg_tips.h"
#include "varimo/fillers.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"
#include "varimo/stock.h"

namespace payroll::bills {

using ::ui::DialogTemplate;
using ::ui::Kind;
using com::Bstr;
using com::ComPtr;
using com::Variant;

namespace {

constexpr wchar_t kBillTitle[] = L"Rachunek.";
constexpr wchar_t kWarningTitle[] = L"Uwaga";
constexpr wchar_t kWindowFlatRateLimit[] = L"Limit rachunków ryczałtowych";
constexpr wchar_t kWindowMinimumWage[] = L"Płaca minimalna";

// The templates each stage reloads.
constexpr LONG kAllAmounts[] = {16663, 30099, 16664, 16665, 16666, 30130};

// Gives -1 for a date that cannot be split. The callers compare years with 2013, so such a date
// counts as one before 2013.
int year_of_date(DATE d) {
  com::DateParts p{};
  return com::parts_from_date(d, &p) ? p.year : -1;
}

// Gives a serial day number that can be compared directly with a stored DATE; 1 January 2011 is
// 40544. The result code of the conversion is dropped, and r starts at 0.
DATE day_of_date(int y, int m, int d) {
  DATE r = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &r);
  return r;
}

// Prefers the description left by the failed call, and falls back to the general text for the code
// when there is none.
std::wstring failure_text(HRESULT hr) {
  std::wstring text = com::take_error_description();
  return text.empty() ? varimo::message_text(hr) : text;
}

// The failure through the bill's host under "Rachunek.", owned by the window.
void show_bill_failure(CCoRachunekDoUmowyCPPQV& bill, HRESULT hr, ::ui::CWnd* owner) {
  const std::wstring text = L".\n" + failure_text(hr);
  // The message goes through the host, so a bill whose provider has no IPtxInstance shows nothing.
  // A null owner is allowed and gives a message without an owner window.
  if (auto host = bill.GetProvider<IPtxInstance>())
    host->ShowMessage(Bstr(kBillTitle), Bstr(text), owner ? owner->GetSafeHwnd() : nullptr);
}

// Marks the page, then climbs the parent chain, since the bill window need not be the direct
// parent. The climb stops at the first CRachunekDlg; with none above, only the page is marked.
void mark_window_modified(CPtxDialog& page) {
  page.SetModified(TRUE);
  for (::ui::CWnd* w = page.GetParent(); w; w = w->GetParent())
    if (auto* dlg = dynamic_cast<CRachunekDlg*>(w)) {
      dlg->SetModified(TRUE);
      return;
    }
}

// The edit handlers ask this before they write, so in any other state a lost focus or a click
// leaves the bill as it was.
bool editable(const CCoRachunekDoUmowyCPPQV& bill) {
  const LONG state = bill.GetState();
  return state == PTX_STATE_NEW || state == PTX_STATE_EDIT;
}

// Builds 50 controls: 15 fixed ones, a label and a read-only amount for each of the 16 rows of
// Summary(), and 3 buttons. Both kNumberLabel and kNumbering are created here;
// UpdateNumberControls shows one and hides the other.
DialogTemplate WindowTemplate() {
  using D = CRachunekDlg;
  DialogTemplate t;
  t.caption = L"Rachunek";
  t.rect = {0, 0, 465, 377};
  t.controls = {{Kind::Static, D::kBand, L""},
                {Kind::Static, IDC_STATIC, L"Zatrudnienie:"},
                {Kind::Static, D::kEmployment, L""},
                {Kind::Static, D::kNumberLabel, L"&Numer:"},
                {Kind::ComboHyperlink, D::kNumbering, L"Numer:"},
                {Kind::Edit, D::kNumber, L"", WS_TABSTOP},
                {Kind::Static, D::kDateLabel, L"Data:"},
                {Kind::DateEdit, D::kDate, L"", WS_TABSTOP},
                {Kind::Button, D::kFlatRate, L"R&yczałt", BS_AUTOCHECKBOX | WS_TABSTOP},
                {Kind::Button, D::kAuthorRights, L"Prawa autorskie", BS_AUTOCHECKBOX | WS_TABSTOP},
                {Kind::Tab, AFX_IDC_TAB_CONTROL},
                {Kind::Static, D::kPageArea, L""},
                {Kind::Static, IDC_STATIC, L"W Y N A G R O D Z E N I E :"},
                {Kind::Static, IDC_STATIC, L"U B E Z P I E C Z E N I E :"},
                {Kind::Static, IDC_STATIC, L"P P K :"}};
  // The rows come from the same table that OnLoadData walks, so a row added to Summary() gets its
  // controls and its value together.
  for (const auto& f : D::Summary()) {
    t.controls.emplace_back(Kind::Static, IDC_STATIC, f.label);
    t.controls.emplace_back(Kind::CurrencyEdit, f.control, L"", ES_READONLY);
  }
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON);
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj");
  t.controls.emplace_back(Kind::Button, ID_HELP, L"Pomoc");
  return t;
}

}  // namespace

// Registers the template on the first call for an id and just returns the id afterwards, so it can
// stand in a constructor's initialiser list. A later call with another make function for the same
// id has no effect. make runs with the mutex held and must not call back into this function.
UINT RegisteredBillWindowTemplate(UINT id, DialogTemplate (*make)()) {
  static std::mutex lock;
  static std::set<UINT> done;
  std::lock_guard<std::mutex> hold(lock);
  if (done.insert(id).second) ::ui::RegisterDialogTemplate(id, make());
  return id;
}

// ---------------------------------------------------------------- registry

bool CRachDependences::DependsOnStage(LONG stage, LONG templateId) {
  // Stages run from 0 to 9, and any other number reloads nothing. Stage 8 has to be answered
  // before the general list, which would accept all six templates. For example, stage 8 with 16663
  // is false, while stage 3 with 16663 is true; 16670 answers to stages 0 and 2 alone.
  if (stage < 0 || stage > 9) return false;
  if (stage == 8) return templateId == 16665 || templateId == 30130;
  if (templateId == 16670) return stage == 0 || stage == 2;
  return std::find(std::begin(kAllAmounts), std::end(kAllAmounts), templateId) != std::end(kAllAmounts);
}

// Drops all entries of the target, and does nothing if it has none. The entries hold plain
// pointers that ReloadDependents follows, so a target has to be removed before it is destroyed.
void CRachDependences::Remove(const CReloadSupport* target) {
  std::erase_if(entries_, [target](const CReloadEntry& e) { return e.target == target; });
}

void CRachDependences::ReloadDependents(LONG stage) {
  // A copy: a reload may not change what is reloaded after it.
  const std::vector<CReloadEntry> entries = entries_;
  // The copied entries still point at the live targets, so a reload must not destroy a target that
  // comes later in the list.
  for (const CReloadEntry& e : entries)
    if (DependsOnStage(stage, e.templateId)) {
      // The flag comes first because Reload returns at once without it. A page that has no window
      // yet keeps the flag, and loads when OnSetActive calls Reload.
      e.target->reloadPending = true;
      e.target->Reload();
    }
}

// ---------------------------------------------------------------- queue

void CActualizeControlsHelper::Clear() {
  enables_.clear();
  messages_.clear();
  idents_.clear();
}

void CActualizeControlsHelper::Apply(CPtxDialog& page) {
  // Without a window the queue is kept whole for a later Apply. With one, the enables go first,
  // then the messages, then the combo choices, whatever the order in which they were added. Each
  // list is emptied once sent, so a second Apply does not repeat it.
  if (!page.IsWindow()) return;
  // A control the page does not have is skipped, and its element is dropped with the rest of the
  // list.
  for (const CEnableElem& e : enables_)
    if (::ui::CWnd* c = page.GetDlgItem(e.id)) c->EnableWindow(e.enable ? TRUE : FALSE);
  enables_.clear();
  for (const CMsgElem& m : messages_) if (::ui::CWnd* c = page.GetDlgItem(m.id)) c->SendMessage(m.message, m.wParam, m.lParam);
  messages_.clear();
  for (const CCBIdentElem& i : idents_) {
    CPtxDataExchange dx(&page, false);
    DLX_CBIdent(dx, i.id, i.ident);
  }
  idents_.clear();
}

// ---------------------------------------------------------------- edit protocol

void ApplyBillPageAmountEdit(CCoRachunekDoUmowyCPPQV& bill, CPtxDialog& page, UINT control, const wchar_t* column,
                             LONG stage, bool allowNegative, bool force) {
  // Carries one typed amount into the bill: read, compare, write, recalculate from the stage, then
  // reload what depends on that stage. Each early return below comes before the write succeeds, so
  // it leaves the recalculation, the pages and the modified marks alone.
  if (!editable(bill)) return;
  CPtxDataExchange dx(&page, true);
  CY typed{0};
  const bool valid = DSX_Text(dx, control, typed);
  if (!valid && dx.HasErrors()) return;  // not an amount: the control keeps its text and mark
  CY stored{0};
  if (FAILED(bill.GetFieldCurrency(column, &stored))) return;
  // CY counts ten-thousandths, so 12.50 is 125000 and the comparison is exact. Leaving a field
  // untouched therefore costs no recalculation and does not mark the window. A forced edit, or a
  // read that failed without an error, goes on to the write even when the amounts match.
  if (valid && typed.int64 == stored.int64 && !force) return;
  // The cut comes after the comparison. Typing -5.00 over a stored 0.00 compares -50000 with 0,
  // goes on, and is written as 0; the reload then lets the dependent pages replace the typed text.
  if (!allowNegative && typed.int64 < 0) typed = CY{0};
  if (FAILED(bill.PutFieldCurrency(column, typed))) return;
  // The column is already written here, so a failed recalculation still reloads the dependents and
  // marks the window. The message comes last, when the pages already show what the bill holds.
  const HRESULT hr = bill.Recalculate(stage);
  bill.GetReloadRegistry().ReloadDependents(stage);
  mark_window_modified(page);
  if (FAILED(hr)) show_bill_failure(bill, hr, &page);
}

// ---------------------------------------------------------------- page base

CRachunekPP_Base::CRachunekPP_Base(CCoRachunekDoUmowyCPPQV& bill, UINT templateId)
    : CPtxObjectPropertyPage(bill.GetUnknown(), templateId), bill_(bill) {
  // The page takes its look from the bill's provider. A missing provider, or one without IPtxSkin,
  // is no error: the page then sets no skin of its own.
  if (ComPtr<IUnknown> provider = bill.GetProviderUnknown()) {
    ComPtr<IPtxSkin> skin;
    if (SUCCEEDED(provider->QueryInterface(iid_of<IPtxSkin>(), skin.put_void()))) SetSkin(skin.get());
  }
}

BOOL CRachunekPP_Base::OnInitDialog() {
  CHookSupp::SetVisualStyle(this, 1);
  CPtxObjectPropertyPage::OnInitDialog();
  // Reset after the base has initialised the page, so that a change noted during the set-up is not
  // taken for the first edit. Zero means that no control has been noted yet.
  firstControl_ = 0;
  firstCode_ = 0;
  return TRUE;
}

BOOL CRachunekPP_Base::OnCmdMsg(::ui::CmdMsg& msg) {
  // Compares the modified flag around the base call to learn which command turned the page from
  // unmodified to modified. Only the first such control and code are kept, for ReapplyFirstField;
  // probe messages are ignored.
  const BOOL before = IsModified();
  const BOOL handled = CPtxObjectPropertyPage::OnCmdMsg(msg);
  if (!before && IsModified() && !msg.probe && firstControl_ == 0) {
    firstControl_ = msg.id;
    firstCode_ = msg.code;
  }
  return handled;
}

BOOL CRachunekPP_Base::OnSetActive() {
  // Catches up with a reload that was asked for while the page had no window; with nothing pending
  // it does nothing.
  Reload();
  return TRUE;
}

void CRachunekPP_Base::Reload() {
  // The window test comes before the flag is cleared, so a request made too early is kept and not
  // lost.
  if (!reloadPending || !IsWindow()) return;
  // Cleared before LoadData, so a Reload called during the loading returns at once, and a request
  // made meanwhile stays pending.
  reloadPending = false;
  ++reloads_;
  LoadData();
}

bool CRachunekPP_Base::Editable() const { return editable(bill_); }

// Throws E_INVALIDARG for a column that cannot be read, whatever code the bill gave, so the caller
// needs no check but must let the exception reach a handler.
CY CRachunekPP_Base::Amount(const wchar_t* column) const {
  CY v{0};
  if (FAILED(bill_.GetFieldCurrency(column, &v))) com::throw_error(E_INVALIDARG);
  return v;
}

// Ties two notifications to each amount: EN_CHANGE marks the page modified while the user types,
// and EN_KILLFOCUS carries the finished amount into the bill. Nothing is recalculated between
// keystrokes.
void CRachunekPP_Base::MapAmountFields(std::span<const BillAmountField> fields) {
  std::vector<CTRL_ID_TO_CMD> modifying;
  for (const BillAmountField& f : fields) {
    // The field is captured by value, because the handler runs long after the span and the loop
    // variable are gone.
    MapControl(f.control, EN_KILLFOCUS, [this, f] { ApplyField(f); });
    modifying.push_back({f.control, EN_CHANGE});
  }
  SetCtrlIdsForModified(modifying.data(), modifying.size());
}

void CRachunekPP_Base::ApplyField(const BillAmountField& f) {
  if (!Editable()) return;
  // The hook runs before the amount is read, so it is called even when the amount proves unchanged
  // and nothing is written.
  BeforeAmountEdit(f.control);
  // The two false arguments mean that a negative amount becomes 0 and that an amount equal to the
  // stored one is left alone.
  ApplyBillPageAmountEdit(bill_, *this, f.control, f.column, f.stage, false, false);
}

// Applies the field whose typing first modified the page, for a caller that cannot wait for
// EN_KILLFOCUS. A page first modified by something other than EN_CHANGE is left alone, and so is
// an amount the bill already holds.
void CRachunekPP_Base::ReapplyFirstField(std::span<const BillAmountField> fields) {
  if (!IsModified() || firstCode_ != EN_CHANGE) return;
  for (const BillAmountField& f : fields)
    if (f.control == firstControl_) ApplyField(f);
}

// ---------------------------------------------------------------- the window

const std::vector<CRachunekDlg::SummaryField>& CRachunekDlg::Summary() {
  // Each row names its control, its label and the columns added up in it; most rows have one
  // column, while health insurance and the two PPK rows have two. The list is built once and
  // shared by the template and OnLoadData.
  static const std::vector<SummaryField> fields = {
      {2019, L"Brutto duże:", {L"ru_BruttoDuze"}},
      {2239, L"   w tym zwolnione:", {L"ru_PrzychodObjetyZwolnieniemZPIT"}},
      {2235, L"Brutto małe:", {L"ru_BruttoMale"}},
      {2046, L"Zaliczka na podatek:", {L"ru_ZaliczkaNaPodatek"}},
      {2016, L"Wynagrodzenie netto:", {L"ru_Netto"}},
      {2278, L"Dodatki - potrącenia:", {L"ru_NeRazem"}},
      {2018, L"Pracownik otrzymuje:", {L"ru_PracownikOtrzymuje"}},
      {2272, L"Składki ZUS pracownika:", {L"ru_ZUSPrac"}},
      {2280, L"Składki ZUS pracodawcy:", {L"ru_ZUSFirma"}},
      {2211, L"Razem składki ZUS:", {L"ru_ZUS"}},
      {2212, L"zasiłki ZUS:", {L"ru_ZUSZasilki"}},
      {2214, L"Razem ZUS:", {L"ru_ZUSRazem"}},
      {2001, L"Ubezpieczenie zdrowotne:", {L"ru_UbezpZdrowotne", L"ru_UbezpZdrowotne2"}},
      {2273, L"PPK pracownika:", {L"ru_WplataPodstPracownikaPPK", L"ru_WplataDodatkPracownikaPPK"}},
      {2281, L"PPK pracodawcy:", {L"ru_WplataPodstPracodawcyPPK", L"ru_WplataDodatkPracodawcyPPK"}},
      {2215, L"Obciążenie pracodawcy:", {L"ru_ObciazeniePracodawcy"}},
  };
  return fields;
}

// The template is registered inside the initialiser list because the base needs its id.
// costsFromPercentAtOpening_ keeps the bill's setting as it was at opening: OnAuthorRightsClicked
// later sets the bill's own to true, which does not change this copy.
CRachunekDlg::CRachunekDlg(CCoRachunekDoUmowyCPPQV& bill, ::ui::CWnd* parent)
    : CPtxObjectPropertyDlg(bill.GetUnknown(), RegisteredBillWindowTemplate(kDialog, &WindowTemplate), parent, 0,
                            kPageArea),
      bill_(bill),
      costsFromPercentAtOpening_(bill.CostsFromPercent()) {
  gross_ = std::make_unique<CRachunekPP_Brutto>(bill);
  net_ = std::make_unique<CRachunekPP_Netto>(bill);
  pay_ = std::make_unique<CRachunekPP_DoWyplaty>(bill);
  zus_ = std::make_unique<CRachunekPP_Zus>(bill);
  ppk_ = std::make_unique<CRachunekPP_PPK>(bill);
  other_ = std::make_unique<CRachunekPP_Inne>(bill);
  custom_ = std::make_unique<CRachunekPP_Wlasne>(bill);
  for (CRachunekPP_Base* p : std::initializer_list<CRachunekPP_Base*>{gross_.get(), net_.get(), pay_.get(),
                                                                       zus_.get(), ppk_.get(), other_.get(),
                                                                       custom_.get()})
    AttachPage(p);
  SetColorWindowBkgnd(kBand);
  SetCtrlIdsForModified({{kNumber, EN_CHANGE}, {kDate, EN_CHANGE}, {kFlatRate, BN_CLICKED},
                         {kAuthorRights, BN_CLICKED}});
  // The window and six of its pages are registered here, each under its own template id, which
  // DependsOnStage matches against the stage. custom_ is attached as a page but not registered
  // here.
  CRachDependences& r = bill.GetReloadRegistry();
  r.Add(this, kDialog);
  r.Add(gross_.get(), CRachunekPP_Brutto::kDialog);
  r.Add(pay_.get(), CRachunekPP_DoWyplaty::kDialog);
  r.Add(net_.get(), CRachunekPP_Netto::kDialog);
  r.Add(zus_.get(), CRachunekPP_Zus::kDialog);
  r.Add(ppk_.get(), CRachunekPP_PPK::kDialog);
  r.Add(other_.get(), CRachunekPP_Inne::kDialog);
  MapControl(kNumbering, CBN_SELCHANGE, [this] { OnNumberingChosen(); });
  MapControl(kDate, EN_SETFOCUS, [this] { OnDateFocus(); });
  MapControl(kDate, EN_CHANGE, [this] { OnDateChange(); });
  MapControl(kFlatRate, BN_CLICKED, [this] { OnFlatRateClicked(); });
  MapControl(kAuthorRights, BN_CLICKED, [this] { OnAuthorRightsClicked(); });
}

CRachunekDlg::~CRachunekDlg() {
  // The registry outlives the window: its entries go with it.
  CRachDependences& r = bill_.GetReloadRegistry();
  // This body runs before the unique_ptr members are destroyed, so the page pointers are still
  // valid. Removing custom_ as well costs nothing, since Remove ignores a target without entries.
  r.Remove(this);
  for (CReloadSupport* p : std::initializer_list<CReloadSupport*>{gross_.get(), net_.get(), pay_.get(), zus_.get(),
                                                                   ppk_.get(), other_.get(), custom_.get()})
    r.Remove(p);
}

void CRachunekDlg::SubclassControls() {
  CPtxObjectPropertyDlg::SubclassControls();
  for (UINT id : {kEmployment, kNumbering, kNumberLabel}) SetBold(id);
  // The date can be edited only in PTX_STATE_EDIT; a new bill has it disabled, although its other
  // fields may be changed.
  const BOOL inEdit = bill_.GetState() == PTX_STATE_EDIT;
  GetDlgItem(kDate)->EnableWindow(inEdit);
  GetDlgItem(kDateLabel)->EnableWindow(inEdit);
}

void CRachunekDlg::Reload() {
  if (!reloadPending) return;
  reloadPending = false;
  ++reloads_;
  LoadData();
}

// In a new bill the method decides: 0 opens the number for typing, 1 locks it, and any other value
// leaves it as it was. In the other states the method is ignored and the number is open only in
// PTX_STATE_EDIT.
void CRachunekDlg::UpdateNumberControls(LONG method) {
  ::ui::CWnd* number = GetDlgItem(kNumber);
  if (bill_.GetState() == PTX_STATE_NEW) {
    GetDlgItem(kNumbering)->ShowWindow(SW_SHOW);
    GetDlgItem(kNumberLabel)->ShowWindow(SW_HIDE);
    if (method == 0) number->EnableWindow(TRUE);
    else if (method == 1) number->EnableWindow(FALSE);
  } else {
    GetDlgItem(kNumbering)->ShowWindow(SW_HIDE);
    GetDlgItem(kNumberLabel)->ShowWindow(SW_SHOW);
    number->EnableWindow(bill_.GetState() == PTX_STATE_EDIT);
  }
}

void CRachunekDlg::EnableAuthorRights(DATE date) {
  // Needs both the setting from the opening and a date of 2013 or later: 31 December 2012 disables
  // the box, 1 January 2013 may enable it.
  GetDlgItem(kAuthorRights)->EnableWindow(costsFromPercentAtOpening_ && year_of_date(date) >= 2013);
}

void CRachunekDlg::OnLoadData(CPtxDataExchange& dx) {
  // While this is set, OnDateChange ignores the EN_CHANGE raised by filling the date, which would
  // otherwise be taken for typing. Both the early return and the normal path clear it.
  loading_ = true;
  // The list of methods is filled on the first load alone, and only for a bill with a numbering
  // definition; later reloads leave the list and its choice alone.
  if (fillNumbering_) {
    fillNumbering_ = false;
    if (bill_.NumberingDefinition() > 0) {
      LB_FillMetodaEdycjiNumeru(dx, kNumbering);
      DLX_CBIdent(dx, kNumbering, bill_.NumberingMode());
    }
  }
  UpdateNumberControls(bill_.NumberingMode());
  ComPtr<db::Recordset> rs;
  if (FAILED(bill_.GetMainRecordset(rs)) || !rs) {
    loading_ = false;
    return;
  }
  CPtxFields fields(rs.get());
  std::wstring number, employment;
  bill_.GetNumber(&number);
  bill_.GetEmploymentSummary(&employment);
  DLX_Text(dx, kNumber, std::wstring_view(number));
  DLX_Text(dx, kEmployment, std::wstring_view(employment));
  DLX_Text(dx, kDate, fields, L"ru_DataWystawienia");
  for (const SummaryField& f : Summary()) {
    // A column that is null or not a currency adds nothing. The sum is made on the scaled
    // integers, so it is exact: 250.00 and 12.50 are 2500000 and 125000, together 2625000, shown
    // as 262.50.
    CY sum{0};
    for (const wchar_t* c : f.columns) {
      const Variant v = fields.Get(c);
      if (v.vt == VT_CY) sum.int64 += v.cyVal.int64;
    }
    DLX_Text(dx, f.control, sum);
  }
  DLX_Check(dx, kFlatRate, fields, L"ru_Ryczalt");
  DLX_Check(dx, kAuthorRights, fields, L"ru_KosztyAutorskie");
  const Variant date = fields.Get(L"ru_DataWystawienia");
  // These two values are the base line for saving: OnSaveData compares the date with loadedDate_
  // to see whether the bill was re-dated, and the queries leave the bill itself out by loadedId_.
  // Zero stands for no date and for no id.
  loadedDate_ = date.vt == VT_DATE ? date.date : 0;
  loadedId_ = fields.Get(L"ru_Id").is_empty_or_null() ? 0 : fields.Get(L"ru_Id").to_long();
  EnableAuthorRights(loadedDate_);
  loading_ = false;
  // The icon is an extra, so its result is dropped and a failure inside the guard does not spoil
  // the load.
  if (ComPtr<IUnknown> host = bill_.GetProviderUnknown())
    com::guard([&] { return ShowWarningInfoIcon(GetDlgItem(kFlatRate), host.get(), kFlatRateRight, true); });
}

void CRachunekDlg::OnNumberingChosen() {
  if (bill_.GetState() != PTX_STATE_NEW) return;
  auto* list = GetDlgItemAs<::ui::CItemListWnd>(kNumbering);
  if (!list || list->GetCurSel() < 0) return;
  const LONG item = static_cast<LONG>(list->GetItemData(list->GetCurSel()));
  // Items 0 and 1 are real methods: the controls follow, the bill proposes a number, and the
  // number is read back from the bill for display. Item 2 is only a preview and must not become
  // the method.
  if (item == 0 || item == 1) {
    UpdateNumberControls(item);
    bill_.ProposeNumber(item);
    std::wstring number;
    bill_.GetNumber(&number);
    GetDlgItem(kNumber)->SetWindowText(number);
    return;
  }
  if (item != 2) return;
  std::wstring number;
  const HRESULT hr = bill_.PreviewNumber(&number);
  // The method stays as it was.
  CPtxDataExchange dx(this, false);
  // The box already shows the preview item, so it is set back to the bill's mode. This comes
  // before the result is examined, so it happens after a failed preview too.
  DLX_CBIdent(dx, kNumbering, bill_.NumberingMode());
  if (FAILED(hr)) {
    show_bill_failure(bill_, hr, GetDlgItem(kNumber));
    return;
  }
  if (auto host = bill_.GetProvider<IPtxInstance>())
    host->ShowMessage(Bstr(L"Przewidywany numer rachunku"), Bstr(number), GetDlgItem(kNumber)->GetSafeHwnd());
}

void CRachunekDlg::OnDateFocus() {
  // A new bill gives no warning; the text concerns changing the date of a bill that already
  // exists.
  if (bill_.GetState() == PTX_STATE_NEW) return;
  ::ShowInfoIcon(GetDlgItem(kDate), kWarningTitle,
                 L"Zmiana daty rachunku może spowodować nieprawidłowe naliczenie składek na Fundusz Pracy i Fundusz "
                 L"Solidarnościowy na innych rachunkach i wypłatach.",
                 IDI_EXCLAMATION);
}

void CRachunekDlg::OnDateChange() {
  if (loading_) return;
  CPtxDataExchange dx(this, true);
  DATE typed = 0;
  // A half-typed date cannot be read and is passed over without a message; the exchange object is
  // local, so its errors go no further.
  if (!DSX_Text(dx, kDate, typed)) return;
  Variant stored;
  if (FAILED(bill_.GetFieldVariant(L"ru_DataWystawienia", &stored)) || stored.vt != VT_DATE) return;
  const int before = year_of_date(stored.date), after = year_of_date(typed);
  // Only a change of year is written while typing. A move within the year, say from 3 to 17 May,
  // waits for OnSaveData or a click on kFlatRate.
  if (before == after) return;
  if (FAILED(bill_.PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(typed)))) return;
  // The answer of EnableAuthorRights changes with the date only across 2013. From 2012 to 2013 the
  // box is set again; from 2013 to 2014 it is left alone.
  if ((before < 2013) != (after < 2013)) EnableAuthorRights(typed);
}

HRESULT CRachunekDlg::ApplyFlatRate(bool on) {
  // The changes go through the pages' queues because a page may have no window yet; Apply then
  // keeps them for later. Clear comes first so that an earlier, opposite switch still waiting
  // there is not carried out as well.
  CActualizeControlsHelper& net = net_->Queue();
  CActualizeControlsHelper& other = other_->Queue();
  const UINT costs[] = {CRachunekPP_Netto::kCostsPercentLabel, CRachunekPP_Netto::kCostsLabel,
                        CRachunekPP_Netto::kCostsPercent, CRachunekPP_Netto::kCosts};
  if (on) {
    net.Clear();
    for (UINT id : costs) net.AddEnable(id, false);
    net.Apply(*net_);
    other.Clear();
    other.AddEnable(CRachunekPP_Inne::kKindLabel, false);
    other.AddEnable(CRachunekPP_Inne::kKind, false);
    // CB_SETCURSEL with -1 leaves the combo without a choice, to match its disabled state.
    other.AddMessage(CRachunekPP_Inne::kKind, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    other.Apply(*other_);
    return bill_.SetFlatRate(VARIANT_TRUE);
  }
  // Switching off restores the income kind and the double taxation mark from the contract. Both
  // are read before a control is touched, so a contract that cannot be read returns its error with
  // the pages unchanged.
  ComPtr<ICivilContractData> contract;
  HRESULT hr = bill_.GetContract(contract.put());
  if (FAILED(hr)) return hr;
  Variant kind;
  SHORT doubleTax = 0;
  if (FAILED(hr = contract->GetIncomeKind(&kind))) return hr;
  if (FAILED(hr = contract->GetDoubleTaxation(&doubleTax))) return hr;
  net.Clear();
  for (UINT id : costs) net.AddEnable(id, true);
  net.Apply(*net_);
  other.Clear();
  other.AddEnable(CRachunekPP_Inne::kKindLabel, true);
  other.AddEnable(CRachunekPP_Inne::kKind, true);
  other.AddComboIdent(CRachunekPP_Inne::kKind, kind.is_empty_or_null() ? PTX_NO_IDENT : kind.to_long());
  // The contract gives a SHORT, where any non-zero value, VARIANT_TRUE being -1, means checked.
  other.AddMessage(CRachunekPP_Inne::kDoubleTax, BM_SETCHECK, doubleTax ? BST_CHECKED : BST_UNCHECKED, 0);
  other.Apply(*other_);
  return bill_.SetFlatRate(VARIANT_FALSE);
}

void CRachunekDlg::ShowFailure(HRESULT hr) { show_bill_failure(bill_, hr, this); }

void CRachunekDlg::OnFlatRateClicked() {
  if (!editable(bill_)) return;
  // An automatic check box has already flipped when BN_CLICKED arrives, so this is the wanted
  // state, and undoing the click means setting the opposite.
  const bool on = IsDlgButtonChecked(kFlatRate) == BST_CHECKED;
  CPtxDataExchange dx(this, true);
  DATE date = 0;
  // The typed date is stored before the switch, since OnDateChange writes it only when the year
  // changes. A date that cannot be read is skipped and the switch works with the stored one.
  if (DSX_Text(dx, kDate, date)) {
    if (const HRESULT put = bill_.PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(date)); FAILED(put)) {
      CheckDlgButton(kFlatRate, on ? BST_UNCHECKED : BST_CHECKED);
      ShowFailure(put);
      return;
    }
  }
  const HRESULT hr = ApplyFlatRate(on);
  if (FAILED(hr)) {
    // The bill keeps its former switch, and so does the box.
    bool flat = !on;
    // flat starts as the state before the click, which serves as the fallback if the bill's own
    // value cannot be read.
    bill_.GetFieldBool(L"ru_Ryczalt", &flat);
    CheckDlgButton(kFlatRate, flat ? BST_CHECKED : BST_UNCHECKED);
    ShowFailure(hr);
  }
  // Stage 0 reaches every template that DependsOnStage knows, and the reload also follows a failed
  // switch, so the pages show what the bill holds.
  bill_.GetReloadRegistry().ReloadDependents(0);
  SetModified(TRUE);
}

void CRachunekDlg::OnAuthorRightsClicked() {
  if (!editable(bill_)) return;
  const bool on = IsDlgButtonChecked(kAuthorRights) == BST_CHECKED;
  ComPtr<db::Recordset> rs;
  // The recordset is only a test that the bill can be changed; without it the click is undone and
  // nothing else happens.
  if (FAILED(bill_.GetMainRecordset(rs)) || !rs) {
    CheckDlgButton(kAuthorRights, on ? BST_UNCHECKED : BST_CHECKED);
    return;
  }
  HRESULT hr = S_OK;
  if (on) {
    // Ticking this box on a flat-rate bill first switches the flat rate off. If that fails, the
    // steps below are skipped and the failure is shown at the end.
    bool flat = false;
    bill_.GetFieldBool(L"ru_Ryczalt", &flat);
    if (flat) {
      hr = ApplyFlatRate(false);
      // Setting a check from code sends no BN_CLICKED, so OnFlatRateClicked does not run a second
      // time.
      if (SUCCEEDED(hr)) CheckDlgButton(kFlatRate, BST_UNCHECKED);
    }
  }
  if (SUCCEEDED(hr)) hr = bill_.PutFieldBool(L"ru_KosztyAutorskie", on ? TRUE : FALSE);
  if (SUCCEEDED(hr)) {
    bill_.SetCostsFromPercent(true);
    hr = bill_.Recalculate(0);
  }
  bill_.GetReloadRegistry().ReloadDependents(0);
  SetModified(TRUE);
  if (FAILED(hr)) ShowFailure(hr);
}

void CRachunekDlg::ShowAuthorCostLimitBalloon() {
  TipMsgBoxEx(this, L"Ograniczono koszty z praw autorskich.", kWarningTitle, MB_ICONINFORMATION, 0);
}

void CRachunekDlg::CheckFlatRateSums(CPtxDataExchange& dx) {
  if (loadedDate_ >= day_of_date(2011, 1, 1)) return;
  // A failure thrown inside the guard ends the check without adding an error to dx, so the save is
  // not stopped here.
  const HRESULT hr = com::guard([&]() -> HRESULT {
    CY limit{0};
    com::throw_if_failed(stages::ReadStatutoryRate(bill_.GetDataConnection().get(), kWindowFlatRateLimit, loadedDate_,
                                                   &limit));
    CY gross{0};
    com::throw_if_failed(bill_.GetFieldCurrency(L"ru_BruttoDuze", &gross));
    bool flat = false;
    com::throw_if_failed(bill_.GetFieldBool(L"ru_Ryczalt", &flat));
    LONG contract = 0;
    com::throw_if_failed(bill_.GetFieldLong(L"ru_IdUmowy", &contract));
    // The saved row of this bill is left out of the sums because its current amount is added from
    // memory as gross. A new bill uses 0.
    const LONG self = bill_.GetState() == PTX_STATE_NEW ? 0 : loadedId_;
    // The range takes in the first day and stops before the day after the last, so a time of day
    // on the last day still counts. For March 2010 it runs from 1 March up to, but not including,
    // 1 April.
    const DATE first = GetDateOnly(GDO_MONTH_FIRST, loadedDate_), last = GetDateOnly(GDO_MONTH_LAST, loadedDate_);
    // The order must match the question marks in where, which both queries share. The leading ?=
    // receives the result and has no entry here.
    const std::vector<Variant> params = {Variant(int32_t{contract}), Variant::from_date(first),
                                         Variant::from_date(last + 1), Variant(int32_t{self})};
    const std::wstring where =
        L" FROM plb_RachunekDoUmowyCP WHERE ru_IdUmowy = ? AND ru_DataWystawienia >= ? AND ru_DataWystawienia < ? "
        L"AND ru_Id <> ?";
    auto sum = [&]() {
      const Variant v = CSqlScalarQuery(bill_.GetDataConnection().get(), VT_CY)
                            .Execute(L"SELECT ?=SUM(ru_BruttoDuze)" + where, params);
      // SUM over no rows is null, which counts as 0.
      return v.vt == VT_CY ? v.cyVal.int64 : 0;
    };
    const wchar_t* question = nullptr;
    if (flat) {
      // The limit itself is still allowed. With a limit of 200.00 and other bills of 150.00, a
      // bill of 50.00 raises no question and one of 50.01 does.
      if (sum() + gross.int64 > limit.int64)
        question = L"Suma kwot bieżącego rachunku oraz rachunków z tej umowy w tym miesiącu przekracza limit "
                   L"rachunków ryczałtowych";
    } else {
      // A bill without the flat rate matters only if another bill of the same contract and month
      // has it, so the count is asked first and the sum is queried only when it is above zero.
      const Variant n = CSqlScalarQuery(bill_.GetDataConnection().get(), VT_I4)
                            .Execute(L"SELECT ?=COUNT(*)" + where + L" AND ru_Ryczalt = 1", params);
      if (!n.is_empty_or_null() && n.to_long() > 0 && sum() + gross.int64 > limit.int64)
        question = L"W tym miesiącu istnieją do tej umowy rachunki ryczałtowe i suma ich kwot oraz kwoty bieżącego "
                   L"rachunku przekracza limit rachunków ryczałtowych";
    }
    if (!question) return S_OK;
    const std::wstring text = std::wstring(question) + L". Czy zapisać dane?";
    // No is the default button. Any answer but Yes adds an error, which makes OnSaveData stop; Yes
    // lets the save go on.
    if (MessageBox(text, {}, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      dx.AddError(kFlatRate, question);
    return S_OK;
  });
  // A limit the service does not give is the bill's validation's to refuse.
  (void)hr;
}

bool CRachunekDlg::IsMinimumWageWarningDue() {
  // Stays false until the last comparison, so every early return and every failure inside the
  // guard means no warning.
  bool due = false;
  com::guard([&]() -> HRESULT {
    auto connection = bill_.GetDataConnection();
    LONG contract = 0;
    com::throw_if_failed(bill_.GetFieldLong(L"ru_IdUmowy", &contract));
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    com::throw_if_failed(OpenRS(connection.get(), rs.get(),
                                L"SELECT ucp_NieKontrolujSkladek, ucp_SkladkaUbezpEm, ucp_SkladkaUbezpRe, "
                                L"ucp_IdPracownika FROM plb_UmowaCP WHERE ucp_Id = " +
                                    std::to_wstring(contract)));
    if (rs->EndOfFile()) return S_OK;
    auto flag = [&](const wchar_t* column) {
      const Variant v = rs->Fields()->Item(column)->Value();
      // A null flag is not read as false: it throws, which ends the check without a warning.
      if (v.is_empty_or_null()) com::throw_error(E_INVALIDARG);
      return v.to_bool();
    };
    if (flag(L"ucp_NieKontrolujSkladek")) return S_OK;
    if (loadedDate_ < day_of_date(2016, 1, 1)) return S_OK;
    // Only a contract with both contributions set is excused; one with a single contribution goes
    // on to the comparison.
    if (flag(L"ucp_SkladkaUbezpEm") && flag(L"ucp_SkladkaUbezpRe")) return S_OK;
    const LONG person = rs->Fields()->Item(L"ucp_IdPracownika")->Value().to_long();
    com::DateParts p{};
    com::parts_from_date(loadedDate_, &p);
    const Variant other =
        CSqlScalarQuery(connection.get(), VT_CY)
            .Execute(L"SELECT ?=Suma FROM vwPavSumaInnychDochodowOrSkladekEmRe WHERE IdPracownika = ? AND "
                     L"Miesiac = ? AND Rok = ?",
                     {Variant(int32_t{person}), Variant(int32_t{p.month}), Variant(int32_t{p.year})});
    int64_t sum = other.vt == VT_CY ? other.cyVal.int64 : 0;
    // The bill's own saved base is taken off a positive sum, so that the rest is compared. With
    // 3000.00 in the view and 1200.00 in this bill, 1800.00 remains, which is below a minimum of,
    // say, 1850.00 and gives the warning.
    if (sum > 0) {
      const Variant own = CSqlScalarQuery(connection.get(), VT_CY)
                              .Execute(L"SELECT ?=ru_PodstUbEmerRent FROM plb_RachunekDoUmowyCP WHERE ru_Id = ?",
                                       {Variant(int32_t{loadedId_})});
      if (own.vt == VT_CY) sum -= own.cyVal.int64;
    }
    CY minimum{0};
    com::throw_if_failed(stages::ReadStatutoryRate(connection.get(), kWindowMinimumWage, loadedDate_, &minimum));
    // A sum equal to the minimum gives no warning, while a sum of 0 gives one whenever the minimum
    // is above 0.
    due = sum < minimum.int64;
    return S_OK;
  });
  return due;
}

void CRachunekDlg::OnSaveData(CPtxDataExchange& dx) {
  ComPtr<db::Recordset> rs;
  if (FAILED(bill_.GetMainRecordset(rs)) || !rs) return;
  CPtxFields fields(rs.get());
  // All four controls are exchanged before the errors are looked at, so one save attempt can
  // report several bad fields together.
  DSX_Text(dx, kDate, fields, L"ru_DataWystawienia", VT_DATE);
  DSX_Text(dx, kNumber, fields, L"ru_Numer");
  DSX_Check(dx, kFlatRate, fields, L"ru_Ryczalt");
  DSX_Check(dx, kAuthorRights, fields, L"ru_KosztyAutorskie");
  if (dx.HasErrors()) return;
  // A re-dated bill is a bill of its new date: its income year follows the
  // date unless typed, and it is calculated anew before it is checked.
  const Variant after = fields.Get(L"ru_DataWystawienia");
  if (after.vt == VT_DATE && after.date != loadedDate_) {
    const int oldYear = year_of_date(loadedDate_), newYear = year_of_date(after.date);
    // The income year moves only if it was not typed and is empty or still equals the old year.
    // Moving a bill from 30 December 2014 to 5 January 2015 turns 2014 into 2015, but a stored
    // 2013 stays.
    if (oldYear != newYear && !other_->YearTyped()) {
      const Variant year = fields.Get(L"ru_RokPrzychodu");
      if (year.is_empty_or_null() || year.to_long() == oldYear) {
        bill_.PutFieldLong(L"ru_RokPrzychodu", newYear);
        other_->FollowYear(newYear);
      }
    }
    // The tax percent is brought in line with the new date before the recalculation, which is
    // skipped if that fails. Either failure is reported at the date and ends the save before the
    // questions below.
    HRESULT hr = bill_.FollowTaxPercent(loadedDate_);
    if (SUCCEEDED(hr)) hr = bill_.Recalculate(0);
    if (FAILED(hr)) {
      dx.AddError(kDate, failure_text(hr), hr);
      return;
    }
  }
  // Comes after the recalculation because it reads ru_BruttoDuze from the bill.
  CheckFlatRateSums(dx);
  if (dx.HasErrors()) return;
  // Asked last, so the user is not questioned about a bill that an earlier error has already
  // refused. As above, No is the default, and any answer but Yes adds an error.
  if (IsMinimumWageWarningDue()) {
    const std::wstring first =
        L"Suma przychodów z innych źródeł może być niższa niż wynagrodzenie minimalne.\nDana umowa prawdopodobnie "
        L"powinna w pełni podlegać oskładkowaniu ZUS.";
    if (MessageBox(first + L"\n\nCzy zapisać rachunek?", {}, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) !=
        IDYES)
      dx.AddError(IDOK, first);
  }
}

// ---------------------------------------------------------------- state budget

namespace {

// The amounts are read-only and the closing button is IDCANCEL, so the window has nothing to
// confirm or save.
DialogTemplate BudgetTemplate() {
  using D = CRachBudzetPanstwaDlg;
  DialogTemplate t;
  t.caption = L"Budżet państwa";
  t.rect = {0, 0, 172, 105};
  t.controls = {{Kind::Static, D::kBand, L""},
                {Kind::Static, IDC_STATIC, L"Składki płatne przez budżet państwa"},
                {Kind::Static, IDC_STATIC, L"Podstawa składek:"},
                {Kind::CurrencyEdit, D::kBase, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"Składka emerytalna:"},
                {Kind::CurrencyEdit, D::kPension, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"Składka rentowa:"},
                {Kind::CurrencyEdit, D::kDisability, L"", ES_READONLY},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Zamknij"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

}  // namespace

CRachBudzetPanstwaDlg::CRachBudzetPanstwaDlg(::ui::CWnd* parent)
    : CPtxDialog(RegisteredBillWindowTemplate(kDialog, &BudgetTemplate), parent) {
  SetColorWindowBkgnd(kBand);
}

// Nothing is calculated here: the window shows what base, pension and disability hold at this
// moment, so they have to be set before it loads.
void CRachBudzetPanstwaDlg::OnLoadData(CPtxDataExchange& dx) {
  DLX_Text(dx, kBase, base);
  DLX_Text(dx, kPension, pension);
  DLX_Text(dx, kDisability, disability);
}

}  // namespace payroll::bills
