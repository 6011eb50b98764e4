// The collective-sending wizard and its four pages.
#include "nimbex/sms/collective/wizard.h"

#include "base/object/rights.h"
#include "host/itf/dictionaries.h"
#include "nimbex/sms/manager/manager.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/templates/choices.h"
#include "nimbex/sms/ui/listparts.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/ui/ui.h"
#include "varimo/dlg_tips.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using com::ComPtr;
using com::Variant;
using ui::DialogItem;
using ui::Kind;
namespace ids = wizard_ids;

namespace {

// Runs the collective sending as a four-page wizard whose pages share the CSMSSendCollectivelyData
// owned by the sheet. The recipients page sets who is ticked and the message total, the content
// page fills the template, and the summary page sets the target folder and whether the template is
// saved. The last page saves the template and starts a worker thread, which sends window messages
// back to the page for each message and for the summary, so that work stays on the user-interface
// thread. RunSmsCollectiveWizard is the entry point and reports which list to open afterwards.
constexpr UINT kGenerateOne = WM_APP + 0x131, kMakeSummary = WM_APP + 0x132;
// Marks "no selection" in the template and category lists. It is the smallest LONG, -2147483648,
// and is turned into a null category when the template is filled in.
constexpr LONG kNoId = static_cast<LONG>(0x80000000u);
constexpr LONG kRightOutbox = 9814, kRightNewTemplate = 9820, kRightOverwrite = 9821, kRightDrafts = 9802,
               kRightOutboxList = 9801;

ui::DialogTemplate Page(UINT id, std::vector<DialogItem> controls) {
  ui::DialogTemplate t;
  t.caption = kCollectiveCaption;
  t.rect = {0, 0, 403, id == ids::kGeneratePage ? 227 : 228};
  t.controls = std::move(controls);
  return t;
}

std::wstring TextOf(const Variant& v) { return v.is_empty_or_null() ? std::wstring() : v.to_wstring(); }

// Returns an empty pointer on any failure, including a failing GetRecordset, instead of throwing.
ComPtr<db::Recordset> FirstDataSet(IUnknown* object) {
  ComPtr<IPtxDataSet> data;
  if (!object || FAILED(object->QueryInterface(iid_of<IPtxDataSet>(), data.put_void())) || !data) return {};
  ComPtr<IUnknown> rs;
  if (FAILED(data->GetRecordset(0, rs.put()))) return {};
  return rs.query<db::Recordset>();
}

bool Ticked(ui::CWnd* page, UINT id) { return page->IsDlgButtonChecked(id) == BST_CHECKED; }

// The right of the operation; a refusal is told by the host.
bool HasRight(LONG operation, ui::CWnd* owner) {
  ComPtr<IUnknown> instance = CRtInstance::GetInstance();
  // Any success code counts as permission.
  return SUCCEEDED(CheckOperationRight(instance.get(), operation, owner ? owner->GetSafeHwnd() : nullptr));
}

// Lives on the worker's stack while the page handles it. That works because SendMessage returns
// only after the handler has finished and has written outcome.
struct GenerateRequest {
  const SmsRecipientData* recipient;
  const SmsPhoneEntry* phone;
  CollectiveOutcome outcome;
};

}  // namespace

// ---- the page base ------------------------------------------------------------

CSMSCollectivelyPage::CSMSCollectivelyPage(ui::DialogTemplate tmpl, std::wstring title, std::wstring subtitle)
    : CPropertyPage(std::move(tmpl)), title_(std::move(title)) {
  SetHeaderSubTitle(subtitle);
}

// Null if the page is not in a sheet of this type.
CSMSSendCollectivelySheet* CSMSCollectivelyPage::Sheet() const {
  return dynamic_cast<CSMSSendCollectivelySheet*>(GetSheet());
}

// Usable only once the page has been added to the sheet. The page constructors run before that, so
// they must leave the data alone.
CSMSSendCollectivelyData& CSMSCollectivelyPage::Data() const { return Sheet()->Data(); }

// Chooses the buttons by position. With four pages the first gets Next, the second and third get
// Back and Next, and the last gets Finish alone, so there is no way back from the generation.
BOOL CSMSCollectivelyPage::OnSetActive() {
  auto* sheet = GetSheet();
  const int index = sheet->GetPageIndex(this), last = sheet->GetPageCount() - 1;
  DWORD flags = 0;
  if (index == last) {
    flags = PSWIZB_FINISH;
  } else {
    if (index > 0) flags |= PSWIZB_BACK;
    flags |= PSWIZB_NEXT;
  }
  // Posted rather than sent, so the buttons are set after the page change has finished. A page
  // that wants other buttons has to post its own request after this one.
  sheet->PostMessage(PSM_SETWIZBUTTONS, 0, flags);
  return CPropertyPage::OnSetActive();
}

void CSMSCollectivelyPage::Tell(const std::wstring& text, ui::CWnd* owner) const {
  if (ComPtr<IPtxInstance> instance = CRtInstance::GetInstance())
    instance->ShowMessage(com::Bstr(L"Informacja").get(), com::Bstr(text).get(), owner ? owner->GetSafeHwnd() : nullptr);
}

// ---- recipients -----------------------------------------------------------------

namespace {

constexpr COLORREF kGridColour = 0xFF000000;
// Each entry pairs a value with its text by a tab. The value 0 is what the sources give for a
// party they cannot classify.
constexpr wchar_t kRecipientTypeTexts[] =
    L"E0\tNieznany\n1\tKontrahent\n2\tPracownik\n3\tInstytucja\n4\tWspólnik\n5\tPracownik kontrahenta\n6\tPersonel\n";

// Hidden columns get neither bAvailable nor bShown, so they serve only as carriers of values.
CBroColInfo GridColumn(LONG id, const wchar_t* field, const wchar_t* caption, LONG kind, LONG width, bool shown,
                       const wchar_t* format = nullptr) {
  CBroColInfo c{};
  c.bAvailable = shown ? 1 : 0;
  c.bReadOnly = 1;
  c.nKind = kind;
  c.lpszExpression = field;
  c.lpszCaption = caption;
  c.lpszHeader = caption;
  c.nWidth = width;
  c.lpszFormat = format;
  c.bShown = shown ? 1 : 0;
  c.nColumnId = id;
  for (auto& clr : c.clrColors) clr = kGridColour;
  return c;
}

// The field names are those of the record set built by ISMSSendObject. The id columns stay hidden
// but are needed: ChangePhoneNumbers reads ObjectId and RecipientId from them.
const CBroColInfo kRecipientColumns[] = {
    GridColumn(1, L"ObjectId", L"ObjectId", bftText, 0, false),
    GridColumn(2, L"RecipientId", L"RecipientId", bftText, 0, false),
    GridColumn(3, L"RecipientAddressId", L"RecipientAddressId", bftText, 0, false),
    GridColumn(4, L"RecipientName", L"Odbiorca", bftText, 30, true),
    GridColumn(5, L"RecipientType", L"Typ odbiorcy", bftEnum, 20, true, kRecipientTypeTexts),
    GridColumn(6, L"PhoneNumbers", L"Numery telefonów", bftText, 50, true),
};

const CBroListInfo& RecipientsList() {
  static const CBroListInfo list = PlainListInfo(L"Odbiorcy SMS");
  return list;
}

}  // namespace

CSMSRecipientsPage::CSMSRecipientsPage()
    : CSMSCollectivelyPage(Page(ids::kRecipientsPage,
                                {{Kind::Hyperlink, ids::kChangePhones, L"Wybierz numery telefonów"},
                                 {Kind::Grid, ids::kRecipients},
                                 {Kind::Hyperlink, ids::kSelection, L"Zaznaczenie"}}),
                           L"Wybór odbiorców wiadomości SMS",
                           L"Zaznacz odbiorców, do których chcesz wysłać wiadomości SMS oraz wybierz numery "
                           L"telefonów do wysyłki.") {
  // Only the grid's configuration and the handlers are set up here; the recipients themselves come
  // in OnInitDialog, when the sheet's data can be reached.
  ComPtr<IUnknown> instance = CRtInstance::GetInstance();
  com::throw_if_failed(cnt_.SetConfig(&RecipientsList(), kRecipientColumns, static_cast<int>(std::size(kRecipientColumns)),
                                      nullptr, 0, instance.get(), L"SMS.Collectively.Recipients"));
  cnt_.SetTitle(L"Odbiorcy SMS");
  cnt_.SetViewAppendMenu(ids::kRecipientsMenu, 0, ids::kChangePhones);
  // The link opens a menu whose choice is handled on the spot, so the menu's ids need an enabling
  // rule below but no command handler.
  MapControl(ids::kSelection, HLN_CLICKED, [this] { OnSelectionMenu(); });
  // The selection menu's choices come back from the menu itself (1 to 3).
  MapUpdateUIRange(ids::kTickAll, ids::kInvert,
                   [this](ui::CCmdUI& cmd) { cmd.Enable(Grid() && Grid()->GetDataRowCount() > 0); });
  MapControl(ids::kChangePhones, HLN_CLICKED, [this] { ChangePhoneNumbers(); });
  // The grid's context-menu command.
  MapCommand(ids::kChangePhones, [this] { ChangePhoneNumbers(); });
  // The command needs a current row, since it works on the recipient in that row.
  MapUpdateUI(ids::kChangePhones, [this](ui::CCmdUI& cmd) { cmd.Enable(Grid() && Grid()->GetCurrentRow() >= 0); });
  // Only a click inside the grid brings up the grid menu; for other windows the message goes on to
  // default handling.
  MapMessage(WM_CONTEXTMENU, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (!cnt_.GetGrid() || !cnt_.GetGrid()->Contains(reinterpret_cast<HWND>(wParam)))
      return DefWindowProc(WM_CONTEXTMENU, wParam, lParam);
    ShowGridMenu();
    return 0;
  });
}

// Detaches the page from the grid's events, so the grid cannot call into a page that is being
// destroyed.
CSMSRecipientsPage::~CSMSRecipientsPage() {
  if (Grid()) Grid()->SetEvents(nullptr);
}

void CSMSRecipientsPage::ShowGridMenu() {
  ui::CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, ids::kChangePhones, L"&Zmień numery telefonów");
  // With TPM_RETURNCMD the chosen id comes back as the result, 0 if the menu was dismissed, and
  // SendCommand then passes it to the mapped handler.
  const UINT id = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, this));
  if (id) SendCommand(id);
}

// Records a tick in the recipient with this ObjectId. The total is not updated here;
// CheckRecipients counts afresh when the page is left or entered.
void CSMSRecipientsPage::Select(const VARIANT& id, bool selected) {
  if (!Data().source) return;
  const Variant v(id);
  for (auto& r : Data().source->Recipients())
    if (r.ObjectId.to_long() == v.to_long()) {
      r.Selected = selected;
      return;
    }
}

// Works on the recipient of the grid's current row: the dialog changes its phones, then the list
// row and the grid are brought into line.
void CSMSRecipientsPage::ChangePhoneNumbers() {
  CChoiceGrid* grid = Grid();
  db::Recordset* rs = Data().source ? Data().source->List() : nullptr;
  if (!grid || !rs || grid->GetCurrentRow() < 0) return;
  Variant objectId, recipientId;
  grid->GetValueFromRow(grid->GetCurrentRow(), L"ObjectId", &objectId);
  grid->GetValueFromRow(grid->GetCurrentRow(), L"RecipientId", &recipientId);
  SmsRecipientData* r = nullptr;
  for (auto& c : Data().source->Recipients())
    if (c.ObjectId.to_long() == objectId.to_long() && c.RecipientId.to_long() == recipientId.to_long()) {
      r = &c;
      break;
    }
  if (!r) return;
  CSMSPhoneNumbersDlg dlg(*r, this);
  // Any other way out leaves the list and the grid as they are.
  if (dlg.DoModal() != IDOK) return;
  // The list record set's row, then the grid from it, the ticks as they were.
  if (rs->RecordCount() > 0)
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
      if (Variant(rs->Fields()->Item(L"ObjectId")->Value()).to_long() == objectId.to_long() &&
          Variant(rs->Fields()->Item(L"RecipientId")->Value()).to_long() == recipientId.to_long()) {
        // The list holds its own copy of the numbers as text, so it has to be rewritten from the
        // recipient before the grid is refreshed.
        rs->Fields()->Item(L"PhoneNumbers")->Value(Variant(JoinPhoneNumbers(r->Phones)));
        rs->Update();
        break;
      }
  std::vector<LONG> ticked;
  // The ticks are saved before the refresh and put back after it.
  cnt_.GetSelectedRowIDs(ticked);
  // Events are off during the refresh and the re-ticking, so these do not pass for user actions
  // and change the Selected flags.
  grid->SetEvents(nullptr);
  cnt_.Refresh();
  cnt_.SelectRowsFromIDs(ticked);
  grid->SetEvents(this);
  // The new choice of phones may have settled the missing number or caused one, so the total and
  // the hint are worked out again.
  CheckRecipients(true);
}

BOOL CSMSRecipientsPage::OnInitDialog() {
  BOOL r = CSMSCollectivelyPage::OnInitDialog();
  if (Data().source && Data().source->List()) {
    // The record set is attached before Init binds the container to the grid window, and the grid
    // exists only after that.
    com::throw_if_failed(cnt_.SetMainRecordset(Data().source->List()));
    cnt_.Init(GetDlgItem(ids::kRecipients));
    if (CChoiceGrid* grid = Grid()) {
      // The events are connected before everything is ticked, so the initial ticks can reach
      // Select too.
      grid->SetEvents(this);
      cnt_.SelectAll();
    }
  }
  return r;
}

void CSMSRecipientsPage::OnSelectionMenu() {
  ui::CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, ids::kTickAll, L"Zaznacz wszystko");
  menu.AppendMenu(MF_STRING, ids::kClearAll, L"Odznacz wszystko");
  menu.AppendMenu(MF_STRING, ids::kInvert, L"Odwróć zaznaczenie");
  RECT rect{};
  if (ui::CWnd* link = GetDlgItem(ids::kSelection)) link->GetWindowRect(&rect);
  // The menu opens at the link's upper right corner and returns the choice directly.
  const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, rect.right, rect.top, this));
  CChoiceGrid* grid = Grid();
  // A dismissed menu returns 0 and changes nothing.
  if (!grid || !chosen) return;
  // Ticking and clearing set the same value in every row; inverting negates the current one, so
  // rows ticked yes, no, yes become no, yes, no.
  for (int i = 0; i < grid->GetDataRowCount(); ++i)
    grid->SetCheck(i, chosen == ids::kTickAll ? true : chosen == ids::kClearAll ? false : !grid->GetCheck(i));
}

// Recounts data.total, which later sets the range of the progress bar. With loading set, a ticked
// recipient without a phone brings up a hint; without it, only the total decides. Two ticked
// recipients, one with two phones and one with none, give a total of 2: the hint shows on entering
// the page, but Next is allowed.
bool CSMSRecipientsPage::CheckRecipients(bool loading) {
  auto& data = Data();
  data.total = 0;
  bool missing = false;
  if (data.source)
    for (const auto& r : data.source->Recipients()) {
      if (!r.Selected) continue;
      if (!r.Phones.empty())
        data.total += static_cast<LONG>(r.Phones.size());
      else if (loading)
        missing = true;
    }
  // The old hint is removed first, so it cannot outlast its cause.
  ui::CWnd* list = GetDlgItem(ids::kRecipients);
  ::HideInfoIcon(list);
  if (missing) {
    ::ShowInfoIcon(list, L"Informacja", L"Przynajmniej jeden zaznaczony odbiorca nie ma wybranego numeru telefonu.",
                 MB_ICONINFORMATION);
    return true;
  }
  // One phone among all the ticked recipients is enough to go on.
  if (data.total >= 1) return true;
  ::ShowInfoIcon(list, L"Informacja",
               L"Należy zaznaczyć przynajmniej jednego odbiorcę i wybrać dla niego numer telefonu do wysyłki.",
               MB_ICONINFORMATION);
  return false;
}

BOOL CSMSRecipientsPage::OnSetActive() {
  CheckRecipients(true);
  return CSMSCollectivelyPage::OnSetActive();
}

LRESULT CSMSRecipientsPage::OnWizardNext() {
  // In a wizard -1 keeps the current page and 0 goes on to the next.
  return CheckRecipients(false) ? 0 : -1;
}

// ---- content ---------------------------------------------------------------------

CSMSPreviewPage::CSMSPreviewPage()
    : CSMSCollectivelyPage(
          Page(ids::kPreviewPage,
               {{Kind::Static, IDC_STATIC, L"Szablon:"},
                {Kind::ComboBox, ids::kTemplate, L"", CBS_DROPDOWNLIST},
                {Kind::Button, ids::kAutotexts, L"Autoteksty"},
                {Kind::Tree, ids::kTagTree, L"", WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"Treść:"},
                {Kind::Edit, ids::kText, L"", ES_MULTILINE},
                {Kind::Button, ids::kFlash, L"Wiadomość typu flash", BS_AUTOCHECKBOX},
                {Kind::Button, ids::kDiacritics, L"Używaj polskich znaków", BS_AUTOCHECKBOX},
                {Kind::Static, ids::kCounter, L""},
                {Kind::Static, IDC_STATIC, L"Kategoria:"},
                {Kind::ComboBox, ids::kCategory, L"", CBS_DROPDOWNLIST},
                {Kind::Button, ids::kAddCategory, L"", WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"Uwagi:"},
                {Kind::Edit, ids::kRemarks, L"", ES_MULTILINE},
                {Kind::Button, ids::kScheduled, L"Określ termin wysyłki", BS_AUTOCHECKBOX},
                {Kind::DateEdit, ids::kDate, L"", 0, {}, false},
                {Kind::TimeEdit, ids::kTime, L"", 0, {}, false},
                {Kind::Static, IDC_STATIC,
                 L"* Rzeczywista liczba znaków wiadomości SMS może się różnić od podanej w przypadku użycia "
                 L"autotekstów."}}),
          L"Treść wiadomości SMS", L"Wprowadź treść wiadomości SMS lub wybierz szablon.") {
  MapControl(ids::kTemplate, CBN_SELCHANGE, [this] { LoadTemplate(); });
  MapControl(ids::kTagTree, TVN_SELCHANGED, [this] { PlaceTag(); });
  MapControl(ids::kAutotexts, BN_CLICKED, [this] {
    treeShown_ = !treeShown_;
    LayOut();
    if (auto* text = GetDlgItemAs<ui::CEdit>(ids::kText)) {
      text->SetFocus();
      // A selection from -1 to -1 removes the highlight, so a tag chosen next is inserted and does
      // not replace selected text.
      text->SetSel(-1, -1);
    }
  });
  MapControl(ids::kText, EN_CHANGE, [this] { UpdateCounter(); });
  // Allowing Polish letters can change how the text is counted, so the counter follows this box as
  // well as the text.
  MapControl(ids::kDiacritics, BN_CLICKED, [this] { UpdateCounter(); });
  // The date and time fields start hidden and appear only while the box is ticked; the values in
  // them are kept.
  MapControl(ids::kScheduled, BN_CLICKED, [this] {
    const int show = Ticked(this, ids::kScheduled) ? SW_SHOW : SW_HIDE;
    GetDlgItem(ids::kDate)->ShowWindow(show);
    GetDlgItem(ids::kTime)->ShowWindow(show);
  });
}

BOOL CSMSPreviewPage::OnInitDialog() {
  BOOL r = CSMSCollectivelyPage::OnInitDialog();
  tree_.SubclassDlgItem(ids::kTagTree, this);
  // The tree offers the tags that belong to this kind of recipients.
  tree_.FillTree(1, Data().Kind());
  // The add button makes a category in the host's dictionary and offers it.
  addCategory_.SubclassDlgItem(ids::kAddCategory, this);
  // The message is sent, not posted, so the structure on the stack and the factory pointer are
  // still valid while the button reads them.
  BRO_ADDBTN_INFO info;
  info.hwndCombo = GetDlgItem(ids::kCategory)->GetSafeHwnd();
  info.clsid = CLSID_HostSmsCategories;
  ComPtr<IUnknown> factory = CRtInstance::GetDataFactory();
  info.provider = factory.get();
  addCategory_.SendMessage(BRO_ADDBTN_BIND, 0, reinterpret_cast<LPARAM>(&info));
  CPtxDataExchange dx(this, false);
  FillSmsCategoryCombo(dx, ids::kCategory);
  FillSmsTemplateCombo(dx, ids::kTemplate, Data().Kind());
  if (auto* c = GetDlgItemAs<ui::CComboBox>(ids::kCategory)) c->SetCurSel(0);
  // Selecting an entry from code raises no change notification, so LoadTemplate does not run here
  // and the page starts without a template.
  if (auto* t = GetDlgItemAs<ui::CComboBox>(ids::kTemplate)) t->SetCurSel(0);
  const DATE now = SmsNow();
  if (auto* d = GetDlgItemAs<ui::CDateEdit>(ids::kDate)) d->SetDate(now);
  com::DateParts parts;
  // The time field counts minutes since midnight: 14:35 becomes 14 * 60 + 35 = 875.
  if (auto* t = GetDlgItemAs<ui::CTimeEdit>(ids::kTime); t && com::parts_from_date(now, &parts))
    t->SetTime(parts.hour * 60 + parts.minute);
  try {
    SmsLimits limits;
    limits.LoadAccountState();
    limits.SelectTariff(0);
    // When the tariff does not allow Polish letters the box is disabled and a hint gives the
    // reason. If the account state cannot be read, the exception is swallowed and the box stays
    // available.
    if (!limits.TariffAllowsDiacritics()) {
      GetDlgItem(ids::kDiacritics)->EnableWindow(FALSE);
      ::ShowInfoIcon(GetDlgItem(ids::kDiacritics), L"Informacja",
                   L"Wysyłanie wiadomości zawierających polskie znaki jest dostępne wyłącznie w ramach taryfy PRO.",
                   MB_ICONINFORMATION);
    }
  } catch (const com::com_error&) {
  }
  // The earlier steps do not fill in the counter by themselves, so it gets its first value here.
  UpdateCounter();
  return r;
}

void CSMSPreviewPage::PlaceTag() {
  const CCrmTagNode* node = tree_.GetNode(tree_.GetSelectedItem());
  // Selecting a branch of the tree that is no tag inserts nothing.
  if (!node || !node->IsTag()) return;
  auto* text = GetDlgItemAs<ui::CEdit>(ids::kText);
  if (!text) return;
  // The tag goes in at the caret or replaces the selected text; TRUE lets the user undo it.
  text->ReplaceSel(com::from_utf8(CCrmTags::Tag2FullString(node->GetTag())), TRUE);
  UpdateCounter();
  // Selecting in the tree has moved the focus there, so it is given back to the text for further
  // typing.
  text->SetFocus();
}

BOOL CSMSPreviewPage::PreTranslateMessage(MSG* msg) {
  // Ctrl+Q jumps to the message text; a negative key state means that Ctrl is held down. TRUE
  // stops the key from being handled any further.
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == 'Q' && ui::GetKeyState(VK_CONTROL) < 0) {
    if (auto* text = GetDlgItemAs<ui::CEdit>(ids::kText)) {
      text->SetFocus();
      text->SetSel(-1, -1);
    }
    return TRUE;
  }
  return CSMSCollectivelyPage::PreTranslateMessage(msg);
}

// Shares the width between the tag tree and the text. The left edge is 96, and the 107 taken off
// the width is that 96 plus 11 on the right.
void CSMSPreviewPage::LayOut() {
  ui::CWnd* text = GetDlgItem(ids::kText);
  if (!text) return;
  RECT client{}, edit{};
  GetClientRect(&client);
  text->GetWindowRect(&edit);
  tree_.ShowWindow(treeShown_ ? SW_SHOW : SW_HIDE);
  if (treeShown_) {
    tree_.MoveWindow(96, edit.top, treeWidth_, edit.Height());
    // With a client width of 600 and a tree of 150, the text starts at 246 and is 343 wide, ending
    // at 589. Without the tree it starts at 96, is 493 wide and ends at the same place.
    text->MoveWindow(96 + treeWidth_, edit.top, client.Width() - treeWidth_ - 107, edit.Height());
  } else {
    text->MoveWindow(96, edit.top, client.Width() - 107, edit.Height());
  }
}

// Shows the used characters of the last part and the number of parts, each against its limit. A
// last part of 12 characters, 153 per part, 2 parts and a limit of 6 would read "12/153 [2/6]*".
// If the account state cannot be read, the old text stays.
void CSMSPreviewPage::UpdateCounter() {
  try {
    SmsLimits limits;
    limits.LoadAccountState();
    limits.SelectTariff(0);
    // The box is heeded only where the tariff allows Polish letters; otherwise the limits keep
    // their own setting.
    if (limits.TariffAllowsDiacritics()) limits.SetDiacritics(Ticked(this, ids::kDiacritics));
    std::string narrow;
    ToSmsText(GetDlgItemText(ids::kText), &narrow);
    // Counting works on the letters that will really be sent, so Polish ones are replaced first
    // when they are not in use.
    if (!limits.DiacriticsInUse()) FlattenPolishLetters(narrow);
    const SmsParts p = limits.CountParts(narrow);
    SetDlgItemText(ids::kCounter, std::to_wstring(p.last) + L"/" + std::to_wstring(limits.CharsPerPart()) + L" [" +
                                      std::to_wstring(p.parts) + L"/" + std::to_wstring(limits.PartLimit()) + L"]*");
  } catch (const com::com_error&) {
  }
}

void CSMSPreviewPage::LoadTemplate() {
  auto& data = Data();
  auto* combo = GetDlgItemAs<ui::CComboBox>(ids::kTemplate);
  const int sel = combo ? combo->GetCurSel() : -1;
  // No selection is treated like the entry that stands for no template.
  const LONG id = sel >= 0 ? static_cast<LONG>(combo->GetItemData(sel)) : kNoId;
  ComPtr<ISMSTemplate> loaded;
  if (id != kNoId) {
    ComPtr<IPtxItem> item;
    ComPtr<IUnknown> factory = CRtInstance::GetDataFactory().query<IUnknown>();
    if (SUCCEEDED(CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void())) &&
        SUCCEEDED(item->Load(factory.get(), Variant(int32_t{id}))))
      loaded = item.query<ISMSTemplate>();
    else
      com::take_error_description();
  }
  if (!loaded) {
    // The controls keep what the user has typed; only the link to a stored template and the
    // suggested name are dropped, and StoreContent then makes a new template.
    data.tmpl = nullptr;
    data.newTemplateName.clear();
    UpdateCounter();
    return;
  }
  auto rs = FirstDataSet(loaded.get());
  auto f = rs->Fields();
  SetDlgItemText(ids::kText, TextOf(Variant(f->Item(L"smstt_Content")->Value())));
  CheckDlgButton(ids::kFlash, Variant(f->Item(L"smstt_Flash")->Value()).to_bool() ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(ids::kDiacritics,
                 Variant(f->Item(L"smstt_Diacritics")->Value()).to_bool() ? BST_CHECKED : BST_UNCHECKED);
  const Variant category(f->Item(L"smstt_CategoryId")->Value());
  if (auto* c = GetDlgItemAs<ui::CComboBox>(ids::kCategory)) {
    // Falls back to the first entry when the template has no category or one that the list does
    // not hold.
    int found = 0;
    if (category.vt == VT_I4)
      for (int i = 0; i < c->GetCount(); ++i)
        if (static_cast<LONG>(c->GetItemData(i)) == category.lVal) found = i;
    c->SetCurSel(found);
  }
  const Variant remarks(f->Item(L"smstt_Remarks")->Value());
  // Remarks may be null in the record; anything but a text shows as empty.
  SetDlgItemText(ids::kRemarks, remarks.vt == VT_BSTR ? remarks.to_wstring() : L"");
  data.tmpl = loaded;
  // Suggests a name for a copy: a template called "Oferta" gives "Oferta (1)". The summary page
  // offers it for editing.
  data.newTemplateName = combo->GetLBText(sel) + L" (1)";
  // Setting the box from code raises no click, so the counter has to be brought up to date once
  // all the controls are filled.
  UpdateCounter();
}

// Writes the controls into the template in memory and the send time into the wizard's data.
// Nothing is saved here: the summary page compares this object with its stored form, and the
// generation page saves it if asked.
void CSMSPreviewPage::StoreContent() {
  auto& data = Data();
  auto* combo = GetDlgItemAs<ui::CComboBox>(ids::kTemplate);
  // Index 0 is the entry for no template, so both it and a missing selection lead to a new object.
  const bool none = !combo || combo->GetCurSel() <= 0;
  if (none || !data.tmpl) {
    // "(brak)", or a stored template that could not be loaded: a new one.
    ComPtr<IPtxItem> item;
    com::throw_if_failed(CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
    ComPtr<IUnknown> factory = CRtInstance::GetDataFactory().query<IUnknown>();
    // New gives the object its record with no id yet, which is how the summary page recognises a
    // template that was never stored.
    com::throw_if_failed(item->New(factory.get(), Variant::null()));
    data.tmpl = item.query<ISMSTemplate>();
  }
  auto rs = FirstDataSet(data.tmpl.get());
  if (!rs) return;
  auto f = rs->Fields();
  f->Item(L"smstt_Content")->Value(Variant(GetDlgItemText(ids::kText)));
  f->Item(L"smstt_Flash")->Value(Variant(Ticked(this, ids::kFlash)));
  f->Item(L"smstt_Diacritics")->Value(Variant(Ticked(this, ids::kDiacritics)));
  LONG category = kNoId;
  if (auto* c = GetDlgItemAs<ui::CComboBox>(ids::kCategory); c && c->GetCurSel() >= 0)
    category = static_cast<LONG>(c->GetItemData(c->GetCurSel()));
  // The marker for no category is an internal value and must not reach the record, so it is
  // written as null.
  f->Item(L"smstt_CategoryId")->Value(category == kNoId ? Variant::null() : Variant(int32_t{category}));
  // No remarks stay NULL, as a stored template without them holds.
  const std::wstring remarks = GetDlgItemText(ids::kRemarks);
  f->Item(L"smstt_Remarks")->Value(remarks.empty() ? Variant::null() : Variant(remarks));
  data.scheduled = Ticked(this, ids::kScheduled);
  if (data.scheduled) {
    DATE day = 0;
    LONG minutes = 0;
    if (auto* d = GetDlgItemAs<ui::CDateEdit>(ids::kDate)) d->GetDate(day);
    if (auto* t = GetDlgItemAs<ui::CTimeEdit>(ids::kTime)) t->GetTime(minutes);
    com::DateParts p;
    DATE at = 0;
    // The day comes from one field and the minutes from the other: 875 gives 875 / 60 = 14 and 875
    // % 60 = 35, so the time is 14:35:00 on that day.
    if (com::parts_from_date(day, &p) && com::date_from_parts(p.year, p.month, p.day, minutes / 60, minutes % 60, 0, &at))
      data.scheduledSend = at;
  }
}

BOOL CSMSPreviewPage::OnSetActive() {
  // The summary page renames this button, so its usual caption is put back when the user returns.
  GetSheet()->GetDlgItem(ID_WIZNEXT)->SetWindowText(L"Dalej >");
  LayOut();
  UpdateCounter();
  return CSMSCollectivelyPage::OnSetActive();
}

LRESULT CSMSPreviewPage::OnWizardNext() {
  // The text is required, and the check comes before StoreContent, so an empty text does not
  // overwrite the template's content.
  if (GetDlgItemText(ids::kText).empty()) {
    Tell(L"Zawartość SMS nie może być pusta.", GetDlgItem(ids::kText));
    return -1;
  }
  StoreContent();
  return 0;
}

// Going back stores nothing; the controls keep their contents, and the next move forward writes
// them.
LRESULT CSMSPreviewPage::OnWizardBack() { return 0; }

// ---- summary -----------------------------------------------------------------------

CSMSSummaryPage::CSMSSummaryPage()
    : CSMSCollectivelyPage(Page(ids::kSummaryPage,
                                {{Kind::Static, IDC_STATIC, L"Wygenerowane wiadomości umieść w:"},
                                 {Kind::Button, ids::kToDrafts, L"Wiadomościach roboczych", BS_AUTORADIOBUTTON | WS_GROUP},
                                 {Kind::Button, ids::kToOutbox, L"Skrzynce nadawczej", BS_AUTORADIOBUTTON},
                                 {Kind::Static, ids::kGroupLabel, L""},
                                 {Kind::Button, ids::kDontSave, L"Nie zapisuj zmian", BS_AUTORADIOBUTTON | WS_GROUP},
                                 {Kind::Button, ids::kSaveNew, L"Zapisz jako nowy szablon o nazwie:", BS_AUTORADIOBUTTON},
                                 {Kind::Edit, ids::kNewName, L""},
                                 {Kind::Button, ids::kOverwrite, L"Nadpisz wybrany szablon", BS_AUTORADIOBUTTON}}),
                           L"Podsumowanie", L"Naciśnij Generuj, aby utworzyć nowe wiadomości SMS.") {
  // Ties a radio button to a right that is checked when the user picks it. On refusal the choice
  // goes to the fallback, which is one of the two options offered without a check: drafts, or not
  // saving.
  auto guard = [this](UINT radio, LONG right, UINT fallback) {
    MapControl(radio, BN_CLICKED, [this, radio, right, fallback] {
      if (!Ticked(this, radio) || HasRight(right, GetDlgItem(radio))) return;
      CheckDlgButton(radio, BST_UNCHECKED);
      CheckDlgButton(fallback, BST_CHECKED);
    });
  };
  guard(ids::kToOutbox, kRightOutbox, ids::kToDrafts);
  guard(ids::kSaveNew, kRightNewTemplate, ids::kDontSave);
  guard(ids::kOverwrite, kRightOverwrite, ids::kDontSave);
}

BOOL CSMSSummaryPage::OnInitDialog() {
  BOOL r = CSMSCollectivelyPage::OnInitDialog();
  // The defaults are the two options that need no right.
  CheckDlgButton(ids::kToDrafts, BST_CHECKED);
  CheckDlgButton(ids::kDontSave, BST_CHECKED);
  return r;
}

void CSMSSummaryPage::ShowGroup(bool show) {
  // The overwrite button is shown along with the rest, so a caller that does not want it must hide
  // it after this call.
  for (UINT id : {ids::kGroupLabel, ids::kSaveNew, ids::kOverwrite, ids::kDontSave, ids::kNewName})
    GetDlgItem(id)->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Sets both flags together, so at most one of them is on and SaveCollectiveTemplate gets a clear
// order.
void CSMSSummaryPage::ApplyRadios() {
  auto& data = Data();
  if (Ticked(this, ids::kSaveNew)) {
    data.saveAsNewTemplate = true, data.overwriteTemplate = false;
  } else if (Ticked(this, ids::kOverwrite)) {
    data.saveAsNewTemplate = false, data.overwriteTemplate = true;
  } else if (Ticked(this, ids::kDontSave)) {
    data.saveAsNewTemplate = data.overwriteTemplate = false;
  }
}

// Decides which saving options apply and copies the page into the data. It runs with saving false
// on entering the page and true on leaving it in either direction; only on entering is the name
// field filled from the data. There are three cases: a template never stored, a stored one that
// was changed, and a stored one left as it was.
void CSMSSummaryPage::PrepareTemplateSaving(bool saving) {
  auto& data = Data();
  if (Ticked(this, ids::kToDrafts))
    data.target = kCollectiveToDrafts;
  else if (Ticked(this, ids::kToOutbox))
    data.target = kCollectiveToOutbox;
  // The name typed, when the edit offers one.
  if (saving && GetDlgItem(ids::kNewName)->IsWindowVisible()) data.newTemplateName = GetDlgItemText(ids::kNewName);
  Variant id;
  if (auto pdata = data.tmpl.query<IPtxData>()) pdata->GetId(&id);
  // Without an id there is no stored template to replace, so only saving as new or not saving is
  // offered.
  if (id.is_empty_or_null()) {
    ShowGroup(true);
    ApplyRadios();
    SetDlgItemText(ids::kGroupLabel, L"Zapis wiadomości zbiorczej jako szablon:");
    GetDlgItem(ids::kOverwrite)->ShowWindow(SW_HIDE);
    if (!saving) SetDlgItemText(ids::kNewName, data.newTemplateName);
    return;
  }
  // The comparison loads the stored template each time, so changes made since the last visit to
  // the page are noticed. It throws if the stored one cannot be loaded.
  if (id.vt == VT_I4 && data.TemplateDiffers(id.lVal)) {
    ShowGroup(true);
    ApplyRadios();
    auto rs = FirstDataSet(data.tmpl.get());
    std::wstring name;
    if (rs) {
      // The stored name, not a name typed for a copy.
      auto stored = CRtInstance::GetConnection()->Execute(L"SELECT smstt_Name FROM sms_Templates WHERE smstt_Id = ?",
                                                          {Variant(int32_t{id.lVal})});
      if (stored && !stored->EndOfFile()) name = TextOf(Variant(stored->Fields()->Item(LONG{0})->Value()));
    }
    SetDlgItemText(ids::kGroupLabel, L"Wykryto zmiany w treści szablonu " + name + L":");
    if (!saving) SetDlgItemText(ids::kNewName, data.newTemplateName);
    return;
  }
  // An unchanged template has nothing to save, so both flags are cleared whatever the hidden radio
  // buttons say.
  ShowGroup(false);
  data.saveAsNewTemplate = data.overwriteTemplate = false;
}

BOOL CSMSSummaryPage::OnSetActive() {
  // The next page starts generating at once, and the caption of the Next button says so.
  GetSheet()->GetDlgItem(ID_WIZNEXT)->SetWindowText(L"Generuj");
  PrepareTemplateSaving(false);
  return CSMSCollectivelyPage::OnSetActive();
}

LRESULT CSMSSummaryPage::OnWizardNext() {
  // Runs before the check, because it brings saveAsNewTemplate up to date with the radio buttons.
  PrepareTemplateSaving(true);
  if (Data().saveAsNewTemplate && GetDlgItemText(ids::kNewName).empty()) {
    Tell(L"Pole nazwa jest wymagane.\nNależy podać nazwę szablonu SMS.", GetDlgItem(ids::kNewName));
    return -1;
  }
  return 0;
}

LRESULT CSMSSummaryPage::OnWizardBack() {
  // Keeps the typed name and the chosen options for the user's return to this page.
  PrepareTemplateSaving(true);
  return 0;
}

// ---- generation ------------------------------------------------------------------------

CSMSGeneratePage::CSMSGeneratePage()
    : CSMSCollectivelyPage(Page(ids::kGeneratePage,
                                {{Kind::Edit, ids::kReport, L"", ES_MULTILINE | ES_READONLY},
                                 {Kind::Progress, ids::kProgress},
                                 {Kind::Button, ids::kOpenList, L"", BS_AUTOCHECKBOX}}),
                           L"Generowanie wiadomości SMS", L"Trwa generowanie wiadomości SMS.") {
  // The right is checked only on ticking; taking the tick away needs none.
  MapControl(ids::kOpenList, BN_CLICKED, [this] {
    if (Ticked(this, ids::kOpenList)) CheckListRight();
  });
  // The worker's requests, handled here on the user-interface thread.
  MapMessage(kGenerateOne, [this](WPARAM w, LPARAM) -> LRESULT {
    auto* request = reinterpret_cast<GenerateRequest*>(w);
    // Runs on the thread that created the template and made its changes, so the worker does not
    // call these objects itself. The worker waits until outcome is filled in.
    request->outcome = GenerateCollectiveMessage(Data(), *request->recipient, *request->phone);
    return 0;
  });
  // The report and the result text both belong to the waiting worker, so they stay valid, and the
  // report does not change while it is read.
  MapMessage(kMakeSummary, [](WPARAM w, LPARAM l) -> LRESULT {
    *reinterpret_cast<std::wstring*>(l) =
        reinterpret_cast<const CSMSCollectiveReport*>(w)->Summary(&CurrentSmsMaxLength);
    return 0;
  });
}

CSMSGeneratePage::~CSMSGeneratePage() {
  // Destroying a std::thread that is still joinable ends the program, so the worker has to be
  // joined first.
  if (worker_.joinable()) worker_.join();
}

BOOL CSMSGeneratePage::OnInitDialog() {
  BOOL r = CSMSCollectivelyPage::OnInitDialog();
  if (ui::CWnd* bar = GetDlgItem(ids::kProgress)) {
    // One step per message: the total counted on the recipients page is the upper end, so the bar
    // is full once every phone has been dealt with.
    bar->SendMessage(PBM_SETRANGE32, 0, Data().total);
    bar->SendMessage(PBM_SETSTEP, 1, 0);
  }
  return r;
}

BOOL CSMSGeneratePage::OnSetActive() {
  BOOL r = CSMSCollectivelyPage::OnSetActive();
  // The generation must run once only, so a further activation of the page does nothing more.
  if (started_) return r;
  started_ = true;
  auto& data = Data();
  const std::wstring name = data.newTemplateName;
  // Done before the worker starts, because saving as new replaces data.tmpl. A failure is only
  // noted for the summary and does not stop the messages.
  const std::wstring reason = SaveCollectiveTemplate(data);
  if (!reason.empty()) report_.TemplateNotSaved(name, reason);
  SetDlgItemText(ids::kOpenList, data.target == kCollectiveToDrafts ? L"Przejdź do wiadomości roboczych"
                                                                    : L"Przejdź do skrzynki nadawczej");
  // The generation cannot be broken off, so the button goes away.
  if (ui::CWnd* cancel = GetSheet()->GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
  // Posted after the base class has posted its own request, so it arrives later and Finish stays
  // disabled until the worker is done.
  GetSheet()->PostMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_DISABLEDFINISH);
  // All window handles are looked up here, on the user-interface thread, so the worker only sends
  // messages to them.
  worker_ = std::thread(&CSMSGeneratePage::Work, this, GetSafeHwnd(), GetSheet()->GetSafeHwnd(),
                        GetDlgItem(ids::kReport)->GetSafeHwnd(), GetDlgItem(ids::kProgress)->GetSafeHwnd());
  return r;
}

// Runs on the worker thread and connects the channel to the windows. Each call waits for the
// user-interface thread, so the steps keep their order, and that thread can handle its other
// messages in between.
void CSMSGeneratePage::Work(HWND page, HWND sheet, HWND report, HWND bar) {
  CollectiveChannel c;
  c.generate = [page](const SmsRecipientData& r, const SmsPhoneEntry& p) {
    // The pointers lead to the recipient and phone of the running loop, which waits here, so they
    // stay valid until the answer is back.
    GenerateRequest request{&r, &p, {}};
    ::SendMessage(page, kGenerateOne, reinterpret_cast<WPARAM>(&request), 0);
    return request.outcome;
  };
  c.append = [report](const std::wstring& line) {
    ::SendMessage(report, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
  };
  c.step = [bar] { ::SendMessage(bar, PBM_STEPIT, 0, 0); };
  c.summary = [page](const CSMSCollectiveReport& r) {
    std::wstring text;
    ::SendMessage(page, kMakeSummary, reinterpret_cast<WPARAM>(&r), reinterpret_cast<LPARAM>(&text));
    return text;
  };
  // Only this thread writes report_ from here on. The page reads it while making the summary, when
  // this thread is waiting.
  RunCollectiveGeneration(Data(), report_, c);
  ::SendMessage(sheet, PSM_SETHEADERSUBTITLE, 3, reinterpret_cast<LPARAM>(L"Podsumowanie wygenerowanych wiadomości SMS."));
  // Set before Finish is enabled, so a click on the button finds the flag already true.
  finished_ = true;
  ::PostMessage(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_FINISH);
}

// Decides whether the user may open the list that the messages went to, and takes the tick away if
// not. It depends on the host which of two ways is used: a plain check of a right, or a lookup of
// the module and the user's profile.
void CSMSGeneratePage::CheckListRight() {
  auto& data = Data();
  ui::CWnd* box = GetDlgItem(ids::kOpenList);
  auto untick = [&] { CheckDlgButton(ids::kOpenList, BST_UNCHECKED); };
  ComPtr<IPtxInstance> instance = CRtInstance::GetInstance();
  auto bypass = instance ? instance.query<IHostRightsBypass>() : ComPtr<IHostRightsBypass>();
  // A host without this interface gets the plain check, and the host tells the user about a
  // refusal itself.
  if (!bypass) {
    if (!HasRight(data.target == kCollectiveToDrafts ? kRightDrafts : kRightOutboxList, box)) untick();
    return;
  }
  const CLSID service = data.target == kCollectiveToDrafts ? CLSID_CoSMSDraftsSvc : CLSID_CoSMSOutboxSvc;
  ComPtr<IUnknown> window;
  // Stays 0 if the window object or its module interface cannot be had, which is then treated as a
  // module that is not there.
  LONG module = 0;
  if (SUCCEEDED(bypass->CreateWindowObject(service, window.put())) && window)
    if (auto m = window.query<IHostModuleWindow>()) m->GetModuleId(&module);
  if (module <= 0) {
    Tell(L"Bieżąca kompozycja nie zawiera odpowiedniego komponentu", box);
    untick();
    return;
  }
  LONG user = 0;
  if (auto info = instance.query<IHostUserInfo>()) info->GetUserId(&user);
  try {
    auto rs = CRtInstance::GetConnection()->Execute(
        L"SELECT COUNT(*) FROM ui_ModulProfil WHERE uip_IdModulu = ? AND uip_IdUzytkownika = ?",
        {Variant(int32_t{module}), Variant(int32_t{user})});
    // No matching row means that the tick may stay. A row, or a query that fails, leads on to the
    // refusal below.
    if (Variant(rs->Fields()->Item(LONG{0})->Value()).to_long() == 0) return;
  } catch (const com::com_error&) {
  }
  Tell(L"Brak uprawnień do uruchomienia wybranego modułu", box);
  untick();
}

BOOL CSMSGeneratePage::OnWizardFinish() {
  // FALSE keeps the wizard open as long as the worker is still running.
  if (!finished_) return FALSE;
  Data().openList = Ticked(this, ids::kOpenList);
  return TRUE;
}

// ---- the sheet ----------------------------------------------------------------------------

CSMSSendCollectivelySheet::CSMSSendCollectivelySheet(const std::vector<LONG>& ids, LONG kind)
    : data_(std::make_unique<CSMSSendCollectivelyData>(ids, kind)) {
  // The order of these calls is the order of the pages and fixes their indexes; the worker refers
  // to the generation page by index 3 when it sets the subtitle.
  AddPage(&recipients_);
  AddPage(&preview_);
  AddPage(&summary_);
  AddPage(&generate_);
  SetWizardMode();
}

CSMSSendCollectivelySheet::~CSMSSendCollectivelySheet() = default;

// Gives the target the messages went to, or 0 when the list is not to be opened.
LONG CSMSSendCollectivelySheet::GetListToOpen() const {
  if (!data_->openList) return 0;
  return data_->target == kCollectiveToDrafts || data_->target == kCollectiveToOutbox ? data_->target : 0;
}

INT_PTR RunSmsCollectiveWizard(const std::vector<LONG>& ids, LONG kind, LONG* listToOpen) {
  // Cleared first, so the caller finds 0 after an exception or a cancelled wizard as well.
  if (listToOpen) *listToOpen = 0;
  // A wrong kind is refused here, before any window or source is made.
  if (kind < 1 || kind > 6)
    com::throw_error(E_INVALIDARG, L"Nieprawidłowy rodzaj odbiorców: " + std::to_wstring(kind) + L".");
  CSMSSendCollectivelySheet sheet(ids, kind);
  const INT_PTR result = sheet.DoModal();
  // Only a finished wizard names a list; every other result leaves the 0.
  if (result == ID_WIZFINISH && listToOpen) *listToOpen = sheet.GetListToOpen();
  return result;
}

// Registers the wizard through a function pointer, so the code that opens it does not have to call
// it by name. It has to run before the wizard is first asked for.
void UseSmsCollective() { SetSmsCollectiveWizard(&RunSmsCollectiveWizard); }

}  // namespace nimbex
