/*
 * Shows the SMS templates in a selection window from which they can also be added, edited, viewed
 * and copied. The list object creates the dialog and passes itself in; the dialog asks it for the
 * object type that narrows the rows and for the instance used by rights checks and template calls.
 * A command from a link, the menu or a key takes one path: check the right, make a template object
 * with its type set, fill it, open its window. Add, edit and copy then update the grid if the
 * window call returned S_OK.
 */
#include "nimbex/sms/templates/lookup.h"

#include "base/object/rights.h"
#include "nimbex/sms/templates/choices.h"
#include "nimbex/sms/templates/template.h"
#include "nimbex/sync/classes.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/grid_format.h"
#include "varimo/messages.h"

namespace nimbex {

using com::ComPtr;
using com::Variant;
using ::ui::Kind;
namespace l = smslookup;

namespace {

constexpr COLORREF kColour = 0xFF000000;
constexpr UINT kF3 = 0x72, kF4 = 0x73;
constexpr wchar_t kLookupTypeNames[] =
    L"E0\tDowolny\n1\tKlient\n2\tPracownik\n3\tInstytucja\n4\tWspólnik\n5\tNależność\n6\tDokument\n";

CBroColInfo Column(LONG id, const wchar_t* expression, const wchar_t* header, LONG width, LONG kind,
                   const wchar_t* format, LONG table) {
  CBroColInfo c{};
  // Column 1 is the template's key. It stays in the set but hidden, and CurrentId reads the row's
  // id by that column name.
  c.bAvailable = id == 1 ? 0 : 1;
  c.bReadOnly = 1;
  c.nKind = kind;
  c.lpszExpression = expression;
  c.lpszCaption = header;
  c.lpszHeader = header;
  c.nWidth = width;
  c.lpszFormat = format;
  // Refers to an id in kTables: 1 for the category name, 0 for the template's own columns.
  c.nTableId = table;
  c.bShown = id == 1 ? 0 : 1;
  c.nColumnId = id;
  if (kind == bftBool) {
    c.lpszControl = L"cx=15\ncy=15\nval=0\n1";
    c.nControlId = 46;
    c.nAlign = 1;
  }
  for (auto& clr : c.clrColors) clr = kColour;
  return c;
}

const CBroColInfo kColumns[] = {
    Column(1, L"smstt_Id", L"smstt_Id", 0, bftText, nullptr, 0),
    Column(2, L"smstt_Type", L"Typ obiektu", 20, bftEnum, kLookupTypeNames, 0),
    Column(3, L"smstt_Name", L"Nazwa", 20, bftText, nullptr, 0),
    Column(4, L"smstt_Flash", L"Flash", 15, bftBool, szFormatBoolYesNo, 0),
    Column(5, L"slks_CategoryName", L"Kategoria", 30, bftText, nullptr, 1),
    Column(6, L"smstt_Content", L"Treść", 20, bftText, nullptr, 0),
};

// Templates without a category are listed too: the category is an outer join.
const CBroTableInfo kTables[] = {
    {0, 0, 0, L"SMSTemplateLookup", L"sms_Templates", L"smstt_Id", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"Categories", L"sl_KategorieSMS", L"slks_Id", L"smstt_CategoryId", nullptr, 1, 0, nullptr},
};

CBroListInfo ListInfo() {
  CBroListInfo info{};
  info.nSortAscending = 1;
  info.nRowHeight = 18;
  info.nHeaderHeight = 18;
  info.nRowHeaderWidth = 15;
  info.lpszTitle = L"Szablony wiadomości SMS";
  info.clrColor1 = info.clrColor2 = kColour;
  info.lpszText1 = info.lpszText2 = info.lpszText3 = info.lpszText4 = L"";
  return info;
}

::ui::DialogTemplate LookupWindow() {
  ::ui::DialogTemplate t;
  t.caption = L"Szablony wiadomości SMS";
  t.rect = {0, 0, 376, 270};
  // RECT wants corners, the layout is written in sizes: at(7, 20, 362, 222) ends at 369, 242,
  // which leaves a margin of 7 in a window 376 wide.
  auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
  t.controls = {{Kind::Static, l::kStrip, L"", 0, at(0, 0, 1, 270)},
                {Kind::Hyperlink, l::kAdd, L"Dodaj", WS_TABSTOP, at(7, 7, 30, 8)},
                {Kind::Hyperlink, l::kEdit, L"Popraw", WS_TABSTOP, at(42, 7, 30, 8)},
                {Kind::Hyperlink, l::kShow, L"Pokaż", WS_TABSTOP, at(77, 7, 30, 8)},
                {Kind::Hyperlink, l::kDuplicate, L"Powiel", WS_TABSTOP, at(112, 7, 30, 8)},
                {Kind::Grid, l::kGrid, L"", WS_TABSTOP, at(7, 20, 362, 222)},
                {Kind::Button, static_cast<UINT>(IDOK), L"&Wybierz", BS_DEFPUSHBUTTON | WS_TABSTOP, at(209, 249, 50, 14)},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"&Anuluj", WS_TABSTOP, at(264, 249, 50, 14)},
                {Kind::Button, static_cast<UINT>(IDHELP), L"&Pomoc", WS_TABSTOP, at(319, 249, 50, 14)}};
  return t;
}

}  // namespace

// ---- window

CSMSTemplateLookupDlg::CSMSTemplateLookupDlg(CCoSMSTemplateLookup* lookup, ::ui::CWnd* parent)
    : CPtxLookupDlg(lookup, LookupWindow(), parent), list_(lookup) {
  SetGridControl(l::kGrid);
  SetColorWindowBkgnd(l::kStrip);
  SetFlxProfileSection(l::kSection);
  // The skin is optional: without a list, a host instance or a host that offers IPtxSkin, none is
  // set.
  if (lookup && lookup->GetPtxInstance()) {
    ComPtr<IUnknown> skin;
    if (SUCCEEDED(lookup->GetPtxInstance()->QueryInterface(IID_IPtxSkin, skin.put_void()))) SetSkin(skin.get());
  }
  GetContainer().SetTitle(L"Lista szablonów wiadomości SMS");
  // Links and menu entries share their ids but arrive differently: a link as an HLN_CLICKED
  // notification, a menu choice as a command from ShowContextMenu. Each action is therefore mapped
  // twice.
  MapControl(l::kAdd, HLN_CLICKED, [this] { OnAdd(); });
  MapControl(l::kEdit, HLN_CLICKED, [this] { OnEdit(); });
  MapControl(l::kShow, HLN_CLICKED, [this] { OnShow(); });
  MapControl(l::kDuplicate, HLN_CLICKED, [this] { OnDuplicate(); });
  MapCommand(l::kAdd, [this] { OnAdd(); });
  MapMessage(WM_CONTEXTMENU, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    // wParam is the window that was clicked. Clicks outside the grid, or before there is one, get
    // the default handling.
    if (!GetGrid() || !GetGrid()->Contains(reinterpret_cast<HWND>(wParam)))
      return DefWindowProc(WM_CONTEXTMENU, wParam, lParam);
    ShowContextMenu();
    return 0;
  });
  MapCommand(l::kEdit, [this] { OnEdit(); });
  MapCommand(l::kShow, [this] { OnShow(); });
  MapCommand(l::kDuplicate, [this] { OnDuplicate(); });
}

void CSMSTemplateLookupDlg::SetupGrid() {
  ComPtr<IUnknown> instance = list_ ? list_->GetInstance() : nullptr;
  const CBroListInfo info = ListInfo();
  // A failed configuration leaves here as an exception, not as a return code.
  com::throw_if_failed(GetContainer().SetConfig(&info, kColumns, static_cast<int>(std::size(kColumns)), kTables,
                                                static_cast<int>(std::size(kTables)), instance.get(), l::kSection));
}

std::wstring CSMSTemplateLookupDlg::GetExtraCondition() {
  // Type 0 is used both without a list and, through ObjectType, for a parameter that is not a
  // number.
  return SmsTemplateTypeCondition(list_ ? list_->ObjectType() : 0);
}

::ui::CMenu CSMSTemplateLookupDlg::MakeMenu() {
  ::ui::CMenu popup;
  popup.CreatePopupMenu();
  // The key names after the tab are only display text; PreTranslateMessage handles the keys, so
  // the two have to be changed together.
  popup.AppendMenu(MF_STRING, l::kAdd, L"&Dodaj\tInsert");
  popup.AppendMenu(MF_STRING, l::kEdit, L"P&opraw\tF4");
  popup.AppendMenu(MF_STRING, l::kShow, L"Po&każ\tF3");
  popup.AppendMenu(MF_STRING, l::kDuplicate, L"&Powiel\tCtrl+D");
  ::ui::CMenu menu;
  menu.CreateMenu();
  // The popup is moved into the outer menu and must not be used after this. The outer menu exists
  // so that ShowContextMenu can fetch the popup as submenu 0.
  menu.AppendMenu(MF_POPUP, std::move(popup), L"Lookup");
  return menu;
}

void CSMSTemplateLookupDlg::ShowContextMenu() {
  ::ui::CMenu menu = MakeMenu();
  ::ui::CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  // With TPM_RETURNCMD the choice is returned and no command is sent, hence the SendCommand below;
  // 0 means nothing was chosen. The popup belongs to the local menu, which has to live until
  // tracking ends.
  const UINT command = static_cast<UINT>(popup->TrackPopupMenu(TPM_RETURNCMD, 0, 0, this));
  if (command) SendCommand(command);
}

// Catches the shortcuts before the focused control receives them. TRUE ends the handling of the
// message, even when the command itself then does nothing for want of a right or a row.
BOOL CSMSTemplateLookupDlg::PreTranslateMessage(MSG* msg) {
  if (msg && msg->message == WM_KEYDOWN) {
    const UINT key = static_cast<UINT>(msg->wParam);
    const bool ctrl = ::ui::GetKeyState(VK_CONTROL) < 0, shift = ::ui::GetKeyState(VK_SHIFT) < 0,
               alt = ::ui::GetKeyState(VK_MENU) < 0;
    // With Shift or Alt held, the key goes on to the base class; a negative GetKeyState means the
    // key is down.
    if (!shift && !alt) {
      if (!ctrl && key == VK_INSERT) return OnAdd(), TRUE;
      if (!ctrl && key == kF4) return OnEdit(), TRUE;
      if (!ctrl && key == kF3) return OnShow(), TRUE;
      if (ctrl && key == 'D') return OnDuplicate(), TRUE;
    }
  }
  return CPtxLookupDlg::PreTranslateMessage(msg);
}

// Gives CheckOperationRight the window handle and reduces its result to yes or no; a refusal
// simply ends the command, with no call to Report.
bool CSMSTemplateLookupDlg::Allowed(LONG right) {
  ComPtr<IUnknown> instance = list_ ? list_->GetInstance() : nullptr;
  return SUCCEEDED(CheckOperationRight(instance.get(), right, GetSafeHwnd()));
}

bool CSMSTemplateLookupDlg::CurrentId(LONG* id) {
  Variant v;
  // Only a 32-bit integer is accepted, and the caller's id is left unchanged on false.
  if (!GetGrid() || !GetGrid()->GetCurrentRowValue(L"smstt_Id", &v) || v.vt != VT_I4) return false;
  *id = v.lVal;
  return true;
}

void CSMSTemplateLookupDlg::Report(HRESULT hr) {
  // The error description is fetched first, before the calls below could disturb it. The general
  // text for the code is used only when it is empty.
  std::wstring text = com::take_error_description();
  if (text.empty()) text = varimo::message_text(hr);
  ComPtr<IPtxInstance> host = list_ ? list_->GetPtxInstance() : nullptr;
  if (host) host->ShowMessage(com::Bstr(L"Błąd").get(), com::Bstr(text).get(), GetSafeHwnd());
  else MessageBox(text, L"Błąd", MB_OK | MB_ICONERROR);
}

ComPtr<IPtxItem> CSMSTemplateLookupDlg::MakeTemplate() {
  ComPtr<IPtxItem> item;
  if (FAILED(CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void())) || !item) {
    // This failure is not reported, so its description is fetched and dropped.
    com::take_error_description();
    return nullptr;
  }
  auto tpl = item.query<ISMSTemplate>();
  // Needs list_ to be set, which the four command handlers check beforehand. The type is set
  // before the caller runs New, Load or CopyAsNew.
  if (!tpl || FAILED(tpl->put_DialogTemplateType(list_->ObjectType()))) return nullptr;
  return item;
}

void CSMSTemplateLookupDlg::ShowNew(IPtxItem* item) {
  Variant id;
  ComPtr<IPtxData> data;
  // The quick way adds just the one row and needs an integer id and a grid; otherwise the whole
  // list is read again.
  if (SUCCEEDED(item->QueryInterface(IID_IPtxData, data.put_void())) && data && SUCCEEDED(data->GetId(&id)) &&
      id.vt == VT_I4 && GetGrid()) {
    GetGrid()->PostAdd(id);
    return;
  }
  Refresh();
}

void CSMSTemplateLookupDlg::OnAdd() {
  if (!list_ || !Allowed(l::kRightAdd)) return;
  ComPtr<IPtxItem> item = MakeTemplate();
  if (!item) return;
  ComPtr<IUnknown> instance = list_->GetInstance();
  HRESULT hr = item->New(instance.get(), Variant::null());
  if (FAILED(hr)) return Report(hr);
  auto view = item.query<IPtxItemView>();
  if (!view) return;
  hr = view->OpenView(static_cast<IPtxView*>(list_), instance.get());
  // A success code other than S_OK, such as S_FALSE, is neither reported nor added to the grid.
  if (hr == S_OK) ShowNew(item.get());
  else if (FAILED(hr)) Report(hr);
}

void CSMSTemplateLookupDlg::OpenFromRow(Step step, bool modal) {
  LONG id = 0;
  if (!CurrentId(&id)) return;
  ComPtr<IPtxItem> item = MakeTemplate();
  if (!item) return;
  ComPtr<IUnknown> instance = list_->GetInstance();
  // Load opens the row's own template, CopyAsNew a new one based on it; both start from the same
  // id.
  HRESULT hr = step == Step::Load ? item->Load(instance.get(), Variant(int32_t{id}))
                                  : item->CopyAsNew(instance.get(), Variant(int32_t{id}));
  if (FAILED(hr)) return Report(hr);
  auto view = item.query<IPtxItemView>();
  if (!view) return;
  // The list inherits from more than one COM interface, so the cast names the one whose IUnknown
  // acts as owner.
  IUnknown* owner = static_cast<IPtxView*>(list_);
  hr = modal ? view->ShowModalView(owner, instance.get()) : view->OpenView(owner, instance.get());
  if (FAILED(hr)) return Report(hr);
  // A modal window only shows the template, so the grid is left as it is.
  if (modal || hr != S_OK) return;
  // A copy has an id the grid does not yet hold, so its row is added; an edited template is
  // already listed and needs its values read again.
  if (step == Step::Copy) ShowNew(item.get());
  else Refresh();
}

void CSMSTemplateLookupDlg::OnEdit() {
  if (list_ && Allowed(l::kRightEdit)) OpenFromRow(Step::Load, false);
}

void CSMSTemplateLookupDlg::OnShow() {
  // Loads just as OnEdit does; the modal flag is what selects ShowModalView.
  if (list_ && Allowed(l::kRightShow)) OpenFromRow(Step::Load, true);
}

void CSMSTemplateLookupDlg::OnDuplicate() {
  // A duplicate is a new template, so the right to add is the one required.
  if (list_ && Allowed(l::kRightAdd)) OpenFromRow(Step::Copy, false);
}

// ---- list

HRESULT CCoSMSTemplateLookup::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // IUnknown is answered here with the same pointer every time, because COM compares objects by
  // it; other interfaces are left to the base class.
  if (riid == iid_of<ISMSTemplateLookup>() || riid == IID_IUnknown) {
    *ppv = static_cast<ISMSTemplateLookup*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxLookup::QueryInterface(riid, ppv);
}

LONG CCoSMSTemplateLookup::ObjectType() const {
  Variant type;
  // Converts a copy of the parameter, so a number held in another integer type is accepted too.
  if (FAILED(Variant(GetParameter()).change_type(VT_I4, &type))) return 0;
  return type.lVal;
}

int CCoSMSTemplateLookup::ShowDialog(::ui::CWnd* parent) {
  // The dialog keeps a plain pointer to this list, which is enough because it lives only until
  // DoModal returns.
  CSMSTemplateLookupDlg dlg(this, parent);
  return static_cast<int>(dlg.DoModal());
}

void CCoSMSTemplateLookup::FillResultRow(db::Recordset* row) {
  const Variant name(row->Fields()->Item(L"smstt_Name")->Value());
  SetResultName(name.is_empty_or_null() ? std::wstring() : name.to_wstring());
}

void UseSmsTemplateLookup() {
  // Registers a maker only; a list object is created when one is requested, with the outer object
  // passed through.
  ServeClass(CLSID_CoSMSTemplateLookup, [](IUnknown* outer, REFIID riid, void** ppv) -> HRESULT {
    return com::create_instance<CCoSMSTemplateLookup>(outer, riid, ppv);
  });
}

void CSMSTemplateLookupDlg::AddFlexConstraints() {
  CPtxLookupDlg::AddFlexConstraints();
  namespace f = ::ui;
  // Cleared first, so that a repeated call does not add the same controls twice. The grid then
  // takes up the extra size and the three buttons move with the lower right corner.
  flex_.Clear();
  flex_.Add(smslookup::kGrid, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDHELP)})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace nimbex
