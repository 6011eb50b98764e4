/*
 * Shows a numbered dictionary's rows in a modal list and edits its entries where a COM class for
 * them is known. Two COM objects lead to the same function: one takes the number when run, the
 * other keeps it from Load until a view is asked for. That function looks the number up in a fixed
 * table, reads the rows, notes the opening and then runs the dialog, which reads the rows again
 * after each operation. The notes and the pending category name are process-wide, and changes to
 * them take one mutex.
 */
#include "host/dictionaries/dictwindow.h"

#include <mutex>

#include "base/object/object.h"
#include "base/service/view.h"
#include "host/itf/item.h"
#include "host/itf/item_standin.h"
#include "host/itf/wnd.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/messages.h"
#include "varimo/rtinstance.h"

namespace host::dictionaries {

namespace {

// With entries left at GUID_NULL the dictionary is a plain list without editing buttons, as 1029
// is. creation becomes the second argument of the entry's New: the integer 3 for 1053, an empty
// variant otherwise.
struct Dictionary {
  LONG number;
  const wchar_t* caption;
  const wchar_t* query;  // the id and the name of each row, in the list's order
  CLSID entries = GUID_NULL;
  com::Variant creation = com::Variant();  // of a new entry
};
// Each query must give the id first and the name second, because read_rows takes them by position.
// Ordering by id after the name keeps rows with equal names in a fixed order.
const Dictionary kDictionaries[] = {
    {kCategoryDictionary, L"Kategorie", L"SELECT kat_Id, kat_Nazwa FROM sl_Kategoria ORDER BY kat_Nazwa, kat_Id",
     CLSID_HostCategories},
    {1029, L"Wzorce składników płacowych",
     L"SELECT wsp_Id, wsp_Nazwa FROM sl_WzorzecSkladnikaPlacowego ORDER BY wsp_Nazwa, wsp_Id"},
    {1036, L"Treści umów cywilnoprawnych",
     L"SELECT sucp_Id, sucp_Nazwa FROM sl_SzablonUmowyCP ORDER BY sucp_Nazwa, sucp_Id", CLSID_HostCivilContractTexts},
    {1037, L"Treści umów o pracę", L"SELECT sup_Id, sup_Nazwa FROM sl_SzablonUmowyOPrace ORDER BY sup_Nazwa, sup_Id",
     CLSID_HostEmploymentContractTexts},
    {kBillTextDictionary, L"Treści rachunków",
     L"SELECT sr_Id, sr_Nazwa FROM sl_SzablonRachunku ORDER BY sr_Nazwa, sr_Id", CLSID_HostBillTexts},
    {1051, L"Treści dokumentów", L"SELECT td_Id, td_Nazwa FROM sl_PavTrescDok ORDER BY td_Nazwa, td_Id",
     CLSID_HostDocumentTexts},
    {1053, L"Formaty numeracji", L"SELECT hfn_Id, hfn_Nazwa FROM host_FormatNumeracji ORDER BY hfn_Nazwa, hfn_Id",
     CLSID_HostNumberingFormats, com::Variant(int32_t{3})},
    {1094, L"Kategorie SMS",
     L"SELECT slks_Id, slks_CategoryName FROM sl_KategorieSMS ORDER BY slks_CategoryName, slks_Id",
     CLSID_HostSmsCategories},
};

const Dictionary* find(LONG number) {
  for (const Dictionary& d : kDictionaries)
    if (d.number == number) return &d;
  return nullptr;
}

std::mutex& log_mutex() {
  static std::mutex m;
  return m;
}
std::vector<DictionaryOpening>& log() {
  static std::vector<DictionaryOpening> l;
  return l;
}
std::vector<OpenedDictionary>& opened_log() {
  static std::vector<OpenedDictionary> l;
  return l;
}
std::wstring& new_category_name() {
  static std::wstring name;
  return name;
}
// Both logs grow under one lock, so the same index in each belongs to the same opening. The mutex
// is not recursive: a caller must not hold it here.
void record(DictionaryOpening opening, CLSID entries) {
  std::lock_guard lock(log_mutex());
  opened_log().push_back({opening.number, entries});
  log().push_back(std::move(opening));
}

// A category added through its entry object, named as set_new_category_name
// says.
HRESULT add_category(const std::wstring& name) {
  com::ComPtr<IPtxInstance> instance = CRtInstance::GetInstance();
  if (!instance) return com::set_error_info(E_POINTER, L"Brak instancji programu.", IID_IErpAppCmd);
  com::ComPtr<IPtxItem> entry;
  HRESULT hr = CoCreateInstance(CLSID_HostCategories, nullptr, CLSCTX_ALL, IID_IPtxItem, entry.put_void());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = entry->New(instance.get(), com::Variant()))) return hr;
  com::ComPtr<IPtxData> data = entry.query<IPtxData>();
  com::ComPtr<IUnknown> row;
  // A call that succeeds without giving a row ends in E_NOINTERFACE, while a failure keeps its own
  // code. When data is null, hr still holds New's success, so the answer is E_NOINTERFACE too.
  if (!data || FAILED(hr = data->GetRecordset(0, row.put())) || !row) return FAILED(hr) ? hr : E_NOINTERFACE;
  com::ComPtr<db::Recordset> rs = row.query<db::Recordset>();
  if (!rs) return E_NOINTERFACE;
  rs->Fields()->Item(L"kat_Nazwa")->Value(com::Variant(name));
  return entry->Save();
}

struct Row {
  com::Variant id;
  std::wstring name;
};

std::vector<Row> read_rows(const Dictionary& d) {
  com::ComPtr<db::Connection> c = CRtInstance::GetConnectionSelect();
  com::ComPtr<db::Recordset> rs = db::Recordset::Create();
  rs->Open(d.query, c.get(), db::adOpenStatic, db::adLockReadOnly);
  std::vector<Row> rows;
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    const com::Variant name = rs->Fields()->Item(LONG{1})->Value();
    // A null name becomes an empty string instead of dropping the row, so such an entry can still
    // be selected and edited.
    rows.push_back({rs->Fields()->Item(LONG{0})->Value(), name.is_empty_or_null() ? std::wstring() : name.to_wstring()});
  }
  return rows;
}

::ui::DialogTemplate window_template(const std::wstring& caption, bool editable) {
  ::ui::DialogTemplate t;
  t.caption = caption;
  t.controls = {{::ui::Kind::ListBox, kDictionaryRows}};
  // Without these buttons the handlers that RowsDlg maps for them have nothing to fire them.
  if (editable) {
    t.controls.emplace_back(::ui::Kind::Button, kDictionaryAdd, L"&Dodaj");
    t.controls.emplace_back(::ui::Kind::Button, kDictionaryEdit, L"&Popraw");
    t.controls.emplace_back(::ui::Kind::Button, kDictionaryDelete, L"&Usuń");
  }
  t.controls.emplace_back(::ui::Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON);
  t.controls.emplace_back(::ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Zamknij");
  return t;
}

// The rows of a dictionary; one whose entries have a class adds, changes
// and deletes them through their objects and windows.
class RowsDlg : public ::ui::CDialog {
 public:
  // Each button handler goes through Run, which supplies the error message and the refresh, so an
  // operation just returns an HRESULT or throws.
  RowsDlg(const Dictionary& d, std::vector<Row> rows, ::ui::CWnd* parent)
      : ::ui::CDialog(window_template(d.caption, d.entries != GUID_NULL), parent), d_(d), rows_(std::move(rows)) {
    MapControl(kDictionaryAdd, BN_CLICKED, [this] { Run([this] { return Add(); }); });
    MapControl(kDictionaryEdit, BN_CLICKED, [this] { Run([this] { return Change(); }); });
    MapControl(kDictionaryDelete, BN_CLICKED, [this] { Run([this] { return Remove(); }); });
  }
  BOOL OnInitDialog() override {
    const BOOL r = ::ui::CDialog::OnInitDialog();
    Fill();
    return r;
  }

 private:
  // Strings go in in the order of rows_, so list position i stands for rows_[i]. Current depends
  // on this, so the list box must not sort by itself.
  void Fill() {
    if (auto* list = GetDlgItemAs<::ui::CListBox>(kDictionaryRows)) {
      list->ResetContent();
      for (const Row& row : rows_) list->AddString(row.name);
    }
  }
  // GetCurSel gives -1 with no selection, which yields null. With three rows, position 2 gives the
  // last row and 3 would be refused. The pointer goes stale when Run replaces rows_, so it must
  // not outlive the operation.
  const Row* Current() {
    auto* list = GetDlgItemAs<::ui::CListBox>(kDictionaryRows);
    const int at = list ? list->GetCurSel() : -1;
    return at >= 0 && static_cast<size_t>(at) < rows_.size() ? &rows_[static_cast<size_t>(at)] : nullptr;
  }
  // Throws on failure instead of returning a code; the guard in Run turns that into an HRESULT.
  com::ComPtr<IPtxItem> Entry() {
    com::ComPtr<IPtxItem> entry;
    com::throw_if_failed(CoCreateInstance(d_.entries, nullptr, CLSCTX_ALL, IID_IPtxItem, entry.put_void()));
    return entry;
  }
  HRESULT Add() {
    com::ComPtr<IPtxInstance> instance = CRtInstance::GetInstance();
    if (!instance) return com::set_error_info(E_POINTER, L"Brak instancji programu.", IID_IErpAppCmd);
    com::ComPtr<IPtxItem> entry = Entry();
    HRESULT hr = entry->New(instance.get(), d_.creation);
    if (FAILED(hr)) return hr;
    return View(entry.get(), instance.get());
  }
  HRESULT Change() {
    const Row* row = Current();
    // S_FALSE counts as success, so pressing the button with nothing selected shows no message,
    // though the list is still read again.
    if (!row) return S_FALSE;
    com::ComPtr<IPtxInstance> instance = CRtInstance::GetInstance();
    if (!instance) return com::set_error_info(E_POINTER, L"Brak instancji programu.", IID_IErpAppCmd);
    com::ComPtr<IPtxItem> entry = Entry();
    HRESULT hr = entry->Load(instance.get(), row->id);
    if (FAILED(hr)) return hr;
    return View(entry.get(), instance.get());
  }
  HRESULT Remove() {
    const Row* row = Current();
    if (!row) return S_FALSE;
    com::ComPtr<IPtxInstance> instance = CRtInstance::GetInstance();
    if (!instance) return com::set_error_info(E_POINTER, L"Brak instancji programu.", IID_IErpAppCmd);
    com::ComPtr<IPtxItem> entry = Entry();
    // The delete call below takes no id, so the entry has to be loaded into the object first.
    HRESULT hr = entry->Load(instance.get(), row->id);
    if (FAILED(hr)) return hr;
    com::ComPtr<IPtxItemView> view = entry.query<IPtxItemView>();
    if (!view) return E_NOINTERFACE;
    com::ComPtr<IUnknown> owner = MakeWindowObject(this);
    return view->DeleteWithConfirmation(owner.get(), instance.get());
  }
  // Shared end of Add and Change: the view is another interface of the same object, so it opens on
  // what New or Load has just set up.
  HRESULT View(IPtxItem* entry, IUnknown* instance) {
    com::ComPtr<IPtxItemView> view = com::ComPtr<IPtxItem>(entry).query<IPtxItemView>();
    if (!view) return E_NOINTERFACE;
    com::ComPtr<IUnknown> owner = MakeWindowObject(this);
    return view->OpenView(owner.get(), instance);
  }
  // Runs an operation; a failure is shown with its reason, the rows read again.
  template <class F>
  void Run(F operation) {
    const HRESULT hr = com::guard([&] { return operation(); });
    if (FAILED(hr)) {
      // The description is taken before other COM work could replace it; the general text for the
      // code is used when there is none.
      std::wstring why = com::take_error_description();
      if (why.empty()) why = varimo::message_text(hr);
      ::ui::ShowMessageBox(this, why, d_.caption, MB_OK | MB_ICONEXCLAMATION);
    }
    rows_ = read_rows(d_);
    Fill();
  }

  const Dictionary& d_;
  std::vector<Row> rows_;
};

::ui::CWnd* owner_of(IUnknown* window) {
  // A null window, an object without IOleWindow or a missing handle gives null, and the dialog
  // then has no parent. h starts null so that a failing GetWindow ends the same way.
  com::ComPtr<IOleWindow> w;
  HWND h = nullptr;
  if (window && SUCCEEDED(window->QueryInterface(iid_of<IOleWindow>(), w.put_void())) && w) w->GetWindow(&h);
  return h ? ::ui::CWnd::FromHandle(h) : nullptr;
}

// Shows dictionary number over the window (adding the category first when
// one was set for 1003); an unknown number is recorded and refused.
HRESULT open_dictionary(LONG value, IUnknown* window, REFIID iid) {
  return com::guard([&]() -> HRESULT {
    const Dictionary* d = find(value);
    if (!d) {
      record({value, {}, {}}, GUID_NULL);
      return com::set_error_info(E_INVALIDARG, L"Nieznany słownik nr " + std::to_wstring(value) + L".", iid);
    }
    if (value == kCategoryDictionary) {
      std::wstring name;
      {
        // The name is copied in a scope of its own, so the lock is released before add_category
        // calls other objects and before record locks the same mutex.
        std::lock_guard lock(log_mutex());
        name = new_category_name();
      }
      // Runs before read_rows so the new category is in the list shown. The name is not used up: a
      // second opening of 1003 adds another one. A failure throws, so that opening is not recorded
      // and no window appears.
      if (!name.empty()) com::throw_if_failed(add_category(name));
    }
    std::vector<Row> rows = read_rows(*d);
    DictionaryOpening opening{value, d->caption, {}};
    for (const Row& row : rows) opening.rows.push_back(row.name);
    // Recorded before the dialog runs, so the log has the rows as first shown, without later
    // edits.
    record(opening, d->entries);
    RowsDlg dlg(*d, std::move(rows), owner_of(window));
    dlg.DoModal();
    return S_OK;
  });
}

class DictionaryWindow final : public com::Object<IErpAppCmd, com::SupportErrorInfo<IErpAppCmd>> {
 public:
  HRESULT Run(LONG value, IUnknown* window, VARIANT) override { return open_dictionary(value, window, IID_IErpAppCmd); }
};

// An item whose id is a dictionary number. Load does not check that such a dictionary exists; an
// unknown number is refused when the view opens.
class DictionaryObject final : public host::StandInItem<IPtxItem, IPtxItemView, com::SupportErrorInfo<IPtxItem>> {
 public:
  HRESULT New(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Load(IUnknown*, VARIANT id) override {
    com::Variant n;
    // Empty is refused first because variant conversion would turn it into 0. The text "1003"
    // converts to the number 1003, while "abc" fails. A refused id leaves the earlier number and
    // loaded_ as they were.
    if (id.vt == VT_EMPTY || id.vt == VT_NULL || FAILED(com::Variant(id).change_type(VT_I4, &n)))
      return com::set_error_info(E_INVALIDARG, L"Numer słownika nie jest liczbą.", IID_IPtxItem);
    number_ = n.lVal;
    loaded_ = true;
    return S_OK;
  }
  HRESULT Edit() override { return E_NOTIMPL; }
  HRESULT CancelEdit() override { return S_FALSE; }
  HRESULT Save() override { return E_NOTIMPL; }
  HRESULT Validate() override { return S_OK; }
  HRESULT CanEdit() override { return S_FALSE; }
  HRESULT GetState(LONG* state) override {
    if (!state) return E_POINTER;
    *state = loaded_ ? PTX_STATE_LOADED : PTX_STATE_NONE;
    return S_OK;
  }
  // Needs no path of its own, as OpenView already blocks in a modal dialog.
  HRESULT ShowModalView(IUnknown* owner, IUnknown* instance) override { return OpenView(owner, instance); }
  HRESULT OpenView(IUnknown* owner, IUnknown*) override {
    if (!loaded_) return com::set_error_info(E_UNEXPECTED, L"Nie wskazano słownika.", IID_IPtxItemView);
    return open_dictionary(number_, owner, IID_IPtxItemView);
  }
  HRESULT DeleteWithConfirmation(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT Print(IUnknown*, IUnknown*) override { return E_NOTIMPL; }

 private:
  LONG number_ = 0;
  bool loaded_ = false;
};

}  // namespace

const std::vector<DictionaryOpening>& dictionary_openings() { return log(); }
void clear_dictionary_openings() {
  // One lock covers all three clears, so an opening on another thread cannot be recorded between
  // them and leave the logs out of step.
  std::lock_guard lock(log_mutex());
  log().clear();
  opened_log().clear();
  new_category_name().clear();
}

std::vector<OpenedDictionary> opened_dictionaries() {
  std::lock_guard lock(log_mutex());
  return opened_log();
}
void clear_opened_dictionaries() { clear_dictionary_openings(); }
void set_new_category_name(std::wstring name) {
  std::lock_guard lock(log_mutex());
  new_category_name() = std::move(name);
}

std::wstring dictionary_caption(LONG number) {
  const Dictionary* d = find(number);
  return d ? d->caption : L"";
}

DWORD register_dictionary_window() {
  return com::register_class(CLSID_HostDictionaryWindowStandIn, L"Pavento.HostDictionary.1", L"Pavento.HostDictionary",
                             [](REFIID riid, void** ppv) {
                               return com::create_instance<DictionaryWindow>(nullptr, riid, ppv);
                             });
}

// Each object made here keeps its own number, so a Load on one does not affect another.
DWORD register_dictionary_object() {
  return com::register_class(CLSID_HostDictionaryObject, L"Pavento.HostDictionaryObject.1",
                             L"Pavento.HostDictionaryObject", [](REFIID riid, void** ppv) {
                               return com::create_instance<DictionaryObject>(nullptr, riid, ppv);
                             });
}

}  // namespace host::dictionaries
