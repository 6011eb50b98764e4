// The host's custom-tab components: the definition object (one definition
// of user-defined tabs with their fields) and the data object of one
// custom-tab record.
#pragma once

#include "host/itf/item.h"
#include "host/itf/service.h"
#include "platform/com/slots.h"

// The definition object: IPtxItem (SetLoadOption 1, then Load with the
// definition's fod_Id as VT_I4), IPtxDataSet::GetRecordset 1 the tab rows
// and 2 the field rows, and IFactoryObjectDefinitionInfo.
inline constexpr CLSID CLSID_FactoryObjectDefinition = make_guid("{9F460302-D9CF-4460-8DA1-42BEFAAC8B79}");

// The values of a loaded definition. Texts are new BSTRs the caller frees.
struct IFactoryObjectDefinitionInfo : IUnknown {
  // 3: number 1 (the definition's object type)
  virtual HRESULT GetNumber1(LONG* value) = 0;
  // 4: text 1 (the definition's name)
  virtual HRESULT GetText1(BSTR* value) = 0;
  // 5: the data table's name
  virtual HRESULT GetDataTable(BSTR* value) = 0;
  // 6: the data table's id column
  virtual HRESULT GetIdColumn(BSTR* value) = 0;
  // 7 to 9: texts 5 (the result table of link clicks), 6 and 7
  virtual HRESULT GetText5(BSTR* value) = 0;
  virtual HRESULT GetText6(BSTR* value) = 0;
  virtual HRESULT GetText7(BSTR* value) = 0;
  // 10: number 11
  virtual HRESULT GetNumber11(LONG* value) = 0;
  // 11: text 8
  virtual HRESULT GetText8(BSTR* value) = 0;
  // 12 to 15: numbers 7, 8, 10 and 9
  virtual HRESULT GetNumber7(LONG* value) = 0;
  virtual HRESULT GetNumber8(LONG* value) = 0;
  virtual HRESULT GetNumber10(LONG* value) = 0;
  virtual HRESULT GetNumber9(LONG* value) = 0;
  // 16: numbers 2, 3, 5, 4 and 6, in this order
  virtual HRESULT GetNumbers(LONG* n2, LONG* n3, LONG* n5, LONG* n4, LONG* n6) = 0;
  // 17: number 12
  virtual HRESULT GetNumber12(LONG* value) = 0;
  PAVENTO_RESERVED_SLOTS(18, 19)
  // 20: text 4 (the definition's part of grid configuration keys)
  virtual HRESULT GetText4(BSTR* value) = 0;
  // 21: number 13
  virtual HRESULT GetNumber13(LONG* value) = 0;

 protected:
  ~IFactoryObjectDefinitionInfo() = default;
};
PAVENTO_IID(IFactoryObjectDefinitionInfo, "{1FC47CF3-A1FB-44CA-8A6A-7271BC203D77}");
inline constexpr IID IID_IFactoryObjectDefinitionInfo = iid_of<IFactoryObjectDefinitionInfo>();

// The data object of one custom-tab record (a host business object over the
// definition's data table).
inline constexpr CLSID CLSID_FactoryObjectData = make_guid("{7A5356DE-CB8D-4A7C-A3BF-6B9442E3FF1D}");

// The record's data interface, as the fields and the definition call it.
struct IFactoryObjectData : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 4)
  // 5: the business object the record belongs to (its id and object type).
  virtual HRESULT SetMainObject(LONG mainId, LONG mainType) = 0;
  // 6: a child automation object of the record (argument, parent, out).
  virtual HRESULT CreateChildAutomation(VARIANT, IUnknown*, IUnknown** child) {
    if (child) *child = nullptr;
    return E_NOTIMPL;
  }
  // 7: the numbering format of the record's number; -1 when it has none.
  virtual HRESULT GetNumberingFormat(LONG* format) {
    if (format) *format = -1;
    return E_NOTIMPL;
  }
  // 8: how the record's number is given: 0 proposed and editable, -1 given
  // by the system when the record is saved.
  virtual HRESULT SetNumberingMethod(LONG) { return E_NOTIMPL; }
  // 9: the column of the field whose validation failed last.
  virtual HRESULT GetErrorColumn(BSTR* column) = 0;
  // 10: the owning business object.
  virtual HRESULT SetOwner(IUnknown* owner) = 0;
  // 11: the owning business object (a reference; null when none).
  virtual HRESULT GetMainObject(IUnknown** mainObject) = 0;
  // 12: the rows of a grid field, which the record then saves with itself.
  virtual HRESULT SetGridRecordset(BSTR, IUnknown*) { return E_NOTIMPL; }
  // 13: VARIANT_TRUE until a value was written.
  virtual HRESULT IsUntouched(VARIANT_BOOL* untouched) = 0;
  PAVENTO_RESERVED_SLOTS(14, 14)
  // 15: the parent record's data (null when none).
  virtual HRESULT GetParentData(IFactoryObjectData** parent) = 0;
  PAVENTO_RESERVED_SLOTS(16, 17)
  // 18: VARIANT_FALSE while the record's own window is open, VARIANT_TRUE
  // after.
  virtual HRESULT SetWindowClosed(VARIANT_BOOL) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(19, 19)
  // 20: the data of a 0-based row of the named sub-type grid (null when none).
  virtual HRESULT GetSubtypeRowData(BSTR gridName, LONG row, IFactoryObjectData** rowData) = 0;
  // 21: the named field's value as an SQL literal.
  virtual HRESULT GetFieldValueAsSql(BSTR fieldName, BSTR* sql) = 0;
  PAVENTO_RESERVED_SLOTS(22, 23)
  // 24: a field of the record changed its value.
  virtual HRESULT FieldChanged(BSTR fieldName) = 0;
  // 25: a column of the owning business object changed.
  virtual HRESULT MainObjectFieldChanged(BSTR table, BSTR column) = 0;
  // 26: a computed value changed.
  virtual HRESULT ComputedValueChanged(BSTR fieldName) = 0;
  PAVENTO_RESERVED_SLOTS(27, 27)
  // 28: whether a change of the named field concerns the record's sub-type
  // grids.
  virtual HRESULT IsSubtypeAffected(BSTR fieldName, VARIANT_BOOL* affected) = 0;
  // 29: before FieldChanged.
  virtual HRESULT PrepareFieldChange() = 0;
  // 30: the window of a field's editor on the record's tab page.
  virtual HRESULT SetFieldWindow(BSTR, HWND) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(31, 31)
  // 32: forgets the record's state.
  virtual HRESULT Reset() = 0;

 protected:
  ~IFactoryObjectData() = default;
};
PAVENTO_IID(IFactoryObjectData, "{4C97D2DC-D947-4111-9F93-3AF32200D2E3}");
inline constexpr IID IID_IFactoryObjectData = iid_of<IFactoryObjectData>();

// The events of a record's fields for user extensions, answered by the
// record where extensions are active. A VARIANT_BOOL out starts true; an
// extension that leaves it false refuses the change or the action.
struct IFactoryObjectFieldEvents : IUnknown {
  // 3: before a field's value is written.
  virtual HRESULT BeforeFieldChange(BSTR field, VARIANT value, VARIANT_BOOL* allow) = 0;
  // 4: after it was written.
  virtual HRESULT AfterFieldChange(BSTR field) = 0;
  // 5: a link or button field was clicked.
  virtual HRESULT LinkClicked(BSTR field) = 0;
  // 6 to 17: the events of sub-row grids (row: the grid's row; column: the
  // field's name, or the recordset column's without a field; preview: the
  // sub-row's automation object). 18: a context command.
  // 6, 7: a cell of the append row, before it is stored and after.
  virtual HRESULT BeforeNewRowCell(BSTR field, VARIANT column, VARIANT text, VARIANT_BOOL* allow) = 0;
  virtual HRESULT AfterNewRowCell(BSTR field, LONG row) = 0;
  // 8, 9: a cell of an existing row.
  virtual HRESULT BeforeRowCell(BSTR field, LONG row, VARIANT column, VARIANT text, VARIANT_BOOL* allow) = 0;
  virtual HRESULT AfterRowCell(BSTR field, LONG row) = 0;
  // 10, 11: the edit grid deletes a row.
  virtual HRESULT BeforeGridDeleteRow(BSTR field, LONG row, VARIANT_BOOL* allow) = 0;
  virtual HRESULT AfterGridDeleteRow(BSTR field, LONG row) = 0;
  // 12, 13: the add command adds a row (13: the record count plus 1).
  virtual HRESULT BeforeAddSubRow(BSTR field, IDispatch* preview, VARIANT_BOOL* allow) = 0;
  virtual HRESULT AfterAddSubRow(BSTR field, LONG count) = 0;
  // 14, 15: the edit command takes the sub-row over after its window.
  virtual HRESULT BeforeEditSubRow(BSTR field, LONG row, IDispatch* preview, VARIANT_BOOL* allow) = 0;
  virtual HRESULT AfterEditSubRow(BSTR field, LONG row) = 0;
  // 16, 17: the delete command deletes the selected row.
  virtual HRESULT BeforeDeleteSubRow(BSTR field, LONG row, VARIANT_BOOL* allow) = 0;
  virtual HRESULT AfterDeleteSubRow(BSTR field, LONG row) = 0;
  // 18: a context-menu command an extension added to a grid field (its
  // element's text).
  virtual HRESULT GridContextCommand(BSTR field, BSTR element) = 0;
  // 19 to 21: a tab was entered, left, loaded.
  virtual HRESULT TabEntered(LONG tab) = 0;
  virtual HRESULT TabLeft(LONG tab) = 0;
  virtual HRESULT TabLoaded(LONG tab) = 0;
  // 22: before a link's action runs; 23: after it.
  virtual HRESULT BeforeLinkAction(BSTR field, BSTR action, VARIANT_BOOL* allow) = 0;
  virtual HRESULT AfterLinkAction(BSTR field, BSTR action, VARIANT_BOOL done) = 0;

 protected:
  ~IFactoryObjectFieldEvents() = default;
};
PAVENTO_IID(IFactoryObjectFieldEvents, "{ABA0725E-AE0E-464D-8D9C-B0E88877B37D}");
inline constexpr IID IID_IFactoryObjectFieldEvents = iid_of<IFactoryObjectFieldEvents>();

// The sub-rows of one sub-type grid of a record: the host's business objects
// of the sub-type, found by their key.
struct IFactoryObjectSubtypeHandler : IUnknown {
  // 3: the sub-object of the row key (a reference; null when there is none).
  virtual HRESULT GetSubObject(LONG key, IUnknown** subObject) = 0;
  // 4: adds a sub-object to the record's sub-rows.
  virtual HRESULT AddSubObject(IUnknown* subObject) = 0;
  // 5: a new sub-object (a reference).
  virtual HRESULT CreateSubObject(IUnknown** subObject) = 0;
  // 6: the grid's rows.
  virtual HRESULT SetRows(IUnknown* rows) = 0;

 protected:
  ~IFactoryObjectSubtypeHandler() = default;
};
PAVENTO_IID(IFactoryObjectSubtypeHandler, "{5D0B6E27-93C4-4F1A-A2D8-0E7C3B914F62}");
inline constexpr IID IID_IFactoryObjectSubtypeHandler = iid_of<IFactoryObjectSubtypeHandler>();

// The record's sub-type handlers.
struct IFactoryObjectSubtypeHost : IUnknown {
  // 3: the handler of the sub-type definition (fod_Id); a reference.
  virtual HRESULT GetSubtypeHandler(LONG definitionId, IFactoryObjectSubtypeHandler** handler) = 0;

 protected:
  ~IFactoryObjectSubtypeHost() = default;
};
PAVENTO_IID(IFactoryObjectSubtypeHost, "{A8E4C1F0-2B67-4D93-8E15-7C09D3B26A4E}");
inline constexpr IID IID_IFactoryObjectSubtypeHost = iid_of<IFactoryObjectSubtypeHost>();

// The host's dictionary service: the dictionaries of dictionary fields
// (fop_SlownikId) and the class of their entries.
inline constexpr CLSID CLSID_DictionaryService = CLSID_HostDictionaryWindow;

struct IDictionaryService : IUnknown {
  // 3: opens the dictionary (E_INVALIDARG for one the host does not have).
  virtual HRESULT OpenDictionary(LONG dictionary) = 0;
  PAVENTO_RESERVED_SLOTS(4, 4)
  // 5: the class of the dictionary's entries and the creation value of a
  // new one.
  virtual HRESULT GetEntryClass(LONG dictionary, IUnknown* instance, CLSID* entryClass, VARIANT* creation) = 0;

 protected:
  ~IDictionaryService() = default;
};
PAVENTO_IID(IDictionaryService, "{3B7C09E2-5D41-4A8E-9C62-7F1E0A4D2B95}");
inline constexpr IID IID_IDictionaryService = iid_of<IDictionaryService>();

// An entry of a dictionary.
struct IDictionaryEntry : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 3)
  // 4: the dictionary the entry belongs to.
  virtual HRESULT SetDictionary(LONG dictionary) = 0;

 protected:
  ~IDictionaryEntry() = default;
};
PAVENTO_IID(IDictionaryEntry, "{8E14A6D3-2F07-4C59-B1A8-6D3E92C40F71}");
inline constexpr IID IID_IDictionaryEntry = iid_of<IDictionaryEntry>();

// Which definition the record's data object holds a row of.
struct IFactoryObjectDataDefinition : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 3)
  // 4: the definition (fod_Id): its data table, id column and fields.
  virtual HRESULT SetDefinitionId(LONG id) = 0;

 protected:
  ~IFactoryObjectDataDefinition() = default;
};
PAVENTO_IID(IFactoryObjectDataDefinition, "{B132A0C0-969B-4908-817E-2BD28ECD7066}");
inline constexpr IID IID_IFactoryObjectDataDefinition = iid_of<IFactoryObjectDataDefinition>();

// The host's definition of a grid tab that a script added to an object
// window (IPtxItem Load with the key block below, New, Save, Edit,
// CancelEdit): its key, caption and group, and its named filters, which
// the host's filter panel offers. Texts handed out are new BSTRs.
inline constexpr CLSID CLSID_CustomGridDefinition = make_guid("{9A04A997-4A19-4A53-864D-5919931DBB00}");

// The identifier IPtxItem Load takes: a VT_BYREF VARIANT whose pointer
// addresses this block (eight zero bytes, then the key).
struct CustomGridDefinitionKey {
  LONGLONG reserved = 0;
  BSTR key = nullptr;
};
static_assert(sizeof(CustomGridDefinitionKey) == 16);

struct ICustomGridDefinition : IUnknown {
  // 3: adds a named filter.
  virtual HRESULT AddNamedFilter(BSTR name, BSTR value) = 0;
  PAVENTO_RESERVED_SLOTS(4, 5)
  // 6: the named filter of that name: S_OK with its id and value; S_FALSE
  // when there is none (id and value left as they were).
  virtual HRESULT FindNamedFilter(BSTR name, LONG* id, BSTR* value) = 0;
  // 7: deletes the named filter of the id (S_FALSE when there is none).
  virtual HRESULT DeleteNamedFilter(LONG id) = 0;
  PAVENTO_RESERVED_SLOTS(8, 10)
  // 11: the named filters, a recordset with grf_Id and grf_Nazwa (and
  // grf_Wartosc), in id order.
  virtual HRESULT GetNamedFilters(IUnknown** recordset) = 0;
  PAVENTO_RESERVED_SLOTS(12, 16)
  // 17: the definition's key.
  virtual HRESULT SetKey(BSTR key) = 0;
  PAVENTO_RESERVED_SLOTS(18, 18)
  // 19: the definition's 32-bit property.
  virtual HRESULT SetProperty(LONG value) = 0;
  PAVENTO_RESERVED_SLOTS(20, 20)
  // 21: the definition's caption.
  virtual HRESULT SetCaption(BSTR caption) = 0;
  PAVENTO_RESERVED_SLOTS(22, 22)
  // 23: the definition's group name.
  virtual HRESULT SetGroupName(BSTR group) = 0;

 protected:
  ~ICustomGridDefinition() = default;
};
PAVENTO_IID(ICustomGridDefinition, "{6F2A8D46-D1B4-4150-AA71-A9AB15142349}");
inline constexpr IID IID_ICustomGridDefinition = iid_of<ICustomGridDefinition>();

// The host's filter panel of script-added grid tabs: it offers the named
// filters that a tab registered under its key with the grid definition.
inline constexpr CLSID CLSID_CustomGridFilterPanel = make_guid("{71330B03-8E6E-4FC8-9B90-B2F419D4742B}");

struct ICustomGridFilterPanel : IUnknown {
  // 3: shows the panel of the tab's key over the window (null: none), the
  // current choice marked: S_OK with the chosen name (empty: every row),
  // S_FALSE when it is closed without a choice.
  virtual HRESULT ChooseFilter(IUnknown* provider, BSTR key, BSTR current, IUnknown* window, BSTR* chosen) = 0;

 protected:
  ~ICustomGridFilterPanel() = default;
};
PAVENTO_IID(ICustomGridFilterPanel, "{A972090F-1E86-4DF1-B4AB-1BF0A34AFA1F}");
inline constexpr IID IID_ICustomGridFilterPanel = iid_of<ICustomGridFilterPanel>();

// The host's searches of the selection edits of record-choosing custom
// fields (IPtxSenseSearch, host/itf/lookup.h), and the lookups handed to
// them; the employee classes are host/payroll/itf.h's.
inline constexpr CLSID CLSID_HostContractorSearch = make_guid("{47E2106B-CD47-4652-B96E-BB74CF084632}");
inline constexpr CLSID CLSID_HostContractorLookup = make_guid("{81EF9A4E-FB68-4712-8D02-47A81AB88559}");
inline constexpr CLSID CLSID_HostGoodsSearch = make_guid("{14764D62-5A90-4BE3-91DE-15E9494C394C}");
inline constexpr CLSID CLSID_HostGoodsLookup = make_guid("{7DDAC56D-080F-4CD1-9397-F0BA2295F296}");
inline constexpr CLSID CLSID_HostAccountSearch = make_guid("{4F801211-2C57-4FA0-8814-462F663AF09C}");
inline constexpr CLSID CLSID_HostAccountLookup = make_guid("{94C1745F-0976-4BF8-88CF-BCB0A340F68E}");
inline constexpr CLSID CLSID_HostDocumentSearch = make_guid("{FB385F91-0ECF-4CE2-8C34-B1867D881287}");
inline constexpr CLSID CLSID_HostDocumentLookup = make_guid("{5EABF46C-C2A6-481D-AE77-B79DB41A83B8}");
