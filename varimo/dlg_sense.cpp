/*
 * Finds records by typed text or by id and keeps the chosen one as the value of an edit.
 * CBroSenseSub asks an ISenseSource, either a parameterised SELECT or a wrapper around a host
 * search class, and one of the first two Init forms must set it before anything is searched.
 * Typing, picking a match and the list window all end in Choose, which notifies the parent when
 * the id changes. SetText goes its own way and sends no notification.
 */
#include "varimo/dlg_sense.h"

#include <cwctype>

#include "host/itf/lookup.h"
#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/dialog.h"
#include "varimo/rtinstance.h"
#include "varimo/sqltext.h"

ISenseSource::~ISenseSource() = default;
void ISenseSource::SetExternalFilter(std::wstring_view) {}

namespace {

// Table and column names are joined into the SQL text, because a parameter can stand only for a
// value. An empty name, or one with a space, quote or semicolon, raises E_INVALIDARG; kh_Nazwa
// passes.
void RequireName(const std::wstring& name) {
  bool ok = !name.empty();
  for (wchar_t c : name) ok = ok && (std::iswalnum(c) || c == L'_' || c == L'.');
  if (!ok) com::throw_error(E_INVALIDARG, L"Niepoprawna nazwa tabeli lub kolumny: " + name);
}

}  // namespace

CSqlSenseSource::CSqlSenseSource(db::Connection* connection, std::wstring table, std::wstring idColumn,
                                 std::wstring textColumn, std::wstring condition)
    : connection_(connection), table_(std::move(table)), id_(std::move(idColumn)), text_(std::move(textColumn)),
      condition_(std::move(condition)) {
  if (!connection_) com::throw_error(E_POINTER, L"Brak połączenia z bazą danych.");
  RequireName(table_);
  RequireName(id_);
  RequireName(text_);
}

CSqlSenseSource::~CSqlSenseSource() = default;

std::wstring CSqlSenseSource::SearchSql(size_t max) const {
  std::wstring sql = L"SELECT TOP " + std::to_wstring(max) + L" " + id_ + L", " + text_ + L" FROM " + table_ +
                     L" WHERE " + text_ + L" LIKE ?" + SQL_LIKE_ESCAPE;
  // The brackets keep an OR inside the condition from escaping the LIKE: AND binds tighter, so an
  // unbracketed "a = 1 OR b = 2" would also return rows whose text does not match.
  if (!condition_.empty()) sql += L" AND (" + condition_ + L")";
  if (!external_.empty()) sql += L" AND (" + external_ + L")";
  // The id settles the order of equal texts, so the rows that TOP cuts off do not vary between
  // runs.
  return sql + L" ORDER BY " + text_ + L", " + id_;
}

std::vector<ISenseSource::Record> CSqlSenseSource::Search(std::wstring_view typed, size_t max) {
  std::vector<Record> out;
  if (max == 0) return out;
  // The outer percent signs are the only wildcards: a typed 100% becomes %100\%%. An empty text
  // becomes %%, which matches every text that is not NULL.
  std::vector<com::Variant> params{com::Variant(L"%" + SqlLikeEscapeW(typed) + L"%")};
  com::ComPtr<db::Recordset> rs = connection_->Execute(SearchSql(max), params);
  for (; rs && !rs->EndOfFile() && out.size() < max; rs->MoveNext()) {
    com::Variant id = rs->Fields()->Item(LONG{0})->Value();
    com::Variant text = rs->Fields()->Item(LONG{1})->Value();
    // A row without an id could not become the edit's value, so it is left out and does not count
    // towards max.
    if (id.is_empty_or_null()) continue;
    out.push_back({id.to_long(), text.is_empty_or_null() ? std::wstring() : text.to_wstring()});
  }
  return out;
}

// No row gives nullopt, while a row with a NULL text gives an empty string, so callers can tell a
// missing record from an unnamed one. Neither condition_ nor external_ is applied: an id the list
// would leave out can still be shown.
std::optional<std::wstring> CSqlSenseSource::TextOf(LONG id) {
  std::vector<com::Variant> params{com::Variant(static_cast<int32_t>(id))};
  com::ComPtr<db::Recordset> rs =
      connection_->Execute(L"SELECT " + text_ + L" FROM " + table_ + L" WHERE " + id_ + L" = ?", params);
  if (!rs || rs->EndOfFile()) return std::nullopt;
  com::Variant text = rs->Fields()->Item(LONG{0})->Value();
  return text.is_empty_or_null() ? std::wstring() : text.to_wstring();
}

// ---- CBroSenseSub --------------------------------------------------------------------

CBroSenseSub::CBroSenseSub() = default;
CBroSenseSub::~CBroSenseSub() = default;

void CBroSenseSub::Init(std::shared_ptr<ISenseSource> source, size_t maxMatches) {
  if (!source) com::throw_error(E_POINTER, L"Brak źródła wyszukiwania.");
  source_ = std::move(source);
  // Search returns nothing for a limit of 0, so 0 is taken as the default of 20.
  max_ = maxMatches ? maxMatches : 20;
}

namespace {

// A host search class as the source of a selection edit.
class CHostSenseSource final : public ISenseSource {
 public:
  explicit CHostSenseSource(com::ComPtr<IPtxSenseSearch> search) : search_(std::move(search)) {}
  std::vector<Record> Search(std::wstring_view typed, size_t max) override {
    std::vector<Record> out;
    if (max == 0) return out;
    com::ComPtr<IUnknown> unk;
    com::Bstr text(typed);
    com::throw_if_failed(search_->Search(text.get(), static_cast<LONG>(max), unk.put()));
    auto rs = unk ? unk.query<db::Recordset>() : com::ComPtr<db::Recordset>();
    if (!rs) return out;
    // The recordset may arrive at any position. The count is tested first because MoveFirst fails
    // on an empty recordset; a count of -1, which ADO gives when the cursor cannot count, also
    // skips the move.
    if (rs->RecordCount() > 0) rs->MoveFirst();
    // The host class was given max as well, but the loop enforces it whatever the class returns.
    for (; !rs->EndOfFile() && out.size() < max; rs->MoveNext()) {
      com::Variant id = rs->Fields()->Item(LONG{0})->Value();
      com::Variant name = rs->Fields()->Item(LONG{1})->Value();
      if (id.is_empty_or_null()) continue;
      out.push_back({id.to_long(), name.is_empty_or_null() ? std::wstring() : name.to_wstring()});
    }
    return out;
  }
  std::optional<std::wstring> TextOf(LONG id) override {
    com::Bstr text;
    HRESULT hr = search_->TextOf(id, text.put());
    com::throw_if_failed(hr);
    // A success code other than S_OK, such as S_FALSE, gets past throw_if_failed and is read as
    // "no such record".
    if (hr != S_OK) return std::nullopt;
    return text.str();
  }

 private:
  com::ComPtr<IPtxSenseSearch> search_;
};

}  // namespace

void CBroSenseSub::Init(IUnknown* factory, REFCLSID searchClass, LONG kind, const VARIANT& filter,
                        IUnknown* context) {
  com::ComPtr<IPtxSenseSearch> search;
  com::throw_if_failed(::CoCreateInstance(searchClass, nullptr, CLSCTX_ALL, IID_IPtxSenseSearch, search.put_void()),
                       L"Nie można utworzyć klasy wyszukiwania " + com::to_wstring(searchClass) + L".");
  com::throw_if_failed(search->Init(factory, kind, filter, context));
  // Reached only once the class has accepted its set-up, so a failure above leaves the earlier
  // source and search class in place. The object is kept beside the source because the seven-value
  // Init has to call it again.
  search_ = com::ComPtr<IUnknown>(static_cast<IUnknown*>(search.get()));
  Init(std::make_shared<CHostSenseSource>(search));
}

void CBroSenseSub::Init(REFCLSID c1, REFCLSID c2, const VARIANT& v3, REFCLSID c4, const VARIANT& v5, REFCLSID c6,
                        REFCLSID c7) {
  com::ComPtr<IPtxSenseSearch> search = search_ ? search_.query<IPtxSenseSearch>() : com::ComPtr<IPtxSenseSearch>();
  if (!search) com::throw_error(E_UNEXPECTED, Describe() + L": the selection edit has no search class");
  com::throw_if_failed(search->SetClassIds(c1, c2, v3, c4, v5, c6, c7));
  // The list's class and parameter are also kept here because ShowDictWnd creates that window
  // itself; they are stored only after the search class has accepted the values.
  lookup_class_ = c4;
  lookup_parameter_ = com::Variant(v5);
}

ISenseSource& CBroSenseSub::Source() const {
  if (!source_) com::throw_error(E_UNEXPECTED, Describe() + L": the selection edit has no source");
  return *source_;
}

namespace {

// Gives the first column of the first row as VT_I4. NULL comes back when there is no connection,
// no row or no value, and also when a parameter is not VT_I4, so the NULL that AsLong returns for
// an unusable id ends here without a query.
com::Variant FirstValue(const wchar_t* sql, std::vector<com::Variant> params) {
  for (const com::Variant& p : params)
    if (p.vt != VT_I4) return com::Variant::null();
  auto connection = CRtInstance::GetConnection();
  if (!connection) return com::Variant::null();
  auto rs = connection->Execute(sql, params);
  if (!rs || rs->EndOfFile()) return com::Variant::null();
  com::Variant v(rs->Fields()->Item(LONG{0})->Value());
  if (v.is_empty_or_null()) return com::Variant::null();
  return com::Variant(int32_t{v.to_long()});
}

// VariantChangeType turns VT_EMPTY into 0, so without the first test an empty id would look up
// record 0. The string "12" gives 12, and "abc" gives NULL.
com::Variant AsLong(const VARIANT& value) {
  com::Variant v;
  if (value.vt == VT_EMPTY || value.vt == VT_NULL || FAILED(VariantChangeType(&v, &value, 0, VT_I4)))
    return com::Variant::null();
  return v;
}

}  // namespace

// When an object has several addresses of the type, the order makes the one with the lowest adr_Id
// the answer.
com::Variant CBroSenseSub::KhId2AdrId(const VARIANT& id, LONG addressType) {
  return FirstValue(L"SELECT adr_Id FROM adr__Ewid WHERE adr_IdObiektu = ? AND adr_TypAdresu = ? ORDER BY adr_Id",
                    {AsLong(id), com::Variant(int32_t{addressType})});
}

com::Variant CBroSenseSub::AdrId2KhId(const VARIANT& addressId) {
  return FirstValue(L"SELECT adr_IdObiektu FROM adr__Ewid WHERE adr_Id = ?", {AsLong(addressId)});
}

BOOL CBroSenseSub::Install(ui::CWnd* control) {
  if (!control || !control->GetParent()) return FALSE;
  return SubclassDlgItem(control->GetDlgCtrlID(), control->GetParent());
}

// Passing no record drops the id but leaves the text, so what the user is typing is not wiped.
void CBroSenseSub::Choose(std::optional<ISenseSource::Record> record) {
  const std::optional<LONG> before = id_;
  if (record) {
    id_ = record->id;
    CEdit::SetWindowText(record->text);
  } else {
    id_.reset();
  }
  // Sent last, so a handler in the parent already reads the new id and text. Choosing the same
  // record again, or clearing an edit that has none, sends nothing.
  if (before != id_ && IsWindow()) NotifyParent(BSN_SELCHANGE);
}

void CBroSenseSub::SetText(const VARIANT& value) {
  com::Variant v(value);
  std::optional<ISenseSource::Record> record;
  if (!v.is_empty_or_null()) {
    LONG id = v.to_long();
    // The source is asked before anything changes, so an error raised here leaves the old id and
    // text standing.
    if (auto text = Source().TextOf(id)) record = ISenseSource::Record{id, *text};
  }
  id_ = record ? std::optional<LONG>(record->id) : std::nullopt;
  CEdit::SetWindowText(record ? record->text : std::wstring());
  // Drops the results of earlier typing, so ChooseMatch cannot pick from a search that no longer
  // belongs to the shown record.
  matches_.clear();
}

com::Variant CBroSenseSub::GetId() const {
  return id_ ? com::Variant(static_cast<int32_t>(*id_)) : com::Variant::null();
}

void CBroSenseSub::SetLookupExternalFilter(std::wstring_view condition) {
  lookup_filter_ = std::wstring(condition);
  // The source uses the condition in its own searches, while the stored copy is for the lookup
  // window. A host search source inherits the empty SetExternalFilter, so there the condition acts
  // only in that window.
  Source().SetExternalFilter(condition);
}

bool CBroSenseSub::ChooseMatch(size_t index) {
  if (index >= matches_.size()) return false;
  Choose(matches_[index]);
  return true;
}

std::wstring CBroSenseSub::UserType(std::wstring_view text) {
  std::wstring why = CEdit::UserType(text);
  if (!why.empty()) return why;
  // Handled before the search, because an empty text would match every record.
  if (text.empty()) {
    matches_.clear();
    Choose(std::nullopt);
    return {};
  }
  matches_ = Source().Search(text, max_);
  const std::wstring key = ui::FoldCase(text);
  // An equal text wins over the number of matches: if "Anna" and "Annabel" are both found, typing
  // "anna" chooses "Anna". Among equal texts the first one found is taken.
  for (const auto& m : matches_)
    if (ui::FoldCase(m.text) == key) {
      Choose(m);
      return {};
    }
  // A single partial match is completed in the edit: its full text replaces the typed part.
  if (matches_.size() == 1) Choose(matches_[0]);
  else Choose(std::nullopt);
  return {};
}

BOOL CBroSenseSub::ShowDictWnd() {
  // A class that cannot be created, or that lacks either interface, falls through to the plain
  // list below. Once both interfaces are there, a failing call raises instead of falling back.
  if (lookup_class_ != GUID_NULL) {
    com::ComPtr<IUnknown> made;
    if (SUCCEEDED(::CoCreateInstance(lookup_class_, nullptr, CLSCTX_ALL, IID_IUnknown, made.put_void())) && made) {
      auto lookup = made.query<IPtxLookup>();
      auto view = made.query<IPtxView>();
      if (lookup && view) {
        auto instance = CRtInstance::GetInstance();
        IUnknown* host = instance ? static_cast<IUnknown*>(instance.get()) : nullptr;
        com::throw_if_failed(lookup->Init(host, lookup_parameter_));
        if (!lookup_filter_.empty()) com::throw_if_failed(lookup->SetFilter(com::Bstr(lookup_filter_)));
        const HRESULT shown = view->ShowModal(nullptr, host);
        com::throw_if_failed(shown);
        // Any other success code means the window closed without a choice, and the edit keeps its
        // record.
        if (shown != S_OK) return FALSE;
        com::ComPtr<IUnknown> result;
        com::throw_if_failed(lookup->GetResult(result.put()));
        auto rows = result ? result.query<db::Recordset>() : com::ComPtr<db::Recordset>();
        if (!rows || rows->BOF() || rows->EndOfFile()) return FALSE;
        const com::Variant id = rows->Fields()->Item(LONG{0})->Value();
        if (id.is_empty_or_null()) return FALSE;
        const LONG chosen = id.to_long();
        // Only the id is taken from the result; the text comes from the source, as it does in
        // SetText. If the source does not know the id, it is still chosen, with an empty text.
        const auto text = Source().TextOf(chosen);
        Choose(ISenseSource::Record{chosen, text ? *text : std::wstring()});
        return TRUE;
      }
    }
  }
  ui::DialogTemplate t;
  t.caption = L"Wybór";
  t.controls = {{ui::Kind::ListBox, IDC_SENSE_LIST},
                {ui::Kind::Button, IDOK, L"Wybierz", BS_DEFPUSHBUTTON},
                {ui::Kind::Button, IDCANCEL, L"Anuluj"}};
  struct List : ui::CDialog {
    List(ui::DialogTemplate tmpl, ui::CWnd* parent, std::vector<ISenseSource::Record> records)
        : ui::CDialog(std::move(tmpl), parent), records_(std::move(records)) {}
    BOOL OnInitDialog() override {
      auto* list = GetDlgItemAs<ui::CListBox>(IDC_SENSE_LIST);
      for (size_t i = 0; i < records_.size(); ++i) {
        int at = list->AddString(records_[i].text);
        // A sorted list box may place the string elsewhere than at i, so the record's index
        // travels as item data instead of being read from the position.
        list->SetItemData(at, i);
      }
      return TRUE;
    }
    void OnOK() override {
      auto* list = GetDlgItemAs<ui::CListBox>(IDC_SENSE_LIST);
      // With nothing selected, OK leaves the window open.
      if (list->GetCurSel() < 0) return;
      chosen_ = static_cast<size_t>(list->GetItemData(list->GetCurSel()));
      ui::CDialog::OnOK();
    }
    std::vector<ISenseSource::Record> records_;
    std::optional<size_t> chosen_;
  } dlg(std::move(t), GetTopLevelParent(), Source().Search(L"", 1000));
  if (dlg.DoModal() != IDOK || !dlg.chosen_) return FALSE;
  // chosen_ indexes the dialog's own records, up to 1000 found with an empty text, and not
  // matches_, which stays as the last typing left it.
  Choose(dlg.records_[*dlg.chosen_]);
  return TRUE;
}
