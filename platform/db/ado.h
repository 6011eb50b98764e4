// The ADO-like data layer: Connection, Recordset with Fields, Command with
// Parameters. Methods throw com::com_error (an HRESULT of errors.h and a
// description); the objects are reference counted and held by com::ComPtr.
//
// Storage: money is kept as a number of the amount (REAL when it has a fraction)
// so that SQL can compute with it, and read back rounded to ten-thousandths;
// that is exact while the amount is below 2^39 (about 5.4e11) in magnitude.
// Dates are kept as 'YYYY-MM-DD HH:MM:SS', bits as 0 and 1, text as UTF-8.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com.h"
#include "platform/db/errors.h"

namespace db {

enum CursorTypeEnum : LONG {
  adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3,
};
enum LockTypeEnum : LONG {
  adLockUnspecified = -1, adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3,
  adLockBatchOptimistic = 4,
};
enum CursorLocationEnum : LONG { adUseNone = 1, adUseServer = 2, adUseClient = 3 };
enum CommandTypeEnum : LONG {
  adCmdUnspecified = -1, adCmdText = 1, adCmdTable = 2, adCmdStoredProc = 4, adCmdUnknown = 8,
};
enum ExecuteOptionEnum : LONG { adOptionUnspecified = -1, adExecuteNoRecords = 0x80 };
enum ParameterDirectionEnum : LONG {
  adParamUnknown = 0, adParamInput = 1, adParamOutput = 2, adParamInputOutput = 3,
  adParamReturnValue = 4,
};
enum DataTypeEnum : LONG {
  adEmpty = 0, adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6,
  adDate = 7, adBSTR = 8, adBoolean = 11, adVariant = 12, adTinyInt = 16,
  adUnsignedTinyInt = 17, adBigInt = 20, adGUID = 72, adBinary = 128, adChar = 129,
  adWChar = 130, adNumeric = 131, adDBDate = 133, adDBTimeStamp = 135, adVarChar = 200,
  adLongVarChar = 201, adVarWChar = 202, adLongVarWChar = 203, adVarBinary = 204,
  adLongVarBinary = 205,
};
enum FieldAttributeEnum : LONG {
  adFldUnspecified = -1, adFldUpdatable = 0x4, adFldUnknownUpdatable = 0x8, adFldFixed = 0x10,
  adFldIsNullable = 0x20, adFldMayBeNull = 0x40, adFldLong = 0x80, adFldKeyColumn = 0x8000,
};
enum AffectEnum : LONG { adAffectCurrent = 1, adAffectGroup = 2, adAffectAll = 3 };
enum FilterGroupEnum : LONG { adFilterNone = 0, adFilterPendingRecords = 1 };
enum SearchDirectionEnum : LONG { adSearchBackward = -1, adSearchForward = 1 };
enum PositionEnum : LONG { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };
enum ObjectStateEnum : LONG { adStateClosed = 0, adStateOpen = 1 };
enum EditModeEnum : LONG { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };
enum RecordStatusEnum : LONG {
  adRecOK = 0, adRecNew = 1, adRecModified = 2, adRecDeleted = 4, adRecUnmodified = 8,
};
enum PersistFormatEnum : LONG { adPersistADTG = 0, adPersistXML = 1 };
enum IsolationLevelEnum : LONG {
  adXactUnspecified = -1, adXactChaos = 16, adXactReadUncommitted = 256,
  adXactReadCommitted = 4096, adXactRepeatableRead = 65536, adXactSerializable = 1048576,
};

class Connection;
class Recordset;
class Command;
class Fields;
class Field;
class Parameters;
class Parameter;

// A C++ stored procedure: gets the command's parameters (it sets the output
// ones) and the connection; may return rows.
using Procedure = std::function<com::ComPtr<Recordset>(Connection& connection, Parameters& parameters)>;

// Registers a procedure for every connection of the process (a connection's
// own registration of the same name wins). Names are case-insensitive.
PAVENTO_API void RegisterProcedure(std::wstring_view name, Procedure procedure);

namespace detail {
struct Table;
struct RecordsetState;
struct ConnectionState;
struct CommandState;
}  // namespace detail

// IUnknown with an atomic count; the final Release deletes.
class PAVENTO_API RefCounted : public IUnknown {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;
  HRESULT query(REFIID riid, REFIID own, void** ppv);
 private:
  std::atomic<ULONG> refs_{0};
};

// A connection, and the recordsets and commands on it, are used by one thread at a time.
class PAVENTO_API Connection final : public RefCounted {
 public:
  static com::ComPtr<Connection> Create();
  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // A connection string ("Data Source=path;User ID=...") or a file path;
  // "Mode=Read" opens the database for reading only (every write fails);
  // ":memory:" gives a private in-memory database.
  void Open(std::wstring_view connectionString, std::wstring_view userId = {},
            std::wstring_view password = {});
  void Close();
  LONG State() const;
  std::wstring ConnectionString() const;  // without the password, which is not kept

  // Runs a text. Rows come back as a static read-only recordset (null with
  // adExecuteNoRecords or when the text gives no rows).
  com::ComPtr<Recordset> Execute(std::wstring_view text, LONG* recordsAffected = nullptr,
                                 LONG options = adCmdText);
  com::ComPtr<Recordset> Execute(std::wstring_view text, const std::vector<com::Variant>& params,
                                 LONG* recordsAffected = nullptr, LONG options = adCmdText);

  LONG BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const;
  LONG IsolationLevel() const;
  void IsolationLevel(LONG level);

  LONG CommandTimeout() const;     // seconds; kept and copied to commands
  void CommandTimeout(LONG seconds);
  LONG BusyTimeout() const;        // milliseconds to wait for another connection's lock
  void BusyTimeout(LONG milliseconds);
  LONG CursorLocation() const;
  void CursorLocation(LONG location);

  // "Data Source", "Current Catalog", "User ID", "Password", "Extended Properties".
  com::Variant Properties(std::wstring_view name) const;
  LONG SessionId() const;

  void RegisterProcedure(std::wstring_view name, Procedure procedure);

  // What values read from tables are kept with: two stamps of the same
  // tables are equal only if no row of them changed between, through this
  // connection or by a commit of another one. Names are case-insensitive.
  struct TablesStamp {
    uint64_t connection = 0;  // unique to each opening of a connection
    uint64_t others = 0;      // commits of other connections seen
    uint64_t own = 0;         // changes through this one
    bool operator==(const TablesStamp&) const = default;
  };
  TablesStamp StampOf(std::span<const std::wstring_view> tables) const;
  TablesStamp StampOf(std::initializer_list<std::wstring_view> tables) const {
    return StampOf(std::span<const std::wstring_view>(tables.begin(), tables.size()));
  }

  detail::ConnectionState& state() const { return *s_; }

 private:
  Connection();
  ~Connection() override;
  std::unique_ptr<detail::ConnectionState> s_;
};

class PAVENTO_API Field final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;   // counts on the recordset
  ULONG Release() override;

  // Valid while the recordset's columns stay as they are.
  const std::wstring& Name() const;
  com::Variant Value() const;
  // The value where the current row keeps it, not copied: valid until that
  // row or the recordset changes.
  const com::Variant& ValueRef() const;
  void Value(const com::Variant& value);
  void Value(com::Variant&& value);  // takes the value over when it has the field's type
  com::Variant OriginalValue() const;
  LONG Type() const;
  LONG DefinedSize() const;
  LONG Attributes() const;

 private:
  friend class Recordset;
  friend class Fields;
  Field() = default;
  Recordset* owner_ = nullptr;
  int index_ = 0;
};

class PAVENTO_API Fields final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  LONG Count() const;
  // A field lives as long as its recordset; hold a ComPtr<Field> to keep both.
  Field* Item(LONG index) const;
  Field* Item(const wchar_t* name) const;
  Field* Item(std::wstring_view name) const;
  Field* Item(const std::wstring& name) const { return Item(std::wstring_view(name)); }
  Field* Item(const VARIANT& index) const;
  // A field of a recordset made in memory; only before Open.
  void Append(std::wstring_view name, LONG type, LONG definedSize = 0, LONG attributes = adFldUnspecified);

 private:
  friend class Recordset;
  explicit Fields(Recordset* owner) : owner_(owner) {}
  Field* at(int index) const {
    const size_t i = static_cast<size_t>(index);
    return i < first_count_ ? &first_[i] : made(i);
  }
  Field* made(size_t index) const;  // beyond the first block, made when first asked for
  Recordset* owner_;
  // One per column, kept while the recordset lives; made in blocks, so that
  // a field once given keeps its place: the first block for the columns
  // there were, further ones for columns appended since.
  mutable std::unique_ptr<Field[]> first_;
  mutable size_t first_count_ = 0;
  mutable std::vector<Field*> more_;
  mutable std::vector<std::unique_ptr<Field[]>> blocks_;
};

class PAVENTO_API Recordset final : public RefCounted {
 public:
  static com::ComPtr<Recordset> Create();
  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // Runs the text once and keeps its rows in memory.
  void Open(std::wstring_view source, Connection* connection, LONG cursorType = adOpenStatic,
            LONG lockType = adLockUnspecified, LONG options = adCmdText);
  // Opens the fields appended with Fields()->Append, with no rows.
  void Open();
  // Opens what Save wrote.
  void Open(IStream* stream);
  void Open(const std::vector<uint8_t>& bytes);
  void Save(IStream* stream, LONG format = adPersistADTG) const;
  void Save(std::vector<uint8_t>& bytes) const;
  void Close();
  LONG State() const;

  com::ComPtr<Connection> ActiveConnection() const;
  void ActiveConnection(Connection* connection);  // nullptr disconnects
  LONG CursorLocation() const;
  void CursorLocation(LONG location);
  LONG CursorType() const;
  void CursorType(LONG cursorType);
  LONG LockType() const;
  void LockType(LONG lockType);

  com::ComPtr<db::Fields> Fields();

  bool BOF() const;
  bool EndOfFile() const;
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  void Move(LONG records, const com::Variant& start = com::Variant());
  LONG RecordCount() const;
  LONG AbsolutePosition() const;
  void AbsolutePosition(LONG position);
  com::Variant Bookmark() const;
  void Bookmark(const com::Variant& bookmark);
  LONG Status() const;     // RecordStatusEnum of the current row
  LONG EditMode() const;

  // Criteria text ("a = 1 AND b LIKE 'x*'"), "" or adFilterNone, or adFilterPendingRecords.
  com::Variant Filter() const;
  void Filter(const com::Variant& criteria);
  std::wstring Sort() const;
  void Sort(std::wstring_view columns);
  // One condition; moves to the matching row or to EOF (BOF searching backward).
  void Find(std::wstring_view criteria, LONG skipRecords = 0, LONG direction = adSearchForward,
            const com::Variant& start = com::Variant());

  void AddNew();
  void Update();
  void CancelUpdate();
  void Delete(LONG affect = adAffectCurrent);
  void UpdateBatch(LONG affect = adAffectAll);
  void CancelBatch(LONG affect = adAffectAll);

  // Shares the rows; own position, filter and sort.
  com::ComPtr<Recordset> Clone(LONG lockType = adLockUnspecified);

  detail::RecordsetState& state() const { return *s_; }

 private:
  friend class Field;
  friend class db::Fields;
  Recordset();
  ~Recordset() override;
  // The state is made in the same allocation, after the recordset.
  static void* operator new(std::size_t size);
  static void operator delete(void* p);
  detail::RecordsetState* s_;
  db::Fields fields_{this};
};

class PAVENTO_API Parameter final : public RefCounted {
 public:
  static com::ComPtr<Parameter> Create(std::wstring_view name = {}, LONG type = adEmpty,
                                       LONG direction = adParamInput, LONG size = 0,
                                       const com::Variant& value = com::Variant());
  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  const std::wstring& Name() const { return name_; }
  void Name(std::wstring_view name) { name_ = name; }
  LONG Type() const { return type_; }
  void Type(LONG type) { type_ = type; }
  LONG Direction() const { return direction_; }
  void Direction(LONG direction) { direction_ = direction; }
  LONG Size() const { return size_; }
  void Size(LONG size) { size_ = size; }
  const com::Variant& Value() const { return value_; }
  void Value(const com::Variant& value) { value_ = value; }

 private:
  Parameter() = default;
  ~Parameter() override = default;
  std::wstring name_;
  LONG type_ = adEmpty;
  LONG direction_ = adParamInput;
  LONG size_ = 0;
  com::Variant value_;
};

class PAVENTO_API Parameters final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;   // counts on the command
  ULONG Release() override;

  LONG Count() const { return static_cast<LONG>(items_.size()); }
  void Append(Parameter* parameter);
  void Delete(LONG index);
  com::ComPtr<Parameter> Item(LONG index) const;
  com::ComPtr<Parameter> Item(const wchar_t* name) const { return Item(std::wstring_view(name)); }
  com::ComPtr<Parameter> Item(std::wstring_view name) const;
  com::ComPtr<Parameter> Item(const std::wstring& name) const { return Item(std::wstring_view(name)); }

 private:
  friend class Command;
  explicit Parameters(IUnknown* owner) : owner_(owner) {}
  IUnknown* owner_;
  std::vector<com::ComPtr<Parameter>> items_;
};

class PAVENTO_API Command final : public RefCounted {
 public:
  static com::ComPtr<Command> Create();
  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  com::ComPtr<Connection> ActiveConnection() const { return connection_; }
  void ActiveConnection(Connection* connection);
  std::wstring CommandText() const { return text_; }
  void CommandText(std::wstring_view text) { text_ = text; }
  LONG CommandType() const { return type_; }
  void CommandType(LONG type);
  LONG CommandTimeout() const { return timeout_; }
  void CommandTimeout(LONG seconds) { timeout_ = seconds; }

  com::ComPtr<db::Parameters> Parameters();
  com::ComPtr<Parameter> CreateParameter(std::wstring_view name = {}, LONG type = adEmpty,
                                         LONG direction = adParamInput, LONG size = 0,
                                         const com::Variant& value = com::Variant());
  // Runs the text with "?" bound to the parameters in order, or calls the
  // procedure; sets the output parameters.
  com::ComPtr<Recordset> Execute(LONG* recordsAffected = nullptr, LONG options = adOptionUnspecified);

 private:
  Command();
  ~Command() override;
  com::ComPtr<Connection> connection_;
  std::wstring text_;
  LONG type_ = adCmdText;
  LONG timeout_ = 30;
  std::unique_ptr<db::Parameters> params_;
};

}  // namespace db

PAVENTO_IID(db::Connection, "{A1A52590-B94D-4930-8C4A-B41FDC30F5A9}");
PAVENTO_IID(db::Recordset, "{A645423F-7EB3-4CE7-9271-51966E7C3EFC}");
PAVENTO_IID(db::Fields, "{683EC53B-C595-4BBC-9FA7-4C2BB3A443FD}");
PAVENTO_IID(db::Field, "{17B1A06B-1D32-46A0-88DC-86CA99A6379A}");
PAVENTO_IID(db::Command, "{183929B2-3F53-4E5F-A41B-336886328B0B}");
PAVENTO_IID(db::Parameters, "{65749C53-834F-4C92-960C-7E3DFC2C30F1}");
PAVENTO_IID(db::Parameter, "{C9EDD1CC-C3D8-4042-B0B8-83AFFD3521EA}");
