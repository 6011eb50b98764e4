/*
 * Runs the recipient part of the SMS window: it fills the kind list, points the selection edit at
 * the host dictionary of the current kind, builds the command menu and carries out its commands.
 * One table with a row per kind supplies the texts and classes, and kind_ remembers which row the
 * edit is set up for. Install has to come first, then ConfigureSelection, because reading or
 * writing the recipient id depends on kind_. Opening records, the information window and adding a
 * phone run under com::guard, so exceptions become an HRESULT that ends in a message or a balloon.
 */
#include "nimbex/sms/editor/recipients.h"

#include "base/object/rights.h"
#include "host/itf/customtabs.h"
#include "host/itf/lookup.h"
#include "host/itf/payroll.h"
#include "host/itf/sync.h"
#include "host/itf/tags.h"
#include "host/tags/recipients.h"
#include "nimbex/sms/manager/listcmd.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/helpers.h"
#include "nimbex/sms/messages/sms.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/fillers.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using com::ComPtr;
using com::Variant;

namespace {

// `list` is the dictionary the edit searches, `record` the object that OpenRecord loads or
// creates, and `further` goes into the edit's second Init. `menu` is only compared with 7004 to
// decide on mnemonics.
struct KindInfo {
  LONG kind;
  const wchar_t* name;
  UINT menu;
  const wchar_t* addText;
  CLSID list, record, further;
  const wchar_t* notChosen;
};

// Rows stay in kind order without gaps: Info reads row kind - 1, so kind 3 is row 2. Kinds 5 and 6
// share one list class and are told apart by the address filter.
const KindInfo kKinds[] = {
    {1, L"Kontrahent", 7004, L"&Dodaj i wstaw kontrahenta", host::tags::CLSID_HostContractorList,
     host::sync::CLSID_Kontrahent, CLSID_HostContractorLookup,
     L"Nie wybrano kontrahenta.\nNależy najpierw wybrać kontrahenta"},
    {2, L"Pracownik", 10017, L"Dodaj i wstaw pracownika", CLSID_HostEmployeeSearch, CLSID_HostEmployee,
     CLSID_HostEmployeeSelection, L"Nie wybrano pracownika.\nNależy najpierw wybrać pracownika"},
    {3, L"Instytucja", 10016, L"Dodaj i wstaw instytucję", host::tags::CLSID_HostInstitutionList,
     host::tags::CLSID_HostPartyInstitution, make_guid("{EC5BB18A-3988-4A03-8C09-C4F5A95CAECF}"),
     L"Nie wybrano instytucji.\nNależy najpierw wybrać instytucję"},
    {4, L"Wspólnik", 16705, L"Dodaj i wstaw wspólnika", host::tags::CLSID_HostPartnerList,
     host::tags::CLSID_HostPartner, make_guid("{BEDC626F-C742-425F-9E69-D160B9266B00}"),
     L"Nie wybrano wspólnika.\nNależy najpierw wybrać wspólnika"},
    {5, L"Pracownik kontrahenta", 16712, L"Dodaj i wstaw pracownika kontrahenta", host::tags::CLSID_HostAddressEntryList,
     host::tags::CLSID_HostContactPerson, make_guid("{4490CE74-DFC4-4FAB-A63F-27FC4C8D8AC1}"),
     L"Nie wybrano pracownika kontrahenta.\nNależy najpierw wybrać pracownika kontrahenta"},
    {6, L"Personel", 16713, L"Dodaj i wstaw personel", host::tags::CLSID_HostAddressEntryList,
     host::tags::CLSID_HostUser, make_guid("{4490CE74-DFC4-4FAB-A63F-27FC4C8D8AC1}"),
     L"Nie wybrano personelu.\nNależy najpierw wybrać personel"},
};

// Null for a kind outside 1 to 6, including the 0 that kind_ holds before the first setup, so
// callers test the result.
const KindInfo* Info(LONG kind) { return kind >= 1 && kind <= 6 ? &kKinds[kind - 1] : nullptr; }

// Kinds whose edit holds an address-book entry id instead of a record id. Both the filter and the
// id conversions hang on this.
bool ChoosesEntries(LONG kind) { return kind == 5 || kind == 6; }

// Without a runtime instance the smallest LONG is returned, which cannot equal user 1, so the
// staff checks then refuse.
LONG SignedInUser() {
  LONG id = static_cast<LONG>(0x80000000u);
  if (auto instance = CRtInstance::GetInstance()) instance->GetIssuerId(&id);
  return id;
}

void Tell(const std::wstring& caption, const std::wstring& text, ui::CWnd* owner) {
  if (auto instance = CRtInstance::GetInstance())
    instance->ShowMessage(com::Bstr(caption).get(), com::Bstr(text).get(), owner ? owner->GetSafeHwnd() : nullptr);
}

// Throws instead of returning null, so the result can be used at once, but the call belongs inside
// com::guard.
ComPtr<db::Recordset> DataSetOf(IPtxItem* item, LONG n) {
  ComPtr<IPtxData> data;
  com::throw_if_failed(item->QueryInterface(IID_IPtxData, data.put_void()));
  ComPtr<IUnknown> unk;
  com::throw_if_failed(data->GetRecordset(n, unk.put()));
  ComPtr<db::Recordset> rs = unk.query<db::Recordset>();
  if (!rs) com::throw_error(E_NOINTERFACE, L"");
  return rs;
}

}  // namespace

// Never null, so a caller may look at the first character to detect an unknown kind, as
// CSMSDlg::OnLoadData does.
const wchar_t* RecipientKindName(LONG kind) {
  const KindInfo* k = Info(kind);
  return k ? k->name : L"";
}

// Stores only ids and references, since the dialog's controls are looked up later, in Install. The
// message and the editor must outlive this object.
CSMSRecipientControls::CSMSRecipientControls(CCoSMS& message, CPtxDialog& editor, UINT linkId, UINT kindListId,
                                             UINT editId)
    : edit_(std::make_unique<CBroSenseSubSMS>(*this)),
      link_(linkId),
      kinds_(kindListId),
      editId_(editId),
      message_(message),
      editor_(editor) {}

CSMSRecipientControls::~CSMSRecipientControls() {
  menu_.DestroyMenu();
  // The edit refers back to this object, so it goes while the other members still exist; left to
  // the implicit destruction it would be the last member to go.
  edit_.reset();
}

void CSMSRecipientControls::Install() {
  if (!edit_->IsWindow()) edit_->Install(editor_.GetDlgItem(editId_));
}

// Used when a message is loaded. A choice made in the list goes through CSMSDlg::KindChosen, which
// leaves the list alone because it already shows the new kind.
void CSMSRecipientControls::SetRecipientKind(LONG kind) {
  FillRecipientKinds(kind);
  ConfigureSelection(kind);
  SetRecipientMenu(kind);
}

void CSMSRecipientControls::FillRecipientKinds(LONG kind) {
  auto* list = editor_.GetDlgItemAs<ui::CItemListWnd>(kinds_);
  if (!list) return;
  list->ResetContent();
  const bool staff = message_.GetState() == PTX_STATE_LOADED || IsCrmAvailable();
  for (const KindInfo& k : kKinds) {
    // Kind 6 is the last row, so leaving it out does not shift the position of the others.
    if (k.kind == 6 && !staff) continue;
    const int at = list->AddString(k.name);
    list->SetItemData(at, static_cast<DWORD_PTR>(k.kind));
  }
  // Position is kind - 1. For kind 6 in a list of five entries the test is 5 < 5, so nothing is
  // selected; kind 0 also gives -1.
  list->SetCurSel(kind >= 1 && kind - 1 < list->GetCount() ? kind - 1 : -1);
}

LONG CSMSRecipientControls::SelectedKind() const {
  auto* list = editor_.GetDlgItemAs<ui::CItemListWnd>(kinds_);
  if (!list || list->GetCurSel() < 0) return 0;
  return static_cast<LONG>(list->GetItemData(list->GetCurSel()));
}

// Does nothing before Install, leaving kind_ as it was. The first setup keeps the edit's text, the
// same kind again keeps the chosen recipient, and a real change clears it.
void CSMSRecipientControls::ConfigureSelection(LONG kind) {
  if (!edit_->IsWindow()) return;
  if (kind_ != 0) {
    if (kind_ == kind) return;
    // The old id belongs to another dictionary and could name an unrelated record under the new
    // kind.
    edit_->SetText(Variant::null());
    edit_->SetWindowText(L"");
  }
  const KindInfo* k = Info(kind);
  if (!k) {
    kind_ = 0;
    return;
  }
  kind_ = kind;
  ComPtr<IUnknown> factory = CRtInstance::GetDataFactory();
  Variant filter;
  // The filter narrows the shared address-book list to the address type of this kind; the other
  // kinds pass an empty filter.
  if (ChoosesEntries(kind)) {
    ComPtr<IHostAddressFilter> f;
    com::throw_if_failed(CoCreateInstance(host::tags::CLSID_HostAddressFilter, nullptr, CLSCTX_ALL,
                                          iid_of<IHostAddressFilter>(), f.put_void()));
    f->SetAddressType(RecipientKindToAddressType(kind));
    filter = Variant(static_cast<IUnknown*>(f.get()));
  }
  edit_->Init(factory.get(), k->list, 20, filter, nullptr);
  // Staff records are opened only by the user 1.
  const CLSID record = kind == 6 && SignedInUser() != 1 ? GUID_NULL : k->record;
  edit_->Init(record, record, Variant(), record, Variant(), k->further, k->further);
}

// An unknown kind leaves the previous menu in place. The commands sit in a popup at position 0,
// which CSMSDlg fetches with GetSubMenu(0) to show under the link.
void CSMSRecipientControls::SetRecipientMenu(LONG kind) {
  const KindInfo* k = Info(kind);
  if (!k) return;
  const bool mnemonics = k->menu == 7004;
  ui::CMenu popup;
  popup.CreatePopupMenu();
  // The text after the tab is only displayed as a key hint; the menu does not bind the key.
  popup.AppendMenu(MF_STRING, kRecipientShowList, std::wstring(mnemonics ? L"Pokaż &listę" : L"Pokaż listę") + L"\tF2");
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING, kRecipientAdd, std::wstring(k->addText) + L"\tIns");
  popup.AppendMenu(MF_STRING, kRecipientEdit, std::wstring(mnemonics ? L"&Popraw" : L"Popraw") + L"\tF4");
  popup.AppendMenu(MF_STRING, kRecipientShow, std::wstring(mnemonics ? L"Po&każ" : L"Pokaż") + L"\tF3");
  // Matches the kinds that ShowInformator accepts.
  if (kind == 1 || kind == 2) {
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, kRecipientInformator,
                     std::wstring(mnemonics ? L"&Informator" : L"Informator") + L"\tCtrl+I");
  }
  menu_.CreateMenu();
  menu_.AppendMenu(MF_POPUP, std::move(popup), L"Dla");
}

LONG CSMSRecipientControls::GetAddressType() const { return RecipientKindToAddressType(kind_); }

Variant CSMSRecipientControls::GetRecipientId() const {
  Variant id = edit_->GetId();
  if (ChoosesEntries(kind_)) return CBroSenseSub::AdrId2KhId(id);
  return id;
}

// Converts by kind_, so the edit must already be configured for the kind the id belongs to.
void CSMSRecipientControls::SetRecipientId(const VARIANT& id) {
  if (ChoosesEntries(kind_)) edit_->SetText(CBroSenseSub::KhId2AdrId(id, GetAddressType()));
  else edit_->SetText(id);
}

// Edit, show and the information window need a chosen record; opening the list and adding pass
// without one. With kind_ 0 the refusal is silent, as there is no row to take the text from.
bool CSMSRecipientControls::CheckRecipientChosen(UINT command) {
  if (command != kRecipientEdit && command != kRecipientShow && command != kRecipientInformator) return true;
  if (!edit_->GetId().is_empty_or_null()) return true;
  const KindInfo* k = Info(kind_);
  if (k) Tell(k->name, k->notChosen, edit_.get());
  return false;
}

void CSMSRecipientControls::OnDictCommand(UINT command) {
  if (!CheckRecipientChosen(command)) return;
  switch (command) {
    case kRecipientShowList:
      if (edit_->ShowDictWnd() && changed_) changed_();
      break;
    case kRecipientEdit:
    case kRecipientShow:
    case kRecipientAdd:
      OpenRecord(command);
      break;
    case kRecipientInformator:
      ShowInformator();
      break;
    default:
      break;
  }
}

// Creates the kind's record object, starts a new record for adding or loads the chosen one
// otherwise, then opens its window. Showing uses the modal view and ends there, while editing and
// adding report back through changed_.
void CSMSRecipientControls::OpenRecord(UINT command) {
  const KindInfo* k = Info(kind_);
  if (!k) return;
  // ConfigureSelection withholds the record class from the edit under the same condition; this
  // covers the menu and key commands.
  if (kind_ == 6 && SignedInUser() != 1) return;
  HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IPtxItem> item;
    com::throw_if_failed(CoCreateInstance(k->record, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
    ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
    if (!view) com::throw_error(E_NOINTERFACE, L"Obiekt odbiorcy nie ma okna.");
    ComPtr<IUnknown> factory = CRtInstance::GetDataFactory();
    ComPtr<IUnknown> instance = CRtInstance::GetInstance();
    if (command == kRecipientAdd) {
      com::throw_if_failed(item->New(factory.get(), Variant()));
    } else {
      com::throw_if_failed(item->Load(factory.get(), GetRecipientId()));
    }
    HRESULT r = command == kRecipientShow ? view->ShowModalView(nullptr, instance.get())
                                          : view->OpenView(nullptr, instance.get());
    com::throw_if_failed(r);
    // A success code other than S_OK, such as S_FALSE, leaves the current recipient untouched.
    if (r != S_OK || command == kRecipientShow) return r;
    if (command == kRecipientAdd) {
      ComPtr<IPtxData> data = item.query<IPtxData>();
      Variant id;
      // The added record becomes the recipient, with SetRecipientId converting its id for kinds 5
      // and 6. If the id cannot be read, the former recipient stays and changed_ still runs.
      if (data && SUCCEEDED(data->GetId(&id))) SetRecipientId(id);
    }
    if (changed_) changed_();
    return S_OK;
  });
  if (FAILED(hr)) Tell(k->name, com::take_error_description(), edit_.get());
}

void CSMSRecipientControls::ShowInformator() {
  if (kind_ != 1 && kind_ != 2) return;
  ComPtr<IUnknown> instance = CRtInstance::GetInstance();
  // The right is checked before a component is created, and a refusal ends the call with no
  // message from here.
  const LONG right = kind_ == 1 ? 1312 : 4110;
  if (FAILED(CheckOperationRight(instance.get(), right, edit_->GetSafeHwnd()))) return;
  HRESULT hr = com::guard([&]() -> HRESULT {
    const Variant id = GetRecipientId();
    // The setters below read lVal, which holds a meaningful value only when the type is VT_I4.
    if (id.vt != VT_I4) com::throw_error(E_INVALIDARG, L"");
    ComPtr<IUnknown> component;
    const CLSID& clsid = kind_ == 1 ? host::tags::CLSID_HostContractorInformator : host::tags::CLSID_HostEmployeeInformator;
    com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, component.put_void()));
    com::throw_if_failed(OleRun(component.get()));
    ComPtr<IPtxView> view = component.query<IPtxView>();
    if (!view) com::throw_error(E_NOINTERFACE, L"");
    if (kind_ == 1) {
      ComPtr<IHostContractorInformator> c = component.query<IHostContractorInformator>();
      if (!c) com::throw_error(E_NOINTERFACE, L"");
      com::throw_if_failed(c->SetContractorId(id.lVal));
    } else {
      ComPtr<IHostEmployeeInformator> e = component.query<IHostEmployeeInformator>();
      if (!e) com::throw_error(E_NOINTERFACE, L"");
      com::throw_if_failed(e->SetEmployeeId(id.lVal));
    }
    // The message's own instance hosts the window; the runtime instance stands in when the message
    // has none.
    ComPtr<IUnknown> host = message_.GetInstanceUnknown();
    if (!host) host = instance;
    com::throw_if_failed(view->ShowModal(nullptr, host.get()));
    return S_OK;
  });
  if (FAILED(hr)) Tell(kind_ == 1 ? L"Kontrahent" : L"Pracownik", com::take_error_description(), edit_.get());
}

// Opens the recipient's record for editing, lets the host's phone editor add to it, saves it and
// puts the new number into the combo. The item is declared outside the guard so that the error
// branch knows whether there was a recipient object to speak of.
void CSMSRecipientControls::AddPhoneNumber(ui::CComboBox& phones) {
  ComPtr<IPtxItem> item;
  HRESULT hr = com::guard([&]() -> HRESULT {
    LONG first = 0, phoneSet = 0;
    CreateRecipientObject(kind_, std::addressof(item), &first, &phoneSet);
    if (!item) return S_FALSE;
    ComPtr<IUnknown> factory = CRtInstance::GetDataFactory();
    com::throw_if_failed(item->Load(factory.get(), GetRecipientId()));
    com::throw_if_failed(item->Edit());
    // The row count before and after tells whether a number was added: 2 then 3 means a new row, 2
    // then 2 leaves the combo as it was.
    const LONG before = DataSetOf(item.get(), phoneSet)->RecordCount();
    ComPtr<IUnknown> component;
    com::throw_if_failed(
        CoCreateInstance(host::tags::CLSID_HostPhoneEditor, nullptr, CLSCTX_ALL, IID_IUnknown, component.put_void()));
    com::throw_if_failed(OleRun(component.get()));
    ComPtr<IHostPhoneEditor> editor = component.query<IHostPhoneEditor>();
    if (!editor) com::throw_error(E_NOINTERFACE, L"");
    LONG phoneId = -1;
    com::throw_if_failed(editor->AddPhone(item.get(), first, phoneSet, &phoneId));
    com::throw_if_failed(item->Save());
    auto rows = DataSetOf(item.get(), phoneSet);
    if (rows->RecordCount() > before) {
      // The new number is taken from the last row.
      rows->MoveLast();
      const std::wstring number = Variant(rows->Fields()->Item(L"tel_Numer")->Value()).to_wstring();
      const LONG id = rows->Fields()->Item(L"tel_Id")->Value().to_long();
      const int at = phones.AddString(number);
      // Passing through ULONG avoids sign extension in a 64-bit DWORD_PTR. CSMSDlg casts back the
      // same way when it reads the id.
      phones.SetItemData(at, static_cast<DWORD_PTR>(static_cast<ULONG>(id)));
      phones.SetCurSel(at);
    }
    return S_OK;
  });
  if (FAILED(hr)) {
    std::wstring text = com::take_error_description();
    if (item) phones.ShowBalloon(L"Informacja", text.empty() ? varimo::message_text(hr) : text);
  }
}

}  // namespace nimbex
