// The phone numbers dialog of the collective sending's recipients page.
#include <memory>

#include "host/tags/recipients.h"
#include "nimbex/sms/collective/wizard.h"
#include "nimbex/sms/manager/listcmd.h"
#include "platform/com/error.h"
#include "platform/ui/ui.h"
#include "nimbex/sms/ui/listparts.h"
#include "varimo/dlg_tips.h"
#include "varimo/grid_format.h"
#include "varimo/messages.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using com::ComPtr;
using com::Variant;
using ui::DialogItem;
using ui::Kind;
namespace ids = wizard_ids;

namespace {

// Lets the user manage the phones of one recipient and tick those to send to. The constructor
// loads the recipient's own object and puts it in edit mode; adding, editing and deleting then go
// through the host's phone editor on that object's record sets, and Fill shows the result with the
// ticks restored. OnOK saves the object and rebuilds the recipient's phone list from the ticked
// rows, while OnCancel deletes the phones added meanwhile. If the object cannot be opened for
// editing, the dialog still appears, with its links disabled and the reason shown.
constexpr HRESULT kPhoneNotDeleted = static_cast<HRESULT>(0x80040F58L);

ui::DialogTemplate PhonesTemplate() {
  ui::DialogTemplate t;
  t.caption = L"Numery telefonów";
  t.rect = {0, 0, 300, 160};
  t.controls = {{Kind::Static, IDC_STATIC, L"T&elefony, faksy:"},
                {Kind::Hyperlink, ids::kPhoneAdd, L"Dodaj"},
                {Kind::Hyperlink, ids::kPhoneEdit, L"Popraw"},
                {Kind::Hyperlink, ids::kPhoneDelete, L"Usuń"},
                {Kind::Grid, ids::kPhones},
                {Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, IDCANCEL, L"Anuluj"},
                {Kind::Button, IDHELP, L"Pomoc"}};
  return t;
}

constexpr COLORREF kGridColour = 0xFF000000;
constexpr wchar_t kStatusCell[] = L"cx=15\ncy=15\nval=0\n1";

// The shown flag drives both bAvailable and bShown, and a missing header falls back to the
// caption. A style other than 0 turns the column into a status cell and is used as its control id.
CBroColInfo PhoneColumn(LONG id, const wchar_t* field, const wchar_t* caption, const wchar_t* header, LONG kind,
                        LONG width, bool shown, const wchar_t* format = nullptr, LONG style = 0) {
  CBroColInfo c{};
  c.bAvailable = shown ? 1 : 0;
  c.bReadOnly = 1;
  c.nKind = kind;
  c.lpszExpression = field;
  c.lpszCaption = caption;
  c.lpszHeader = header ? header : caption;
  c.nWidth = width;
  c.lpszFormat = format;
  // For tel_Faks the style is 59, so the cell gets nControlId 59 and the shared cell description;
  // the text columns pass 0 and skip this.
  if (style) {
    c.lpszControl = kStatusCell;
    c.nControlId = style;
    c.nAlign = c.nAlign2 = 1;
  }
  c.bShown = shown ? 1 : 0;
  c.nColumnId = id;
  for (auto& clr : c.clrColors) clr = kGridColour;
  return c;
}

// The status texts live in the dialog library; the records are made once.
const std::vector<CBroColInfo>& PhoneColumns() {
  // The first two columns are hidden and only carry ids. In the enum column each entry pairs a
  // stored value with its text, so 3 goes with "komórkowy". The field names must match those in
  // the phone record set.
  static const std::vector<CBroColInfo> columns{
      PhoneColumn(1, L"tel_Id", L"tel_Id", nullptr, bftText, 0, false),
      PhoneColumn(2, L"tel_IdAdresu", L"tel_IdAdresu", nullptr, bftText, 0, false),
      PhoneColumn(3, L"tel_Faks", L"rodzaj", L"R", bftStatus, 15, true, brel_lpszStatusTelFax, 59),
      PhoneColumn(4, L"tel_Rodzaj", L"Rodzaj", nullptr, bftEnum, 50, true, L"E1\tsłużbowy\n2\tdomowy\n3\tkomórkowy\n"),
      PhoneColumn(5, L"tel_Nazwa", L"Nazwa", nullptr, bftText, 100, true),
      PhoneColumn(6, L"tel_Numer", L"Numer", nullptr, bftText, 50, true),
      PhoneColumn(7, L"tel_Podstawowy", L"Podstawowy", L"P", bftStatus, 15, true, brel_lpszStatusPodstawowy, 46),
      PhoneColumn(8, L"tel_SMS", L"SMS", L"S", bftStatus, 15, true, brel_lpszStatusBoolNieTak, 46),
  };
  return columns;
}

const CBroListInfo& PhonesList() {
  static const CBroListInfo list = PlainListInfo(L"Telefony i faksy");
  return list;
}

ComPtr<IHostPhoneEditor> PhoneEditor() {
  ComPtr<IHostPhoneEditor> editor;
  com::throw_if_failed(CoCreateInstance(host::tags::CLSID_HostPhoneEditor, nullptr, CLSCTX_ALL,
                                        iid_of<IHostPhoneEditor>(), editor.put_void()));
  return editor;
}

// Every failure, from a null owner to a missing record set, gives an empty pointer instead of an
// exception, so callers have to test the result.
ComPtr<db::Recordset> DataSetOf(IUnknown* owner, LONG set) {
  ComPtr<IPtxDataSet> data;
  if (!owner || FAILED(owner->QueryInterface(iid_of<IPtxDataSet>(), data.put_void())) || !data) return {};
  ComPtr<IUnknown> rs;
  if (FAILED(data->GetRecordset(set, rs.put()))) return {};
  return rs.query<db::Recordset>();
}

std::wstring TextOf(const Variant& v) { return v.is_empty_or_null() ? std::wstring() : v.to_wstring(); }

// Without a host instance the message is dropped silently.
void Tell(const std::wstring& text, ui::CWnd* owner) {
  if (ComPtr<IPtxInstance> instance = CRtInstance::GetInstance())
    instance->ShowMessage(com::Bstr(L"Informacja").get(), com::Bstr(text).get(), owner ? owner->GetSafeHwnd() : nullptr);
}

}  // namespace

CSMSPhoneNumbersDlg::CSMSPhoneNumbersDlg(SmsRecipientData& recipient, ui::CWnd* parent)
    : CDialog(PhonesTemplate(), parent), recipient_(recipient) {
  // The three links lead to handlers that do nothing unless the recipient's object is in edit
  // mode.
  MapControl(ids::kPhoneAdd, HLN_CLICKED, [this] { OnAdd(); });
  MapControl(ids::kPhoneEdit, HLN_CLICKED, [this] { OnEdit(); });
  MapControl(ids::kPhoneDelete, HLN_CLICKED, [this] { OnDelete(); });
  ComPtr<IUnknown> instance = CRtInstance::GetInstance();
  const auto& columns = PhoneColumns();
  // A failure here leaves the constructor as an exception, unlike the loading below, whose errors
  // are kept for display.
  com::throw_if_failed(cnt_.SetConfig(&PhonesList(), columns.data(), static_cast<int>(columns.size()), nullptr, 0,
                                      instance.get(), L"SMS.Collectively.PhoneNumbers"));
  cnt_.SetTitle(L"Telefony i faksy");
  cnt_.SetViewAppendMenu(0, 0, ids::kPhoneEdit);
  try {
    // Besides the object this yields the indexes of its first record set and its phone set, which
    // the later editor calls need. std::addressof gives the smart pointer's own address even if
    // its & operator is overloaded.
    CreateRecipientObject(recipient.RecipientType.to_long(), std::addressof(owner_), &firstSet_, &phoneSet_);
    if (!owner_) com::throw_error(E_NOINTERFACE, L"Nieznany rodzaj odbiorcy.");
    ComPtr<IUnknown> factory = CRtInstance::GetDataFactory().query<IUnknown>();
    editResult_ = owner_->Load(factory.get(), Variant(int32_t{recipient.RecipientId.to_long()}));
    // Edit is tried only after a successful Load, so editResult_ holds the first failure of the
    // two.
    if (SUCCEEDED(editResult_)) editResult_ = owner_->Edit();
    if (FAILED(editResult_)) {
      // Kept as text because the window does not exist yet; OnInitDialog shows it.
      error_ = com::take_error_description();
      if (error_.empty()) error_ = varimo::message_text(editResult_);
    }
  } catch (const com::com_error& e) {
    editResult_ = e.hr();
    error_ = e.description().empty() ? varimo::message_text(e.hr()) : e.description();
  }
}

// Ends the edit that the constructor opened if it is still on when the dialog goes away.
CSMSPhoneNumbersDlg::~CSMSPhoneNumbersDlg() {
  if (owner_ && InEdit()) owner_->CancelEdit();
}

ComPtr<db::Recordset> CSMSPhoneNumbersDlg::PhoneRows() const { return DataSetOf(owner_.get(), phoneSet_); }

// Brings the grid in line with the phone set and ticks exactly the given ids. Callers must collect
// the ticks before the call, because the old ones are cleared here.
void CSMSPhoneNumbersDlg::Fill(const std::vector<LONG>& ticked) {
  auto rs = PhoneRows();
  if (!rs) return;
  // The same record set only needs a refresh; a different one has to be attached as the main set.
  if (cnt_.GetMainRecordset() == rs.get()) {
    com::throw_if_failed(cnt_.Refresh());
  } else {
    com::throw_if_failed(cnt_.SetMainRecordset(rs.get()));
  }
  if (Grid()) {
    // Clearing first prevents rows that were ticked before from staying ticked alongside the
    // requested ones.
    Grid()->CheckAll(false);
    cnt_.SelectRowsFromIDs(ticked);
  }
}

std::vector<LONG> CSMSPhoneNumbersDlg::TickedIds() const {
  std::vector<LONG> out;
  cnt_.GetSelectedRowIDs(out);
  return out;
}

// Gives false without a grid, a current row or an id, and then leaves *id as it was.
bool CSMSPhoneNumbersDlg::CurrentId(LONG* id) const {
  CChoiceGrid* grid = Grid();
  Variant v;
  if (!grid || grid->GetCurrentRow() < 0 || !grid->GetIdFromRow(grid->GetCurrentRow(), &v) || v.is_empty_or_null())
    return false;
  *id = v.to_long();
  return true;
}

BOOL CSMSPhoneNumbersDlg::OnInitDialog() {
  BOOL r = CDialog::OnInitDialog();
  // The base call before this has created the controls, so the grid container can now be bound to
  // its window.
  cnt_.Init(GetDlgItem(ids::kPhones));
  if (!InEdit())
    for (UINT id : {ids::kPhoneAdd, ids::kPhoneEdit, ids::kPhoneDelete}) GetDlgItem(id)->EnableWindow(FALSE);
  std::vector<LONG> ticked;
  // The recipient's present choice becomes the initial ticks.
  for (const auto& p : recipient_.Phones) ticked.push_back(p.PhoneId.to_long());
  try {
    // A failure to fill leaves an open dialog without rows rather than stopping the wizard.
    Fill(ticked);
  } catch (const com::com_error&) {
  }
  if (!InEdit()) TipMsgBoxEx(GetDlgItem(ids::kPhones), error_, L"Informacja", MB_ICONINFORMATION, 0);
  return r;
}

void CSMSPhoneNumbersDlg::OnAdd() {
  if (!InEdit()) return;
  try {
    auto editor = PhoneEditor();
    editor->Prepare(-1);
    LONG id = -1;
    // Only S_OK counts as an added phone; other success codes end here as well, with nothing to
    // show or undo.
    if (editor->AddPhone(owner_.get(), firstSet_, phoneSet_, &id) != S_OK) return;
    // The earlier ticks are read before Fill clears them, and the new phone is ticked along with
    // them.
    std::vector<LONG> ticked = TickedIds();
    ticked.push_back(id);
    Fill(ticked);
    // Remembered with removed set to false, so that OnCancel knows what to delete again.
    added_.push_back({id, false});
  } catch (const com::com_error&) {
  }
}

void CSMSPhoneNumbersDlg::OnEdit() {
  LONG id = 0;
  if (!CurrentId(&id) || !InEdit()) return;
  try {
    // TickedIds is evaluated before Fill starts, so editing a phone does not lose the ticks.
    if (PhoneEditor()->EditPhone(owner_.get(), firstSet_, phoneSet_, id) == S_OK) Fill(TickedIds());
  } catch (const com::com_error&) {
  }
}

void CSMSPhoneNumbersDlg::OnDelete() {
  LONG id = 0;
  if (!CurrentId(&id) || !InEdit()) return;
  try {
    auto first = DataSetOf(owner_.get(), firstSet_);
    // The position in the first set is noted so that it can be put back if the deletion is
    // refused. At the end of the set there is no row to mark, so the bookmark stays empty.
    const Variant mark = first && !first->EndOfFile() ? first->Bookmark() : Variant();
    const HRESULT hr = PhoneEditor()->DeletePhone(owner_.get(), firstSet_, phoneSet_, id);
    if (hr != S_OK) {
      // Discards the pending description, so it cannot turn up later as the text of an unrelated
      // error; the user gets the fixed message instead.
      com::take_error_description();
      if (first && !mark.is_empty_or_null()) first->Bookmark(mark);
      Tell(varimo::message_text(kPhoneNotDeleted), GetDlgItem(ids::kPhones));
      return;
    }
    std::vector<LONG> ticked;
    // The deleted id is left out of the ticks, as it no longer has a row.
    for (LONG t : TickedIds())
      if (t != id) ticked.push_back(t);
    Fill(ticked);
    // A phone that was added in this dialog and is now deleted leaves the list, so OnCancel does
    // not try to delete it a second time. erase returns the next element, hence no increment on
    // that path.
    for (auto it = added_.begin(); it != added_.end();) {
      if (it->id != id) {
        ++it;
        continue;
      }
      it = added_.erase(it);
      owner_->Edit();
      owner_->Save();
      owner_->CancelEdit();
    }
  } catch (const com::com_error&) {
  }
}

void CSMSPhoneNumbersDlg::OnOK() {
  // Ids and numbers are both read before saving, because saving can give an added phone a new id
  // and then only its number identifies it.
  std::vector<std::pair<LONG, std::wstring>> ticked;
  if (CChoiceGrid* grid = Grid())
    for (int row : grid->GetCheckedRows()) {
      Variant id, number;
      grid->GetIdFromRow(row, &id);
      grid->GetValueFromRow(row, L"tel_Numer", &number);
      ticked.push_back({id.to_long(), TextOf(number)});
    }
  if (InEdit()) {
    // On failure the dialog stays open and the recipient keeps its previous phones, since the list
    // is cleared only after a successful save.
    const HRESULT hr = owner_->Save();
    if (FAILED(hr)) {
      com::take_error_description();
      ui::AfxMessageBox(L"Niepowodzenie podczas zapisu numerów telefonów.\n", MB_ICONERROR);
      return;
    }
  }
  // The ticked phones in the rows' order; a number added here has its stored id now.
  recipient_.Phones.clear();
  if (auto rs = PhoneRows(); rs && rs->RecordCount() > 0)
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      const LONG id = Variant(rs->Fields()->Item(L"tel_Id")->Value()).to_long();
      const std::wstring number = TextOf(Variant(rs->Fields()->Item(L"tel_Numer")->Value()));
      // A ticked phone with id 12 is matched by that id. One ticked as -1 with number 555 is
      // matched by number, so if the stored row now has id 57, 57 goes into the list. The break
      // keeps a row from being added twice.
      for (const auto& [tid, tnumber] : ticked)
        if (tid == id || (tid < 0 && tnumber == number)) {
          recipient_.Phones.push_back({Variant(int32_t{id}), Variant(number)});
          break;
        }
    }
  EndDialog(IDOK);
}

void CSMSPhoneNumbersDlg::OnCancel() {
  // What was added here is deleted again; a refused deletion is tried again
  // a few times, then named.
  try {
    auto editor = PhoneEditor();
    // Each pass retries only the phones not yet marked as removed, and the loop ends early once a
    // pass has no refusal.
    for (int pass = 0; pass < kCancelPasses; ++pass) {
      bool failed = false;
      for (auto& a : added_) {
        if (a.removed) continue;
        // The editor is prepared anew before each deletion, as OnAdd does before adding.
        editor->Prepare(-1);
        if (SUCCEEDED(editor->DeletePhone(owner_.get(), firstSet_, phoneSet_, a.id)))
          a.removed = true;
        else
          failed = true, com::take_error_description();
      }
      if (!failed) break;
    }
  } catch (const com::com_error&) {
  }
  std::wstring left;
  // Joins the ids that could not be deleted, for example "12, 15". If the editor could not even be
  // created, every remaining added phone is named here.
  for (const auto& a : added_)
    if (!a.removed) left += (left.empty() ? L"" : L", ") + std::to_wstring(a.id);
  if (!left.empty())
    Tell(L"Nie udało się usunąć dodanych numerów telefonów (" + left + L").", GetDlgItem(ids::kPhones));
  EndDialog(IDCANCEL);
}

}  // namespace nimbex
