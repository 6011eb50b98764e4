// The business-object base: CComPtxObject (over CRtBase, the host instance
// and the hook table), which every business object of the modules derives
// from. This header is the whole contract of a business object.
//
// What a derived object does (sections 1, 3 and 4 of the class):
//   - its constructor gives the table descriptors (SetTableDescriptors: data
//     set 0 the main row, then child sets linked to a parent set), the
//     edit-lock object type (-1: no locking), the object type value (custom
//     fields, flags, synchronisation, audit), the flag group, the five image
//     numbers and the five operation-right ids;
//   - it overrides the hooks it needs (section 3, in the order of the life
//     cycle) and calls the helpers of section 4 (data sets, fields, errors,
//     validation, provider and connections, flags, settings).
// The data sets are read and written by the host data provider
// (IHostDataSets) given at New or Load; a derived object never opens,
// commits or rolls back a transaction of its own for them.
//
// States: 0 none, 1 new (New, CopyAsNew), 2 in edit (Edit, with the edit
// lock when locking is on), 3 loaded (Load, or after a save).
//
// Who opens and commits (Save; Delete likewise):
//   Validate (nothing written when it fails)
//   the object opens one transaction scope on the data factory's connection:
//     a transaction of its own when none is open, else a savepoint inside
//     the caller's (the own-transaction option, IPtxItem slot 16, only
//     decides whether a before-save observer may refuse the save)
//     observers' OnBeforeSave
//     provider SaveData in that scope (PTX_SAVE_IN_OBJECT_TRANSACTION):
//       events 8, then the rows, then 9 (the change manager is told) and 10
//     the audit row, the pending flag, observers' OnAfterWrite
//   commit (or release of the savepoint)
//   then state 3, the host told of the change, event 11, OnAfterSave.
// Any failure inside the scope rolls all of it back (nothing of a failed
// save stays, in the caller's transaction neither) and puts the object back
// exactly as it was before the save (pending rows, original values,
// provisional ids, pending flag), so that a retry writes everything again;
// observers hear OnSaveFailed. Delete runs its audit row, flag removal,
// provider DeleteData (events 13, 14) and OnAfterDelete in one scope too.
//
// Interfaces: IPtxItem (a sub-object, see ItemFace), IPtxItemView,
// IPtxData/IPtxDataSet, IPtxDataSetup, IPtxDataCallback, IPtxText,
// IPtxObjProperties, IPtxOx2Events, IPtxItemSerializer, IBroSpyObj,
// IBroSpyObjTables, ISupportErrorInfo, IPersist, IStateChangeObservable,
// IPtxObjectErrors and IPtxObjectWindow (objectwnd.h: no menu and no
// window-event sink unless a derived object overrides its hooks).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/object/errorlist.h"
#include "base/object/lock.h"
#include "base/object/objectwnd.h"
#include "host/data/datasets.h"
#include "host/itf/itf.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"

// Observers of an object's saves and deletions.
struct IStateChangeObserver : IUnknown {
  // Before anything is written; a failure stops the save when the object
  // has its own-transaction option on (else it is not looked at).
  virtual HRESULT OnBeforeSave(IUnknown* object) = 0;
  // After the data are written, inside the save's transaction; a failure
  // takes the save back.
  virtual HRESULT OnAfterWrite(IUnknown* object) = 0;
  virtual HRESULT OnAfterSave(IUnknown* object) = 0;
  virtual HRESULT OnSaveFailed(IUnknown* object, HRESULT hr) = 0;
  virtual HRESULT OnAfterDelete(IUnknown* object) = 0;
 protected:
  ~IStateChangeObserver() = default;
};
PAVENTO_IID(IStateChangeObserver, "{D8D1E3C3-650B-4E28-AEC2-831C4DDFAA98}");

struct IStateChangeObservable : IUnknown {
  // Each observer once, held; S_FALSE when it is there already.
  virtual HRESULT AddObserver(IStateChangeObserver* observer) = 0;
  virtual HRESULT RemoveObserver(IStateChangeObserver* observer) = 0;
 protected:
  ~IStateChangeObservable() = default;
};
PAVENTO_IID(IStateChangeObservable, "{4AB3CC2D-75C9-4F4B-8B00-A10A13968E1E}");

// An object that wants to know the list service whose window made or opened
// it: the row operations of a list window (base/service/commop.h) hand the
// service over before the object is made new, loaded or copied. A null
// service clears it.
struct IPtxSourceService : IUnknown {
  virtual HRESULT SetSourceService(IUnknown* service) = 0;

 protected:
  ~IPtxSourceService() = default;
};
PAVENTO_IID(IPtxSourceService, "{0E7C64B2-3D1F-4A8B-9E52-6C1B7F0A2D94}");

// Texts the object leaves as error information.
inline constexpr wchar_t kReadErrorText[] = L"Błąd odczytu z bazy danych.";
inline constexpr wchar_t kWriteErrorText[] = L"Błąd zapisu do bazy danych.";
inline constexpr wchar_t kDeleteErrorText[] = L"Błąd usunięcia z bazy danych.";
inline constexpr wchar_t kUndefinedErrorText[] = L"Niezdefiniowany błąd";

// Codes of the life cycle.
constexpr HRESULT PTX_E_WINDOWRESULT4 = PAVENTO_HR(0x80041355);
constexpr HRESULT PTX_E_CANEDITFAILED = PAVENTO_HR(0x8004134C);
constexpr HRESULT PTX_E_NOPRODUCTRIGHT = PAVENTO_HR(0x800413F5);
constexpr HRESULT PTX_E_NOFLAGS = PAVENTO_HR(0x80041480);
constexpr HRESULT PTX_E_FLAGEXCHANGE = PAVENTO_HR(0x80041481);
constexpr HRESULT PTX_E_NOTSAVED = PAVENTO_HR(0x80041482);
constexpr HRESULT PTX_E_NOFLAG = PAVENTO_HR(0x80041484);
constexpr HRESULT PTX_E_SYNCLOCKED = PAVENTO_HR(0x800417FD);
constexpr HRESULT PTX_E_NOSETTING = PAVENTO_HR(0x800411EC);

// Rights actions, the index of SetOperationRightIds.
enum PtxAction : LONG { kActionNew = 0, kActionEdit = 1, kActionDelete = 2, kActionShow = 3, kActionFifth = 4 };

// One entry of the property table of IsFieldLocked.
struct PTX_PROPERTY_ENTRY {
  const wchar_t* name;
  LONG flags;
};

// Root of the base library's COM classes: the running host instance and the
// hooks a derived class overrides (the hook's slot number in brackets).
class CRtBase {
 public:
  virtual ~CRtBase() = default;

  // The running host instance, referenced for the caller.
  com::ComPtr<IPtxInstance> GetInstance() const;
  com::ComPtr<IUnknown> GetInstanceUnknown() const { return instance_; }
  void SetInstance(IUnknown* instance) { instance_ = instance; }

  // [3] the CLSID of the object's coclass.
  virtual HRESULT GetClassId(CLSID* clsid) {
    if (clsid) *clsid = GUID_NULL;
    return E_NOTIMPL;
  }
  // [6] [7] per-object settings (kind, name, value); objects without
  // settings: E_NOTIMPL. CComPtxObject keeps them in its settings data set.
  virtual HRESULT GetObjectSetting(LONG kind, BSTR name, VARIANT* value);
  virtual HRESULT PutObjectSetting(LONG kind, BSTR name, VARIANT value);
  // [8] automation print with an object; E_NOTIMPL.
  virtual HRESULT PrintWith(IDispatch* /*object*/) { return E_NOTIMPL; }
  // [22] runs the object's window modally; its result (2: no window).
  virtual LONG ShowDialog(HWND /*parent*/) { return 2; }
  // [25] prints: 1 printed, 0 or 2 not.
  virtual LONG Print(HWND /*parent*/) { return 2; }

 protected:
  com::ComPtr<IUnknown> instance_;
};

class CComPtxObject;

// The user-flag part of the object: the user, the state, the id and the
// connection as the flag support asks for them.
class CObiektZObslugaAutoFlag {
 public:
  virtual ~CObiektZObslugaAutoFlag() = default;
  // The signed-in user's id (the provider's IHostUserInfo slot 22); 0 when unknown.
  virtual LONG GetUserId() const = 0;
  virtual LONG GetObjectState() const = 0;
  // The own id as a 32-bit value; -1 while the object is not stored.
  virtual LONG GetObjectIdLong() const = 0;
  // The object's connection (the provider's slot 11); null without a provider.
  virtual com::ComPtr<db::Connection> GetConnection() const = 0;
  // The object of the held provider's user interface (IHostUserInfo,
  // {2385D85D-...}) that outside host components are given; a provider that
  // does not answer it raises E_POINTER, other failures are raised.
  virtual com::ComPtr<IUnknown> GetProviderObject() const = 0;
};

class CComPtxObject : public CRtBase,
                      public CObiektZObslugaAutoFlag,
                      public IPtxItemView,
                      public IPtxDataSet,
                      public IPtxDataSetup,
                      public IPtxDataCallback,
                      public IPtxText,
                      public IPtxObjProperties,
                      public IPtxOx2Events,
                      public IPtxItemSerializer,
                      public IBroSpyObj,
                      public IBroSpyObjTables,
                      public ISupportErrorInfo,
                      public IPersist,
                      public IStateChangeObservable,
                      public IPtxObjectErrors,
                      public IPtxObjectWindow {
 public:
  CComPtxObject();
  ~CComPtxObject() override;
  CComPtxObject(const CComPtxObject&) = delete;
  CComPtxObject& operator=(const CComPtxObject&) = delete;

  // IUnknown (one count for every interface).
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  IUnknown* GetUnknown() { return static_cast<IPtxItemView*>(this); }
  IPtxItem* GetItem() { return &item_; }

  // =====================================================================
  // 1. What a derived constructor gives
  // =====================================================================
  void SetTableDescriptors(const PTX_TABLE_DESCRIPTOR* descriptors, LONG count);
  // The object type of edit locks and user flags (bro_blokada, fl_Wartosc); -1: none.
  void SetObjectType(LONG type) { lock_type_ = type; }
  LONG GetObjectType() const { return lock_type_; }
  // The type value of custom fields, synchronisation and the audit trail.
  void SetObjectTypeValue(LONG type) { object_type_ = type; }
  LONG GetObjectTypeValue() const { return object_type_; }
  // Whether Edit takes the edit lock (on by default).
  void SetLocking(bool on) { locking_ = on; }
  void SetFlagSupport(bool supported, LONG group) { flags_ = supported; flag_group_ = group; }
  void SetImageIds(LONG a, LONG b, LONG c, LONG d, LONG e);
  const LONG* GetImageIds() const { return images_; }
  void SetOperationRightIds(LONG newId, LONG editId, LONG deleteId, LONG showId, LONG fifthId);
  LONG GetOperationRightId(LONG action) const { return action >= 0 && action < 5 ? rights_[action] : 0; }
  void SetRightsChecking(bool on) { check_rights_ = on; }
  bool RightsChecking() const { return check_rights_; }
  void SetExtraErrorInfoIid(REFIID iid) { extra_iid_ = iid; }
  void SetAudit(bool on) { audit_ = on; }
  void SetPropertyTable(const PTX_PROPERTY_ENTRY* entries, size_t count, LONG mask);

  // =====================================================================
  // 2. The life cycle (IPtxItem; the sub-object GetItem() forwards here).
  //    Each returns an HRESULT with the error information set.
  // =====================================================================
  virtual HRESULT New(IUnknown* provider, VARIANT creation);
  virtual HRESULT Load(IUnknown* provider, VARIANT id);
  virtual HRESULT CopyAsNew(IUnknown* provider, VARIANT source);
  virtual HRESULT Edit();
  virtual HRESULT CancelEdit();
  // The one owner of the save's transaction: see the comment at the top.
  virtual HRESULT Save();
  virtual HRESULT Delete(IUnknown* provider, VARIANT id);
  // IPtxItem slot 10: clears the error list and runs Validate.
  HRESULT ValidateItem();
  HRESULT ItemNoOp() { return S_OK; }

  // =====================================================================
  // 3. Hooks a derived object overrides, in the order of the life cycle
  //    (the hook's slot number in brackets). Each base answers S_OK (or
  //    what its comment says); an override of a data event calls the base
  //    at its end and returns its result.
  // =====================================================================
  // -- New: [26] a new object's defaults, with the creation value; a result
  //    other than S_OK ends New and leaves the state 0.
  virtual HRESULT InitNew(const VARIANT& /*creation*/) { return S_OK; }
  // -- Load: [27] after the data sets were read; a failure fails the load.
  virtual HRESULT ReadData() { return S_OK; }
  // -- Copy as new (after New): [28] copies the rows of every data set of
  //    the source for which CopiesDataSet answers true; [29] afterwards.
  virtual HRESULT CopyDataSetsFrom(IPtxDataSet* source);
  // Whether [28] copies data set n row by row; false for a set whose rows
  // InitNew has made and a derived [29] fills from the source.
  virtual bool CopiesDataSet(LONG /*n*/) const { return true; }
  virtual HRESULT CopyDataFrom(IPtxDataSet* /*source*/) { return S_OK; }
  // -- Edit: slot 14 may edit (S_FALSE or 1: view only); [31] editing
  //    begins (after the edit lock); [32] after an edit was cancelled.
  virtual HRESULT CanEdit() { return S_OK; }
  virtual HRESULT OnBeginEdit() { return S_OK; }
  virtual HRESULT AfterCancelEdit() { return S_OK; }
  // [11] non-zero when the column must not be written.
  virtual LONG IsFieldLocked(const wchar_t* column, LONG* flags = nullptr);
  // [47] the id the object is locked and traced under.
  virtual LONG GetObjectIdForLock() const { return GetObjectIdLong(); }
  // -- Save: [33] validation (also IPtxItem slot 10): adds entries to the
  //    error list; the base answers the list's result; a failure refuses
  //    the save before anything is written.
  virtual HRESULT Validate();
  // The data events the provider raises inside the save's transaction:
  // 8 before the rows are written, 9 and 10 after (the base's 9 tells the
  // change manager); a failure fails the save and takes everything back.
  // 11 comes once after the commit (at once inside a caller's transaction).
  HRESULT OnBeforeWrite() override { return DataCallbackNoOp(); }
  HRESULT OnDataWritten() override;
  HRESULT OnAfterWrite() override { return DataCallbackNoOp(); }
  HRESULT OnAfterCommit() override { return DataCallbackNoOp(); }
  // -- Delete: slot 15 may delete (anything but S_OK stops it); [24] the
  //    delete question (the message-box answer, 6 Yes); events 13 (the
  //    base's tells the change manager) and 14 inside the transaction.
  virtual HRESULT CanDelete() { return S_OK; }
  virtual LONG ConfirmDelete(HWND parent);
  HRESULT OnDataDeleted() override;
  HRESULT OnAfterDelete() override { return DataCallbackNoOp(); }
  // -- The window: CRtBase's [22] ShowDialog and [25] Print; before the
  //    window opens, and once it has finished (also when it failed).
  virtual HRESULT OnBeforeShowDialog() { return S_OK; }
  virtual void OnAfterShowDialog() {}
  // The object in its edit window (IPtxObjectWindow): the menu of the window
  // (false: none), a message and a command of the window offered first to
  // the object (true: taken), and the window-event sink (S_FALSE: none; else
  // its answer in *answer, PTX_WND_ANSWER_CANCEL stopping the event).
  virtual bool OnGetWindowMenu(ui::CMenu& /*menu*/) { return false; }
  virtual bool OnPreTranslateWindowMessage(HWND /*window*/, MSG& /*msg*/) { return false; }
  virtual bool OnWindowCommand(HWND /*window*/, ui::CmdMsg& /*msg*/) { return false; }
  virtual HRESULT OnWindowEvent(LONG /*event*/, HWND /*window*/, LONG* /*answer*/) { return S_FALSE; }
  // -- Rights: the right of an action (0 to 4) before New, copy, Edit,
  //    Delete and the modal view (S_OK when its id is 0 or checking is off);
  //    the product right OpenView asks first (a refusal answers 0x800413F5;
  //    the base grants it, a class limited to some products overrides it).
  virtual HRESULT CheckRight(LONG action);
  virtual HRESULT CheckProductRight() { return S_OK; }
  // -- Synchronisation: whether the object's changes are told, its type
  //    and extended type.
  virtual bool ShouldSynchronise() const { return true; }
  virtual LONG GetSyncObjectType() const { return object_type_; }
  virtual LONG GetSyncObjectTypeEx() const { return 0; }
  // -- Others: the object's text (IPtxText, the delete question); [58] a
  //    kind number; [63] the SQL prefix and command parameters of
  //    SQL-computed custom fields; [6] [7] per-object settings (section 4).
  virtual std::wstring GetObjectText() const { return {}; }
  // The text column of data set 0 that keeps the object's comment: the
  // pending comment (m_strComment) is appended to it by the save, each
  // line after the last (null: the object keeps no comment).
  virtual const wchar_t* GetCommentColumn() const { return nullptr; }
  virtual LONG GetObjectKind() const { return 0; }
  virtual HRESULT GetSqlCalcPrefix(std::wstring& /*prefix*/, db::Command* /*command*/) { return S_FALSE; }

  // =====================================================================
  // 4. Helpers a derived object calls
  // =====================================================================
  // ---- State and members ----
  LONG GetState() const { return state_; }
  void SetState(LONG state) { state_ = state; }
  const com::Variant& GetId() const { return id_; }
  bool IsStored() const { return id_.vt == VT_I4; }
  bool OwnTransaction() const { return own_transaction_; }
  bool FollowUpUpdates() const { return follow_up_; }
  LONG LoadOption() const { return load_option_; }
  LONG AccessMode() const { return access_mode_; }
  HRESULT SetAccessMode(LONG mode) { access_mode_ = mode; return S_OK; }
  HRESULT SetSyncContext(LONG branch, const wchar_t* syncId, LONG update);
  // The id a new record gets instead of a reserved one (0: none).
  HRESULT SetPresetId(LONG id) override { preset_id_ = id; return S_OK; }
  HRESULT GetPresetId(LONG* id) override;
  // The block flag told to the change manager.
  void SetBlockSync(bool block) { block_sync_ = block; }

  std::wstring m_strCalcMessages;  // calculation messages
  std::wstring m_strNoticeText;    // the message fields an edit guard leaves
  std::wstring m_strNoticeCaption;
  LONG m_nNoticeStyle = 64;
  std::wstring m_strComment;       // pending comment and its kind (lines, each after "\r\n")
  LONG m_nCommentKind = 0;
  std::wstring m_strKeptText;      // IPtxItem slot 30
  bool m_bAutomationCall = false;
  std::wstring m_strAutomationText;
  com::Variant m_vAutomationValue;
  bool m_bReadOnlyView = false;    // the window is shown for viewing only

  // ---- The host data provider and its connections ----
  // The provider held since New or Load, queried into riid (a reference for
  // the caller); null for E_NOINTERFACE; other failures are raised.
  template <class T>
  com::ComPtr<T> GetProvider() const {
    com::ComPtr<T> r;
    if (!provider_) return r;
    HRESULT hr = provider_->QueryInterface(iid_of<T>(), r.put_void());
    if (FAILED(hr) && hr != E_NOINTERFACE) com::throw_error(hr);
    return r;
  }
  com::ComPtr<IUnknown> GetProviderUnknown() const { return provider_; }
  // The database connection of the data factory (the save's); null without one.
  com::ComPtr<db::Connection> GetDataConnection() const;
  // The read connection; the write connection when there is no other.
  com::ComPtr<db::Connection> GetReadConnection() const;

  // ---- Data sets ----
  LONG GetDataSetCount() const { return static_cast<LONG>(descriptors_.size()); }
  const PTX_TABLE_DESCRIPTOR& GetTableDescriptor(LONG n) const { return descriptors_.at(static_cast<size_t>(n)); }
  // Data set n; raises a COM error when it cannot be given.
  com::ComPtr<db::Recordset> GetRecordset(LONG n);
  HRESULT TryGetRecordset(LONG n, com::ComPtr<db::Recordset>& out);
  HRESULT AddChildRow(LONG n) override { return AddChildRowWithId(n, nullptr); }
  HRESULT AddDetailRow(LONG n) { return AddChildRow(n); }
  HRESULT DeleteRowByKey(LONG n, const VARIANT& key) { return DeleteRow(n, key); }
  HRESULT DeleteDetailRow(LONG n, const VARIANT& key) { return DeleteRow(n, key); }
  HRESULT DeleteDataSetRows(LONG n);
  LONG NextProvisionalId() { return next_new_id_--; }

  // ---- Field helpers (column, value, data set): COM errors are returned ----
  HRESULT PutFieldLong(const wchar_t* column, LONG value, LONG n = 0);
  HRESULT PutFieldShort(const wchar_t* column, SHORT value, LONG n = 0);
  HRESULT PutFieldBool(const wchar_t* column, BOOL value, LONG n = 0);
  HRESULT PutFieldDouble(const wchar_t* column, double value, LONG n = 0);
  HRESULT PutFieldCurrency(const wchar_t* column, CY value, LONG n = 0);
  HRESULT PutFieldString(const wchar_t* column, const wchar_t* value, LONG n = 0);
  HRESULT SetFieldText(const wchar_t* column, const wchar_t* value, LONG n = 0) { return PutFieldString(column, value, n); }
  HRESULT PutFieldVariant(const wchar_t* column, const VARIANT& value, LONG n = 0);
  // A value made for the field is handed over, not copied.
  HRESULT PutFieldVariant(const wchar_t* column, com::Variant&& value, LONG n = 0) {
    return PutFieldTaken(column, std::move(value), n);
  }
  HRESULT GetFieldVariant(const wchar_t* column, VARIANT* value, LONG n = 0);
  HRESULT GetDataSetFieldValue(const wchar_t* column, VARIANT* value, LONG n = 0) { return GetFieldVariant(column, value, n); }
  // A NULL column reads as false, and as an empty text.
  HRESULT GetDataSetFieldBool(const wchar_t* column, bool* value, LONG n = 0) { return GetFieldBool(column, value, n); }
  HRESULT GetDataSetFieldText(const wchar_t* column, std::wstring* value, LONG n = 0) {
    if (!value) return E_INVALIDARG;
    BSTR text = nullptr;
    const HRESULT hr = GetFieldBSTR(column, &text, n);
    if (SUCCEEDED(hr)) *value = text ? text : L"";
    SysFreeString(text);
    return hr;
  }
  HRESULT GetMainRecordset(com::ComPtr<db::Recordset>& out) { return TryGetRecordset(0, out); }
  // The Fields collection of data set n's recordset (of data set 0); the
  // recordset's failure is returned and out is left as it was.
  HRESULT GetDataSetFields(LONG n, com::ComPtr<db::Fields>& out);
  HRESULT GetMainFields(com::ComPtr<db::Fields>& out) { return GetDataSetFields(0, out); }
  HRESULT GetFieldLong(const wchar_t* column, LONG* value, LONG n = 0);
  HRESULT GetFieldString(const wchar_t* column, LONG* value, LONG n = 0) { return GetFieldLong(column, value, n); }
  HRESULT GetFieldShort(const wchar_t* column, SHORT* value, LONG n = 0);
  HRESULT GetFieldCurrency(const wchar_t* column, CY* value, LONG n = 0);
  HRESULT GetFieldDouble(const wchar_t* column, double* value, LONG n = 0);
  HRESULT GetFieldBool(const wchar_t* column, bool* value, LONG n = 0);
  HRESULT GetFieldBSTR(const wchar_t* column, BSTR* value, LONG n = 0);

  // ---- Errors and validation helpers ----
  CPtxErrorList& Errors() { return errors_; }
  void AddError(LONG dialog, LONG control, std::wstring_view message, HRESULT hr);
  void AddErrorEx(LONG page, LONG control1, LONG control2, std::wstring_view message, HRESULT hr);
  // AddError with the text of the module's string table (LoadStringResource);
  // the code's own text when the table has none of that number.
  void AddErrorFromResource(LONG page, LONG control, UINT stringId, HRESULT hr);
  size_t GetErrorCount() const { return errors_.Count(); }
  std::wstring GetErrorText(size_t n) const { return n < errors_.Count() ? errors_[n].strMessage : std::wstring(); }
  // S_OK when the column of set n holds a value (not empty, NULL or an empty text).
  HRESULT RequireField(const wchar_t* column, LONG dialog, LONG control, std::wstring_view message, LONG n = 0,
                       HRESULT hr = E_FAIL);
  HRESULT RequireField(const wchar_t* column, std::wstring_view message, HRESULT hr) {
    return RequireField(column, 0, 0, message, 0, hr);
  }
  HRESULT RequireFieldEx(const wchar_t* column, LONG page, LONG control1, LONG control2, std::wstring_view message,
                         LONG n = 0, HRESULT hr = E_FAIL);
  // S_OK unless another row of the set's table holds the column's value (the
  // object's own row excluded). The value is a parameter of the query.
  HRESULT RequireUnique(const wchar_t* column, LONG dialog, LONG control, std::wstring_view message, LONG n = 0,
                        HRESULT hr = E_FAIL);
  HRESULT RequireUniqueEx(const wchar_t* column, LONG page, LONG control1, LONG control2, std::wstring_view message,
                          HRESULT hr = E_FAIL);
  // S_OK when the column is a 32-bit integer from minimum to maximum.
  HRESULT RequireRange(const wchar_t* column, LONG minimum, LONG maximum, LONG dialog, LONG control,
                       std::wstring_view message, LONG n = 0, HRESULT hr = E_FAIL);
  // Adds an entry when the currency column of set 0 is below zero.
  void CheckAmountNotNegative(const wchar_t* column, LONG page, LONG control, std::wstring_view message,
                              HRESULT hr = E_FAIL);
  // The entry of a column in the property table of IsFieldLocked; an
  // undescribed column raises E_UNEXPECTED.
  const PTX_PROPERTY_ENTRY& FindPropertyEntry(const wchar_t* name) const;
  LONG IsPropertyLocked(const wchar_t* column, LONG* flags = nullptr) { return IsFieldLocked(column, flags); }

  // ---- Per-object settings ----
  // The settings are the rows of the object's child data set over
  // qv_Atrybut (link qva_IdObiektu, filter "qva_idObiektuQv = <type value>"):
  // hook 6 gives qva_Wartosc of the row whose qva_Nazwa is the name
  // (0x800411EC when there is none), hook 7 writes it as text, adding the
  // row when needed; it is saved with the object. Without such a data set
  // both answer E_NOTIMPL. The kind is not read.
  HRESULT GetObjectSetting(LONG kind, BSTR name, VARIANT* value) override;
  HRESULT PutObjectSetting(LONG kind, BSTR name, VARIANT value) override;

  // ---- User flags and the edit lock ----
  HRESULT GetFlagName(BSTR* name);
  HRESULT GetFlagComment(BSTR* comment);
  HRESULT SetFlagByName(BSTR name);
  HRESULT SetFlagComment(BSTR comment);
  // Writes a pending flag change (Save does it inside its transaction).
  HRESULT StoreFlag();
  LONG GetFlagGroup() const { return flag_group_; }
  bool HoldsLock() const { return lock_.IsLocked(); }
  const std::wstring& GetLockHolderText() const { return lock_.GetHolder(); }

  // ---- CObiektZObslugaAutoFlag ----
  LONG GetUserId() const override;
  LONG GetObjectState() const override { return state_; }
  LONG GetObjectIdLong() const override;
  com::ComPtr<db::Connection> GetConnection() const override { return GetDataConnection(); }
  com::ComPtr<IUnknown> GetProviderObject() const override;

  // =====================================================================
  // 5. The COM interfaces the base serves (derived objects use the hooks)
  // =====================================================================
  // IPtxItemView
  HRESULT ShowModalView(IUnknown* owner, IUnknown* instance) override;
  HRESULT OpenView(IUnknown* owner, IUnknown* instance) override;
  HRESULT DeleteWithConfirmation(IUnknown* owner, IUnknown* provider) override;
  HRESULT Print(IUnknown* owner, IUnknown* instance) override;
  using CRtBase::Print;
  // IPtxData / IPtxDataSet
  HRESULT GetId(VARIANT* id) override;
  HRESULT IsLocked(LONG* locked) override;
  HRESULT GetRecordset(LONG n, IUnknown** recordset) final;  // FieldOf reads open sets directly
  HRESULT AddChildRowWithId(LONG n, VARIANT* id) override;
  HRESULT AddRow(LONG n, VARIANT parentKey) override;
  HRESULT AddRowWithKey(LONG n, VARIANT parentKey, VARIANT* key) override;
  HRESULT DeleteRow(LONG n, VARIANT key) override;
  // IPtxDataSetup
  HRESULT GetDescriptor(LONG n, PTX_TABLE_DESCRIPTOR** descriptor) override;
  HRESULT GetWriteRecordset(LONG n, IUnknown** recordset) override;
  // IPtxDataCallback: the events of section 3, the others answer S_OK.
  HRESULT DataCallbackNoOp() { return S_OK; }
  HRESULT DataEvent7() override { return DataCallbackNoOp(); }
  HRESULT DataEvent15() override { return DataCallbackNoOp(); }
  HRESULT DataEvent16() override { return DataCallbackNoOp(); }
  // IPtxText
  HRESULT GetText(LONG unused, BSTR* text) override;
  // IPtxObjProperties
  HRESULT SetOperationIds(LONG newId, LONG editId, LONG deleteId, LONG showId, LONG fifthId) override {
    SetOperationRightIds(newId, editId, deleteId, showId, fifthId);
    return S_OK;
  }
  // IBroSpyObjTables
  HRESULT GetDataFactory(IUnknown** factory) override;
  // ISupportErrorInfo
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  // IPersist
  HRESULT GetClassID(CLSID* clsid) override { return clsid ? GetClassId(clsid) : E_POINTER; }
  // IStateChangeObservable
  HRESULT AddObserver(IStateChangeObserver* observer) override;
  HRESULT RemoveObserver(IStateChangeObserver* observer) override;
  // IPtxObjectErrors
  HRESULT GetErrorEntries(std::vector<PTX_OBJECT_ERROR_INFO>* entries, HRESULT* result) override;
  // IPtxObjectWindow: the hooks above, their exceptions turned into HRESULTs.
  HRESULT GetWindowMenu(ui::CMenu* menu) override;
  HRESULT PreTranslateWindowMessage(HWND window, MSG* msg) override;
  HRESULT WindowCommand(HWND window, ui::CmdMsg* msg) override;
  HRESULT WindowEvent(LONG event, HWND window, LONG* answer) override;

 protected:
  // Further interfaces of a derived class; E_NOINTERFACE in the base.
  virtual HRESULT QueryExtraInterface(REFIID /*riid*/, void** /*ppv*/) { return E_NOINTERFACE; }
  PTX_TABLE_DESCRIPTOR& MutableDescriptor(LONG n) { return descriptors_.at(static_cast<size_t>(n)); }
  // Stores the provider given at New, Load or Delete.
  HRESULT TakeProvider(IUnknown* provider);
  com::ComPtr<IHostDataSets> DataSets() const { return sets_; }
  // Writes the audit row of an operation (1 added, 2 changed, 3 deleted,
  // 4 printed), with the snapshot of the data sets for 1 to 3.
  void WriteAuditEntry(LONG operation);
  // Deletes the object's flag values.
  void DeleteFlagValues();

 private:
  // IPtxItem as a sub-object: its methods forward to the object's.
  class ItemFace final : public IPtxItem {
   public:
    explicit ItemFace(CComPtxObject& o) : o_(o) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return o_.QueryInterface(riid, ppv); }
    ULONG AddRef() override { return o_.AddRef(); }
    ULONG Release() override { return o_.Release(); }
    HRESULT New(IUnknown* p, VARIANT c) override { return o_.New(p, c); }
    HRESULT Load(IUnknown* p, VARIANT id) override { return o_.Load(p, id); }
    HRESULT CopyAsNew(IUnknown* p, VARIANT s) override { return o_.CopyAsNew(p, s); }
    HRESULT Edit() override { return o_.Edit(); }
    HRESULT CancelEdit() override { return o_.CancelEdit(); }
    HRESULT Save() override { return o_.Save(); }
    HRESULT Validate() override { return o_.ValidateItem(); }
    HRESULT Delete(IUnknown* p, VARIANT id) override { return o_.Delete(p, id); }
    HRESULT CanEdit() override { return com::guard([&] { return o_.CanEdit(); }, IID_IPtxItem); }
    HRESULT CanDelete() override { return com::guard([&] { return o_.CanDelete(); }, IID_IPtxItem); }
    HRESULT SetOwnTransaction(LONG on) override { o_.own_transaction_ = on != 0; return S_OK; }
    HRESULT SetFollowUpUpdates(LONG on) override { o_.follow_up_ = on != 0; return S_OK; }
    HRESULT SetLoadOption(LONG value) override { o_.load_option_ = value; return S_OK; }
    HRESULT GetState(LONG* state) override {
      if (!state) return E_POINTER;
      *state = o_.state_;
      return S_OK;
    }
    HRESULT GetKeptText(BSTR* text) override;

   private:
    CComPtxObject& o_;
  };

  HRESULT Fail(HRESULT hr, const wchar_t* text, REFIID iid = IID_IPtxItem);
  db::Field* FieldOf(const wchar_t* column, LONG n);
  // read(value) on the field's value where its row keeps it; empty and null give null_value.
  template <class T, class Read>
  HRESULT ReadField(const wchar_t* column, T* out, LONG n, T null_value, Read read);
  HRESULT PutFieldTaken(const wchar_t* column, com::Variant&& value, LONG n);
  HRESULT CheckSetIndex(LONG n, bool child) const;
  HRESULT TellChangeManager(bool deleted);
  // Tells the host instance that the object was added, changed or deleted.
  void TellHost(LONG kind, const com::Variant& id);
  struct SaveState;
  HRESULT RaiseObservers(int which, HRESULT failure = S_OK);
  HRESULT AddRowUnder(LONG n, const VARIANT* parentKey, VARIANT* key);
  void ShowFor(IUnknown* owner, bool readOnly, LONG* result);

  std::atomic<ULONG> refs_{0};
  ItemFace item_{*this};

  std::vector<PTX_TABLE_DESCRIPTOR> descriptors_;
  std::vector<com::ComPtr<db::Recordset>> recordsets_;
  LONG state_ = PTX_STATE_NONE;
  com::Variant id_;
  LONG lock_type_ = -1;
  bool locking_ = true;
  LONG object_type_ = 0;
  bool flags_ = false;
  LONG flag_group_ = 0;
  LONG images_[5] = {0, 0, 0, 0, 0};
  LONG rights_[5] = {0, 0, 0, 0, 0};
  bool check_rights_ = true;
  IID extra_iid_ = IID_NULL;
  bool audit_ = true;
  const PTX_PROPERTY_ENTRY* properties_ = nullptr;
  size_t property_count_ = 0;
  LONG property_mask_ = 0;

  bool own_transaction_ = true;
  bool follow_up_ = true;
  LONG load_option_ = 0;
  LONG access_mode_ = 0;
  LONG preset_id_ = 0;
  LONG sync_branch_ = 0;
  std::wstring sync_id_;
  LONG sync_update_ = 1;
  bool block_sync_ = false;
  LONG next_new_id_ = -2;
  bool pending_flag_ = false;
  LONG pending_flag_id_ = 0;  // 0: remove the flag
  std::wstring pending_flag_comment_;
  bool pending_comment_ = false;

  com::ComPtr<IUnknown> provider_;
  com::ComPtr<IHostDataSets> sets_;
  CObjectLock lock_;
  CPtxErrorList errors_;
  std::vector<com::ComPtr<IStateChangeObserver>> observers_;
};

// A business object over Base (a CComPtxObject) that carries the interfaces
// Itfs beside Base's: their IUnknown entries are the object's one identity
// and count.
template <class Base, class... Itfs>
class CComPtxObjectWith : public Base, public Itfs... {
  static_assert(std::is_base_of_v<CComPtxObject, Base>);

 public:
  using Base::Base;

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return CComPtxObject::QueryInterface(riid, ppv); }
  ULONG AddRef() override { return CComPtxObject::AddRef(); }
  ULONG Release() override { return CComPtxObject::Release(); }
};

// A business object made as a COM object of a module: the module's object
// count is held while it lives.
template <class T>
class CPtxComObject final : public T {
 public:
  template <class... Args>
  explicit CPtxComObject(Args&&... args) : T(std::forward<Args>(args)...) {
    ++com::object_count();
  }
  ~CPtxComObject() override { --com::object_count(); }

  // The creator of an object map: no aggregation, E_POINTER for a null out.
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return com::guard([&]() -> HRESULT {
      auto* p = new CPtxComObject<T>();
      p->AddRef();
      HRESULT hr = p->QueryInterface(riid, ppv);
      p->Release();
      return hr;
    });
  }
};
