/*
 * Extends business objects with custom data and shows part of it in a grid. The first layer passes
 * steps such as new, read, validate and write to an optional CCustomTabData before the base class,
 * and a failure there ends the step. The second layer builds on it: definitions from pw_Pole map
 * to pwd_ columns in a single row of one data set. The list container copies those fields into an
 * in-memory recordset and sends cell edits back to the object. The parameter item at the end
 * stands apart: it can key its table by a register column instead of the table's own key.
 */
#include "base/object/custom.h"

#include <mutex>

#include "base/object/sqlhelpers.h"
#include "base/object/sync.h"
#include "platform/com/error.h"
#include "platform/db/stamped_cache.h"
#include "varimo/sqltext.h"

using com::ComPtr;
using com::Variant;

// ---- CComPtxObjectFO ----

namespace {
// The mutex and the factory are function statics, built on first use, so a registration made
// during static initialisation elsewhere finds them ready. Access to the factory goes through this
// mutex.
std::mutex& factory_mutex() {
  static std::mutex m;
  return m;
}
CComPtxObjectFO::TabDataFactory& factory() {
  static CComPtxObjectFO::TabDataFactory f;
  return f;
}
}  // namespace

// Affects objects that have not yet settled their custom data; one that has keeps what it got.
void CComPtxObjectFO::SetTabDataFactory(TabDataFactory f) {
  std::lock_guard g(factory_mutex());
  factory() = std::move(f);
}

CComPtxObjectFO::~CComPtxObjectFO() {
  // The listeners go before the records they tell.
  sinks_.clear();
  tabs_.reset();
}

// The answer is settled once. asked_ is set only when both a factory and a host product are
// present; from then on the result is kept, even a null one because the profile entry is missing.
CCustomTabData* CComPtxObjectFO::GetCustomTabData() {
  if (asked_) return tabs_.get();
  TabDataFactory make;
  {
    // The factory is copied under the lock and called after it is released, so a factory that
    // itself calls SetTabDataFactory does not deadlock.
    std::lock_guard g(factory_mutex());
    make = factory();
  }
  auto product = Host().query<IHostProduct>();
  if (!make || !product) return nullptr;  // asked again once there is a host
  asked_ = true;
  VARIANT_BOOL present = VARIANT_FALSE;
  com::Bstr entry(kCustomTabsComponent);
  if (SUCCEEDED(product->HasProfileEntry(entry, &present)) && present != VARIANT_FALSE) tabs_ = make(*this);
  return tabs_.get();
}

// The instance wins over the provider; the result is null while the object has neither.
ComPtr<IUnknown> CComPtxObjectFO::Host() const {
  return GetInstanceUnknown() ? GetInstanceUnknown() : GetProviderUnknown();
}

// Sinks are bound to the recordsets as they are at this moment, so the old set is dropped and
// built anew after each InitNew and Load. Without custom data or outside the ERP host the list
// just ends up empty. A table for which no sink is made is skipped.
void CComPtxObjectFO::MakeSinks() {
  sinks_.clear();
  if (!tabs_ || !pavento::sync::IsErpHost(Host().get())) return;
  for (int i = 0; i < GetEventTableCount(); ++i) {
    ComPtr<db::Recordset> rs = GetEventRecordset(i);
    if (auto sink = tabs_->MakeRecordsetSink(rs.get(), GetEventTableName(i))) sinks_.push_back(std::move(sink));
  }
}

void CComPtxObjectFO::EnableSinks(bool enabled) {
  for (auto& sink : sinks_) sink->SetEnabled(enabled);
}

// Custom data is initialised and its sinks enabled before the base class runs. A failure returns
// at once, so the base class never starts on an object whose custom part is not ready.
HRESULT CComPtxObjectFO::InitNew(const VARIANT& creation) {
  if (auto* t = GetCustomTabData()) {
    HRESULT hr = t->InitNew();
    if (FAILED(hr)) return hr;
    MakeSinks();
    EnableSinks(true);
  }
  return CComPtxObject::InitNew(creation);
}

// Same order as InitNew, but the custom data is loaded by the object's numeric id, which must
// therefore be known before this call.
HRESULT CComPtxObjectFO::ReadData() {
  if (auto* t = GetCustomTabData()) {
    HRESULT hr = t->Load(GetObjectIdLong());
    if (FAILED(hr)) return hr;
    MakeSinks();
    EnableSinks(true);
  }
  return CComPtxObject::ReadData();
}

HRESULT CComPtxObjectFO::CopyDataFrom(IPtxDataSet* source) {
  if (auto* t = GetCustomTabData()) {
    Variant id;
    if (source) source->GetId(&id);
    // Without a source, or with an id that is not VT_I4, the custom data is told -1. The sinks are
    // only switched on here, not rebuilt, so the ones made earlier by InitNew or ReadData are
    // used.
    HRESULT hr = t->CopyFrom(id.vt == VT_I4 ? id.lVal : -1);
    if (FAILED(hr)) return hr;
    EnableSinks(true);
  }
  return CComPtxObject::CopyDataFrom(source);
}

// Once the dialog is closed the sinks stay silent until InitNew, ReadData or CopyDataFrom enables
// them again.
void CComPtxObjectFO::OnAfterShowDialog() {
  EnableSinks(false);
  CComPtxObject::OnAfterShowDialog();
}

// The custom data enters the edit first; if it refuses, the base class is not asked and its error
// is what the caller sees.
HRESULT CComPtxObjectFO::OnBeginEdit() {
  if (auto* t = GetCustomTabData()) {
    HRESULT hr = t->BeginEdit();
    if (FAILED(hr)) return hr;
  }
  return CComPtxObject::OnBeginEdit();
}

HRESULT CComPtxObjectFO::AfterCancelEdit() {
  if (auto* t = GetCustomTabData()) {
    HRESULT hr = t->CancelEdit();
    if (FAILED(hr)) return hr;
  }
  return CComPtxObject::AfterCancelEdit();
}

// A failed result from the custom data ends the validation here, so the base checks do not run.
// S_FALSE is not a failure and lets them continue.
HRESULT CComPtxObjectFO::Validate() {
  if (auto* t = GetCustomTabData()) {
    HRESULT hr = t->Validate();
    if (FAILED(hr)) return hr;
  }
  return CComPtxObject::Validate();
}

// Runs the custom data's step ahead of the base class's; a failure is returned to the caller in
// place of the base result.
HRESULT CComPtxObjectFO::OnDataWritten() {
  if (auto* t = GetCustomTabData()) {
    HRESULT hr = t->OnDataWritten();
    if (FAILED(hr)) return hr;
  }
  return CComPtxObject::OnDataWritten();
}

HRESULT CComPtxObjectFO::OnDataDeleted() {
  if (auto* t = GetCustomTabData()) {
    HRESULT hr = t->OnDataDeleted();
    if (FAILED(hr)) return hr;
  }
  return CComPtxObject::OnDataDeleted();
}

// ---- CComPtxObjectPW ----

namespace {

// Builds the column of a definition: kind 4 with number 3 gives pwd_Kwota03. A kind outside 1 to 6
// or a number outside 1 to 10 gives an empty name, which ReadFields takes as a sign to drop the
// definition. The check also keeps the prefix index within the array.
std::wstring slot_column(LONG kind, LONG number) {
  static const wchar_t* prefixes[] = {L"Tekst", L"Liczba", L"Data", L"Kwota", L"Fk", L"Flaga"};
  if (kind < 1 || kind > 6 || number < 1 || number > 10) return {};
  wchar_t buf[32];
  std::swprintf(buf, 32, L"pwd_%ls%02d", prefixes[kind - 1], static_cast<int>(number));
  return buf;
}

// The Variant type that goes with each column prefix of slot_column; the two must be changed
// together. Kind 1 is text and takes the default branch.
VARTYPE slot_type(LONG kind) {
  switch (kind) {
    case 2: return VT_R8;
    case 3: return VT_DATE;
    case 4: return VT_CY;
    case 5: return VT_I4;
    case 6: return VT_BOOL;
    default: return VT_BSTR;
  }
}

// A value as SQL text: NULL, a number, a quoted text or a date literal.
std::wstring sql_literal(const Variant& v) {
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: return L"NULL";
    // SQL Server has no boolean literal, so a flag is written as 1 or 0.
    case VT_BOOL: return v.boolVal ? L"1" : L"0";
    case VT_DATE: return Sql2005OkDateTime(v.date);
    case VT_BSTR: return L"N'" + SqlOkStringW(v.to_wstring()) + L"'";
    default: {
      // Whatever is left, mostly numbers, goes in as its text without quotes; a value with no text
      // form becomes NULL.
      Variant t;
      if (FAILED(v.change_type(VT_BSTR, &t))) return L"NULL";
      return t.to_wstring();
    }
  }
}

}  // namespace

CComPtxObjectPW::CComPtxObjectPW(int dataSet, int listControl, int dialog)
    : set_(dataSet), list_(listControl), dialog_(dialog) {}

// Replaces the data set given to the constructor as well, so it has to be called before the field
// row is first used.
void CComPtxObjectPW::SetCustomFieldKeys(LONG objectType, LONG dataSet, LONG /*extra*/) {
  field_type_ = objectType;
  set_ = dataSet;
}

HRESULT CComPtxObjectPW::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == IID_IPtxPolaWlasne) {
    *ppv = static_cast<IPtxPolaWlasne*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxObjectFO::QueryExtraInterface(riid, ppv);
}

// Returns a copy of the cached list, in pwp_Lp order, so callers may keep it. The cache is shared
// by all objects and keyed by field type. Without a read connection the list is empty.
std::vector<CComPtxObjectPW::Field> CComPtxObjectPW::ReadFields() {
  // The fields of an object type, kept while pw_Pole is unchanged.
  static db::StampedCache<LONG, std::vector<Field>> kept({L"pw_Pole"}, 256);
  ComPtr<db::Connection> c = GetReadConnection();
  if (!c) return {};
  return *kept.get(*c, FieldType(), [&] {
    std::vector<Field> r;
    auto rs = c->Execute(L"SELECT pwp_Id, pwp_Typ, pwp_Numer, pwp_Nazwa, pwp_Wymagane, pwp_Domyslna FROM pw_Pole "
                         L"WHERE pwp_TypObiektu = ? ORDER BY pwp_Lp, pwp_Id",
                         {Variant(int32_t{FieldType()})});
    for (; rs && !rs->EndOfFile(); rs->MoveNext()) {
      Field f;
      f.id = ReadRecordsetLong(rs, L"pwp_Id");
      f.kind = ReadRecordsetLong(rs, L"pwp_Typ");
      f.number = ReadRecordsetLong(rs, L"pwp_Numer");
      f.name = ReadRecordsetText(rs, L"pwp_Nazwa");
      f.required = ReadRecordsetBool(rs, L"pwp_Wymagane");
      f.defaultText = ReadRecordsetText(rs, L"pwp_Domyslna");
      f.column = slot_column(f.kind, f.number);
      // Definitions without a valid slot are left out here, so every Field a caller receives has a
      // column to read and write.
      if (!f.column.empty()) r.push_back(std::move(f));
    }
    return r;
  });
}

// Makes sure the data set has a row and stands on the first one. A new row is stamped with the
// field type straight away. Failures are thrown, so callers run this inside com::guard.
void CComPtxObjectPW::EnsureFieldRow() {
  ComPtr<db::Recordset> rs = GetRecordset(set_);
  if (rs->RecordCount() == 0) {
    com::throw_if_failed(AddChildRow(set_));
    com::throw_if_failed(PutFieldLong(L"pwd_TypObiektu", FieldType(), set_));
  }
  rs->MoveFirst();
}

HRESULT CComPtxObjectPW::InitNew(const VARIANT& creation) {
  HRESULT hr = CComPtxObjectFO::InitNew(creation);
  // S_FALSE also ends here and is passed on unchanged: no row is added and no defaults are
  // written.
  if (FAILED(hr) || hr == S_FALSE) return hr;
  return com::guard([&]() -> HRESULT {
    EnsureFieldRow();
    for (const Field& f : ReadFields()) {
      if (f.defaultText.empty()) continue;
      Variant text(f.defaultText), typed;
      // A default that does not convert to the field's type is skipped and the field stays unset:
      // for kind 2 the text 12 becomes the number 12, while abc is ignored.
      if (SUCCEEDED(text.change_type(slot_type(f.kind), &typed))) com::throw_if_failed(PutFieldVariant(f.column.c_str(), typed, set_));
    }
    return hr;
  });
}

// The custom field row is copied first and the rest of the object after it. A source without such
// a row is no error; the target then keeps the row it has.
HRESULT CComPtxObjectPW::CopyDataFrom(IPtxDataSet* source) {
  if (!source) return E_POINTER;
  HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IUnknown> unk;
    HRESULT r = source->GetRecordset(set_, unk.put());
    if (FAILED(r)) return r;
    ComPtr<db::Recordset> from = unk.query<db::Recordset>();
    if (!from) return E_NOINTERFACE;
    // A clone has its own current row, so MoveFirst does not move the source's position under
    // whoever is using it.
    from = from->Clone();
    if (from->RecordCount() == 0) return S_OK;
    from->MoveFirst();
    EnsureFieldRow();
    const PTX_TABLE_DESCRIPTOR& d = GetTableDescriptor(set_);
    ComPtr<db::Fields> ff = from->Fields();
    for (LONG i = 0; i < ff->Count(); ++i) {
      std::wstring name = ff->Item(i)->Name();
      // The key, the link to the main row and the type stamp must stay the target's own; copied
      // over, they would tie this row to the source object.
      if (com::iequals(name, d.key) || (d.link && com::iequals(name, d.link)) || com::iequals(name, L"pwd_TypObiektu"))
        continue;
      com::throw_if_failed(PutFieldVariant(name.c_str(), ff->Item(i)->Value(), set_));
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return CComPtxObjectFO::CopyDataFrom(source);
}

HRESULT CComPtxObjectPW::Validate() {
  // An exception while reading the definitions or checking a field becomes one entry in the error
  // list, and the base validation still runs.
  try {
    for (const Field& f : ReadFields())
      if (f.required)
        RequireField(f.column.c_str(), dialog_, list_, L"Pole własne \"" + f.name + L"\" jest wymagane.", set_, E_FAIL);
  } catch (const com::com_error& e) {
    AddError(dialog_, list_, e.description(), e.hr());
  }
  return CComPtxObjectFO::Validate();
}

// Converts the text to the field's type before touching the data. Empty text stores NULL, which
// clears the field. A text that does not fit, such as abc for a money field, returns
// DISP_E_TYPEMISMATCH and writes nothing.
HRESULT CComPtxObjectPW::SetCustomFieldText(const Field& field, std::wstring_view text) {
  return com::guard([&]() -> HRESULT {
    Variant value = Variant::null();
    if (!text.empty()) {
      HRESULT hr = Variant(std::wstring(text)).change_type(slot_type(field.kind), &value);
      if (FAILED(hr))
        return com::set_error_info(DISP_E_TYPEMISMATCH, L"Wartość \"" + std::wstring(text) + L"\" nie pasuje do pola \"" +
                                                             field.name + L"\".", IID_IPtxPolaWlasne);
    }
    // The row is created only now, after the conversion has succeeded, so a rejected text does not
    // leave an empty row behind.
    EnsureFieldRow();
    return PutFieldVariant(field.column.c_str(), value, set_);
  }, IID_IPtxPolaWlasne);
}

// Finds the field by name, ignoring case; with duplicate names the first in definition order wins.
// Reading does not create the field row, unlike SetCustomField.
HRESULT CComPtxObjectPW::GetCustomField(BSTR name, VARIANT* value) {
  if (!value) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    std::wstring n = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
    for (const Field& f : ReadFields())
      if (com::iequals(f.name, n)) return GetFieldVariant(f.column.c_str(), value, set_);
    return com::set_error_info(E_INVALIDARG, L"Brak pola własnego \"" + n + L"\".", IID_IPtxPolaWlasne);
  }, IID_IPtxPolaWlasne);
}

// The value is handed to the column as given, without the conversion by field kind that
// SetCustomFieldText does. An unknown name returns E_INVALIDARG before any row is created.
HRESULT CComPtxObjectPW::SetCustomField(BSTR name, VARIANT value) {
  return com::guard([&]() -> HRESULT {
    std::wstring n = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
    for (const Field& f : ReadFields())
      if (com::iequals(f.name, n)) {
        EnsureFieldRow();
        return PutFieldVariant(f.column.c_str(), value, set_);
      }
    return com::set_error_info(E_INVALIDARG, L"Brak pola własnego \"" + n + L"\".", IID_IPtxPolaWlasne);
  }, IID_IPtxPolaWlasne);
}

// Replaces each tag of the form {table.column} by the object's current value as an SQL literal:
// with td_Id equal to 12, "x = {tst_Dok.td_Id}" becomes "x = 12". Outside the ERP host the text
// comes back unchanged.
HRESULT CComPtxObjectPW::ExpandTags(BSTR text, BSTR* result) {
  if (!result) return E_POINTER;
  std::wstring in = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  std::wstring out;
  ComPtr<IUnknown> host = GetInstanceUnknown() ? GetInstanceUnknown() : GetProviderUnknown();
  if (!pavento::sync::IsErpHost(host)) {
    *result = SysAllocString(in.c_str());
    return S_OK;
  }
  size_t pos = 0;
  while (pos < in.size()) {
    // Without an opening brace, or with one that is never closed, close is npos and the rest of
    // the text is copied as it stands.
    size_t open = in.find(L'{', pos), close = open == std::wstring::npos ? open : in.find(L'}', open);
    if (close == std::wstring::npos) {
      out += in.substr(pos);
      break;
    }
    out += in.substr(pos, open - pos);
    std::wstring tag = in.substr(open + 1, close - open - 1);
    // Only spaces at the two ends are cut. A blank tag gives npos for b and ends up as an empty
    // string, which has no dot and so is not replaced.
    size_t b = tag.find_first_not_of(L' '), e = tag.find_last_not_of(L' ');
    std::wstring trimmed = b == std::wstring::npos ? std::wstring() : tag.substr(b, e - b + 1);
    size_t dot = trimmed.find(L'.');
    bool replaced = false;
    if (dot != std::wstring::npos) {
      std::wstring table = trimmed.substr(0, dot), column = trimmed.substr(dot + 1);
      // The search goes on past a data set of the right table whose read fails, because another
      // data set may use the same table.
      for (LONG n = 0; n < GetDataSetCount() && !replaced; ++n) {
        const PTX_TABLE_DESCRIPTOR& d = GetTableDescriptor(n);
        if (!d.table || !com::iequals(d.table, table)) continue;
        Variant v;
        if (SUCCEEDED(GetFieldVariant(column.c_str(), &v, n))) {
          out += sql_literal(v);
          replaced = true;
        } else {
          // A failed read is not reported to the caller, so its error description is taken and
          // dropped here.
          com::take_error_description();
        }
      }
    }
    // An unresolved tag is put back with its original inner spaces, so braces that mean something
    // else survive.
    if (!replaced) out += L"{" + tag + L"}";
    pos = close + 1;
  }
  *result = SysAllocString(out.c_str());
  return S_OK;
}

// The prefix and the command belong together: the returned text has markers for the parameters
// appended to this very command. When the argument is no db::Command the result is S_FALSE and a
// null prefix.
HRESULT CComPtxObjectPW::AddSqlPrefix(BSTR* prefix, IUnknown* command) {
  if (!prefix) return E_POINTER;
  *prefix = nullptr;
  auto cmd = ComPtr<IUnknown>(command).query<db::Command>();
  if (!cmd) return S_FALSE;
  std::wstring text;
  HRESULT hr = GetSqlCalcPrefix(text, cmd);
  if (FAILED(hr)) return hr;
  *prefix = SysAllocString(text.c_str());
  return hr;
}

HRESULT CComPtxObjectPW::GetSqlCalcPrefix(std::wstring& prefix, db::Command* command) {
  if (!command) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    // The host gives no warehouse nor fiscal year here: those parameters stay empty.
    LONG user = GetUserId();
    // Parameters bind to the ? markers by position, so these three must be appended in the order
    // of the SET statements below. As the text goes in front of everything else, the command must
    // not hold other parameters yet.
    command->Parameters()->Append(command->CreateParameter(L"MagazynId", db::adInteger, db::adParamInput, 4, Variant::null()));
    command->Parameters()->Append(command->CreateParameter(L"RokObrotowyId", db::adInteger, db::adParamInput, 4, Variant::null()));
    command->Parameters()->Append(command->CreateParameter(L"UzytkownikId", db::adInteger, db::adParamInput, 4,
                                                           user ? Variant(int32_t{user}) : Variant::null()));
    prefix = L"DECLARE @MagazynId INT; SET @MagazynId = ?; DECLARE @RokObrotowyId INT; SET @RokObrotowyId = ?; "
             L"DECLARE @UzytkownikId INT; SET @UzytkownikId = ?; " + prefix;
    return S_OK;
  });
}

// ---- CPolaWlasneCnt ----

namespace {

// The field and caption pointers are stored, not copied, so they must outlive the column; the
// callers pass literals.
CBroColInfo list_column(LONG id, const wchar_t* field, const wchar_t* caption, LONG kind, LONG width, bool readOnly) {
  CBroColInfo c{};
  c.bAvailable = 1;
  c.bReadOnly = readOnly ? 1 : 0;
  c.nKind = kind;
  c.lpszExpression = field;
  c.lpszCaption = caption;
  c.nWidth = width;
  c.bShown = 1;
  c.nColumnId = id;
  for (auto& clr : c.clrColors) clr = 0xFF000000;  // the grid's own colours
  return c;
}

}  // namespace

// The grid's cell edit goes through the container into the object.
class CPolaWlasneCnt::Grid final : public CEditGrid {
 public:
  explicit Grid(CPolaWlasneCnt& owner) : owner_(owner) {}

 protected:
  // Only the value column can be edited, and only while the object is new or in edit. SetValue
  // reports a refusal from here as E_ACCESSDENIED.
  BOOL OnStartEditing(int, LONG columnId) override {
    const LONG state = owner_.object_.GetState();
    return columnId == kColumnValue && (state == PTX_STATE_NEW || state == PTX_STATE_EDIT);
  }
  // Maps the row back to its definition through the Id column and writes the value to the object.
  // The BOOL result cannot carry an error code, so the HRESULT is left in last_ for SetValue to
  // pick up.
  BOOL OnValidateCell(int row, LONG, const VARIANT& value) override {
    Variant id;
    if (!GetIdFromRow(row, &id) || id.vt != VT_I4) return FALSE;
    for (const auto& f : owner_.fields_)
      if (f.id == id.lVal) {
        Variant v(value), text;
        // An empty or null cell becomes empty text, which SetCustomFieldText stores as NULL.
        std::wstring typed = v.is_empty_or_null() ? std::wstring()
                             : SUCCEEDED(v.change_type(VT_BSTR, &text)) ? text.to_wstring() : std::wstring();
        owner_.last_ = owner_.object_.SetCustomFieldText(f, typed);
        return SUCCEEDED(owner_.last_);
      }
    owner_.last_ = E_INVALIDARG;
    return FALSE;
  }

 private:
  CPolaWlasneCnt& owner_;
};

CPolaWlasneCnt::CPolaWlasneCnt(CComPtxObjectPW& object) : object_(object) {}

std::unique_ptr<CBaseGrid> CPolaWlasneCnt::MakeGrid() const {
  // The method is const, but the grid changes the owner's last_ and writes to its object, hence
  // the cast.
  return std::make_unique<Grid>(const_cast<CPolaWlasneCnt&>(*this));
}

// The first call configures the list, fills it and creates the window; later calls only refill the
// rows and need no placeholder. placed_ is set last, so after a failed first call the whole
// sequence can be repeated.
HRESULT CPolaWlasneCnt::Create(ui::CWnd* placeholder) {
  if (!placed_ && !placeholder) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    if (!placed_) {
      static const CBroColInfo columns[] = {
          list_column(kColumnId, L"Id", L"Id", bftText, 40, true),
          list_column(kColumnName, L"Nazwa", L"Nazwa", bftText, 150, true),
          list_column(kColumnValue, L"Wartosc", L"Wartosc", bftText, 150, false),
          list_column(kColumnRequired, L"Wymagane", L"Wymagane", bftBool, 60, true),
      };
      // The title is kept in a member because the list configuration holds only a pointer to its
      // characters.
      title_ = L"PW - " + object_.GetCustomFieldsTypeName();
      CBroListInfo list{};
      list.lpszTitle = title_.c_str();
      list.nRowHeight = 18;
      list.nHeaderHeight = 18;
      list.clrColor1 = list.clrColor2 = 0xFF000000;
      const CBroTableInfo table = {0, 0, 0, L"PW", L"PW", L"Id", nullptr, nullptr, 0, 0, nullptr};
      HRESULT hr = SetConfig(&list, columns, 4, &table, 1, nullptr, nullptr);
      if (FAILED(hr)) return hr;
      SetTitle(title_);
    }
    // The rows are in place before Init, so the window is created over a filled recordset.
    HRESULT hr = Fill();
    if (FAILED(hr)) return hr;
    if (!placed_) {
      if (!Init(placeholder)) return com::set_error_info(E_FAIL, L"Nie można utworzyć listy pól własnych.");
      placed_ = true;
    }
    return S_OK;
  });
}

// Builds a recordset in memory, with no connection; its columns have to be appended before Open.
// fields_ is renewed together with the rows, so the Id in each row matches a definition that
// OnValidateCell can find.
HRESULT CPolaWlasneCnt::Fill() {
  fields_ = object_.ReadFields();
  rows_ = db::Recordset::Create();
  rows_->Fields()->Append(L"Id", db::adInteger);
  rows_->Fields()->Append(L"Nazwa", db::adVarWChar, 100);
  rows_->Fields()->Append(L"Wartosc", db::adVarWChar, 4000);
  rows_->Fields()->Append(L"Wymagane", db::adBoolean);
  rows_->CursorLocation(db::adUseClient);
  rows_->LockType(db::adLockBatchOptimistic);
  rows_->Open();
  for (const auto& f : fields_) {
    Variant value, text;
    com::Bstr name(f.name.c_str());
    // A field that cannot be read is still listed, with an empty value, and its error is dropped.
    if (FAILED(object_.GetCustomField(name, &value))) com::take_error_description();
    if (!value.is_empty_or_null() && FAILED(value.change_type(VT_BSTR, &text))) text = Variant();
    rows_->AddNew();
    rows_->Fields()->Item(L"Id")->Value(Variant(int32_t{f.id}));
    rows_->Fields()->Item(L"Nazwa")->Value(Variant(f.name));
    rows_->Fields()->Item(L"Wartosc")->Value(text.vt == VT_BSTR ? text : Variant(L""));
    rows_->Fields()->Item(L"Wymagane")->Value(Variant(f.required));
    rows_->Update();
  }
  return SetMainRecordset(rows_);
}

// The grid answers S_FALSE for any refusal, and last_ tells the reasons apart: a failure there
// came from writing the value, otherwise editing never started.
HRESULT CPolaWlasneCnt::SetValue(int row, std::wstring_view text) {
  CEditGrid* grid = GetEditGrid();
  if (!grid) return E_UNEXPECTED;
  // Cleared first, so that the failure of an earlier edit is not reported for this one.
  last_ = S_OK;
  HRESULT hr = grid->SetCellValue(row, kColumnValue, Variant(std::wstring(text)));
  if (hr != S_FALSE) return hr;
  return FAILED(last_) ? last_ : E_ACCESSDENIED;  // refused: the object is not being edited
}

// ---- CPtxParameterItemImpl ----

CPtxParameterItemImpl::CPtxParameterItemImpl(const wchar_t* registerColumn)
    : register_column_(registerColumn ? registerColumn : L"") {}

HRESULT CPtxParameterItemImpl::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == IID_IPtxParameterItem) {
    *ppv = static_cast<IPtxParameterItem*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxObject::QueryExtraInterface(riid, ppv);
}

// With a register id set, the table is looked up by the register column; an empty or null id
// switches back to its own key. Nothing changes when there is no register column or no data set.
HRESULT CPtxParameterItemImpl::PutRegisterId(VARIANT id) {
  register_id_ = id;
  if (register_column_.empty() || GetDataSetCount() == 0) return S_OK;
  PTX_TABLE_DESCRIPTOR& d = MutableDescriptor(0);
  // The table's own key is remembered once, before the first switch, since afterwards the
  // descriptor may already name the register column. The descriptor points into these member
  // strings, so they must not change while it is in use.
  if (key_column_.empty()) key_column_ = d.key ? d.key : L"";
  d.key = register_id_.is_empty_or_null() ? key_column_.c_str() : register_column_.c_str();
  return S_OK;
}

// The new row gets the register id only after a plain S_OK from the base class; S_FALSE and errors
// are passed on with nothing written.
HRESULT CPtxParameterItemImpl::InitNew(const VARIANT& creation) {
  HRESULT hr = CComPtxObject::InitNew(creation);
  if (hr != S_OK || register_column_.empty() || register_id_.is_empty_or_null()) return hr;
  return PutFieldVariant(register_column_.c_str(), register_id_, 0);
}

HRESULT CPtxParameterItemImpl::GetRegisterName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = GetReadConnection();
    if (!c) return E_FAIL;
    auto cmd = db::Command::Create();
    cmd->ActiveConnection(c);
    // The output parameter comes first because its marker is the first in the statement. When no
    // row matches, it stays empty and the name returned is an empty string.
    cmd->Parameters()->Append(cmd->CreateParameter(L"Output", db::adVarWChar, db::adParamOutput, 255));
    cmd->Parameters()->Append(cmd->CreateParameter(L"Id", db::adInteger, db::adParamInput, 4, register_id_));
    Variant v = ExecuteSqlCommandForOutput(cmd, L"SELECT ?=pe_Nazwa\nFROM par__Ewid\nWHERE pe_Id = ?\n");
    *name = SysAllocString(v.is_empty_or_null() ? L"" : v.to_wstring().c_str());
    return S_OK;
  }, IID_IPtxParameterItem);
}

// Reads one column of the row with the given key as a LONG. S_FALSE means there is no table or key
// column to ask; a missing row, a NULL or a value that is no number gives E_FAIL.
HRESULT CPtxParameterItemImpl::GetRegisterValue(BSTR column, VARIANT key, LONG* value) {
  if (!value) return E_POINTER;
  if (GetDataSetCount() == 0) return S_FALSE;
  const PTX_TABLE_DESCRIPTOR& d = GetTableDescriptor(0);
  // The remembered key is preferred, because after PutRegisterId the descriptor may name the
  // register column instead.
  const std::wstring keyColumn = key_column_.empty() ? (d.key ? d.key : L"") : key_column_;
  if (keyColumn.empty()) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = GetReadConnection();
    if (!c) return E_FAIL;
    // The column must be one of the table's: it is written into the text.
    std::wstring name = column ? std::wstring(column, SysStringLen(column)) : std::wstring();
    auto shape = db::Recordset::Create();
    shape->CursorLocation(db::adUseClient);
    // The condition is never true, so the query brings back the column list and no rows.
    shape->Open(std::wstring(L"SELECT * FROM ") + d.table + L" WHERE 1 = 0", c, db::adOpenStatic, db::adLockReadOnly);
    bool known = false;
    for (LONG i = 0; i < shape->Fields()->Count() && !known; ++i) known = com::iequals(shape->Fields()->Item(i)->Name(), name);
    if (!known) return com::set_error_info(E_INVALIDARG, L"Tabela nie ma kolumny \"" + name + L"\".", IID_IPtxParameterItem);
    auto cmd = db::Command::Create();
    cmd->ActiveConnection(c);
    // The column's type is not known here, so the output is a variant and is converted to VT_I4
    // afterwards. As above, the output marker comes before the key.
    cmd->Parameters()->Append(cmd->CreateParameter(L"Output", db::adVariant, db::adParamOutput, 0));
    cmd->Parameters()->Append(cmd->CreateParameter(L"Key", db::adVariant, db::adParamInput, 0, Variant(key)));
    Variant v = ExecuteSqlCommandForOutput(
        cmd, pavento::format_printf(L"SELECT ?=%ls FROM %ls WHERE %ls = ?", std::array<varimo::MessageArg, 3>{
                                                                                name, std::wstring(d.table), keyColumn}));
    Variant n;
    if (v.is_empty_or_null() || FAILED(v.change_type(VT_I4, &n))) return E_FAIL;
    *value = n.lVal;
    return S_OK;
  }, IID_IPtxParameterItem);
}
