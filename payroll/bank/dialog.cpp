// The bank-operations window: templates, controls, selection commands, the
// period way and OK.
#include <mutex>
#include <set>

#include "base/object/app.h"
#include "base/object/connection.h"
#include "host/itf/cashregister.h"
#include "host/itf/instance.h"
#include "payroll/bank/positions.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "varimo/dates.h"
#include "varimo/dlg_period.h"
#include "varimo/dlg_tips.h"
#include "varimo/fillers.h"
#include "varimo/recordset.h"
#include "varimo/rtinstance.h"

namespace payroll::bank {

using com::ComPtr;
using com::Variant;
using ui::DialogItem;
using ui::DialogTemplate;
using ui::Kind;
using namespace bankdlg;

namespace {

// One layout serves five template ids; the flags decide which controls exist. Only the two bank
// templates have the period controls and only the cash one has the receiver's, so code that
// handles these must check the mode or test for null.
DialogTemplate BankTemplate(UINT id) {
  const bool cash = id == kTemplateCash;
  const bool way = id == kTemplateBank || id == kTemplateBankEditable;
  // Text can be typed into the account box only in the editable bank template; the others allow
  // just a choice from the list.
  const DWORD accountStyle = id == kTemplateBankEditable ? CBS_DROPDOWN : CBS_DROPDOWNLIST;
  // The issuer may be typed freely in both editable templates and for cash, which is why
  // OnSaveData reads this box as text and not as an id.
  const DWORD issuerStyle = id == kTemplateBankEditable || id == kTemplateTransfersEditable || cash ? CBS_DROPDOWN
                                                                                                     : CBS_DROPDOWNLIST;
  DialogTemplate t;
  t.caption = cash ? L"Dopisywanie wypłat z kasy" : L"Dopisywanie wypłat z rachunku bankowego";
  t.rect = {0, 0, 520, 360};
  auto& c = t.controls;
  c.emplace_back(Kind::Static, kBand, L"");
  c.emplace_back(Kind::Static, kAccountLabel, cash ? L"Kasa &gotówkowa:" : L"&Rachunek bankowy:");
  c.emplace_back(Kind::ComboBox, kAccount, L"", accountStyle | WS_TABSTOP);
  c.emplace_back(Kind::Static, IDC_STATIC, L"&Data:");
  c.emplace_back(Kind::DateEdit, kDate, L"", WS_TABSTOP);
  c.emplace_back(Kind::Static, IDC_STATIC, L"&Wystawił:");
  c.emplace_back(Kind::ComboBox, kIssuedBy, L"", issuerStyle | WS_TABSTOP);
  if (cash) {
    c.emplace_back(Kind::Static, IDC_STATIC, L"&Przyjął:");
    // Starts disabled; UpdateReceivedByState sets the real state from the check box once the
    // window is loaded.
    c.emplace_back(Kind::Edit, kReceivedBy, L"", WS_TABSTOP | WS_DISABLED);
    c.emplace_back(Kind::Button, kReceivedByEmployee, L"Wpis&z pracownika", BS_AUTOCHECKBOX | WS_TABSTOP);
  }
  c.emplace_back(Kind::Static, kCategoryLabel, L"&Kategoria:");
  c.emplace_back(Kind::ComboBox, kCategory, L"", CBS_DROPDOWNLIST | WS_TABSTOP);
  if (way) {
    c.emplace_back(Kind::Button, kWayGroup, L"Sposób wyboru", BS_GROUPBOX);
    // WS_GROUP begins the radio group, so this button and the next exclude each other. Their order
    // gives the values of the selection way: 0 for this one, 1 for the period.
    c.emplace_back(Kind::Button, kWayChoice, L"Zaznaczenie", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
    c.emplace_back(Kind::Button, kWayPeriod, L"Przedział czasowy", BS_AUTORADIOBUTTON);
    c.emplace_back(Kind::Static, kKindsLabel, L"Dokumenty typu:");
    c.emplace_back(Kind::ComboHyperlink, kKinds, L"");
    c.emplace_back(Kind::Static, kPeriodLabel, L", z okresu:");
    // The 0x2 style given here is replaced with 0x20 in OnInitDialog.
    c.emplace_back(Kind::ComboHyperlink, kPeriod, L"", 0x2);
    c.emplace_back(Kind::Hyperlink, kShow, L"Pokaż");
  }
  c.emplace_back(Kind::Hyperlink, kSelectAll, L"Zaznacz wszystkie");
  c.emplace_back(Kind::Hyperlink, kDeselectAll, L"Odznacz wszystkie");
  c.emplace_back(Kind::Hyperlink, kSelect, L"Zaznacz");
  c.emplace_back(Kind::Hyperlink, kDeselect, L"Odznacz");
  c.emplace_back(Kind::Hyperlink, kDeselectSettled, L"Odznacz Rozliczone");
  c.emplace_back(Kind::Button, kMerge, L"&Scalaj", BS_AUTOCHECKBOX | WS_TABSTOP);
  c.emplace_back(Kind::Hyperlink, kShowMerged, L"Podgląd scalonych");
  // Only a placeholder: OnInitDialog hands this control to the grid object.
  c.emplace_back(Kind::Static, kGrid, L"", 0, RECT{10, 120, 510, 310});
  c.emplace_back(Kind::Static, kTotalLabel, L"Suma:");
  c.emplace_back(Kind::CurrencyEdit, kTotal, L"", ES_READONLY);
  c.emplace_back(Kind::Button, static_cast<UINT>(IDOK), L"Zapisz", BS_DEFPUSHBUTTON | WS_TABSTOP);
  c.emplace_back(Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", WS_TABSTOP);
  c.emplace_back(Kind::Button, kHelp, L"Pomoc", WS_TABSTOP);
  return t;
}

DialogTemplate PreviewTemplate() {
  DialogTemplate t;
  t.caption = L"Podgląd scalonych wpisów";
  t.rect = {0, 0, 420, 240};
  t.controls = {{Kind::Static, kPreviewBand, L""},
                {Kind::Static, kGrid, L"", 0, RECT{10, 10, 410, 200}},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, RECT{250, 210, 320, 230}},
                {Kind::Button, kHelp, L"Pomoc", WS_TABSTOP, RECT{330, 210, 400, 230}}};
  return t;
}

// Registers a template the first time its id is asked for and returns the id, so the call can
// stand directly in a constructor's initializer list.
UINT Registered(UINT id) {
  static std::mutex lock;
  static std::set<UINT> done;
  std::lock_guard hold(lock);
  // insert reports true only for an id not seen before. The lock is held during the registration
  // too, so a second thread cannot get the id back before its template exists.
  if (done.insert(id).second) ui::RegisterDialogTemplate(id, id == kPreviewTemplate ? PreviewTemplate() : BankTemplate(id));
  return id;
}

// The per-mode texts: the title (grid configuration name), the grid's
// title, the layout section and the help topic.
struct ModeTexts {
  // The pointers refer to string literals, so copies of the struct stay valid for the life of the
  // program.
  const wchar_t *title, *grid, *section, *previewSection, *help, *previewHelp;
};
ModeTexts TextsOf(LONG mode) {
  switch (mode) {
    case kModeCash:
      return {L"Dopisywanie wypłat z kasy - wypłaty z kasy", L"Dokumenty kasowe", L"CDopisywanieOperBankDlg - dok. kas.",
              L"CDopisywanieOperPodgladDlg - dok. kas.", L"G_Wyplaty_DokumentyKasowe", L"G_Wyplaty_DokumentyKasowe_Podglad"};
    case kModeBank:
      return {L"Dopisywanie operacji bankowych - Operacje bankowe", L"Operacje bankowe", L"CDopisywanieOperBankDlg",
              L"CDopisywanieOperPodgladDlg", L"G_Wyplaty_OperacjeBankowe", L"G_Wyplaty_OperacjeBankowe_Podglad"};
    default:
      return {L"Drukowanie przelewów", L"Drukowanie przelewów", L"CDopisywanieOperBankDlg - przelewy",
              L"CDopisywanieOperPodgladDlg - przelewy", L"G_Wyplaty_DrukowaniePrzelewow",
              L"G_Wyplaty_DrukowaniePrzelewow_Podglad"};
  }
}

// Returns one list description per title. The reference may be used after the lock is gone because
// a std::map does not move its entries and nothing here erases them.
const CBroListInfo& ListInfo(const std::wstring& title) {
  static std::mutex lock;
  static std::map<std::wstring, CBroListInfo> lists;
  std::lock_guard hold(lock);
  auto [it, added] = lists.try_emplace(title);
  if (added)
    it->second = CBroListInfo{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 18, 18, 15, it->first.c_str(), 0xFFFFFF, 0xFFFFFF,
                              L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
  return it->second;
}

// The current row's id when there is none.
constexpr LONG kNoPosition = static_cast<LONG>(0x80000000u);

void ConfigureGrid(CListCnt& cnt, std::span<const CBroColInfo> columns, IUnknown* instance, const std::wstring& title,
                   const std::wstring& gridTitle) {
  // A refused configuration throws, so both dialogs call this inside com::guard, and their
  // constructors go on without a configured grid.
  com::throw_if_failed(cnt.SetConfig(&ListInfo(title), columns.data(), static_cast<int>(columns.size()), nullptr, 0,
                                     instance, title.c_str()));
  cnt.SetTitle(gridTitle);
}

// Gives the first and last day of the day's month, leap years included: 10 February 2024 gives 1
// and 29 February 2024.
void MonthOf(DATE day, DATE& first, DATE& last) {
  const CBroOleDateTime d(day);
  first = CBroOleDateTime(d.GetYear(), d.GetMonth(), 1);
  last = CBroOleDateTime(d.GetYear(), d.GetMonth(), d.GetLastDayOfMonth());
}

// The skin is optional: without a source, or with one that does not offer the interface, the
// dialog keeps its look.
void ApplySkin(CPtxDialog& dialog, IUnknown* source) {
  if (!source) return;
  ComPtr<IPtxSkin> skin;
  if (SUCCEEDED(source->QueryInterface(iid_of<IPtxSkin>(), skin.put_void())) && skin) dialog.SetSkin(skin.get());
}

// The host instance's operator (IHostUserInfo slot 22); false when it does not tell.
bool OperatorOf(const ComPtr<IUnknown>& instance, LONG* userId) {
  auto user = ComPtr<IUnknown>(instance).query<IHostUserInfo>();
  return user && SUCCEEDED(user->GetUserId(userId));
}

}  // namespace

// Runs while the base class is being constructed, before any member is set, so it works from its
// parameters alone. An unknown mode gives 0, which is no registered template.
UINT CDopisywanieOperBankDlg::TemplateFor(LONG mode, IUnknown* instance) {
  bool editable = false;
  // The interface serves only as a yes-or-no answer: a host that offers it gets the editable
  // boxes. Nothing is called on it, and the cash template ignores the answer.
  if (instance) {
    ComPtr<IUnknown> probe;
    editable = SUCCEEDED(instance->QueryInterface(IID_HostEditableCombos, probe.put_void())) && probe;
  }
  switch (mode) {
    case kModeCash: return Registered(kTemplateCash);
    case kModeBank: return Registered(editable ? kTemplateBankEditable : kTemplateBank);
    case kModeTransfers: return Registered(editable ? kTemplateTransfersEditable : kTemplateTransfers);
    default: return 0;
  }
}

// Prepares the window without loading rows; the other constructor adds the loading. The working
// set is what the grid shows, the members are the single positions behind merged rows, and the
// saved pair is what ApplySelectionWay goes back to. A row kind of 0 means payouts, any other
// value bills.
CDopisywanieOperBankDlg::CDopisywanieOperBankDlg(LONG mode, IUnknown* instance, LONG rowKind, bool employeesOnly,
                                                 bool institutionsOnly)
    : CPtxDialog(TemplateFor(mode, instance), nullptr),
      mode_(mode),
      instance_(instance),
      rowKind_(rowKind),
      employeesOnly_(employeesOnly),
      institutionsOnly_(institutionsOnly),
      withPayouts_(rowKind == 0),
      withBills_(rowKind != 0),
      working_(CreatePositionsRecordset()),
      members_(CreatePositionsRecordset()),
      savedWorking_(CreatePositionsRecordset()),
      savedMembers_(CreatePositionsRecordset()),
      kinds_(rowKind != 0 ? kKindBills : kKindPayouts) {
  SetColorWindowBkgnd(kBand);
  if (instance_) SetDataForCfgSave(instance_.get(), kCfgName);
  // The document date is today; the period starts as the current month.
  runDate_ = CBroOleDateTime::GetCurrentDate();
  // The current month is kept apart from the chosen period, so OnPeriodChanged can return to it
  // after another period was taken.
  MonthOf(runDate_, monthFirst_, monthLast_);
  first_ = monthFirst_, last_ = monthLast_;
  SetModeTexts();
}

CDopisywanieOperBankDlg::CDopisywanieOperBankDlg(LONG mode, IUnknown* instance, const std::wstring& ids,
                                                 ui::CWnd* parent, LONG rowKind, bool employeesOnly,
                                                 bool institutionsOnly)
    : CDopisywanieOperBankDlg(mode, instance, rowKind, employeesOnly, institutionsOnly) {
  SetParentWindow(parent);
  // A load that fails keeps what it loaded; the window opens all the same.
  if (rowKind_ == 0) LoadPayoutPositions(ids);
  else LoadBillPositions(ids);
  // Runs after the load, so the members and both saved sets start as equal copies of the loaded
  // rows. Without the saved pair, going back to the selection way would leave an empty list.
  com::guard([&]() -> HRESULT {
    for (db::Recordset* rs : {members_.get(), savedWorking_.get(), savedMembers_.get()}) {
      // The structure goes first, because the target needs its fields before it can take records.
      com::throw_if_failed(ExCopyRsStructure(working_.get(), rs));
      com::throw_if_failed(ExCopyRsRecords(working_.get(), rs));
    }
    return S_OK;
  });
}

CDopisywanieOperBankDlg::~CDopisywanieOperBankDlg() = default;

void CDopisywanieOperBankDlg::SetModeTexts() {
  const ModeTexts t = TextsOf(mode_);
  title_ = t.title;
  gridTitle_ = t.grid;
  help_ = t.help;
  // The mode's own section is in force only while the grid is configured below; after that the
  // common section is set again.
  SetFlxProfileSection(t.section);
  com::guard([&]() -> HRESULT {
    ConfigureGrid(cnt_, PositionsGridColumns(), instance_.get(), title_, gridTitle_);
    return S_OK;
  });
  // The one section the dialog uses in every mode.
  SetFlxProfileSection(L"CDopisywanieOperBankDlg");
  // Called here, and so once for each window, from the constructor. The handlers look up their
  // controls when they run, so the window need not exist yet.
  MapHandlers();
}

// The same id is mapped in two ways: a click on the kSelect link selects the current row, while
// kSelect as a command, sent by the grid, toggles it.
void CDopisywanieOperBankDlg::MapHandlers() {
  MapControl(kSelectAll, HLN_CLICKED, [this] { OnSelectAll(); });
  MapControl(kDeselectAll, HLN_CLICKED, [this] { OnDeselectAll(); });
  MapControl(kDeselectSettled, HLN_CLICKED, [this] { OnDeselectSettled(); });
  MapControl(kSelect, HLN_CLICKED, [this] { OnSelectCurrent(); });
  MapControl(kDeselect, HLN_CLICKED, [this] { OnDeselectCurrent(); });
  // The grid's default command and its context menu's command.
  MapCommand(kSelect, [this] { OnToggleCurrent(); });
  MapCommand(kShowMergedCommand, [this] { OnShowMergedCommand(); });
  MapUpdateUI(kShowMergedCommand, [this](ui::CCmdUI& cmd) { cmd.Enable(CurrentId() != kNoPosition); });
  // For WM_CONTEXTMENU wParam is the handle of the clicked window. Clicks outside the grid go to
  // the default handling, so other controls keep their own menus.
  MapMessage(WM_CONTEXTMENU, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (!cnt_.GetGrid() || !cnt_.GetGrid()->Contains(reinterpret_cast<HWND>(wParam)))
      return DefWindowProc(WM_CONTEXTMENU, wParam, lParam);
    ShowGridMenu();
    return 0;
  });
  MapControl(kShowMerged, HLN_CLICKED, [this] { OnShowMergedLink(); });
  // The flag is read from the control first, since ApplyMergeOption acts on it; the grid is
  // refreshed last, to show the rows and the total that result.
  MapControl(kMerge, BN_CLICKED, [this] {
    mergeChecked_ = GetDlgItemAs<ui::CButton>(kMerge)->GetCheck() == BST_CHECKED;
    ApplyMergeOption();
    RefreshGrid();
  });
  MapControl(kReceivedByEmployee, BN_CLICKED, [this] { UpdateReceivedByState(); });
  // These controls exist only in the bank templates.
  if (mode_ == kModeBank) {
    MapControl(kWayChoice, BN_CLICKED, [this] { OnSelectionWayClicked(); });
    MapControl(kWayPeriod, BN_CLICKED, [this] { OnSelectionWayClicked(); });
    MapControl(kPeriod, CBN_SELCHANGE, [this] { OnPeriodChanged(); });
    MapControl(kKinds, CBN_SELCHANGE, [this] { OnDocumentKindsChanged(); });
    MapControl(kShow, HLN_CLICKED, [this] { OnShowPeriodPositions(); });
  }
}

BOOL CDopisywanieOperBankDlg::OnInitDialog() {
  ApplySkin(*this, instance_.get());
  owner_ = this;
  cnt_.Init(GetDlgItem(kGrid));
  // Only the bank templates have this control, hence the test for null; the call removes style 0x2
  // and adds 0x20.
  if (auto* period = GetDlgItem(kPeriod)) period->ModifyStyle(0x2, 0x20);
  return CPtxDialog::OnInitDialog();
}

void CDopisywanieOperBankDlg::AddFlexConstraints() {
  // The grid grows with the window; the controls under it move down.
  flex_.Clear();
  flex_.Add(kGrid, kFlexGrowX | kFlexGrowY);
  for (UINT id : {kTotalLabel, kTotal}) flex_.Add(id, kFlexMoveY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), kHelp}) flex_.Add(id, kFlexMoveX | kFlexMoveY);
  flex_.Capture(*this);
}

// Each list is filled before an entry is chosen in it, as there is nothing to choose from earlier.
// The rows come last: selection way, then merging, then the grid.
void CDopisywanieOperBankDlg::OnLoadData(CPtxDataExchange& dx) {
  ComPtr<db::Connection> c = pavento::RequireFactoryConnection(instance_.get(), pavento::ConnectionKind::kWrite);
  FillAccountCombo(dx, c.get());
  CB_FillPracownicyPodmiotuCache(c.get(), dx, kIssuedBy);
  CB_FillKategoriaCache(c.get(), dx, kCategory);
  DLX_Text(dx, kDate, Variant::from_date(runDate_));
  LONG user = 0;
  // The host's operator is proposed as issuer; when the host does not tell, no issuer is chosen
  // here.
  if (OperatorOf(instance_, &user)) DLX_CBIdent(dx, kIssuedBy, user);
  if (CB_GetCount(dx, kCategory) > 0) GetDlgItemAs<ui::CComboBox>(kCategory)->SetCurSel(0);
  if (mode_ == kModeCash) {
    // The box must be set before UpdateReceivedByState, which reads it back into the member; the
    // other way round an unchecked box would overwrite the stored choice.
    DLX_Check(dx, kReceivedByEmployee, receivedByEmployee_);
    UpdateReceivedByState();
  }
  // The template always says "Zapisz"; for transfers the button prints, so its text is changed
  // here.
  GetDlgItem(IDOK)->SetWindowText(mode_ == kModeTransfers ? L"Drukuj" : L"Zapisz");
  ShowWarningInfoIcon(GetDlgItem(kMerge), instance_.get(), kMergeRight, true);
  ShowMergeCheck();
  if (mode_ == kModeBank) {
    CB_Fill(dx, kPeriod,
            std::span<const LBEntry>(std::initializer_list<LBEntry>{{kPeriodCurrentMonth, L"bieżący miesiąc"},
                                                                    {kPeriodAnyMonth, L"dowolny miesiąc"},
                                                                    {kPeriodAny, L"dowolny okres"}}));
    CB_Fill(dx, kKinds,
            std::span<const LBEntry>(std::initializer_list<LBEntry>{
                {kKindPayouts, L"wypłaty"}, {kKindBills, L"rachunki"}, {kKindBoth, L"wypłaty i rachunki"}}));
    DLX_Radio(dx, kWayChoice, selectionWay_);
    DLX_CBIdent(dx, kPeriod, periodKind_);
    DLX_CBIdent(dx, kKinds, kinds_);
    // Replaces the rows, so it has to run before ApplyMergeOption below; otherwise the merge would
    // work on rows that are then thrown away.
    ApplySelectionWay();
  }
  ApplyMergeOption();
  RefreshGrid();
}

// For cash it lists the registers that take several currencies or hold PLN, and proposes the
// operator's default. The early returns leave the list filled but nothing proposed.
void CDopisywanieOperBankDlg::FillAccountCombo(CPtxDataExchange& dx, db::Connection* connection) {
  if (mode_ == kModeCash) {
    CB_FillKasa(connection, dx, kAccount, L"ks_Wielowalutowa = 1 OR ks_Waluta = 'PLN'");
    LONG user = 0;
    if (!OperatorOf(instance_, &user)) return;
    ComPtr<IHostDefaultCashRegister> registers;
    if (FAILED(CoCreateInstance(CLSID_HostCashRegister, nullptr, CLSCTX_ALL, iid_of<IHostDefaultCashRegister>(),
                                registers.put_void())))
      return;
    // Brings the object into its running state before the first call on it.
    OleRun(registers.get());
    LONG id = 0;
    if (SUCCEEDED(registers->GetDefaultRegister(connection, user, &id))) DLX_CBIdent(dx, kAccount, id);
    return;
  }
  const std::wstring table = CRtInstance::IsERP() ? L"vwp_rb__RachBankowy" : L"rb__RachBankowy";
  // Lists the company's PLN accounts with status N. Descending order puts an account with
  // rb_Podstawowy 1 ahead of those with 0, so choosing entry 0 below proposes the primary one.
  CB_Fill(dx, kAccount, connection,
          L"SELECT rb_Id, rb_Numer, rb_Nazwa, rb_Bank FROM " + table +
              L" WHERE rb_TypObiektu = 0 AND rb_IdWaluty = 'PLN' AND rb_Status = 'N' order by rb_Podstawowy desc",
          L"rb_Id", L"%1!ls!", {L"rb_Numer"});
  if (CB_GetCount(dx, kAccount) > 0) GetDlgItemAs<ui::CComboBox>(kAccount)->SetCurSel(0);
  DLX_InitPdmRachBankListFilter(dx, kAccount);
}

// Moves the controls' values into the members. No chosen account becomes 0 and no chosen category
// becomes kNoCategory, so an earlier choice does not linger.
void CDopisywanieOperBankDlg::OnSaveData(CPtxDataExchange& dx) {
  LONG account = 0;
  accountId_ = DSX_CBIdent(dx, kAccount, account) ? account : 0;
  DATE day = 0;
  // If the text gives no date, the previous run date stays in force.
  if (DSX_Text(dx, kDate, day)) runDate_ = day;
  LONG category = kNoCategory;
  category_ = DSX_CBIdent(dx, kCategory, category) ? category : kNoCategory;
  issuedBy_ = GetDlgItem(kIssuedBy)->GetWindowText();
  if (mode_ == kModeCash) {
    receivedBy_ = GetDlgItem(kReceivedBy)->GetWindowText();
    DSX_Check(dx, kReceivedByEmployee, receivedByEmployee_);
  }
  DSX_Check(dx, kMerge, mergeChecked_);
}

BOOL CDopisywanieOperBankDlg::BeforeUpdate() {
  // A run that stopped told why and how far it got; the rows it did are
  // deselected, so the window stays open for the rest.
  const HRESULT hr = SavePositions();
  // Refreshed on failure too, because a stopped run has already changed the selection of the rows
  // it did.
  RefreshGrid();
  return SUCCEEDED(hr);
}

void CDopisywanieOperBankDlg::LoadDlgCfg(CDlgCfgStream& stream) { LoadDlgCfg(&stream, stream.Version()); }
void CDopisywanieOperBankDlg::SaveDlgCfg(CDlgCfgStream& stream) { SaveDlgCfg(&stream); }

// The total is worked out before the check for a window, so it is right even when the dialog was
// never opened. The selection commands change the rows and leave both the grid and the total to
// this method.
void CDopisywanieOperBankDlg::RefreshGrid() {
  UpdateSelectedTotal();
  if (!GetSafeHwnd()) return;
  com::guard([&]() -> HRESULT {
    // Setting the recordset again can move the current row, so its id is read beforehand and
    // looked for afterwards. If that position is gone, for instance after merging, the grid's own
    // choice stands.
    const LONG current = CurrentId();
    com::throw_if_failed(cnt_.SetMainRecordset(working_.get()));
    if (current != kNoPosition && cnt_.GetGrid()) {
      for (int row = 0; row < cnt_.GetGrid()->GetDataRowCount(); ++row) {
        Variant id;
        if (cnt_.GetGrid()->GetValueFromRow(row, L"IdPozycji", &id) && !id.is_empty_or_null() &&
            id.to_long() == current) {
          cnt_.GetGrid()->SetCurrentRow(row);
          break;
        }
      }
    }
    return S_OK;
  });
  ShowTotal();
}

void CDopisywanieOperBankDlg::ShowTotal() {
  if (auto* total = GetDlgItemAs<ui::CCurrencyEdit>(kTotal)) total->SetAmount(selectedTotal_);
}

void CDopisywanieOperBankDlg::ShowMergeCheck() {
  if (auto* merge = GetDlgItemAs<ui::CButton>(kMerge)) merge->SetCheck(mergeChecked_ ? BST_CHECKED : BST_UNCHECKED);
}

// No grid, no current row and an empty id all give kNoPosition. That is the lowest LONG, so an id
// of 0 or -1 is still a position of its own.
LONG CDopisywanieOperBankDlg::CurrentId() const {
  Variant id;
  if (!cnt_.GetGrid() || !cnt_.GetValueFromCurrentRow(L"IdPozycji", &id) || id.is_empty_or_null()) return kNoPosition;
  return id.to_long();
}

void CDopisywanieOperBankDlg::OnSelectAll() {
  SelectAll();
  RefreshGrid();
}
void CDopisywanieOperBankDlg::OnDeselectAll() {
  DeselectAll();
  RefreshGrid();
}
void CDopisywanieOperBankDlg::OnDeselectSettled() {
  DeselectSettled();
  RefreshGrid();
}
void CDopisywanieOperBankDlg::OnSelectCurrent() {
  const LONG id = CurrentId();
  if (id == kNoPosition) return;
  SelectPosition(id, VARIANT_TRUE);
  RefreshGrid();
}
void CDopisywanieOperBankDlg::OnDeselectCurrent() {
  const LONG id = CurrentId();
  if (id == kNoPosition) return;
  SelectPosition(id, VARIANT_FALSE);
  RefreshGrid();
}
void CDopisywanieOperBankDlg::OnToggleCurrent() {
  const LONG id = CurrentId();
  if (id == kNoPosition) return;
  // No value is passed here, unlike in the two commands above, so SelectPosition works out the new
  // state itself.
  SelectPosition(id);
  RefreshGrid();
}

void CDopisywanieOperBankDlg::UpdateReceivedByState() {
  auto* byEmployee = GetDlgItemAs<ui::CButton>(kReceivedByEmployee);
  auto* edit = GetDlgItem(kReceivedBy);
  if (!byEmployee || !edit || mode_ != kModeCash) return;
  receivedByEmployee_ = byEmployee->GetCheck() == BST_CHECKED;
  // The field is open exactly when the box is unchecked: either the employee is entered or the
  // user types the name.
  edit->EnableWindow(!receivedByEmployee_);
}

// Templates without the radio buttons give 0, the selection way.
LONG CDopisywanieOperBankDlg::ReadSelectionWay() {
  auto* period = GetDlgItemAs<ui::CButton>(kWayPeriod);
  return period && period->GetCheck() == BST_CHECKED ? 1 : 0;
}

void CDopisywanieOperBankDlg::OnSelectionWayClicked() {
  const LONG way = ReadSelectionWay();
  // A click on the button already chosen must stop here, because ApplySelectionWay clears the rows
  // and would undo the user's work.
  if (way == selectionWay_) return;
  selectionWay_ = way;
  ApplySelectionWay();
}

// The test for null lets this run on templates that do not have these controls.
void CDopisywanieOperBankDlg::EnablePeriodControls(bool enable) {
  for (UINT id : {kShow, kPeriod, kKinds})
    if (auto* c = GetDlgItem(id)) c->EnableWindow(enable);
}

// Both ways begin with an empty list. The selection way refills it from the saved copies; the
// period way leaves it empty until the user asks for the rows with kShow.
void CDopisywanieOperBankDlg::ApplySelectionWay() {
  ClearPositions();
  // Brings the box into line with the merge flag as ClearPositions left it.
  ShowMergeCheck();
  if (selectionWay_ == 0) {
    com::guard([&]() -> HRESULT {
      com::throw_if_failed(ExCopyRsRecords(savedWorking_.get(), working_.get(), true));
      com::throw_if_failed(ExCopyRsRecords(savedMembers_.get(), members_.get(), true));
      return S_OK;
    });
    EnablePeriodControls(false);
  } else {
    EnablePeriodControls(true);
  }
  RefreshGrid();
}

// Returns -1 when nothing was taken and 0 after a change. The period members are written only once
// a choice is confirmed, so cancelling leaves the old period whole.
LRESULT CDopisywanieOperBankDlg::OnPeriodChanged() {
  auto* link = GetDlgItemAs<ui::CComboHyperlink>(kPeriod);
  if (!link) return -1;
  const int sel = link->GetCurSel();
  // With no entry selected the kind in force is used, so its dialog opens again for a new choice.
  const LONG kind = sel >= 0 ? static_cast<LONG>(link->GetItemData(sel)) : periodKind_;
  std::wstring text;
  bool taken = true;
  if (kind == kPeriodAny) {
    CDowolnyOkresDlg dlg(CBroOleDateTime(first_), CBroOleDateTime(last_), this);
    taken = dlg.DoModal() == IDOK;
    if (taken) {
      // The time of day is cut off, leaving whole days. The text then reads, for example, "od
      // 2024-03-01 do 2024-03-15".
      first_ = RetDateOnly(dlg.GetFrom()), last_ = RetDateOnly(dlg.GetTo());
      text = L"od " + CBroOleDateTime(first_).Format(L"%Y-%m-%d") + L" do " + CBroOleDateTime(last_).Format(L"%Y-%m-%d");
    }
  } else if (kind == kPeriodAnyMonth) {
    const CBroOleDateTime from(first_);
    CDowolnyMiesiacDlg dlg(from.GetYear(), from.GetMonth(), this);
    taken = dlg.DoModal() == IDOK;
    if (taken) {
      // The month is widened to its full range: March 2024 gives 1 to 31 March 2024.
      first_ = CBroOleDateTime(dlg.GetYear(), dlg.GetMonth(), 1);
      last_ = CBroOleDateTime(dlg.GetYear(), dlg.GetMonth(), CBroOleDateTime::GetLastDayOfMonth(dlg.GetYear(), dlg.GetMonth()));
      text = NazwaMiesiaca(dlg.GetMonth(), 21) + L" " + std::to_wstring(dlg.GetYear());
    }
  } else {
    // This is the month worked out when the window was made, so it does not move if the window
    // stays open past the month's end.
    first_ = monthFirst_, last_ = monthLast_;
    text = L"bieżący miesiąc";
  }
  if (!taken) {
    // The link keeps the kind in force and its text.
    if (periodKind_ == kPeriodCurrentMonth) {
      // The current month has a list entry with the right text, so selecting it again restores the
      // link.
      link->SelectItemData(static_cast<DWORD_PTR>(static_cast<uint32_t>(periodKind_)));
    } else {
      // The other kinds show a text of their own, so no entry is selected and the kept text is
      // written back after that.
      link->SetCurSel(-1);
      link->SetWindowText(periodText_);
    }
    return -1;
  }
  periodKind_ = kind;
  // A chosen month or period shows its own text in place of the kind's.
  if (kind != kPeriodCurrentMonth) link->SetCurSel(-1);
  link->SetWindowText(text);
  periodText_ = text;
  // The listed rows belong to the previous period. They are dropped here and not reloaded, so the
  // list stays empty until kShow is clicked.
  ClearPositions();
  ShowMergeCheck();
  RefreshGrid();
  return 0;
}

void CDopisywanieOperBankDlg::OnDocumentKindsChanged() {
  auto* link = GetDlgItemAs<ui::CComboHyperlink>(kKinds);
  if (!link || link->GetCurSel() < 0) return;
  kinds_ = static_cast<LONG>(link->GetItemData(link->GetCurSel()));
  // The kinds are bits, 1 for payouts and 2 for bills, so a value of 3 turns on both. The next
  // load goes by these flags.
  withPayouts_ = (kinds_ & 1) != 0;
  withBills_ = (kinds_ & 2) != 0;
  ClearPositions();
  ShowMergeCheck();
  RefreshGrid();
}

void CDopisywanieOperBankDlg::OnShowPeriodPositions() {
  // Comes before the check of the period, so a refused period leaves an empty list and not rows
  // from an earlier one.
  ClearPositions();
  ShowMergeCheck();
  // Refuses a start after the end, and a period with only one of its dates set. Two zero dates
  // pass; a start of 0 with a real end passes the first test and is caught by the second.
  if (RetDateOnly(first_) > RetDateOnly(last_) || (first_ == 0) != (last_ == 0)) {
    RefreshGrid();
    TipMsgBox(GetDlgItem(kShow), kPeriodMessage, kPeriodCaption, MB_ICONERROR);
    return;
  }
  // The members are copied only after a successful load; the grid is refreshed either way and
  // shows what the working set then holds.
  if (SUCCEEDED(LoadPositions())) CopyWorkingToMembers();
  RefreshGrid();
}

}  // namespace payroll::bank

// ---- the merged-positions preview ------------------------------------------

namespace payroll::bank {

void CDopisywanieOperBankDlg::OnShowMergedLink() {
  const LONG id = CurrentId();
  // The guard turns an exception into a result code, so nothing is thrown out of the click
  // handler. With no current row the preview is skipped and only the refresh runs.
  if (id != kNoPosition) com::guard([&]() -> HRESULT { return ShowMergedMembers(Variant(int32_t{id})); });
  RefreshGrid();
}

void CDopisywanieOperBankDlg::OnShowMergedCommand() { OnShowMergedLink(); }

ui::CMenu CDopisywanieOperBankDlg::GridMenu() {
  ui::CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, kShowMergedCommand, L"&Podgląd scalonych");
  return menu;
}

void CDopisywanieOperBankDlg::ShowGridMenu() {
  ui::CMenu menu = GridMenu();
  // TPM_RETURNCMD makes the call return the chosen id and send no message itself, so the command
  // is sent on below. Closing the menu without a choice gives 0.
  const UINT id = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, this));
  if (id) SendCommand(id);
}

// Finds the position, checks that it is a merged one, copies its members and shows them in a modal
// window. It returns S_OK only if the preview was shown.
HRESULT CDopisywanieOperBankDlg::ShowMergedMembers(const VARIANT& id) {
  db::Recordset* w = working_.get();
  // The search below moves the cursor of the recordset that the grid uses too; this object keeps
  // the position for the length of the method.
  CRecordsetBookmark keep(w);
  bool merged = false;
  LONG group = 0;
  HRESULT hr = com::guard([&]() -> HRESULT {
    // State 0 is a closed recordset. Closed, empty and not found all end in E_FAIL without a
    // message to the user.
    if (w->State() == 0 || w->RecordCount() == 0) return E_FAIL;
    if (FindInRs(w, L"IdPozycji", id) != S_OK) return E_FAIL;
    const Variant flag = w->Fields()->Item(L"Scalone")->Value();
    // The type is checked first, so a NULL flag counts as not merged.
    merged = flag.vt == VT_BOOL && flag.boolVal != VARIANT_FALSE;
    // A merged row's own id is the group number of its members: for merged row 5 the preview takes
    // the members whose IdGrupy is 5.
    group = Variant(w->Fields()->Item(L"IdPozycji")->Value()).to_long();
    return S_OK;
  });
  if (FAILED(hr)) return E_FAIL;
  if (!merged) {
    // The user is told only if the host offers IPtxInstance; the result is E_FAIL in both cases.
    if (auto host = ComPtr<IUnknown>(instance_).query<IPtxInstance>()) {
      ui::CWnd* grid = cnt_.GetGrid();
      host->ShowMessage(com::Bstr(kNotMergedCaption).get(), com::Bstr(kNotMergedMessage).get(),
                        grid ? grid->GetSafeHwnd() : nullptr);
    }
    return E_FAIL;
  }
  // The preview gets its own recordset, so moving through it does not disturb the members. Its
  // fields are taken from the working set and its rows from the members.
  ComPtr<db::Recordset> rows = db::Recordset::Create();
  hr = com::guard([&]() -> HRESULT {
    rows->CursorLocation(db::adUseClient);
    com::throw_if_failed(ExCopyRsStructure(w, rows.get()));
    return ExCopyRsExactRecords(members_.get(), rows.get(), L"IdGrupy", Variant(int32_t{group}));
  });
  if (FAILED(hr)) return hr;
  CDopisywanieOperPodgladDlg preview(rows.get(), mode_, instance_.get(), this);
  // The call blocks until the window closes, so the local recordset and this parent window outlive
  // the preview.
  preview.DoModal();
  return S_OK;
}

CDopisywanieOperPodgladDlg::CDopisywanieOperPodgladDlg(db::Recordset* members, LONG mode, IUnknown* instance,
                                                       ui::CWnd* parent)
    : CPtxDialog(Registered(kPreviewTemplate), parent), members_(members), mode_(mode), instance_(instance) {
  SetColorWindowBkgnd(kPreviewBand);
  // The mode's section set two lines below replaces this one before the grid is configured, and
  // here it stays in force, whereas the main window returns to its common section.
  SetFlxProfileSection(L"CDopisywanieOperPodgladDlg");
  const ModeTexts t = TextsOf(mode_);
  SetFlxProfileSection(t.previewSection);
  title_ = t.title;
  help_ = t.previewHelp;
  com::guard([&]() -> HRESULT {
    ConfigureGrid(cnt_, MergedPreviewGridColumns(), instance_.get(), title_, t.grid);
    return S_OK;
  });
  ApplySkin(*this, instance_.get());
}

CDopisywanieOperPodgladDlg::~CDopisywanieOperPodgladDlg() = default;

// A recordset the grid refuses throws out of this method, as there is no guard here.
void CDopisywanieOperPodgladDlg::OnLoadData(CPtxDataExchange&) {
  com::throw_if_failed(cnt_.SetMainRecordset(members_.get()));
  cnt_.Init(GetDlgItem(kGrid));
}

void CDopisywanieOperPodgladDlg::AddFlexConstraints() {
  // Starting from an empty list keeps a repeated call from adding the same controls twice.
  flex_.Clear();
  flex_.Add(kGrid, kFlexGrowX | kFlexGrowY);
  flex_.Add(IDOK, kFlexMoveX | kFlexMoveY);
  flex_.Add(kHelp, kFlexMoveX | kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace payroll::bank
