/*
 * Implements the SMS window: it builds the dialog template in memory, maps notifications to
 * handlers, moves values between controls and the message's recordset, and hands the message over
 * for sending. Recipient controls live in recipients_, whose callback runs RecipientChosen to
 * refresh the phones, the autotext tree and data_, the ids against which template tags are
 * translated. Lengths come from limits_, so the tariff and the Polish letters switch must be set
 * there before text is counted. HandleApply adjusts the text before the base class goes on with
 * saving, and OnSaveData writes the fields. HandOver submits first and then closes through OnOK,
 * with handedOver_ telling OnSaveData that the message is already on its way.
 */
#include "nimbex/sms/editor/smsdlg.h"

#include <cmath>

#include "base/object/rights.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/templates/choices.h"
#include "nimbex/sms/templates/lookup.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/fillers.h"
#include "varimo/messages.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using com::ComPtr;
using com::Variant;
using ::ui::Kind;
namespace d = smsdlg;

namespace {

// HandleApply searches the text for these when the Polish letters switch is off.
constexpr wchar_t kPolishLetters[] = L"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";
// Marks a number without a phone record; OnSaveData stores NULL for it.
constexpr LONG kNoTelId = -1;
constexpr UINT kF3 = 0x72;

::ui::DialogTemplate Window() {
  ::ui::DialogTemplate t;
  t.caption = L"Wiadomość SMS";
  t.rect = {0, 0, 423, 239};
  // Turns position and size into edges: at(60, 7, 100, 80) gives 60, 7, 160, 87.
  auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
  // The tree (x 24 to 114) and the text (from x 60) overlap here; LayoutPanel gives them their
  // real places depending on whether the panel is shown. The counter's text is a placeholder until
  // UpdateCounter runs.
  t.controls = {
      {Kind::Static, d::kBackground, L"", 0, at(0, 0, 423, 213)},
      {Kind::Hyperlink, d::kRecipientLink, L"Odbiorca", WS_TABSTOP, at(7, 9, 40, 8)},
      {Kind::ComboBox, d::kKind, L"", CBS_DROPDOWNLIST | WS_TABSTOP, at(60, 7, 100, 80)},
      {Kind::Edit, d::kRecipient, L"", WS_TABSTOP, at(165, 7, 250, 12)},
      {Kind::Static, d::kNumberLabel, L"Numer:", 0, at(7, 24, 40, 8)},
      {Kind::ComboBox, d::kPhone, L"", CBS_DROPDOWN | WS_TABSTOP, at(60, 22, 340, 120)},
      {Kind::Button, d::kAddPhone, L"", WS_TABSTOP, at(402, 22, 13, 13)},
      {Kind::Static, d::kTextLabel, L"Treść:", 0, at(7, 40, 40, 8)},
      {Kind::Button, d::kAutotexts, L"Autoteksty", 0, at(7, 52, 14, 100)},
      {Kind::Tree, d::kTree, L"", WS_TABSTOP, at(24, 52, 90, 100)},
      {Kind::Edit, d::kText, L"", ES_MULTILINE | WS_TABSTOP, at(60, 40, 355, 112)},
      {Kind::Hyperlink, d::kFromTemplate, L"Z szablonu", WS_TABSTOP, at(60, 155, 50, 8)},
      {Kind::Button, d::kFlash, L"Wiadomość typu flash", BS_AUTOCHECKBOX | WS_TABSTOP, at(120, 155, 90, 10)},
      {Kind::Button, d::kDiacritics, L"Używaj polskich znaków", BS_AUTOCHECKBOX | WS_TABSTOP, at(215, 155, 100, 10)},
      {Kind::Static, d::kCounter, L"XXX/AAA [Y/B]", 0, at(335, 155, 80, 8)},
      {Kind::Static, d::kCategoryLabel, L"Kategoria:", 0, at(7, 170, 40, 8)},
      {Kind::ComboBox, d::kCategory, L"", CBS_DROPDOWNLIST | WS_TABSTOP, at(60, 168, 140, 80)},
      {Kind::Button, d::kAddCategory, L"", WS_TABSTOP, at(202, 168, 13, 13)},
      {Kind::Static, d::kRemarksLabel, L"Uwagi:", 0, at(220, 170, 30, 8)},
      {Kind::Edit, d::kRemarks, L"", ES_MULTILINE | WS_TABSTOP, at(255, 168, 160, 24)},
      {Kind::Button, d::kSchedule, L"Określ termin wysyłki", BS_AUTOCHECKBOX | WS_TABSTOP, at(7, 195, 90, 10)},
      {Kind::DateEdit, d::kDate, L"", WS_TABSTOP, at(100, 194, 60, 12)},
      {Kind::TimeEdit, d::kTime, L"", WS_TABSTOP, at(165, 194, 40, 12)},
      {Kind::Button, d::kSend, L"Wyślij", WS_TABSTOP, at(200, 219, 50, 14)},
      {Kind::Button, static_cast<UINT>(IDOK), L"Zapisz", BS_DEFPUSHBUTTON | WS_TABSTOP, at(255, 219, 50, 14)},
      {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", WS_TABSTOP, at(310, 219, 50, 14)},
      {Kind::Button, ID_HELP, L"Pomoc", WS_TABSTOP, at(365, 219, 50, 14)}};
  return t;
}

// A database NULL or a value of another type counts as absent, so lVal is read only after this
// test.
bool IsLong(const Variant& v) { return v.vt == VT_I4; }

// In data_ a 0 stands for "no such id", which is what an absent field becomes.
LONG LongOr0(const Variant& v) { return v.vt == VT_I4 ? v.lVal : 0; }

Variant LongOrNull(LONG v, bool null) { return null ? Variant::null() : Variant(int32_t{v}); }

}  // namespace

CSMSDlg::CSMSDlg(CCoSMS& message, ::ui::CWnd* parent)
    : CPtxObjectDlg(message.GetUnknown(), Window(), parent),
      message_(message),
      recipients_(message, *this, d::kRecipientLink, d::kKind, d::kRecipient),
      limits_(message.GetDataConnection()) {
  // A failure to load the account state does not stop the window from opening; the error text is
  // taken and dropped.
  HRESULT hr = com::guard([&]() -> HRESULT {
    limits_.LoadAccountState();
    return S_OK;
  });
  if (FAILED(hr)) com::take_error_description();
  listKind_ = message.GetSmsSourceKind();
  SetColorWindowBkgnd(d::kBackground);
  SetFlxProfileSection(L"SMS");
  // The notifications that mark the message as modified.
  SetCtrlIdsForModified({{d::kKind, CBN_SELCHANGE},
                         {d::kRecipient, EN_CHANGE},
                         {d::kPhone, CBN_EDITCHANGE},
                         {d::kPhone, CBN_SELCHANGE},
                         {d::kText, EN_CHANGE}});
  MakeTemplate();
  recipients_.SetOnRecipientChanged([this] { RecipientChosen(); });
  MapControl(d::kRecipientLink, HLN_CLICKED, [this] {
    if (!GetDlgItem(d::kRecipientLink)->IsWindowEnabled()) return;
    ::ui::CMenu* popup = recipients_.Menu().GetSubMenu(0);
    if (!popup) return;
    ::ui::CMenu menu(*popup);
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed.
    // SendCommand then routes it to the handlers mapped below, the same ones for every command.
    const UINT command = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, this));
    if (command) SendCommand(command);
  });
  for (UINT c : {kRecipientShowList, kRecipientEdit, kRecipientShow, kRecipientInformator, kRecipientAdd})
    MapCommand(c, [this, c] { recipients_.OnDictCommand(c); });
  MapControl(d::kAddPhone, BN_CLICKED, [this] {
    if (auto* phones = GetDlgItemAs<::ui::CComboBox>(d::kPhone)) recipients_.AddPhoneNumber(*phones);
  });
  MapControl(d::kKind, CBN_SELCHANGE, [this] { KindChosen(); });
  // While loading, OnLoadData sets up phones and data_ itself. RecipientChosen at that moment
  // would select the first phone and clear the object the message is about.
  MapControl(d::kRecipient, BSN_SELCHANGE, [this] {
    if (!IsLoading()) RecipientChosen();
  });
  MapControl(d::kText, EN_CHANGE, [this] { UpdateCounter(); });
  MapControl(d::kDiacritics, BN_CLICKED, [this] { ApplyDiacritics(true); });
  MapControl(d::kSchedule, BN_CLICKED, [this] { ShowSchedule(); });
  MapControl(d::kSend, BN_CLICKED, [this] { HandOver(); });
  MapControl(d::kAutotexts, BN_CLICKED, [this] {
    panelVisible_ = !panelVisible_;
    LayoutPanel();
    text_.SetFocus();
  });
  if (ComPtr<IUnknown> instance = CRtInstance::GetInstance()) SetDataForCfgSave(instance.get(), L"SMS");
  MapControl(d::kTree, TVN_SELCHANGED, [this] { PlaceAutotext(); });
  // The link does nothing on a read-only message or text; WindowProc applies the same test to the
  // edit's own request.
  MapControl(d::kFromTemplate, HLN_CLICKED, [this] {
    if (!GetReadOnly() && !text_.IsReadOnly()) PlaceTemplate();
  });
}

CSMSDlg::~CSMSDlg() = default;

// Drops the old object first, so after a failure template_ is null and the window still works:
// PlaceAutotext inserts nothing and PlaceTemplate translates with the chosen template instead. It
// runs again whenever the recipient changes.
void CSMSDlg::MakeTemplate() {
  template_ = nullptr;
  ComPtr<IUnknown> unknown;
  if (FAILED(CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void())) ||
      FAILED(OleRun(unknown.get()))) {
    com::take_error_description();
    return;
  }
  template_ = unknown.query<ISMSTemplate>();
}

void CSMSDlg::SubclassControls() {
  text_.SubclassDlgItem(d::kText, this);
  tree_.SubclassDlgItem(d::kTree, this);
  addCategory_.SubclassDlgItem(d::kAddCategory, this);
  BRO_ADDBTN_INFO info;
  info.hwndCombo = GetDlgItem(d::kCategory)->GetSafeHwnd();
  info.clsid = CLSID_HostSmsCategory;
  ComPtr<IUnknown> factory = CRtInstance::GetDataFactory();
  info.provider = factory.get();
  // The message is sent, not posted, because info and the factory pointer in it belong to this
  // function's locals.
  addCategory_.SendMessage(BRO_ADDBTN_BIND, 0, reinterpret_cast<LPARAM>(&info));
  recipients_.Install();
  SetBold(d::kNumberLabel);
  SetBold(d::kTextLabel);
  // For a message from the outbox Enter means sending, not saving.
  if (listKind_ == kSmsFromOutbox) SetDefID(d::kSend);
}

// The base call comes first, since the mode rules and the initial focus work on controls and
// values that must already be there.
BOOL CSMSDlg::OnInitDialog() {
  CPtxObjectDlg::OnInitDialog();
  ApplyModeRules();
  OnFirstShow();
  return TRUE;
}

// True only for a positive id on an object that is not new. The cast is needed because reading the
// field is not a const operation on the message.
bool CSMSDlg::Stored() const {
  Variant id;
  const_cast<CCoSMS&>(message_).GetFieldVariant(L"smsm_Id", &id);
  return IsLong(id) && id.lVal > 0 && GetObjectState() != PTX_STATE_NEW;
}

void CSMSDlg::ApplyModeRules() {
  if (GetReadOnly()) GetDlgItem(d::kSend)->ShowWindow(SW_HIDE);
  // An already sent message keeps its recipient, text and schedule locked, while the category and
  // the remarks stay editable; OnFirstShow therefore puts the focus in the remarks.
  if (listKind_ == kSmsFromSent && GetObjectState() == PTX_STATE_EDIT) {
    for (UINT id : {d::kRecipientLink, d::kKind, d::kNumberLabel, d::kPhone, d::kAddPhone, d::kTextLabel, d::kFlash,
                    d::kDiacritics, d::kCounter, d::kSchedule, d::kDate, d::kTime})
      GetDlgItem(id)->EnableWindow(FALSE);
    recipients_.Edit().SetReadOnly(TRUE);
    text_.SetReadOnly(TRUE);
    GetDlgItem(d::kSend)->ShowWindow(SW_HIDE);
  }
}

// Gives the text as it is counted for SMS. The whole text is converted at once when possible;
// otherwise it goes character by character with "?" for each one that fails, so a single
// unsupported character does not turn the count into 0.
std::string CSMSDlg::SmsText() const {
  const std::wstring wide = text_.GetWindowText();
  std::string narrow;
  if (ToSmsText(wide, &narrow)) return narrow;
  // A character the code page cannot hold counts as one.
  narrow.clear();
  for (wchar_t c : wide) {
    std::string one;
    narrow += ToSmsText(std::wstring(1, c), &one) ? one : std::string("?");
  }
  return narrow;
}

// counted_ is kept because CounterText and ApplyDiacritics read it afterwards.
void CSMSDlg::UpdateCounter() {
  counted_ = limits_.CountParts(SmsText());
  SetDlgItemText(d::kCounter, CounterText());
}

// Characters in the last part, characters per part, then parts used and allowed. With 12 in the
// last part, 160 per part, 2 parts and a limit of 3 it reads "12/160 [2/3]".
std::wstring CSMSDlg::CounterText() const {
  return std::to_wstring(counted_.last) + L"/" + std::to_wstring(limits_.CharsPerPart()) + L" [" +
         std::to_wstring(counted_.parts) + L"/" + std::to_wstring(limits_.PartLimit()) + L"]";
}

// The switch changes how much fits, so limits_ learns of it before the maximum is read, and the
// counter follows last.
void CSMSDlg::ApplyDiacritics(bool onClick) {
  limits_.SetDiacritics(IsDlgButtonChecked(d::kDiacritics) != 0);
  // A negative maximum would turn into a huge UINT, so it is raised to 0 first.
  const UINT limit = static_cast<UINT>(std::max<LONG>(0, limits_.MaxLength()));
  text_.SetSmsLimit(limit);
  text_.SetLimitText(limit);
  UpdateCounter();
  // Using exactly the allowed parts is fine: a limit of 3 warns from the fourth part on. Calls
  // that are not clicks warn only once shown_ is set.
  if (limits_.PartLimit() < counted_.parts && (onClick || shown_))
    GetDlgItem(d::kDiacritics)->ShowBalloon(L"Informacja", kSmsLimitExceededText);
}

void CSMSDlg::ShowSchedule() {
  const int show = IsDlgButtonChecked(d::kSchedule) ? SW_SHOW : SW_HIDE;
  GetDlgItem(d::kDate)->ShowWindow(show);
  GetDlgItem(d::kTime)->ShowWindow(show);
}

// The list is emptied first, so without a valid recipient it stays empty. Numbers flagged for SMS
// sort first, which is why SelectFirstPhone can simply take position 0.
void CSMSDlg::FillPhones() {
  auto* phones = GetDlgItemAs<::ui::CComboBox>(d::kPhone);
  if (!phones) return;
  phones->ResetContent();
  const Variant id = recipients_.GetRecipientId();
  if (!IsLong(id) || id.lVal < 1) return;
  auto connection = message_.GetDataConnection();
  auto rs = connection->Execute(
      L"SELECT tel_Id,tel_Numer FROM adr__Ewid JOIN tel__Ewid ON adr_Id = tel_IdAdresu WHERE "
      L"adr_TypAdresu=? AND adr_IdObiektu=? ORDER BY tel_SMS DESC, tel_Faks, tel_Podstawowy DESC, tel_Rodzaj DESC",
      {Variant(int32_t{recipients_.GetAddressType()}), id});
  for (; rs && !rs->EndOfFile(); rs->MoveNext()) {
    const Variant number(rs->Fields()->Item(L"tel_Numer")->Value());
    // A number that is NULL still gets an entry, with empty text, so that its id is kept.
    const int at = phones->AddString(number.is_empty_or_null() ? L"" : number.to_wstring());
    phones->SetItemData(at, static_cast<DWORD_PTR>(static_cast<ULONG>(rs->Fields()->Item(L"tel_Id")->Value().to_long())));
  }
}

void CSMSDlg::SelectFirstPhone() {
  auto* phones = GetDlgItemAs<::ui::CComboBox>(d::kPhone);
  if (phones && phones->GetCount() > 0) phones->SetCurSel(0);
}

void CSMSDlg::FillTree(LONG objectKind) {
  tree_.DeleteAllItems();
  tree_.FillTree(1, objectKind);
}

// The order matters: the kind before the recipient id, the recipient before the phones, and the
// tariff before the Polish letters and the text limit. Each step reads what the one before it has
// set.
void CSMSDlg::OnLoadData(CPtxDataExchange& dx) {
  auto rs = message_.GetRecordset(0);
  auto field = [&](const wchar_t* column) { return Variant(rs->Fields()->Item(column)->Value()); };
  const Variant clientId = field(L"smsm_ClientId"), addressType = field(L"smsm_ClientAddressId"),
                clientType = field(L"smsm_ClientType");
  auto* addPhone = GetDlgItem(d::kAddPhone);
  // A kind outside 1 to 6 names no recipient either.
  if (!IsLong(clientId) || !IsLong(addressType) || !IsLong(clientType) || !*RecipientKindName(clientType.lVal)) {
    // Without a usable recipient the window starts on kind 1 with nothing chosen, and no phone can
    // be added because there is no record to add it to.
    recipients_.SetRecipientKind(1);
    addPhone->EnableWindow(FALSE);
  } else {
    recipients_.SetRecipientKind(clientType.lVal);
    recipients_.SetRecipientId(clientId);
    // Adding a phone saves the recipient's record, so the button is off in a read-only window and
    // for a stored message from the sent list.
    addPhone->EnableWindow(!GetReadOnly() && !(listKind_ == kSmsFromSent && Stored()));
  }
  // Phone numbers.
  FillPhones();
  auto* phones = GetDlgItemAs<::ui::CComboBox>(d::kPhone);
  // A new message that is not a copy skips the stored phone and takes the recipient's first number
  // below.
  if (GetObjectState() != PTX_STATE_NEW || message_.IsCopy()) {
    const Variant phoneId = field(L"smsm_ClientPhoneId");
    const Variant number = field(L"smsm_ClientPhoneNo");
    int at = -1;
    // A stored phone id is looked up by item data. Without an id the number was typed by hand: an
    // equal entry is selected if there is one, else the text goes straight into the box.
    if (IsLong(phoneId)) {
      for (int i = 0; i < phones->GetCount(); ++i)
        if (static_cast<LONG>(static_cast<ULONG>(phones->GetItemData(i))) == phoneId.lVal) at = i;
    } else if (!number.is_empty_or_null()) {
      at = phones->FindStringExact(-1, number.to_wstring());
    }
    if (at >= 0) phones->SetCurSel(at);
    else if (!IsLong(phoneId) && !number.is_empty_or_null()) phones->SetWindowText(number.to_wstring());
  }
  if (phones->GetWindowText().empty()) SelectFirstPhone();
  // Tariff, text and Polish letters.
  limits_.SelectTariff(LongOr0(field(L"smsm_TariffId")));
  const Variant content = field(L"smsm_Content");
  text_.SetWindowText(content.is_empty_or_null() ? L"" : content.to_wstring());
  auto* diacritics = GetDlgItem(d::kDiacritics);
  if (limits_.TariffAllowsDiacritics()) {
    diacritics->EnableWindow(TRUE);
    const Variant use = field(L"smsm_Diacritics");
    CheckDlgButton(d::kDiacritics, !use.is_empty_or_null() && use.to_bool() ? BST_CHECKED : BST_UNCHECKED);
  } else {
    // When the tariff has no Polish letters, the stored setting is ignored and the box is locked.
    // PlaceTemplate checks whether the box is enabled to respect the same rule.
    CheckDlgButton(d::kDiacritics, BST_UNCHECKED);
    diacritics->EnableWindow(FALSE);
    diacritics->SetInfoIcon(kSmsNoDiacriticsTariffText, ::ui::IconKind::Information);
    diacritics->ShowInfoIcon(true);
  }
  limits_.SetDiacritics(IsDlgButtonChecked(d::kDiacritics) != 0);
  text_.SetSmsLimit(static_cast<UINT>(std::max<LONG>(0, limits_.MaxLength())));
  text_.SetLimitText(text_.SmsLimit());
  const Variant flash = field(L"smsm_Flash");
  CheckDlgButton(d::kFlash, !flash.is_empty_or_null() && flash.to_bool() ? BST_CHECKED : BST_UNCHECKED);
  // Category and remarks.
  DdxSmsCategoryCombo(dx, d::kCategory, rs.get(), L"smsm_CategoryId");
  auto* category = GetDlgItemAs<::ui::CItemListWnd>(d::kCategory);
  const Variant categoryId = field(L"smsm_CategoryId");
  // A missing category is looked up as PTX_NO_IDENT; when the list has no matching entry, the
  // first one is selected.
  if (category->SelectItemData(static_cast<DWORD_PTR>(static_cast<ULONG>(
          IsLong(categoryId) ? categoryId.lVal : static_cast<LONG>(PTX_NO_IDENT)))) < 0 &&
      category->GetCount() > 0)
    category->SetCurSel(0);
  auto* remarks = GetDlgItemAs<::ui::CEdit>(d::kRemarks);
  remarks->SetLimitText(512);
  const Variant remarksText = field(L"smsm_Remarks");
  remarks->SetWindowText(remarksText.is_empty_or_null() ? L"" : remarksText.to_wstring());
  // The send time.
  const Variant scheduled = field(L"smsm_ScheduledSend");
  if (scheduled.vt == VT_DATE) {
    CheckDlgButton(d::kSchedule, BST_CHECKED);
    // The whole part is the day and the fraction the time in minutes: 45000.75 gives day 45000 and
    // 0.75 * 1440 = 1080, that is 18:00. Rounding is needed because such fractions are rarely
    // exact in binary.
    const DATE day = std::floor(scheduled.date);
    GetDlgItemAs<::ui::CDateEdit>(d::kDate)->SetDate(day);
    GetDlgItemAs<::ui::CTimeEdit>(d::kTime)->SetTime(static_cast<LONG>(std::lround((scheduled.date - day) * 1440.0)));
  } else {
    CheckDlgButton(d::kSchedule, BST_UNCHECKED);
  }
  ShowSchedule();
  // What the message is about.
  const Variant objectId = field(L"smsm_ObjectId"), objectType = field(L"smsm_ObjectType");
  // The tree offers tags for the object the message is about; without one it goes by the
  // recipient's address type, or 0 when that is missing too.
  if (IsLong(objectType)) FillTree(objectType.lVal);
  else FillTree(IsLong(addressType) ? MapObjectTypeToRecipientType(addressType.lVal) : 0);
  data_.ClientId = LongOr0(clientId);
  data_.ClientAddressId = LongOr0(addressType);
  data_.ClientType = LongOr0(clientType);
  data_.ObjectId = LongOr0(objectId);
  data_.ObjectType = LongOr0(objectType);
  // Counted once more at the end, when tariff, switch and text are all final.
  UpdateCounter();
}

// Writes the controls back to the recordset. Afterwards a message from the outbox is withdrawn and
// a new one in the sent list becomes a draft, unless it has just been handed over.
void CSMSDlg::OnSaveData(CPtxDataExchange&) {
  auto rs = message_.GetRecordset(0);
  auto put = [&](const wchar_t* column, const Variant& value) { rs->Fields()->Item(column)->Value(value); };
  const Variant id = recipients_.GetRecipientId();
  auto* phones = GetDlgItemAs<::ui::CComboBox>(d::kPhone);
  if (!IsLong(id) || id.lVal < 1) {
    // Without a recipient the ids are cleared together so that none of them points at a former
    // one. The number itself is still saved below.
    for (const wchar_t* c : {L"smsm_ClientId", L"smsm_ClientType", L"smsm_ClientAddressId", L"smsm_ClientPhoneId"})
      put(c, Variant::null());
  } else {
    put(L"smsm_ClientId", id);
    put(L"smsm_ClientType", Variant(int32_t{recipients_.GetKind()}));
    put(L"smsm_ClientAddressId", Variant(int32_t{recipients_.GetAddressType()}));
    const int at = phones->GetCurSel();
    // A number typed by hand has no list selection, so it is stored without a phone id; OnLoadData
    // later restores it from its text.
    const LONG tel = at < 0 ? kNoTelId : static_cast<LONG>(static_cast<ULONG>(phones->GetItemData(at)));
    put(L"smsm_ClientPhoneId", LongOrNull(tel, tel == kNoTelId));
  }
  put(L"smsm_ClientPhoneNo", Variant(phones->GetWindowText()));
  put(L"smsm_Content", Variant(text_.GetWindowText()));
  put(L"smsm_Diacritics", Variant(IsDlgButtonChecked(d::kDiacritics) != 0));
  put(L"smsm_Flash", Variant(IsDlgButtonChecked(d::kFlash) != 0));
  counted_ = limits_.CountParts(SmsText());
  // Full parts plus the last one: with 160 per part, 3 parts and 20 in the last it is 160 * 2 + 20
  // = 340. No parts gives 0 and not a negative number.
  const LONG characters = counted_.parts > 0 ? limits_.CharsPerPart() * (counted_.parts - 1) + counted_.last : 0;
  put(L"smsm_Characters", Variant(int32_t{characters}));
  put(L"smsm_Parts", Variant(int32_t{counted_.parts}));
  auto* category = GetDlgItemAs<::ui::CItemListWnd>(d::kCategory);
  const int chosen = category->GetCurSel();
  const LONG categoryId = chosen < 0 ? static_cast<LONG>(PTX_NO_IDENT)
                                     : static_cast<LONG>(static_cast<ULONG>(category->GetItemData(chosen)));
  put(L"smsm_CategoryId", LongOrNull(categoryId, categoryId == static_cast<LONG>(PTX_NO_IDENT)));
  put(L"smsm_Remarks", Variant(GetDlgItemText(d::kRemarks)));
  if (IsDlgButtonChecked(d::kSchedule)) {
    DATE day = 0;
    LONG minutes = -1;
    if (!GetDlgItemAs<::ui::CDateEdit>(d::kDate)->GetDate(day)) day = -1;
    if (!GetDlgItemAs<::ui::CTimeEdit>(d::kTime)->GetTime(minutes)) minutes = -1;
    // Day and minutes are joined the way OnLoadData splits them: 45000 and 1080 give 45000.75.
    put(L"smsm_ScheduledSend", Variant::from_date(day + minutes / 1440.0));
  } else {
    put(L"smsm_ScheduledSend", Variant::null());
  }
  // The message was submitted just before this save, and withdrawing it or marking it as a draft
  // would undo that.
  if (handedOver_) return;
  if (listKind_ == kSmsFromOutbox) {
    com::throw_if_failed(message_.WithdrawMessage());
  } else if (listKind_ == kSmsFromSent && GetObjectState() == PTX_STATE_NEW) {
    put(L"smsm_CurrentStatus", Variant(int32_t{sms::Draft}));
  }
}

// Brings the text within the tariff before the base class continues. Returning FALSE keeps the
// window open with the text unchanged.
BOOL CSMSDlg::HandleApply() {
  if (GetReadOnly()) return CPtxObjectDlg::HandleApply();
  std::string text = SmsText();
  const LONG max = limits_.MaxLength();
  // An empty text passes even when the tariff leaves no room, since nothing has to be cut.
  if (!text.empty() && max <= 0) {
    MessageBox(kSmsTariffAllowsNoTextText, L"Ostrzeżenie", MB_OK | MB_ICONWARNING);
    return FALSE;
  }
  const bool polish = !limits_.DiacriticsInUse() &&
                      text_.GetWindowText().find_first_of(kPolishLetters) != std::wstring::npos;
  const bool tooLong = max < GetSmsTextLength(text);
  // Both problems are put into one question, so the user agrees once to replacing letters and to
  // shortening.
  if (polish || tooLong) {
    std::wstring warning;
    if (polish) warning = L"W wiadomości wyłączono obsługę polskich znaków. Niedozwolone znaki zostaną zastąpione. ";
    if (tooLong)
      warning += L"Maksymalna długość wiadomości w aktualnej taryfie to " + std::to_wstring(max) +
                 L". Treść zostanie skrócona.";
    if (MessageBox(warning, L"Ostrzeżenie", MB_OKCANCEL | MB_ICONWARNING) != IDOK) return FALSE;
    // Letters are replaced before the text is shortened, so the length is measured on the text
    // that remains. Characters then go one at a time from the end until the measured length fits.
    if (polish) FlattenPolishLetters(text);
    while (!text.empty() && GetSmsTextLength(text) > max) text.pop_back();
    // OnSaveData reads the text from the control, so the adjusted version has to be put back
    // there.
    text_.SetWindowText(FromSmsText(text));
    UpdateCounter();
  }
  return CPtxObjectDlg::HandleApply();
}

void CSMSDlg::KindChosen() {
  const LONG kind = recipients_.SelectedKind();
  // Choosing the same kind again keeps the recipient; with no selection there is nothing to switch
  // to.
  if (kind == 0 || kind == data_.ClientType) return;
  // A changed kind clears the selection edit here, so RecipientChosen at the end finds no
  // recipient, empties the phones and disables the add button.
  recipients_.ConfigureSelection(kind);
  recipients_.SetRecipientMenu(kind);
  tree_.DeleteAllItems();
  MakeTemplate();
  FillTree(0);
  data_.ClientId = 0;
  data_.ClientAddressId = 0;
  data_.ClientType = kind;
  data_.ObjectId = 0;
  data_.ObjectType = 0;
  RecipientChosen();
}

// Brings everything that hangs on the recipient in line with the edit: the add button, the phones,
// the tree, the template object and data_.
void CSMSDlg::RecipientChosen() {
  const Variant id = recipients_.GetRecipientId();
  const bool has = IsLong(id) && id.lVal > 0;
  GetDlgItem(d::kAddPhone)->EnableWindow(has && !GetReadOnly());
  tree_.DeleteAllItems();
  MakeTemplate();
  FillPhones();
  if (has) {
    SelectFirstPhone();
    FillTree(MapObjectTypeToRecipientType(recipients_.GetAddressType()));
    data_.ClientId = id.lVal;
    data_.ClientAddressId = recipients_.GetAddressType();
  } else {
    FillTree(0);
    data_.ClientId = 0;
    data_.ClientAddressId = 0;
  }
  data_.ClientType = recipients_.GetKind();
  // From here on tags and templates follow the recipient and no longer the object the message was
  // opened for.
  data_.ObjectId = 0;
  data_.ObjectType = 0;
}

// Runs whenever the tree selection changes. Nodes that are not tags do nothing, and without a
// template object only the focus moves to the text.
void CSMSDlg::PlaceAutotext() {
  const CCrmTagNode* node = tree_.GetNode(tree_.GetSelectedItem());
  if (!node || !node->IsTag()) return;
  if (template_) {
    const std::string full = CCrmTags::Tag2FullString(node->GetTag());
    BSTR value = SysAllocString(com::from_utf8(full).c_str());
    VARIANT_BOOL empty = VARIANT_FALSE;
    // The string goes in as the tag and comes back as its value, so whatever the pointer holds
    // afterwards is copied and freed here, also after a failure.
    const HRESULT hr = template_->TranslateTag(data_, &empty, &value);
    std::wstring text = value ? std::wstring(value, SysStringLen(value)) : std::wstring();
    SysFreeString(value);
    if (FAILED(hr)) {
      std::wstring why = com::take_error_description();
      text_.ShowBalloon(L"Wstawianie autotekstu", why.empty() ? varimo::message_text(hr) : why);
      text_.SetFocus();
      return;
    }
    const auto first = text.find_first_not_of(L" \t\r\n");
    // Cuts blanks at both ends: in "  Jan " the first other character is at 2 and the last at 4,
    // so 4 - 2 + 1 = 3 characters remain. A value of blanks alone counts as empty.
    text = first == std::wstring::npos ? L"" : text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
    if (text.empty()) {
      text_.ShowBalloon(L"Wstawianie autotekstu", L"Wybrany autotekst ma wartość pustą.");
    } else {
      text_.ReplaceSel(text, TRUE);
      SetModified();
      UpdateCounter();
    }
  }
  text_.SetFocus();
}

// Works in two stages. Choosing, loading and translating run under the guard and collect their
// results in `chosen`; the controls change only after all of that succeeded, so a failure or a
// cancelled choice leaves the message as it was.
void CSMSDlg::PlaceTemplate() {
  struct Chosen {
    std::wstring content;
    Variant flash, diacritics, category, remarks;
    bool emptyTag = false;
  } chosen;
  // Kept outside the guard because its recordset may be needed again to rebuild the category list.
  com::ComPtr<IPtxItem> picked;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IUnknown> unknown;
    com::throw_if_failed(
        CoCreateInstance(CLSID_CoSMSTemplateLookup, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void()));
    com::throw_if_failed(OleRun(unknown.get()));
    auto lookup = unknown.query<IPtxLookup>();
    auto view = unknown.query<IPtxView>();
    if (!lookup || !view) com::throw_error(E_NOINTERFACE, L"");
    // The templates of the message's object, else of its recipient's kind.
    const LONG type = data_.ObjectId != 0   ? data_.ObjectType
                      : data_.ClientId != 0 ? MapObjectTypeToRecipientType(data_.ClientAddressId)
                                            : 0;
    ComPtr<IUnknown> factory = CRtInstance::GetDataFactory();
    com::throw_if_failed(lookup->Init(factory.get(), Variant(int32_t{type})));
    const HRESULT shown = view->ShowModal(nullptr, factory.get());
    com::throw_if_failed(shown);
    // Closing the list without a choice is not an error: S_FALSE leaves the function quietly after
    // the guard.
    if (shown != S_OK) return S_FALSE;
    ComPtr<IUnknown> result;
    com::throw_if_failed(lookup->GetResult(result.put()));
    auto rows = result.query<db::Recordset>();
    if (!rows || rows->RecordCount() < 1) return S_FALSE;
    rows->MoveFirst();
    // The first column of the result's first row is used as the template's id.
    const Variant id(rows->Fields()->Item(LONG{0})->Value());
    // The chosen template, read whole.
    com::throw_if_failed(CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, IID_IPtxItem, picked.put_void()));
    com::throw_if_failed(picked->Load(factory.get(), id));
    ComPtr<IPtxDataSet> data = picked.query<IPtxDataSet>();
    ComPtr<IUnknown> set;
    if (!data) com::throw_error(E_NOINTERFACE, L"");
    com::throw_if_failed(data->GetRecordset(0, set.put()));
    auto f = set.query<db::Recordset>()->Fields();
    const Variant content(f->Item(L"smstt_Content")->Value());
    chosen.content = content.is_empty_or_null() ? L"" : content.to_wstring();
    chosen.flash = Variant(f->Item(L"smstt_Flash")->Value());
    chosen.diacritics = Variant(f->Item(L"smstt_Diacritics")->Value());
    chosen.category = Variant(f->Item(L"smstt_CategoryId")->Value());
    chosen.remarks = Variant(f->Item(L"smstt_Remarks")->Value());
    // Its tags filled for this message, by the window's template object when there is one.
    com::ComPtr<ISMSTemplate> translator = template_ ? template_ : picked.query<ISMSTemplate>();
    BSTR text = SysAllocString(chosen.content.c_str());
    VARIANT_BOOL empty = VARIANT_FALSE;
    const HRESULT translated = translator ? translator->TranslateTag(data_, &empty, &text) : E_NOINTERFACE;
    if (SUCCEEDED(translated)) chosen.content = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    // Freed before the failure is thrown, since a raw BSTR would not be released by the exception.
    SysFreeString(text);
    com::throw_if_failed(translated);
    chosen.emptyTag = empty == VARIANT_TRUE;
    return S_OK;
  });
  if (FAILED(hr)) {
    const std::wstring why = com::take_error_description();
    MessageBox(why.empty() ? varimo::message_text(hr) : why, L"Wstawianie szablonu", MB_OK | MB_ICONERROR);
    return;
  }
  if (hr != S_OK) return;
  text_.SetWindowText(chosen.content);
  auto isSet = [](const Variant& v) { return !v.is_empty_or_null() && v.to_bool(); };
  CheckDlgButton(d::kFlash, isSet(chosen.flash) ? BST_CHECKED : BST_UNCHECKED);
  // Polish letters only where the tariff allows them.
  if (GetDlgItem(d::kDiacritics)->IsWindowEnabled())
    CheckDlgButton(d::kDiacritics, isSet(chosen.diacritics) ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(d::kRemarks, chosen.remarks.is_empty_or_null() ? L"" : chosen.remarks.to_wstring());
  auto* category = GetDlgItemAs<::ui::CItemListWnd>(d::kCategory);
  const DWORD_PTR wanted = static_cast<DWORD_PTR>(
      static_cast<ULONG>(chosen.category.vt == VT_I4 ? chosen.category.lVal : static_cast<LONG>(PTX_NO_IDENT)));
  if (category->SelectItemData(wanted) < 0) {
    // Not offered (an inactive category): the list again, with it.
    com::ComPtr<IPtxDataSet> data = picked.query<IPtxDataSet>();
    com::ComPtr<IUnknown> set;
    if (data && SUCCEEDED(data->GetRecordset(0, set.put()))) {
      CPtxDataExchange dx(this, false);
      DdxSmsCategoryCombo(dx, d::kCategory, set.query<db::Recordset>().get(), L"smstt_CategoryId");
    }
    // If the category is still not in the rebuilt list, the first entry is taken.
    if (category->SelectItemData(wanted) < 0 && category->GetCount() > 0) category->SetCurSel(0);
  }
  // Setting a check box from code sends no BN_CLICKED, so the limits and the counter have to be
  // brought up to date by hand.
  ApplyDiacritics(false);
  SetModified();
  if (chosen.emptyTag) ShowBalloon(L"Wstawianie szablonu", kSmsTemplateEmptyTagsText);
  text_.SetFocus();
}

// Submits the message first and then closes the window by the normal OK path, which also saves it.
// A failed submit leaves the window open.
void CSMSDlg::HandOver() {
  ComPtr<IUnknown> instance = CRtInstance::GetInstance();
  if (FAILED(CheckOperationRight(instance.get(), 9814, GetDlgItem(d::kSend)->GetSafeHwnd()))) return;
  message_.SetStampSwitch(false);
  HRESULT hr = message_.SubmitMessage();
  // Switched back on before the result is looked at, so a failure does not leave it off.
  message_.SetStampSwitch(true);
  if (FAILED(hr)) {
    std::wstring text = com::take_error_description();
    MessageBox(text.empty() ? varimo::message_text(hr) : text, L"Informacja", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Must be set before OnOK, because OnSaveData reads it during the save.
  handedOver_ = true;
  OnOK();
  // The window can stay open, for instance when the user cancels the warning in HandleApply; a
  // later plain save must then not count as handed over.
  if (!IsEnded()) handedOver_ = false;
}

// Reads in the order SaveDlgCfg writes. Both values must be read and the width must be positive,
// otherwise the current panel state and width both stay.
void CSMSDlg::LoadDlgCfg(CDlgCfgStream& stream) {
  uint8_t visible = 0;
  LONG width = 0;
  if (stream.ReadByte(visible) && stream.ReadLong(width) && width > 0) {
    panelVisible_ = visible != 0;
    treeWidth_ = width;
  }
}

void CSMSDlg::SaveDlgCfg(CDlgCfgStream& stream) {
  stream.WriteByte(panelVisible_ ? 1 : 0);
  stream.WriteLong(treeWidth_);
}

// Places the tree and the text side by side, or gives the text the whole row. With a client width
// of 600 and a tree of 150 the text starts at 96 + 150 = 246 and is 600 - 104 - 150 = 346 wide,
// ending 8 short of the edge.
void CSMSDlg::LayoutPanel() {
  RECT client{}, text{};
  GetClientRect(&client);
  text_.GetWindowRect(&text);
  const int top = text.top, height = text.Height();
  constexpr int kLeft = 96, kMargin = 104;
  if (panelVisible_) {
    tree_.MoveWindow(kLeft, top, treeWidth_, height);
    tree_.ShowWindow(SW_SHOW);
    text_.MoveWindow(kLeft + treeWidth_, top, client.Width() - kMargin - treeWidth_, height);
  } else {
    tree_.ShowWindow(SW_HIDE);
    text_.MoveWindow(kLeft, top, client.Width() - kMargin, height);
  }
  // The controls were moved without flex_, so it has to take up their new rectangles; otherwise
  // the next resize would start from the old ones.
  flex_.Retake(*this);
}

LRESULT CSMSDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kEditBorderMoved) {
    RECT text{};
    text_.GetWindowRect(&text);
    // The tree changes by the difference between wParam and the text's present width: 150 + 340 -
    // 300 gives 190. The result never drops below 0.
    treeWidth_ = std::max<LONG>(0, treeWidth_ + static_cast<LONG>(wParam) - text.Width());
    RECT tree{};
    tree_.GetWindowRect(&tree);
    tree_.MoveWindow(tree.left, tree.top, treeWidth_, tree.Height());
    flex_.Retake(*this);
    return 0;
  }
  // Answers whether the border may move there: from 238 up it may. The signed cast keeps a
  // negative value from passing as a large one.
  if (msg == kEditBorderMayMove) return static_cast<LONG>(wParam) >= 238 ? 1 : 0;
  if (msg == kSmsEditFromTemplate) {
    if (!GetReadOnly() && !text_.IsReadOnly()) PlaceTemplate();
    return 0;
  }
  return CPtxObjectDlg::WindowProc(msg, wParam, lParam);
}

// F3 shows the recipient's record only while the message is merely viewed, the focus is in the
// recipient edit and user 1 is signed in.
void CSMSDlg::ShowRecipient() {
  if (GetObjectState() != PTX_STATE_LOADED || ::ui::CWnd::GetFocus() != &recipients_.Edit()) return;
  LONG user = static_cast<LONG>(0x80000000u);
  if (auto instance = CRtInstance::GetInstance()) instance->GetIssuerId(&user);
  if (user == 1) recipients_.OnDictCommand(kRecipientShow);
}

void CSMSDlg::OnFirstShow() {
  // Set first so that the ApplyDiacritics call at the end may already show its warning about too
  // many parts.
  shown_ = true;
  LayoutPanel();
  const LONG state = GetObjectState();
  ::ui::CWnd* focus = nullptr;
  // An edited or copied message starts in the text, or in the remarks when the text is locked. A
  // new one starts in the text if it already has a recipient, otherwise in the recipient edit, as
  // does a viewed one.
  if (state == PTX_STATE_EDIT || message_.IsCopy()) {
    focus = listKind_ == kSmsFromSent && state == PTX_STATE_EDIT ? GetDlgItem(d::kRemarks) : &text_;
  } else if (state == PTX_STATE_NEW) {
    const Variant id = recipients_.GetRecipientId();
    focus = IsLong(id) && id.lVal > 0 ? static_cast<::ui::CWnd*>(&text_) : &recipients_.Edit();
  } else {
    focus = &recipients_.Edit();
  }
  if (focus) focus->SetFocus();
  if (message_.TariffChanged())
    if (::ui::CWnd* panel = GetDlgItem(d::kBackground))
      panel->ShowBalloon(L"Informacja", L"Zmieniono rodzaj taryfy wiadomości i\\lub nazwę nadawcy.");
  ApplyDiacritics(false);
}

BOOL CSMSDlg::PreTranslateMessage(MSG* msg) {
  if (msg && msg->message == WM_KEYDOWN) {
    const UINT key = static_cast<UINT>(msg->wParam);
    const bool ctrl = ::ui::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::ui::GetKeyState(VK_SHIFT) < 0, alt = ::ui::GetKeyState(VK_MENU) < 0;
    ::ui::CWnd* focus = ::ui::CWnd::GetFocus();
    if (ctrl && key == 'Q') {
      text_.SetFocus();
      // A start of -1 removes the selection, so typing after Ctrl+Q does not overwrite marked
      // text.
      text_.SetSel(-1, -1);
      return TRUE;
    }
    if (key == kF3) {
      ShowRecipient();
      return TRUE;
    }
    // Alt is excluded because AltGr arrives as Ctrl+Alt and is used for typing letters.
    if (ctrl && !shift && !alt && key == 'I') {
      if (recipients_.GetKind() == 1 || recipients_.GetKind() == 2) recipients_.OnDictCommand(kRecipientInformator);
      return TRUE;
    }
    // In a read-only window Enter closes it as cancelled, so no save is started.
    if (key == VK_RETURN && GetReadOnly()) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
    if (key == VK_INSERT && focus && (focus == GetDlgItem(d::kAddPhone) || focus == GetDlgItem(d::kPhone))) {
      if (auto* phones = GetDlgItemAs<::ui::CComboBox>(d::kPhone)) recipients_.AddPhoneNumber(*phones);
      return TRUE;
    }
  }
  return CPtxObjectDlg::PreTranslateMessage(msg);
}

namespace {

LONG RunSmsWindow(CCoSMS& message, HWND parent) {
  CSMSDlg dlg(message, ::ui::CWnd::FromHandle(parent));
  return static_cast<LONG>(dlg.DoModal());
}

}  // namespace

// Registers this window as the one that shows a message; it has to be called before a message is
// opened for that to take effect.
void UseSmsEditor() { SetSmsWindowRunner(&RunSmsWindow); }

void CSMSDlg::AddFlexConstraints() {
  CPtxObjectDlg::AddFlexConstraints();
  namespace f = ::ui;
  // Drops what the base class has just added, so only the rules below apply.
  flex_.Clear();
  namespace d = smsdlg;
  // Moving in both directions keeps these at the lower right corner, while the text further down
  // is the one control that grows both ways.
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), ID_HELP, d::kSend, d::kCounter})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  for (UINT id : {d::kRecipient}) flex_.Add(id, f::kFlexGrowX);
  for (UINT id : {d::kNumberLabel, d::kPhone, d::kAddPhone}) flex_.Add(id, f::kFlexMoveX);
  for (UINT id : {d::kAutotexts, d::kTree}) flex_.Add(id, f::kFlexGrowY);
  for (UINT id : {d::kText}) flex_.Add(id, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {d::kFromTemplate, d::kFlash, d::kDiacritics, d::kCategory, d::kAddCategory, d::kRemarksLabel,
                  d::kSchedule, d::kDate, d::kTime})
    flex_.Add(id, f::kFlexMoveY);
  for (UINT id : {d::kCategoryLabel, d::kRemarks}) flex_.Add(id, f::kFlexGrowX | f::kFlexMoveY);
  // Taken after all controls are added, so that their present rectangles serve as the starting
  // point for resizing.
  flex_.Capture(*this);
}

}  // namespace nimbex
