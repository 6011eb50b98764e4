// The interfaces of a business object: life cycle, views, data sets, data
// callbacks, text, properties, custom fields and parameter objects.
#pragma once

#include "host/itf/constants.h"
#include "host/itf/project_iids.h"
#include "platform/com/slots.h"

// Life cycle of a business object. The provider argument is the host data
// provider (the host instance or its data factory).
struct IPtxItem : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 3)
  // 4: makes the object new (state 1) with a creation value passed on to the
  // object unchanged; any result but S_OK leaves it in state 0.
  virtual HRESULT New(IUnknown* provider, VARIANT creation) = 0;
  // 5: reads the object with that id (VT_I4); state 3, or 0 on failure.
  virtual HRESULT Load(IUnknown* provider, VARIANT id) = 0;
  // 6: makes the object a new copy (state 1) of the object with that id.
  virtual HRESULT CopyAsNew(IUnknown* provider, VARIANT source) = 0;
  // 7: checks the edit right, takes the edit lock, state 2.
  virtual HRESULT Edit() = 0;
  // 8: drops the edit lock, state 3.
  virtual HRESULT CancelEdit() = 0;
  // 9: validates and writes the data sets, in the object's own transaction
  // unless that option is off; state 3.
  virtual HRESULT Save() = 0;
  // 10: S_OK when the data are valid; else the first failing entry's code.
  virtual HRESULT Validate() = 0;
  // 11: deletes the object with that id, after its delete guard.
  virtual HRESULT Delete(IUnknown* provider, VARIANT id) = 0;
  PAVENTO_RESERVED_SLOTS(12, 13)
  // 14: may the object be opened for editing: S_OK yes; S_FALSE or 1 view
  // only (1: locked by another user).
  virtual HRESULT CanEdit() = 0;
  // 15: may the object be deleted: S_OK yes; anything else stops the deletion.
  virtual HRESULT CanDelete() = 0;
  // 16: own transaction on (1, the default) or off (0: Save and Delete run
  // inside the caller's transaction).
  virtual HRESULT SetOwnTransaction(LONG on) = 0;
  PAVENTO_RESERVED_SLOTS(17, 17)
  // 18: follow-up updates of related objects on (1) or off (0).
  virtual HRESULT SetFollowUpUpdates(LONG on) = 0;
  PAVENTO_RESERVED_SLOTS(19, 19)
  // 20: an option read by Load (1: load without the user-extension events).
  virtual HRESULT SetLoadOption(LONG value) = 0;
  PAVENTO_RESERVED_SLOTS(21, 27)
  // 28: the object's state (PTX_STATE_...).
  virtual HRESULT GetState(LONG* state) = 0;
  PAVENTO_RESERVED_SLOTS(29, 29)
  // 30: a copy of the text the object keeps; null when it keeps none.
  virtual HRESULT GetKeptText(BSTR* text) = 0;
 protected:
  ~IPtxItem() = default;
};
PAVENTO_IID(IPtxItem, "{39A65F17-BBAD-4AF6-B271-3D780BF0B0DE}");
inline constexpr IID IID_IPtxItem = iid_of<IPtxItem>();

// Windows of a business object. The owner is a window object (IPtxWnd) or
// null.
struct IPtxItemView : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 4)
  // 5: shows the object's window modally; read-only unless new or in edit.
  virtual HRESULT ShowModalView(IUnknown* owner, IUnknown* instance) = 0;
  // 6: opens the edit window: S_OK saved, S_FALSE closed, 0x80041355 for
  // result 4, a failure when it did not open.
  virtual HRESULT OpenView(IUnknown* owner, IUnknown* instance) = 0;
  // 7: asks "Czy na pewno usunąć %s?" and deletes on Yes; S_FALSE on No.
  virtual HRESULT DeleteWithConfirmation(IUnknown* owner, IUnknown* provider) = 0;
  // 8: prints the object: S_OK printed, S_FALSE not.
  virtual HRESULT Print(IUnknown* owner, IUnknown* instance) = 0;
 protected:
  ~IPtxItemView() = default;
};
PAVENTO_IID(IPtxItemView, "{A9E0B474-2B93-4DDB-8E76-6AB03592F64A}");
inline constexpr IID IID_IPtxItemView = iid_of<IPtxItemView>();

// The object's id, lock and data sets.
struct IPtxData : IUnknown {
  // 3: a copy of the id: VT_I4 once stored, VT_EMPTY before.
  virtual HRESULT GetId(VARIANT* id) = 0;
  PAVENTO_RESERVED_SLOTS(4, 5)
  // 6: non-zero when the object holds its edit lock.
  virtual HRESULT IsLocked(LONG* locked) = 0;
  // 7: the object's own recordset of data set n (0 the main row), opened
  // when needed.
  virtual HRESULT GetRecordset(LONG dataSet, IUnknown** recordset) = 0;
 protected:
  ~IPtxData() = default;
};
PAVENTO_IID(IPtxData, "{D70E0126-24E2-4C14-9114-2C7F5C6135A1}");
inline constexpr IID IID_IPtxData = iid_of<IPtxData>();

// Rows of the data sets. Rows are added and deleted in memory and written at
// Save; new rows get provisional ids.
struct IPtxDataSet : IPtxData {
  // 8: adds a row to child set n linked to the parent's current row; the new
  // row is current.
  virtual HRESULT AddChildRow(LONG dataSet) = 0;
  // 9: the same, giving the new row's id.
  virtual HRESULT AddChildRowWithId(LONG dataSet, VARIANT* id) = 0;
  // 10: adds a row to set n under the given parent key.
  virtual HRESULT AddRow(LONG dataSet, VARIANT parentKey) = 0;
  // 11: the same, giving the new row's key.
  virtual HRESULT AddRowWithKey(LONG dataSet, VARIANT parentKey, VARIANT* key) = 0;
  PAVENTO_RESERVED_SLOTS(12, 12)
  // 13: deletes the row with that key and the rows linked to it; E_FAIL when
  // no row has the key.
  virtual HRESULT DeleteRow(LONG dataSet, VARIANT key) = 0;
 protected:
  ~IPtxDataSet() = default;
};
PAVENTO_IID(IPtxDataSet, "{54E006F2-0D77-492C-B5F0-06A94539B14D}");
inline constexpr IID IID_IPtxDataSet = iid_of<IPtxDataSet>();

// What the data provider reads from the object to open and write its data.
struct IPtxDataSetup : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 7)
  // 8: the table descriptor of data set n; the object owns it.
  virtual HRESULT GetDescriptor(LONG dataSet, PTX_TABLE_DESCRIPTOR** descriptor) = 0;
  PAVENTO_RESERVED_SLOTS(9, 11)
  // 12: the recordset of data set n while the provider writes its row.
  virtual HRESULT GetWriteRecordset(LONG dataSet, IUnknown** recordset) = 0;
  // 13 (own position): the id a new record is to get instead of a fresh one.
  virtual HRESULT SetPresetId(LONG id) = 0;
  // 14 (own position): the preset id.
  virtual HRESULT GetPresetId(LONG* id) = 0;
 protected:
  ~IPtxDataSetup() = default;
};

// Events the data provider raises on the object while it saves or deletes.
struct IPtxDataCallback : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 6)
  // 7: a provider event that objects answer with S_OK.
  virtual HRESULT DataEvent7() = 0;
  // 8: before the data sets are written; a failure stops the save.
  virtual HRESULT OnBeforeWrite() = 0;
  // 9: after the data were written (the change is told to synchronisation).
  virtual HRESULT OnDataWritten() = 0;
  // 10: after the object's row was written while saving.
  virtual HRESULT OnAfterWrite() = 0;
  // 11: after the save transaction was committed.
  virtual HRESULT OnAfterCommit() = 0;
  PAVENTO_RESERVED_SLOTS(12, 12)
  // 13: the object's rows are being deleted.
  virtual HRESULT OnDataDeleted() = 0;
  // 14: after the object's rows were deleted.
  virtual HRESULT OnAfterDelete() = 0;
  // 15, 16: provider events that objects answer with S_OK.
  virtual HRESULT DataEvent15() = 0;
  virtual HRESULT DataEvent16() = 0;
 protected:
  ~IPtxDataCallback() = default;
};

// The display text of an object or service.
struct IPtxText : IUnknown {
  // 3: the text as a new BSTR; the first argument is not used (pass 0).
  virtual HRESULT GetText(LONG unused, BSTR* text) = 0;
 protected:
  ~IPtxText() = default;
};

// Properties of a business object.
struct IPtxObjProperties : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 6)
  // 7: replaces the host operation ids of new, edit, delete, show and the
  // fifth action (0: no check).
  virtual HRESULT SetOperationIds(LONG newId, LONG editId, LONG deleteId, LONG showId,
                                  LONG fifthId) = 0;
 protected:
  ~IPtxObjProperties() = default;
};

// User-extension events of an object; no methods are called.
struct IPtxOx2Events : IUnknown {
 protected:
  ~IPtxOx2Events() = default;
};

// Serialisation of an object; no methods are called.
struct IPtxItemSerializer : IUnknown {
 protected:
  ~IPtxItemSerializer() = default;
};

// Audit trail of an object; no methods are called.
struct IBroSpyObj : IUnknown {
 protected:
  ~IBroSpyObj() = default;
};

// The tables of an object for the audit trail.
struct IBroSpyObjTables : IUnknown {
  // 3 (own position): the object's data factory.
  virtual HRESULT GetDataFactory(IUnknown** factory) = 0;
 protected:
  ~IBroSpyObjTables() = default;
};

// Custom fields of an object.
struct IPtxPolaWlasne : IUnknown {
  // 3: the value of the named custom field.
  virtual HRESULT GetCustomField(BSTR name, VARIANT* value) = 0;
  // 4: sets the named custom field.
  virtual HRESULT SetCustomField(BSTR name, VARIANT value) = 0;
  PAVENTO_RESERVED_SLOTS(5, 10)
  // 11: the text with each "{table.column}" tag replaced by that column's
  // value as SQL text ("NULL" for none); S_OK.
  virtual HRESULT ExpandTags(BSTR text, BSTR* result) = 0;
  // 12: adds the warehouse, fiscal-year and user parameters to the command
  // and gives the SQL declarations that read them; S_FALSE when the command
  // cannot take parameters.
  virtual HRESULT AddSqlPrefix(BSTR* prefix, IUnknown* command) = 0;
 protected:
  ~IPtxPolaWlasne() = default;
};
PAVENTO_IID(IPtxPolaWlasne, "{DA24C774-3BB9-47D1-9EEA-DFA940F06F41}");
inline constexpr IID IID_IPtxPolaWlasne = iid_of<IPtxPolaWlasne>();

// A single-record parameter object.
struct IPtxParameterItem : IUnknown {
  // 3: the parameter-register id; the record is then the one whose register
  // column holds it.
  virtual HRESULT PutRegisterId(VARIANT id) = 0;
  PAVENTO_RESERVED_SLOTS(4, 4)
  // 5: the name of the register entry.
  virtual HRESULT GetRegisterName(BSTR* name) = 0;
  // 6: the integer value of a column in the row with that key; S_FALSE
  // without a key column, E_FAIL when the value is no integer.
  virtual HRESULT GetRegisterValue(BSTR column, VARIANT key, LONG* value) = 0;
 protected:
  ~IPtxParameterItem() = default;
};
