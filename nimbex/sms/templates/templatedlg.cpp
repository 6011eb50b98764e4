/*
 * Lets the user edit an SMS template: the template's recordset fields go into the controls on
 * loading and back on saving, while a counter follows the text and a tree of tags inserts into it.
 * The constructor reads the account's tariff limits and ties control events to handlers; the first
 * show then lays out the panel, counts the text and checks its tags. The counter depends on the
 * limits object, so the Polish-letters setting must reach it before a count. The tree depends on
 * the chosen object type and also decides which tags draw a warning.
 */
#include "nimbex/sms/templates/templatedlg.h"

#include <boost/regex.hpp>

#include "host/itf/dictionaries.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/templates/choices.h"
#include "nimbex/sms/templates/template.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/dlg_tips.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using com::Variant;
using ::ui::Kind;
namespace t = smstpl;

namespace {

constexpr LONG kTypeCount = 7;  // 0 to 6
// The tree's left edge and what the text leaves free beside it (pixels).
constexpr int kPanelLeft = 102, kPanelMargin = 110;

// In pixels; the window is 407 x 256 dialog units.
::ui::DialogTemplate TemplateWindow() {
  ::ui::DialogTemplate w;
  w.caption = L"Szablon SMS";
  w.rect = {0, 0, 610, 416};
  auto at = [](int x, int y, int cx, int cy) { return RECT{x, y, x + cx, y + cy}; };
  w.controls = {
      {Kind::Static, t::kBackground, L"", 0, at(0, 0, 610, 370)},
      {Kind::Static, t::kNameLabel, L"Nazwa:", 0, at(10, 14, 80, 14)},
      {Kind::Edit, t::kName, L"", WS_TABSTOP, at(102, 10, 498, 20)},
      {Kind::Static, t::kTypeLabel, L"Typ obiektu:", 0, at(10, 40, 80, 14)},
      {Kind::ComboBox, t::kType, L"", CBS_DROPDOWNLIST | WS_TABSTOP, at(102, 36, 498, 120)},
      {Kind::Static, t::kTextLabel, L"Treść:", 0, at(10, 66, 80, 14)},
      {Kind::Button, t::kAutotexts, L"Autoteksty", 0, at(78, 62, 20, 180)},
      {Kind::Tree, t::kTree, L"", WS_TABSTOP, at(102, 62, 142, 180)},
      {Kind::Edit, t::kText, L"", ES_MULTILINE | WS_TABSTOP, at(244, 62, 356, 180)},
      {Kind::Button, t::kFlash, L"Wiadomość typu flash", BS_AUTOCHECKBOX | WS_TABSTOP, at(102, 250, 160, 16)},
      {Kind::Button, t::kDiacritics, L"Używaj polskich znaków", BS_AUTOCHECKBOX | WS_TABSTOP, at(270, 250, 170, 16)},
      {Kind::Static, t::kCounter, L"XXX/AAA [Y/B]*", 0, at(450, 250, 150, 14)},
      {Kind::Static, t::kSeparator, L"", 0, at(10, 272, 590, 2)},
      {Kind::Static, t::kCategoryLabel, L"Kategoria:", 0, at(10, 284, 80, 14)},
      {Kind::ComboBox, t::kCategory, L"", CBS_DROPDOWNLIST | WS_TABSTOP, at(102, 280, 470, 120)},
      {Kind::Button, t::kAddCategory, L"", WS_TABSTOP, at(578, 280, 22, 20)},
      {Kind::Static, t::kRemarksLabel, L"Uwagi:", 0, at(10, 310, 80, 14)},
      {Kind::Edit, t::kRemarks, L"", ES_MULTILINE | WS_TABSTOP, at(102, 306, 498, 40)},
      {Kind::Static, t::kFootnote,
       L"* Rzeczywista liczba znaków wiadomości SMS może się różnić od podanej w przypadku użycia autotekstów.", 0,
       at(10, 352, 590, 14)},
      {Kind::Button, static_cast<UINT>(IDOK), L"Zapisz", BS_DEFPUSHBUTTON | WS_TABSTOP, at(380, 380, 70, 24)},
      {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", WS_TABSTOP, at(455, 380, 70, 24)},
      {Kind::Button, static_cast<UINT>(IDHELP), L"Pomoc", WS_TABSTOP, at(530, 380, 70, 24)}};
  return w;
}

bool IsLong(const Variant& v) { return v.vt == VT_I4; }


// Puts a backslash before each character with a meaning in a pattern, so "a.b" becomes "a\.b" and
// matches a real dot. The cast through unsigned char keeps bytes above 127 from turning into
// negative values.
std::wstring EscapeForRegex(const std::string& name) {
  std::wstring out;
  for (char c : name) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += L'\\';
    out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  }
  return out;
}

LONG CountMatches(std::wstring_view text, const boost::wregex& pattern) {
  const std::wstring s(text);
  return static_cast<LONG>(std::distance(boost::wsregex_iterator(s.begin(), s.end(), pattern), boost::wsregex_iterator()));
}

}  // namespace

// Subtracts the tags of allowed groups from the tags of any group. With the group "Adresat", the
// text "[Adresat::Imie] [Inny::Numer]" has two tags, one of them allowed, so the result is 1.
LONG CountForeignTags(std::wstring_view text, const std::vector<std::string>& groups) {
  // No group at all: every tag is foreign.
  std::wstring names;
  for (const std::string& g : groups) names += EscapeForRegex(g) + L"|";
  // A bar left at the end would add an empty alternative, and a tag without a group name would
  // then match as allowed.
  if (!names.empty()) names.pop_back();
  const boost::wregex allowed(L"\\[(" + names + L")::[A-Za-z]+\\]", boost::regex::perl);
  const boost::wregex any(L"\\[[A-Za-z]+::[A-Za-z]+\\]", boost::regex::perl);
  return CountMatches(text, any) - CountMatches(text, allowed);
}

// Failing to read the tariff does not stop the window from opening: the error text is dropped,
// limitsRead_ is not set, and OnFirstShow then treats the account as one whose tariff has no
// Polish letters.
CSMSTemplateDlg::CSMSTemplateDlg(CCoSMSTemplate& tpl, ::ui::CWnd* parent)
    : CPtxObjectDlg(tpl.GetUnknown(), TemplateWindow(), parent), template_(tpl), limits_(tpl.GetDataConnection()) {
  const HRESULT hr = com::guard([&]() -> HRESULT {
    limits_.LoadAccountState();
    limits_.SelectTariff(0);
    limitsRead_ = true;
    return S_OK;
  });
  if (FAILED(hr)) com::take_error_description();
  text_.leftDraggable = true;
  text_.notifyParent = true;
  text_.minWidth = text_.minHeight = 200;
  text_.maxWidth = text_.maxHeight = 10000;
  if (com::ComPtr<IUnknown> instance = CRtInstance::GetInstance()) SetDataForCfgSave(instance.get(), t::kSettings);
  SetFlxProfileSection(t::kSettings);
  SetCtrlIdsForModified({{t::kName, EN_CHANGE},
                         {t::kType, CBN_SELCHANGE},
                         {t::kText, EN_CHANGE},
                         {t::kFlash, BN_CLICKED},
                         {t::kDiacritics, BN_CLICKED},
                         {t::kCategory, CBN_SELCHANGE},
                         {t::kRemarks, EN_CHANGE}});
  SetColorWindowBkgnd(t::kBackground);
  MapControl(t::kText, EN_CHANGE, [this] { UpdateCounter(); });
  MapControl(t::kDiacritics, BN_CLICKED, [this] { ApplyDiacritics(); });
  MapControl(t::kTree, TVN_SELCHANGED, [this] { PlaceAutotext(); });
  // Ignored while loading, because OnLoadData fills the tree itself and the tag check would warn
  // before the text is in place.
  MapControl(t::kType, CBN_SELCHANGE, [this] {
    if (!IsLoading()) TypeChosen();
  });
  MapControl(t::kAutotexts, BN_CLICKED, [this] {
    panelVisible_ = !panelVisible_;
    LayoutPanel();
    text_.SetFocus();
  });
}

CSMSTemplateDlg::~CSMSTemplateDlg() = default;

void CSMSTemplateDlg::SubclassControls() {
  text_.SubclassDlgItem(t::kText, this);
  tree_.SubclassDlgItem(t::kTree, this);
  addCategory_.SubclassDlgItem(t::kAddCategory, this);
  BRO_ADDBTN_INFO info;
  info.hwndCombo = GetDlgItem(t::kCategory)->GetSafeHwnd();
  info.clsid = CLSID_HostSmsCategories;
  com::ComPtr<IUnknown> factory = CRtInstance::GetDataFactory();
  info.provider = factory.get();
  // SendMessage returns after the button has handled the message, so the local info and the
  // factory it points to are alive while the button reads them.
  addCategory_.SendMessage(BRO_ADDBTN_BIND, 0, reinterpret_cast<LPARAM>(&info));
  for (UINT id : {t::kTextLabel, t::kNameLabel, t::kTypeLabel}) SetBold(id);
}

BOOL CSMSTemplateDlg::OnInitDialog() {
  CPtxObjectDlg::OnInitDialog();
  OnFirstShow();
  return TRUE;
}

// Reads the type from the item data, not from the position, as a list opened for one type has
// other positions. A missing list or no selection gives 0.
LONG CSMSTemplateDlg::ChosenType() const {
  auto* types = GetDlgItemAs<::ui::CItemListWnd>(t::kType);
  const int at = types ? types->GetCurSel() : -1;
  return at < 0 ? 0 : static_cast<LONG>(types->GetItemData(at));
}

void CSMSTemplateDlg::OnLoadData(CPtxDataExchange& dx) {
  auto rs = template_.GetRecordset(0);
  auto field = [&](const wchar_t* column) { return Variant(rs->Fields()->Item(column)->Value()); };
  // Object types: "Dowolny" and the rest, or the one the template is opened for.
  LONG only = 0;
  com::throw_if_failed(template_.get_DialogTemplateType(&only));
  FillSmsTemplateTypeCombo(dx, t::kType, only > 0 ? only : 0);
  auto* types = GetDlgItemAs<::ui::CItemListWnd>(t::kType);
  // Written to the record before the type is read below, so the tree and the combo follow the type
  // the window was opened for. Values from 1 to 6 are forced; others leave the record's type
  // alone.
  if (only > 0 && only < kTypeCount) rs->Fields()->Item(L"smstt_Type")->Value(Variant(int32_t{only}));
  // Categories: the active ones and the template's own.
  DdxSmsCategoryCombo(dx, t::kCategory, rs.get(), L"smstt_CategoryId");
  const Variant type = field(L"smstt_Type");
  tree_.DeleteAllItems();
  tree_.FillTree(1, IsLong(type) ? type.lVal : 0);
  // The fields, in the order of the columns.
  const Variant name = field(L"smstt_Name");
  SetDlgItemText(t::kName, name.is_empty_or_null() ? L"" : name.to_wstring());
  if (types->SelectItemData(static_cast<DWORD_PTR>(IsLong(type) ? type.lVal : 0)) < 0) types->SetCurSel(0);
  const Variant content = field(L"smstt_Content");
  text_.SetWindowText(content.is_empty_or_null() ? L"" : content.to_wstring());
  auto checked = [&](const wchar_t* column) {
    const Variant v = field(column);
    return !v.is_empty_or_null() && v.to_bool() ? BST_CHECKED : BST_UNCHECKED;
  };
  CheckDlgButton(t::kFlash, checked(L"smstt_Flash"));
  CheckDlgButton(t::kDiacritics, checked(L"smstt_Diacritics"));
  auto* category = GetDlgItemAs<::ui::CItemListWnd>(t::kCategory);
  const Variant categoryId = field(L"smstt_CategoryId");
  // The cast through ULONG keeps a negative id from being sign-extended to 64 bits; OnSaveData
  // narrows the item data the same way. An id not in the list falls back to the first entry.
  if (category->SelectItemData(static_cast<DWORD_PTR>(
          static_cast<ULONG>(IsLong(categoryId) ? categoryId.lVal : static_cast<LONG>(PTX_NO_IDENT)))) < 0 &&
      category->GetCount() > 0)
    category->SetCurSel(0);
  const Variant remarks = field(L"smstt_Remarks");
  SetDlgItemText(t::kRemarks, remarks.is_empty_or_null() ? L"" : remarks.to_wstring());
}

// Changes the recordset's fields and nothing else; storing the row is not done here. A category
// that is not chosen, or chosen as the "none" entry, becomes NULL.
void CSMSTemplateDlg::OnSaveData(CPtxDataExchange&) {
  auto rs = template_.GetRecordset(0);
  auto put = [&](const wchar_t* column, const Variant& value) { rs->Fields()->Item(column)->Value(value); };
  put(L"smstt_Name", Variant(GetDlgItemText(t::kName)));
  put(L"smstt_Type", Variant(int32_t{ChosenType()}));
  put(L"smstt_Content", Variant(text_.GetWindowText()));
  put(L"smstt_Flash", Variant(IsDlgButtonChecked(t::kFlash) != 0));
  put(L"smstt_Diacritics", Variant(IsDlgButtonChecked(t::kDiacritics) != 0));
  auto* category = GetDlgItemAs<::ui::CItemListWnd>(t::kCategory);
  const int chosen = category->GetCurSel();
  const LONG categoryId = chosen < 0 ? static_cast<LONG>(PTX_NO_IDENT)
                                     : static_cast<LONG>(static_cast<ULONG>(category->GetItemData(chosen)));
  put(L"smstt_CategoryId",
      categoryId == static_cast<LONG>(PTX_NO_IDENT) ? Variant::null() : Variant(int32_t{categoryId}));
  put(L"smstt_Remarks", Variant(GetDlgItemText(t::kRemarks)));
}

// With 17 characters in the last part, 160 per part, 1 part and a limit of 6 the label reads
// "17/160 [1/6]*". The asterisk points to the footnote about tags.
std::wstring CSMSTemplateDlg::CounterText() const {
  return std::to_wstring(counted_.last) + L"/" + std::to_wstring(limits_.CharsPerPart()) + L" [" +
         std::to_wstring(counted_.parts) + L"/" + std::to_wstring(limits_.PartLimit()) + L"]*";
}

void CSMSTemplateDlg::UpdateCounter() {
  const std::wstring wide = text_.GetWindowText();
  std::string narrow;
  // The whole text is converted at once when it can be. Otherwise it goes character by character,
  // so "Tekst ☺" is counted as "Tekst ?", 7 characters, instead of leaving the counter stale.
  if (!ToSmsText(wide, &narrow)) {
    // A character the code page cannot hold counts as one.
    narrow.clear();
    for (wchar_t c : wide) {
      std::string one;
      narrow += ToSmsText(std::wstring(1, c), &one) ? one : std::string("?");
    }
  }
  counted_ = limits_.CountParts(narrow);
  SetDlgItemText(t::kCounter, CounterText());
  RemoveErrorsFromWnd(&text_);
}

void CSMSTemplateDlg::ApplyDiacritics() {
  if (limitsRead_ && limits_.TariffAllowsDiacritics()) limits_.SetDiacritics(IsDlgButtonChecked(t::kDiacritics) != 0);
  UpdateCounter();
}

// Runs when the tree's selection changes; nodes that are groups and not tags insert nothing. The
// tag replaces whatever is selected in the text, and the focus goes back there so that typing can
// continue.
void CSMSTemplateDlg::PlaceAutotext() {
  const CCrmTagNode* node = tree_.GetNode(tree_.GetSelectedItem());
  if (!node || !node->IsTag()) return;
  text_.ReplaceSelection(com::from_utf8(CCrmTags::Tag2FullString(node->GetTag())));
  SetModified();
  UpdateCounter();
  text_.SetFocus();
}

// The tree is refilled before the check, because CheckTags takes the allowed groups from it.
void CSMSTemplateDlg::TypeChosen() {
  tree_.DeleteAllItems();
  tree_.FillTree(1, ChosenType());
  CheckTags();
}

void CSMSTemplateDlg::CheckTags() {
  if (CountForeignTags(text_.GetWindowText(), tree_.GetAllowedParentNames()) != 0)
    TipMsgBox(&text_, t::kTagWarning, L"Ostrzeżenie", MB_ICONWARNING);
}

// The text gives up exactly the tree's width. In a client area 610 wide with a tree of 142, the
// text starts at 244 and is 610 - 142 - 110 = 358 wide; with the tree hidden it starts at 102 and
// is 500 wide, so both end at 602.
void CSMSTemplateDlg::LayoutPanel() {
  RECT client{}, text{};
  GetClientRect(&client);
  text_.GetWindowRect(&text);
  const int top = text.top, height = text.Height();
  if (panelVisible_) {
    tree_.MoveWindow(kPanelLeft, top, treeWidth_, height);
    tree_.ShowWindow(SW_SHOW);
    text_.MoveWindow(kPanelLeft + treeWidth_, top, client.Width() - treeWidth_ - kPanelMargin, height);
  } else {
    tree_.ShowWindow(SW_HIDE);
    text_.MoveWindow(kPanelLeft, top, client.Width() - kPanelMargin, height);
  }
  flex_.Retake(*this);
}

// The check box is passed to the limits before the count, since the count depends on it. Without a
// tariff that allows Polish letters the box is disabled with its loaded state kept, and the icon
// explains why.
void CSMSTemplateDlg::OnFirstShow() {
  LayoutPanel();
  auto* diacritics = GetDlgItem(t::kDiacritics);
  if (limitsRead_ && limits_.TariffAllowsDiacritics()) {
    limits_.SetDiacritics(IsDlgButtonChecked(t::kDiacritics) != 0);
  }
  UpdateCounter();
  CheckTags();
  if (!limitsRead_ || !limits_.TariffAllowsDiacritics()) {
    diacritics->EnableWindow(FALSE);
    ::ShowInfoIcon(diacritics, L"Informacja",
                 L"Wysyłanie wiadomości zawierających polskie znaki jest dostępne wyłącznie w ramach taryfy PRO.",
                 MB_ICONINFORMATION);
  }
}

// Ctrl+Q moves the focus to the text and is consumed; a negative key state means that the key is
// held down.
BOOL CSMSTemplateDlg::PreTranslateMessage(MSG* msg) {
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == 'Q' && ::ui::GetKeyState(VK_CONTROL) < 0) {
    text_.SetFocus();
    return TRUE;
  }
  return CPtxObjectDlg::PreTranslateMessage(msg);
}

// Reads in the order SaveDlgCfg writes, a byte and then a long. Both go into locals first, so a
// short stream or a width of 0 leaves the current layout as it is.
void CSMSTemplateDlg::LoadDlgCfg(CDlgCfgStream& stream) {
  uint8_t visible = 0;
  LONG width = 0;
  if (stream.ReadByte(visible) && stream.ReadLong(width) && width > 0) {
    panelVisible_ = visible != 0;
    treeWidth_ = width;
  }
}

void CSMSTemplateDlg::SaveDlgCfg(CDlgCfgStream& stream) {
  stream.WriteByte(panelVisible_ ? 1 : 0);
  stream.WriteLong(treeWidth_);
}

LRESULT CSMSTemplateDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kEditBorderMoved) {
    RECT text{}, tree{};
    text_.GetWindowRect(&text);
    tree_.GetWindowRect(&tree);
    // The tree takes up what the text lost or gained. With wParam 356, a text now 376 wide and a
    // tree of 142, the tree becomes 142 + 356 - 376 = 122; the result never drops below 0.
    treeWidth_ = std::max<LONG>(0, treeWidth_ + static_cast<LONG>(wParam) - text.Width());
    tree_.MoveWindow(tree.left, tree.top, treeWidth_, tree.Height());
    flex_.Retake(*this);
    return 0;
  }
  if (msg == kEditMayMoveTo) return static_cast<LONG>(wParam) >= t::kTextMinLeft ? 1 : 0;
  return CPtxObjectDlg::WindowProc(msg, wParam, lParam);
}

// Clears what the base has added and sets its own rules: extra height goes to the text and the
// tree, and what lies below moves down. Capture comes last, after the rules are complete.
void CSMSTemplateDlg::AddFlexConstraints() {
  CPtxObjectDlg::AddFlexConstraints();
  namespace f = ::ui;
  flex_.Clear();
  namespace t = smstpl;
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDHELP), t::kCounter})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  for (UINT id : {t::kName, t::kType}) flex_.Add(id, f::kFlexGrowX);
  for (UINT id : {t::kAutotexts, t::kTree}) flex_.Add(id, f::kFlexGrowY);
  for (UINT id : {t::kText}) flex_.Add(id, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {t::kFlash, t::kDiacritics, t::kCategory, t::kAddCategory, t::kRemarksLabel})
    flex_.Add(id, f::kFlexMoveY);
  for (UINT id : {t::kSeparator, t::kCategoryLabel, t::kRemarks, t::kFootnote})
    flex_.Add(id, f::kFlexGrowX | f::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace nimbex
