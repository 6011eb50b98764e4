// Business-object bases with custom tabs (CComPtxObjectFO) and custom fields
// (CComPtxObjectPW), and the single-record parameter object
// (CPtxParameterItemImpl).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/object/object.h"
#include "varimo/grid_cnt.h"

// What the object's tabbed window reads of the custom tabs (filled in by
// the custom tabs themselves).
//
// A field of a tab: the window tells it the index of the page that shows it
// (its errors are located by it).
class CCustomTabField {
 public:
  virtual ~CCustomTabField() = default;
  virtual void SetPageReference(LONG pageIndex) = 0;
};

// A tab of a definition: its fields in order.
class CCustomTab {
 public:
  virtual ~CCustomTab() = default;
  virtual size_t GetFieldCount() const = 0;
  virtual CCustomTabField* GetField(size_t index) = 0;
};

// A custom-tab definition: its mode (3 for definitions attached to a
// business object) and its tabs in order.
class CCustomTabDefinition {
 public:
  virtual ~CCustomTabDefinition() = default;
  virtual LONG GetMode() const = 0;
  virtual size_t GetTabCount() const = 0;
  virtual CCustomTab* GetTab(size_t index) = 0;
};

// One custom-tab record of an object: its host data object and definition.
class CCustomTabRecord {
 public:
  virtual ~CCustomTabRecord() = default;
  // The data object (with a reference); null when it has none.
  virtual com::ComPtr<IPtxItem> GetDataObject() = 0;
  virtual CCustomTabDefinition& GetDefinition() = 0;
};

// A listener on a recordset of the object that passes changes of the
// object's columns on to the custom tabs while it is enabled.
class CCustomTabRecordsetSink {
 public:
  virtual ~CCustomTabRecordsetSink() = default;
  virtual void SetEnabled(bool enabled) = 0;
};

// The custom-tab records of one business object, as the custom tabs fill
// them in; each step returns S_OK or the failure that stops the hook.
class CCustomTabData {
 public:
  virtual ~CCustomTabData() = default;
  // The listener on one of the object's recordsets (the table it holds);
  // null when the custom tabs need none.
  virtual std::unique_ptr<CCustomTabRecordsetSink> MakeRecordsetSink(db::Recordset* /*recordset*/,
                                                                     const std::wstring& /*table*/) {
    return nullptr;
  }
  // The records in order.
  virtual size_t GetRecordCount() const { return 0; }
  virtual CCustomTabRecord* GetRecord(size_t /*index*/) { return nullptr; }
  virtual HRESULT InitNew() = 0;
  virtual HRESULT Load(LONG id) = 0;
  // Copy as new, after InitNew: the source object's values onto the records
  // InitNew made, so that the copy has each record once.
  virtual HRESULT CopyFrom(LONG sourceId) = 0;
  virtual HRESULT BeginEdit() = 0;
  virtual HRESULT CancelEdit() = 0;
  virtual HRESULT Validate() = 0;
  virtual HRESULT OnDataWritten() = 0;
  virtual HRESULT OnDataDeleted() = 0;
};

// The ProgID in the host's product profile that turns custom tabs on.
inline constexpr wchar_t kCustomTabsComponent[] = L"Konfiguracja.CoFactoryObject.1";

class CComPtxObjectFO : public CComPtxObject {
 public:
  // Makes the custom-tab records of an object; set by the custom tabs.
  using TabDataFactory = std::function<std::unique_ptr<CCustomTabData>(CComPtxObjectFO& object)>;
  static void SetTabDataFactory(TabDataFactory factory);

  CComPtxObjectFO() = default;
  ~CComPtxObjectFO() override;

  // The object's custom-tab records, made on first use when the host's
  // product profile holds kCustomTabsComponent and a factory is set; null
  // otherwise (every custom-tab step is skipped).
  CCustomTabData* GetCustomTabData();

  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT ReadData() override;
  HRESULT CopyDataFrom(IPtxDataSet* source) override;
  HRESULT OnBeginEdit() override;
  HRESULT AfterCancelEdit() override;
  HRESULT Validate() override;
  HRESULT OnDataWritten() override;
  HRESULT OnDataDeleted() override;
  void OnAfterShowDialog() override;

  // The object type's extension in the links of custom tabs to object types
  // (fozp_ObiektTypEx); 0 unless the type defines one.
  virtual LONG GetObjectTypeEx() const { return 0; }

  // In ERP hosts, the recordsets whose column changes reach the custom tabs:
  // their count (none by default), each recordset and its table's name.
  virtual int GetEventTableCount() const { return 0; }
  virtual com::ComPtr<db::Recordset> GetEventRecordset(int /*index*/) { return {}; }
  virtual std::wstring GetEventTableName(int /*index*/) const { return {}; }
  size_t GetRecordsetSinkCount() const { return sinks_.size(); }

 private:
  // The host the object works for: its instance, else its data provider.
  com::ComPtr<IUnknown> Host() const;
  void MakeSinks();
  void EnableSinks(bool enabled);

  bool asked_ = false;
  std::unique_ptr<CCustomTabData> tabs_;
  std::vector<std::unique_ptr<CCustomTabRecordsetSink>> sinks_;
};

// Custom fields of pw_Pole and pw_Dane: a field of kind k (1 text, 2 number,
// 3 date, 4 amount, 5 dictionary key, 6 yes/no) and number n is the column
// pwd_<Tekst|Liczba|Data|Kwota|Fk|Flaga>NN of the object's pw_Dane row. The
// derived object describes that row as a child data set (table pw_Dane, key
// pwd_Id, link pwd_IdObiektu, filter "pwd_TypObiektu = <its type value>").
class CComPtxObjectPW : public CComPtxObjectWith<CComPtxObjectFO, IPtxPolaWlasne> {
 public:
  // dataSet: the data set of the pw_Dane row; listControl and dialog: the
  // list control and the dialog of the custom-fields page (error entries).
  CComPtxObjectPW(int dataSet, int listControl, int dialog);

  void SetCustomFieldKeys(LONG objectType, LONG dataSet, LONG extra);

  // New objects get the defaults; the required fields must be filled.
  HRESULT InitNew(const VARIANT& creation) override;
  // Copy as new: the pw_Dane row that InitNew made takes the source's values
  // (the row itself is not copied, so that the copy has one).
  bool CopiesDataSet(LONG n) const override { return n != set_ && CComPtxObjectFO::CopiesDataSet(n); }
  HRESULT CopyDataFrom(IPtxDataSet* source) override;
  HRESULT Validate() override;
  HRESULT GetSqlCalcPrefix(std::wstring& prefix, db::Command* command) override;

  // IPtxPolaWlasne
  HRESULT GetCustomField(BSTR name, VARIANT* value) override;
  HRESULT SetCustomField(BSTR name, VARIANT value) override;
  HRESULT ExpandTags(BSTR text, BSTR* result) override;
  HRESULT AddSqlPrefix(BSTR* prefix, IUnknown* command) override;

  struct Field {
    LONG id, kind, number;
    std::wstring name, column;
    bool required;
    std::wstring defaultText;
  };
  // The custom fields of the object's type, in their order.
  std::vector<Field> ReadFields();
  // A field's value from a text as typed (empty: no value), converted to the
  // field's kind; DISP_E_TYPEMISMATCH for a text that is no value of it.
  HRESULT SetCustomFieldText(const Field& field, std::wstring_view text);
  // The name of the object's type in the custom-fields list's title; the
  // type number unless a derived object names it.
  virtual std::wstring GetCustomFieldsTypeName() const { return std::to_wstring(FieldType()); }

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
  LONG FieldType() const { return field_type_ ? field_type_ : GetObjectTypeValue(); }
  // The object's pw_Dane row, made when it has none, current; raises failures.
  void EnsureFieldRow();

 private:
  int set_, list_, dialog_;
  LONG field_type_ = 0;
};

// The custom-fields list of one business object (a member of its
// custom-fields page): a grid of the fields of the object's type with the
// columns Id, Nazwa, Wartosc and Wymagane, titled "PW - <type name>". Create
// puts the grid in place of a placeholder control the first time and reads
// the fields and values again on every call. A value typed into Wartosc
// (SetValue, or the grid's cell edit) goes into the object's pw_Dane row
// (made when the object has none) and is saved with the object; only while
// the object is new or in edit.
class CPolaWlasneCnt : public CEditCnt {
 public:
  // Column ids of the list.
  enum : LONG { kColumnId = 1, kColumnName = 2, kColumnValue = 3, kColumnRequired = 4 };

  explicit CPolaWlasneCnt(CComPtxObjectPW& object);

  HRESULT Create(ui::CWnd* placeholder);
  HRESULT Create(HWND placeholder) { return Create(ui::CWnd::FromHandle(placeholder)); }
  // The value of the field in a row of the list, as text.
  HRESULT SetValue(int row, std::wstring_view text);

 protected:
  std::unique_ptr<CBaseGrid> MakeGrid() const override;

 private:
  class Grid;
  HRESULT Fill();
  CComPtxObjectPW& object_;
  std::vector<CComPtxObjectPW::Field> fields_;
  com::ComPtr<db::Recordset> rows_;
  std::wstring title_;
  bool placed_ = false;
  HRESULT last_ = S_OK;  // the object's answer to the last value
};

// A single-record parameter object: one data set, loaded by its record id.
// With a register column, once the host put a register id the record is the
// one whose register column holds it (a new record gets it set).
class CPtxParameterItemImpl : public CComPtxObjectWith<CComPtxObject, IPtxParameterItem> {
 public:
  explicit CPtxParameterItemImpl(const wchar_t* registerColumn = nullptr);

  const com::Variant& GetRegisterId() const { return register_id_; }
  HRESULT InitNew(const VARIANT& creation) override;

  // IPtxParameterItem
  HRESULT PutRegisterId(VARIANT id) override;
  // "SELECT ?=pe_Nazwa FROM par__Ewid WHERE pe_Id = ?" with the register id.
  HRESULT GetRegisterName(BSTR* name) override;
  // The integer of a column of the table in the row with that key; S_FALSE
  // without a key column, E_FAIL when it is no integer, E_INVALIDARG for a
  // column the table does not have.
  HRESULT GetRegisterValue(BSTR column, VARIANT key, LONG* value) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  std::wstring register_column_;
  std::wstring key_column_;  // the descriptor's own key
  com::Variant register_id_ = com::Variant::null();
};
