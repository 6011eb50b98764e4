/*
 * Keeps one row of a definition's data table as a business object and answers the tab page that
 * shows it. The definition is loaded first and gives the base class its table and key; the base
 * class's hooks then take or drop the snapshot of the field columns, validate the fields and write
 * the grids after the row. The snapshot and the grids' row counts together decide whether the
 * record is untouched. Sub-rows are reached through handlers kept per sub-type, and a sub-row's
 * window passes what was typed on through CancelEdit. Field events end in one helper that records
 * them and applies the veto.
 */
#include "host/customtabs/record.h"

#include <map>

#include "base/customtabs/definition.h"
#include "base/customtabs/grid.h"
#include "base/customtabs/page.h"
#include "base/customtabs/preview.h"
#include "base/object/object.h"
#include "base/service/propsheet.h"
#include "host/customtabs/subtype.h"
#include "host/itf/numbering.h"

namespace host::customtabs {

namespace {

// Holds its definition as a definition owner: a sub-type grid links its rows
// to the record through it.
class Record : public CComPtxObjectWith<CComPtxObject, IFactoryObjectData, IFactoryObjectDataDefinition, IPtxPolaWlasne,
                                        IFactoryObjectFieldEvents, IDaneNumeracjiPQV, IFactoryObjectSubtypeHost>,
               public CFatoryObjectDefOwner {
 public:
  // Public because record_state hands out its address; that address is good only while the record
  // lives.
  RecordState state;

  Record() {
    SetObjectType(-1);
    SetLocking(false);
  }

  // IFactoryObjectDataDefinition
  HRESULT SetDefinitionId(LONG id) override {
    return com::guard([&]() -> HRESULT {
      // The table descriptor is replaced below, so the definition can change only while no row is
      // open in the object.
      if (GetState() != PTX_STATE_NONE) com::throw_error(E_UNEXPECTED, L"The record is in use.");
      definition_ = CFactoryObjectDefinition();
      definition_.SetMode(3);
      // A failed load returns with table_, key_ and the descriptor as they were, but definition_
      // has already been replaced by then.
      HRESULT hr = definition_.Load(id);
      if (FAILED(hr)) return hr;
      // The descriptor stores bare pointers into table_ and key_, so both strings are members and
      // must not change unless the descriptor is filled again.
      table_ = definition_.GetDataTable();
      key_ = definition_.GetIdColumn();
      descriptor_ = PTX_TABLE_DESCRIPTOR{};
      descriptor_.index = 0;
      descriptor_.kind = PTX_DATASET_MAIN;
      descriptor_.alias = L"Zakładki własne";
      descriptor_.table = table_.c_str();
      descriptor_.key = key_.c_str();
      descriptor_.columns = L"*";
      SetTableDescriptors(&descriptor_, 1);
      return S_OK;
    }, IID_IFactoryObjectDataDefinition);
  }

  // IFactoryObjectData
  HRESULT SetMainObject(LONG mainId, LONG mainType) override {
    // The id goes first and the type only if that worked; a failure on the type leaves the new id
    // in the row.
    HRESULT hr = PutFieldVariant(L"fo_ObiektGlownyId", com::Variant(int32_t{mainId}));
    if (SUCCEEDED(hr)) hr = PutFieldVariant(L"fo_ObiektGlownyTyp", com::Variant(int32_t{mainType}));
    return hr;
  }
  // The text is empty unless the last Validate stopped at a field. The caller owns the returned
  // string.
  HRESULT GetErrorColumn(BSTR* column) override {
    if (!column) return E_POINTER;
    *column = SysAllocString(error_column_.c_str());
    return S_OK;
  }
  HRESULT SetOwner(IUnknown* owner) override {
    owner_ = owner;  // not held: the owner holds this record
    return S_OK;
  }
  // IPtxPolaWlasne, offered while the owner has custom fields: the owner's.
  HRESULT GetCustomField(BSTR name, VARIANT* value) override {
    auto f = OwnerFields();
    return f ? f->GetCustomField(name, value) : E_NOINTERFACE;
  }
  HRESULT SetCustomField(BSTR name, VARIANT value) override {
    auto f = OwnerFields();
    return f ? f->SetCustomField(name, value) : E_NOINTERFACE;
  }
  HRESULT ExpandTags(BSTR text, BSTR* result) override {
    auto f = OwnerFields();
    return f ? f->ExpandTags(text, result) : E_NOINTERFACE;
  }
  HRESULT AddSqlPrefix(BSTR* prefix, IUnknown* command) override {
    auto f = OwnerFields();
    return f ? f->AddSqlPrefix(prefix, command) : E_NOINTERFACE;
  }

  // The caller gets its own reference. Without an owner the result is null and the call still
  // succeeds, so callers must test the pointer.
  HRESULT GetMainObject(IUnknown** mainObject) override {
    if (!mainObject) return E_POINTER;
    *mainObject = owner_;
    if (owner_) owner_->AddRef();
    return S_OK;
  }
  // Untouched: the data fields' columns as New, Load or Reset left them and
  // no grid row added, changed or deleted.
  HRESULT IsUntouched(VARIANT_BOOL* untouched) override {
    if (!untouched) return E_POINTER;
    return com::guard([&]() -> HRESULT {
      *untouched = Snapshot() == snapshot_ && !GridsChanged() ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }
  // Null with S_OK for a record that has no parent. The reference added here is the caller's own,
  // since state.parent is a plain pointer.
  HRESULT GetParentData(IFactoryObjectData** parent) override {
    if (!parent) return E_POINTER;
    *parent = state.parent;
    if (*parent) (*parent)->AddRef();
    return S_OK;
  }
  // The automation object of the selected sub-row of the sub-type grid field
  // the argument names (E_INVALIDARG for a name of no such field); without a
  // selected row it has no sub-row. The parent becomes its owner.
  HRESULT CreateChildAutomation(VARIANT argument, IUnknown* parent, IUnknown** child) override {
    if (!child) return E_POINTER;
    *child = nullptr;
    return com::guard([&]() -> HRESULT {
      com::Variant name;
      // An argument that cannot be turned into text gets the same answer as the name of an unknown
      // field.
      if (FAILED(VariantChangeType(&name, &argument, 0, VT_BSTR)))
        return com::set_error_info(E_INVALIDARG, L"The custom tab has no such grid.");
      auto field = definition_.FindFieldByName(name.to_wstring());
      auto* grid = field ? FieldAs<IFactoryObjectFieldSubtypeGrid>(field) : nullptr;
      if (!grid) return com::set_error_info(E_INVALIDARG, L"The custom tab has no such grid.");
      com::ComPtr<IUnknown> sub;
      const LONG row = grid->GetSelectedRow();
      auto rows = grid->GetRecordset();
      // Row numbers start at 1. With three rows, 1 to 3 are taken, while 0 or 4 leaves sub null
      // and the preview is made without a sub-row.
      if (row > 0 && rows && row <= rows->RecordCount()) {
        // The position is set on a clone, so the grid's own current row does not move.
        auto at = rows->Clone();
        at->AbsolutePosition(row);
        // The sub-row's key is read from the first column, so the grid's recordset has to keep its
        // key there.
        const com::Variant key = at->Fields()->Item(LONG{0})->Value();
        com::ComPtr<IFactoryObjectSubtypeHandler> handler;
        // The handler comes from this record's own map, so the preview works with the same handler
        // as others that ask this host for the sub-type.
        com::throw_if_failed(GetSubtypeHandler(grid->GetItemDefinition().GetId(), handler.put()));
        com::throw_if_failed(handler->GetSubObject(key.to_long(), sub.put()));
      }
      auto preview = MakeSubRowPreview(sub.get(), grid);
      preview->SetAnswersChildInterface(true);
      if (parent) com::throw_if_failed(preview->SetOwner(parent));
      *child = static_cast<QVA::ObiektDefiniowalnyPozycja*>(preview.get());
      (*child)->AddRef();
      return S_OK;
    });
  }
  // IFactoryObjectSubtypeHost: one handler per sub-type definition.
  HRESULT GetSubtypeHandler(LONG definitionId, IFactoryObjectSubtypeHandler** handler) override {
    if (!handler) return E_POINTER;
    // Indexing makes an empty entry the first time an id is asked for, and the next line fills it.
    // Later requests for that id get the same handler, each with a reference of its own.
    auto& h = handlers_[definitionId];
    if (!h) h = create_subtype_handler(definitionId, this);
    *handler = h.get();
    h->AddRef();
    return S_OK;
  }
  // Succeeds with a null result for any field and row, so success alone does not mean that there
  // is data.
  HRESULT GetSubtypeRowData(BSTR, LONG, IFactoryObjectData** rowData) override {
    if (!rowData) return E_POINTER;
    *rowData = nullptr;
    return S_OK;
  }
  // The named field's value as an SQL literal; E_INVALIDARG for a name the
  // definition does not have.
  HRESULT GetFieldValueAsSql(BSTR name, BSTR* sql) override {
    if (!sql) return E_POINTER;
    *sql = nullptr;
    // A null name is looked up as an empty one and does not fail at this point.
    auto field = definition_.FindFieldByName(name ? std::wstring_view(name, SysStringLen(name)) : std::wstring_view());
    auto* calc = field ? FieldAs<IFieldWithDynamicSqlCalc>(field) : nullptr;
    if (!calc) return com::set_error_info(E_INVALIDARG, L"The custom tab has no such field.");
    std::wstring text;
    HRESULT hr = calc->GetValueAsSql(this, text);
    // On this way out *sql is still null from the start of the method, so the caller has nothing
    // to free.
    if (FAILED(hr)) return hr;
    *sql = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
  }
  HRESULT GetNumberingFormat(LONG* format) override {
    if (!format) return E_POINTER;
    *format = state.numbering_format;
    return S_OK;
  }
  HRESULT SetNumberingMethod(LONG method) override {
    // Appended and not replaced, so the list keeps the order of the calls and any repeats.
    state.numbering_methods.push_back(method);
    return S_OK;
  }
  // Replaces the rows held for the field and takes their present number as the baseline for
  // GridsChanged. Given 5 rows, a sixth makes the record changed. A null or closed recordset
  // counts as 0 rows.
  HRESULT SetGridRecordset(BSTR field, IUnknown* rows) override {
    state.grid_rows[Text(field)] = rows;
    auto rs = rows ? com::ComPtr<IUnknown>(rows).query<db::Recordset>() : com::ComPtr<db::Recordset>();
    return com::guard([&]() -> HRESULT {
      grid_counts_[Text(field)] = rs && rs->State() != db::adStateClosed ? rs->RecordCount() : 0;
      return S_OK;
    });
  }
  HRESULT SetWindowClosed(VARIANT_BOOL closed) override {
    state.window_closed.push_back(closed);
    return S_OK;
  }
  HRESULT SetFieldWindow(BSTR field, HWND window) override {
    state.field_windows[Text(field)] = window;
    return S_OK;
  }

  // IDaneNumeracjiPQV: a record gives its numbers no month, date or text.
  HRESULT GetNumberingValue(LONG, VARIANT* value) override {
    if (!value) return E_INVALIDARG;
    // VariantInit only marks the variant empty and frees nothing, so the argument is pure output:
    // a value the caller left in it would not be released.
    VariantInit(value);
    return NUM_E_NOVALUE;
  }

  // IFactoryObjectFieldEvents, answered while extensions are active.
  HRESULT BeforeFieldChange(BSTR field, VARIANT value, VARIANT_BOOL* allow) override {
    if (!allow) return E_POINTER;
    FieldEventCall call = Call(3, field);
    call.value = com::Variant(value);
    return Answer(std::move(call), allow);
  }
  HRESULT AfterFieldChange(BSTR field) override { return Answer(Call(4, field), nullptr); }
  HRESULT LinkClicked(BSTR field) override { return Answer(Call(5, field), nullptr); }
  HRESULT BeforeNewRowCell(BSTR field, VARIANT column, VARIANT text, VARIANT_BOOL* allow) override {
    // Row 0 is logged because the new row has no number yet.
    return CellCall(6, field, 0, column, text, allow);
  }
  HRESULT AfterNewRowCell(BSTR field, LONG row) override { return RowCall(7, field, row, nullptr); }
  HRESULT BeforeRowCell(BSTR field, LONG row, VARIANT column, VARIANT text, VARIANT_BOOL* allow) override {
    return CellCall(8, field, row, column, text, allow);
  }
  HRESULT AfterRowCell(BSTR field, LONG row) override { return RowCall(9, field, row, nullptr); }
  HRESULT BeforeGridDeleteRow(BSTR field, LONG row, VARIANT_BOOL* allow) override {
    return RowCall(10, field, row, allow);
  }
  HRESULT AfterGridDeleteRow(BSTR field, LONG row) override { return RowCall(11, field, row, nullptr); }
  HRESULT BeforeAddSubRow(BSTR field, IDispatch* preview, VARIANT_BOOL* allow) override {
    return PreviewCall(12, field, 0, preview, allow);
  }
  HRESULT AfterAddSubRow(BSTR field, LONG count) override { return RowCall(13, field, count, nullptr); }
  HRESULT BeforeEditSubRow(BSTR field, LONG row, IDispatch* preview, VARIANT_BOOL* allow) override {
    return PreviewCall(14, field, row, preview, allow);
  }
  HRESULT AfterEditSubRow(BSTR field, LONG row) override { return RowCall(15, field, row, nullptr); }
  HRESULT BeforeDeleteSubRow(BSTR field, LONG row, VARIANT_BOOL* allow) override {
    return RowCall(16, field, row, allow);
  }
  HRESULT AfterDeleteSubRow(BSTR field, LONG row) override { return RowCall(17, field, row, nullptr); }
  HRESULT GridContextCommand(BSTR field, BSTR element) override {
    FieldEventCall call = Call(18, field);
    call.action = Text(element);
    return Answer(std::move(call), nullptr);
  }
  HRESULT TabEntered(LONG tab) override { return Answer(TabCall(19, tab), nullptr); }
  HRESULT TabLeft(LONG tab) override { return Answer(TabCall(20, tab), nullptr); }
  HRESULT TabLoaded(LONG tab) override { return Answer(TabCall(21, tab), nullptr); }
  HRESULT BeforeLinkAction(BSTR field, BSTR action, VARIANT_BOOL* allow) override {
    if (!allow) return E_POINTER;
    FieldEventCall call = Call(22, field);
    call.action = Text(action);
    return Answer(std::move(call), allow);
  }
  HRESULT AfterLinkAction(BSTR field, BSTR action, VARIANT_BOOL done) override {
    FieldEventCall call = Call(23, field);
    call.action = Text(action);
    call.done = done != VARIANT_FALSE;
    return Answer(std::move(call), nullptr);
  }

  // Only the latest name is kept, and IsSubtypeAffected works from it, so a page has to ask about
  // its grids before it reports the next change. A null name clears it.
  HRESULT FieldChanged(BSTR name) override {
    last_changed_ = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
    return S_OK;
  }
  HRESULT MainObjectFieldChanged(BSTR, BSTR) override { return S_OK; }
  HRESULT ComputedValueChanged(BSTR) override { return S_OK; }
  // A sub-type grid is affected by the field last changed when the SQL of
  // one of its sub-type's fields names that field ("{name}" or "{name[").
  HRESULT IsSubtypeAffected(BSTR gridName, VARIANT_BOOL* affected) override {
    if (!affected) return E_POINTER;
    *affected = VARIANT_FALSE;
    return com::guard([&]() -> HRESULT {
      // With no name the tag searched for below would be "{}", so the answer is given before any
      // search.
      if (last_changed_.empty()) return S_OK;
      auto field = definition_.FindFieldByName(
          gridName ? std::wstring_view(gridName, SysStringLen(gridName)) : std::wstring_view());
      auto* grid = FieldAs<IFactoryObjectFieldSubtypeGrid>(field);
      if (!grid) return S_OK;
      // For a field "Cena" these are "{Cena}" and "{Cena[". The closing character is part of the
      // search, so SQL that names only "{Cena2}" does not match.
      const std::wstring tag = L"{" + last_changed_ + L"}", cell = L"{" + last_changed_ + L"[";
      bool names = false;
      grid->GetItemDefinition().ForEachField([&](const std::shared_ptr<IFactoryObjectField>& f) {
        const std::wstring& sql = f->GetSqlCalculation();
        // Once one field's SQL has matched, names stays true and the remaining fields are visited
        // without a search.
        names = names || sql.find(tag) != std::wstring::npos || sql.find(cell) != std::wstring::npos;
      });
      *affected = names ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }
  HRESULT PrepareFieldChange() override { return S_OK; }
  HRESULT Reset() override {
    error_column_.clear();
    snapshot_.clear();
    return S_OK;
  }

 protected:
  // Two of the interfaces depend on the moment of the request: the custom fields on what the owner
  // offers, the field events on state.extensions. The single AddRef at the end serves whichever
  // branch set *ppv.
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IFactoryObjectData) *ppv = static_cast<IFactoryObjectData*>(this);
    else if (riid == IID_IFactoryObjectDataDefinition) *ppv = static_cast<IFactoryObjectDataDefinition*>(this);
    else if (riid == IID_IPtxPolaWlasne && OwnerFields()) *ppv = static_cast<IPtxPolaWlasne*>(this);
    else if (riid == iid_of<IDaneNumeracjiPQV>()) *ppv = static_cast<IDaneNumeracjiPQV*>(this);
    else if (riid == IID_IFactoryObjectSubtypeHost) *ppv = static_cast<IFactoryObjectSubtypeHost*>(this);
    else if (riid == IID_IFactoryObjectFieldEvents && state.extensions)
      *ppv = static_cast<IFactoryObjectFieldEvents*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // Asks the owner afresh each time and keeps nothing, so the record holds no lasting reference to
  // its owner. Null without an owner, or when the owner does not offer the interface; the
  // forwarding methods then answer E_NOINTERFACE.
  com::ComPtr<IPtxPolaWlasne> OwnerFields() const {
    com::ComPtr<IPtxPolaWlasne> f;
    if (owner_) owner_->QueryInterface(IID_IPtxPolaWlasne, f.put_void());
    return f;
  }
  HRESULT InitNew(const VARIANT&) override {
    // What the new row holds at this moment becomes the baseline, so values filled in earlier do
    // not count as changes.
    snapshot_ = Snapshot();
    return S_OK;
  }
  HRESULT ReadData() override {
    snapshot_ = Snapshot();
    return S_OK;
  }
  HRESULT CopyDataFrom(IPtxDataSet*) override {
    // An empty snapshot differs from that of a row with at least one data column, so IsUntouched
    // answers false straight after copying.
    snapshot_.clear();  // a copy holds the source's values: it is written
    return S_OK;
  }
  // The grid fields' rows given to the record are written with it; the
  // sub-rows of a sub-type grid first get the record as their owner (a new
  // record's id is known only now).
  HRESULT OnAfterWrite() override {
    // The grids are written before the base class's own step. An exception from any of them
    // becomes a failure result, and that step is then not reached.
    return com::guard([&]() -> HRESULT {
      for (auto& [name, rows] : state.grid_rows) {
        auto rs = rows ? rows.query<db::Recordset>() : com::ComPtr<db::Recordset>();
        if (!rs || rs->State() == db::adStateClosed) continue;
        auto field = definition_.FindFieldByName(name);
        // Linking has to come before UpdateBatch, so that the owner columns go out in the same
        // batch as the rows.
        if (field && FieldAs<IFactoryObjectFieldSubtypeGrid>(field)) LinkSubRows(rs.get());
        rs->UpdateBatch(db::adAffectAll);
        // The saved number is the new baseline. A grid given with 2 rows and saved with 3 would
        // otherwise go on counting as changed.
        grid_counts_[name] = rs->RecordCount();
      }
      return CComPtxObject::OnAfterWrite();
    });
  }
  // The window of a sub-row (opened by its grid's add and edit commands):
  // a page per tab of its definition; OK keeps what was typed in the
  // record, which its parent's save writes with the grid's rows.
  LONG ShowDialog(HWND) override {
    ui::DialogTemplate t;
    t.caption = definition_.GetText(1);
    t.controls = {{ui::Kind::Tab, AFX_IDC_TAB_CONTROL},
                  {ui::Kind::Button, static_cast<UINT>(IDOK), L"OK"},
                  {ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"}};
    CPtxObjectPropertyDlg window(GetItem(), std::move(t), nullptr);
    // OK must not save the sub-row by itself; its values wait in the row for the parent's save.
    window.SetSaveOnOK(false);
    // The window receives plain pointers, so this vector owns the pages and has to keep them until
    // DoModal has returned.
    std::vector<std::unique_ptr<CFactoryObjectCustomPage>> pages;
    for (const auto& tab : definition_.GetTabs()) {
      auto page = std::make_unique<CFactoryObjectCustomPage>(GetItem());
      page->SetCustomTab(tab.get());
      window.AttachPage(page.get());
      pages.push_back(std::move(page));
    }
    const bool ok = window.DoModal() == IDOK;
    // Set only for a confirmed window of a record that has a parent; it tells the next CancelEdit
    // to carry the typed values over. Any other outcome clears it.
    keep_typed_ = ok && state.parent;
    // The results have the values of IDOK (1) and IDCANCEL (2); whatever else DoModal returns
    // counts as cancelled.
    return ok ? 1 : 2;
  }
  // The edit a confirmed sub-row window took ends (its lock and state) with
  // what was typed left in the row, for the grid to take over.
  HRESULT CancelEdit() override {
    if (!keep_typed_) return CComPtxObject::CancelEdit();
    // Cleared before anything can fail, so one confirmed window covers one CancelEdit and a later
    // one discards the edit as usual.
    keep_typed_ = false;
    std::vector<std::pair<std::wstring, com::Variant>> typed;
    com::ComPtr<db::Recordset> row;
    HRESULT hr = com::guard([&]() -> HRESULT {
      // The values are copied out before the base class cancels, because the cancel ends the edit
      // that holds them.
      if (SUCCEEDED(TryGetRecordset(0, row)) && row && !row->EndOfFile() && !row->BOF()) {
        auto f = row->Fields();
        // Every column but the key is remembered, so writing the values back cannot alter the
        // row's identity.
        for (LONG i = 0; i < f->Count(); ++i)
          if (!com::iequals(f->Item(i)->Name(), key_)) typed.emplace_back(f->Item(i)->Name(), f->Item(i)->Value());
      }
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    hr = CComPtxObject::CancelEdit();
    // With nothing collected, row may be null, so this return also guards the access below.
    if (FAILED(hr) || typed.empty()) return hr;
    return com::guard([&]() -> HRESULT {
      auto f = row->Fields();
      for (const auto& [name, value] : typed) f->Item(name)->Value(value);
      return S_OK;
    });
  }
  // Stops at the first field that fails, so one column at most is reported. The base class's check
  // runs only after every field has passed.
  HRESULT Validate() override {
    error_column_.clear();
    for (const auto& field : definition_.GetDataFields()) {
      std::wstring column;
      try {
        // The column comes back by reference although the field reports its failure by throwing,
        // so the string is declared outside the try and read in the handler. Exceptions other than
        // com_error pass through.
        field->Validate(static_cast<IFactoryObjectData*>(this), column);
      } catch (const com::com_error& e) {
        error_column_ = column;
        return e.hr();
      }
    }
    return CComPtxObject::Validate();
  }

 private:
  // The length is taken from the BSTR, so embedded null characters survive, and a null BSTR
  // becomes an empty string.
  static std::wstring Text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }
  static FieldEventCall Call(LONG slot, BSTR field) {
    FieldEventCall call;
    call.slot = slot;
    call.field = Text(field);
    return call;
  }
  static FieldEventCall TabCall(LONG slot, LONG tab) {
    FieldEventCall call = Call(slot, nullptr);
    call.tab = tab;
    return call;
  }
  HRESULT RowCall(LONG slot, BSTR field, LONG row, VARIANT_BOOL* allow) {
    // Of the slots sent here (7, 9, 10, 11, 13, 15, 16, 17) only the even ones, 10 and 16, ask for
    // permission, so parity tells when a null allow is an error. A new slot routed here has to fit
    // that pattern.
    if (slot % 2 == 0 && !allow) return E_POINTER;
    FieldEventCall call = Call(slot, field);
    call.row = row;
    return Answer(std::move(call), allow);
  }
  HRESULT CellCall(LONG slot, BSTR field, LONG row, const VARIANT& column, const VARIANT& text, VARIANT_BOOL* allow) {
    if (!allow) return E_POINTER;
    FieldEventCall call = Call(slot, field);
    call.row = row;
    call.column = com::Variant(column);
    call.text = com::Variant(text);
    return Answer(std::move(call), allow);
  }
  HRESULT PreviewCall(LONG slot, BSTR field, LONG row, IDispatch* preview, VARIANT_BOOL* allow) {
    if (!allow) return E_POINTER;
    FieldEventCall call = Call(slot, field);
    call.row = row;
    // Only the fact that a preview was given is recorded, so the event list does not keep the
    // object alive.
    call.preview = preview != nullptr;
    // Runs before Answer looks at the veto set, so a callback that adds its slot to state.veto
    // still decides this very call.
    if (state.on_preview) state.on_preview(preview);
    return Answer(std::move(call), allow);
  }
  // Writes *allow only to refuse: with 10 in veto, slot 10 gets VARIANT_FALSE, and otherwise the
  // caller's value stays, so the caller must start it as VARIANT_TRUE. Refused calls are recorded
  // too.
  HRESULT Answer(FieldEventCall call, VARIANT_BOOL* allow) {
    if (allow && state.veto.count(call.slot)) *allow = VARIANT_FALSE;
    state.events.push_back(std::move(call));
    return S_OK;
  }

  // Whether a grid's rows were added, changed or deleted since they were
  // given (or last written).
  bool GridsChanged() {
    for (auto& [name, rows] : state.grid_rows) {
      auto rs = rows ? rows.query<db::Recordset>() : com::ComPtr<db::Recordset>();
      if (!rs || rs->State() == db::adStateClosed) continue;
      // A row still being edited counts as a change before its values are committed.
      if (rs->EditMode() != db::adEditNone) return true;
      // Catches rows added or removed since the baseline. One added and one deleted out of 5 still
      // makes 5, which is why the pending rows are checked as well.
      if (rs->RecordCount() != grid_counts_[name]) return true;
      // The filter is set on a clone, so the rows the grid shows are not narrowed.
      auto pending = rs->Clone();
      pending->Filter(com::Variant(static_cast<int32_t>(db::adFilterPendingRecords)));
      if (pending->RecordCount() > 0) return true;
    }
    return false;
  }
  // Every sub-row not yet the record's gets its owner columns.
  void LinkSubRows(db::Recordset* rows) {
    auto fields = rows->Fields();
    // A sub-type table without both link columns has nothing to fill in, and its rows are written
    // as they are.
    if (!FieldsContainColumn(fields.get(), L"fo_ObiektGlownyId") ||
        !FieldsContainColumn(fields.get(), L"fo_ObiektGlownyTyp"))
      return;
    com::ComPtr<db::Recordset> row;
    com::throw_if_failed(TryGetRecordset(0, row));
    if (!row || row->EndOfFile() || row->BOF()) return;
    const com::Variant id = row->Fields()->Item(key_)->Value();
    // Without a key of its own the record cannot be named as an owner, so the rows stay unlinked.
    if (id.is_empty_or_null()) return;
    const com::Variant ownerId(int32_t{id.to_long()});
    const com::Variant ownerType(int32_t{definition_.GetNumber(1)});
    // An edit still open in the grid's rows is committed first, so that the clone does not walk
    // over a half-edited row.
    if (rows->EditMode() != db::adEditNone) rows->Update();
    auto each = rows->Clone();
    for (each->MoveFirst(); !each->EndOfFile(); each->MoveNext()) {
      auto f = each->Fields();
      const com::Variant haveId = f->Item(L"fo_ObiektGlownyId")->Value();
      const com::Variant haveType = f->Item(L"fo_ObiektGlownyTyp")->Value();
      // Written only when it differs, so linked rows do not become pending changes. For record 7,
      // a row with owner 7 is left alone, while one with null or 3 gets 7.
      if (haveId.is_empty_or_null() || haveId.to_long() != ownerId.lVal) f->Item(L"fo_ObiektGlownyId")->Value(ownerId);
      if (haveType.is_empty_or_null() || haveType.to_long() != ownerType.lVal)
        f->Item(L"fo_ObiektGlownyTyp")->Value(ownerType);
      // Only a row changed just above is in edit here; the others need no Update.
      if (each->EditMode() != db::adEditNone) each->Update();
    }
  }

  // The values of the data fields' columns in the row.
  std::map<std::wstring, com::Variant> Snapshot() {
    std::map<std::wstring, com::Variant> out;
    com::ComPtr<db::Recordset> row;
    // No readable row gives an empty map and not an error, so a comparison can be made at any
    // time.
    if (FAILED(TryGetRecordset(0, row)) || !row || row->EndOfFile() || row->BOF()) return out;
    auto fields = row->Fields();
    for (const auto& field : definition_.GetDataFields()) {
      const wchar_t* column = field->GetColumn();
      // A data field whose column the row lacks is left out, because asking the row for it would
      // fail.
      if (FieldsContainColumn(fields.get(), column)) out[column] = fields->Item(column)->Value();
    }
    return out;
  }

  std::wstring table_, key_;
  PTX_TABLE_DESCRIPTOR descriptor_{};
  std::wstring error_column_;
  std::wstring last_changed_;  // the field FieldChanged named last
  IUnknown* owner_ = nullptr;
  std::map<std::wstring, com::Variant> snapshot_;
  std::map<LONG, com::ComPtr<IFactoryObjectSubtypeHandler>> handlers_;
  std::map<std::wstring, LONG> grid_counts_;
  bool keep_typed_ = false;  // a sub-row window was confirmed  // each grid's rows when given or written
};

}  // namespace

HRESULT create_record_object(REFIID riid, void** ppv) {
  return CPtxComObject<Record>::CreateInstance(nullptr, riid, ppv);
}

RecordState* record_state(IUnknown* record) {
  if (!record) return nullptr;
  com::ComPtr<IFactoryObjectDataDefinition> face;
  if (FAILED(record->QueryInterface(IID_IFactoryObjectDataDefinition, face.put_void())) || !face) return nullptr;
  // Another class may offer the same interface, so the cast decides whether this is our record.
  // The result carries no reference, and the caller must keep the record alive while using it.
  auto* r = dynamic_cast<Record*>(face.get());
  return r ? &r->state : nullptr;
}

}  // namespace host::customtabs
