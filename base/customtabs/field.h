// The custom field model: one typed field of a custom-tab definition.
//
// A definition's loader (definition.h) makes each field by its type code
// (CreateFieldByType, types.h), gives it its definition and applies the
// row's fop_ columns through the setters below. A field is then:
//   - IFactoryObjectField: its settings and value, read from and written
//     to the record's row (ReadValue, WriteValue), validation;
//   - IFieldDialogContext: its link to the dialog that shows it on the tab
//     page (the window messages 0x83E9, 0x83EA and 0x83EC, silent once the
//     window is gone);
//   - IFieldGridColumnContext: its cells as a column of a grid of sub-rows
//     (none by default);
//   - IFieldWithDynamicSqlCalc: its SQL texts with tags (computed values);
//   - IFieldChangeNotifier: what it does when another field, a column of the
//     main object or an event changes;
//   - ILinkClickedNotifier: a link's click;
//   - CCustomTabField: what the object's tabbed window tells it.
//
// The data object is the record's IFactoryObjectData (its row is
// IPtxData::GetRecordset 0); the record object is the business object
// holding the record. Fields are held by shared pointers; the definition
// pointer is not owned. Modes of the definition: 1 and 2 are the other users
// of definitions (2: the parameter form), 3 the custom tabs of an object.
//
// CFactoryObjectFieldCommon<N> implements what all types share;
// CFactoryObjectFieldWithData<N> adds a value stored in a column of the
// definition's data table; CFactoryObjectFieldWithoutData<N> answers as a
// field without one (no column, a NULL value, nothing required).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/customtabs/dynamic.h"
#include "base/object/custom.h"
#include "host/itf/customtabs.h"
#include "platform/com/com.h"
#include "platform/db/ado.h"
#include "platform/ui/wnd.h"

class CFactoryObjectDefinition;
class CBaseGrid;
// A grid cell control of a field (made by the types that have one).
class CGridCellControl;

// Field window messages.
inline constexpr UINT WM_FIELD_SHOW_VALUE = 0x83E9;       // show the value again from the record
inline constexpr UINT WM_FIELD_RELOAD_CHOICES = 0x83EA;   // reload the list of choices
inline constexpr UINT WM_FIELD_GRID_REFRESH = 0x83EB;     // refresh a grid
inline constexpr UINT WM_FIELD_CONTROL_ID = 0x83EC;       // wParam 0: error control, 1: main control

// Codes of the field model.
inline constexpr HRESULT FO_E_REQUIRED = PAVENTO_HR(0x80041775);
inline constexpr HRESULT FO_E_NUMBER_USED = PAVENTO_HR(0x80041776);
inline constexpr HRESULT FO_E_NOT_UNIQUE = PAVENTO_HR(0x80041848);

// Type codes (fop_Typ).
enum FieldTypeCode : LONG {
  kFieldText = 0,
  kFieldInt = 1,
  kFieldCurrency = 2,
  kFieldDate = 3,
  kFieldSelect = 4,
  kFieldLabel = 5,
  kFieldEmpty = 6,
  kFieldCheck = 7,
  kFieldLink = 8,
  kFieldNumber = 9,
  kFieldNavutoKh = 10,
  kFieldNavutoTw = 11,
  kFieldNavutoPk = 12,
  kFieldNavutoPr = 13,
  kFieldGrid = 14,
  kFieldEditGrid = 15,
  kFieldSubtypeGrid = 16,
  kFieldSubtypeEditGrid = 17,
  kFieldNavutoDok = 18,
  kFieldSlownik = 19,
  kFieldPersonel = 20,
  kFieldLastType = 20,
};

class IFactoryObjectField {
 public:
  virtual void SetDefinition(CFactoryObjectDefinition* definition) = 0;  // 0
  virtual CFactoryObjectDefinition* GetDefinition() const = 0;          // 1
  virtual LONG GetType() const = 0;                                     // 2
  virtual LONG GetId() const = 0;                                       // 3
  virtual void SetId(LONG id) = 0;                                      // 4
  virtual const std::wstring& GetName() const = 0;                      // 5
  virtual void SetName(std::wstring_view name) = 0;                     // 6
  virtual const std::wstring& GetWindowCaption() const = 0;             // 7
  virtual void SetWindowCaption(std::wstring_view caption) = 0;         // 8
  virtual const std::wstring& GetGridCaption() const = 0;               // 9
  virtual void SetGridCaption(std::wstring_view caption) = 0;           // 10
  virtual bool IsRequired() const = 0;                                  // 11
  virtual void SetRequired(bool required) = 0;                          // 12
  virtual bool IsUnique() const = 0;                                    // 13
  virtual void SetUnique(bool unique) = 0;                              // 14
  // In mode 2 IsVisibleAsParameter; otherwise the member.
  virtual bool IsVisibleOnTab() const = 0;                              // 15
  virtual void SetVisibleOnTab(bool visible) = 0;                       // 16
  // True in mode 2.
  virtual bool IsWide() const = 0;                                      // 17
  virtual void SetWide(bool wide) = 0;                                  // 18
  virtual LONG GetModuleVisibility() const = 0;                         // 19
  virtual void SetModuleVisibility(LONG visibility) = 0;                // 20
  virtual bool IsVisibleAsParameter() const = 0;                        // 21
  virtual void SetVisibleAsParameter(bool visible) = 0;                 // 22
  // A copy of the value taken by AttachMainObject; VT_NULL without data.
  virtual com::Variant GetValue() const = 0;                            // 23
  // The value to write into the record (the date and number fields convert).
  virtual com::Variant GetValueToStore(IUnknown* recordObject) = 0;     // 24
  virtual LONG GetRows() const = 0;                                     // 25
  virtual void SetRows(LONG rows) = 0;                                  // 26
  // The field's column (in mode 2 its column parameter); null when the
  // field stores no value.
  virtual const wchar_t* GetColumn() const = 0;                         // 27
  virtual void SetColumn(std::wstring_view column) = 0;                 // 28
  virtual LONG GetSize() const = 0;                                     // 29
  virtual void SetSize(LONG size) = 0;                                  // 30
  virtual const wchar_t* GetColumnParameter() const = 0;                // 31
  virtual void SetColumnParameter(std::wstring_view column) = 0;        // 32
  virtual bool IsReadOnly() const = 0;                                  // 33
  virtual void SetReadOnly(bool readOnly) = 0;                          // 34
  virtual const std::wstring& GetSqlCalculation() const = 0;            // 35
  // Stores "select " + text when the trimmed text is not empty and does
  // not begin with select (any case); else the text unchanged.
  virtual void SetSqlCalculation(std::wstring_view text) = 0;           // 36
  virtual LONG GetSqlCalculationEvent() const = 0;                      // 37
  virtual void SetSqlCalculationEvent(LONG events) = 0;                 // 38
  // Takes the column parameter's value from the source's current row and
  // writes its value to store into the record object's set 0; raises.
  virtual void AttachMainObject(IUnknown* recordObject, db::Recordset* source) = 0;  // 39
  virtual void RefreshFromMainObject(IUnknown* recordObject) = 0;       // 40
  virtual void RefreshFromMainObjectAgain(IUnknown* recordObject) = 0;  // 41
  // Raises the failing check's code, the failing column named first.
  virtual void Validate(IUnknown* recordObject, std::wstring& errorColumn) = 0;  // 42
  virtual void SaveData(IUnknown* recordObject) = 0;                    // 43
  virtual void AfterSaveData(IUnknown* recordObject) = 0;               // 44
  virtual HRESULT CheckValue(const VARIANT& value) = 0;                 // 45
  // The column's value in the record's row (NULL when the row has no such
  // column); the first failing call's HRESULT, never raises.
  virtual HRESULT ReadValue(IFactoryObjectData* dataObject, VARIANT* value) = 0;         // 46
  virtual HRESULT WriteValue(IFactoryObjectData* dataObject, const VARIANT& value) = 0;  // 47
  virtual ~IFactoryObjectField() = default;                             // 48
};

class IFieldDialogContext {
 public:
  virtual HWND GetWindow() const = 0;              // 0
  virtual void SetWindow(HWND window) = 0;         // 1
  virtual LONG GetPageReference() const = 0;       // 2
  virtual void SetPageReference(LONG page) = 0;    // 3
  virtual void NotifyPage() = 0;                   // 4: 0x83E9
  virtual void NotifyChoicesChanged() = 0;         // 5: 0x83EA
  virtual LONG GetErrorControlId() = 0;            // 6: 0x83EC, wParam 0
  virtual LONG GetMainControlId() = 0;             // 7: 0x83EC, wParam 1

 protected:
  ~IFieldDialogContext() = default;
};

class IFieldGridColumnContext {
 public:
  virtual void CommitCellValue(CBaseGrid* grid, LONG reserved) = 0;               // 0
  virtual CGridCellControl* CreateCellEditControl(CBaseGrid* grid) = 0;          // 1
  virtual CGridCellControl* CreateCellStaticControl(CBaseGrid* grid) = 0;        // 2

 protected:
  ~IFieldGridColumnContext() = default;
};

class IFieldWithDynamicSqlCalc {
 public:
  virtual void PrepareSqlDependencies() = 0;                                              // 0
  virtual HRESULT GetValueAsSql(IFactoryObjectData* dataObject, std::wstring& sql) = 0;   // 1
  virtual HRESULT FillSqlParameters(IFactoryObjectData* dataObject, std::wstring& sql) = 0;  // 2

 protected:
  ~IFieldWithDynamicSqlCalc() = default;
};

class IFieldChangeNotifier {
 public:
  virtual void OnFieldChanged(IFactoryObjectData* dataObject, const std::wstring& fieldName) = 0;  // 0
  virtual void OnMainObjectFieldChanged(IFactoryObjectData* dataObject, const std::wstring& table,
                                        const std::wstring& column) = 0;                         // 1
  virtual void OnEvent(IFactoryObjectData* dataObject, LONG eventBits) = 0;                       // 2
  virtual void OnMainObjectChanged(IFactoryObjectData* dataObject) = 0;                           // 3

 protected:
  ~IFieldChangeNotifier() = default;
};

class ILinkClickedNotifier {
 public:
  virtual void OnLinkClicked(IFactoryObjectData* dataObject, const std::wstring& sql, bool& handled) = 0;  // 0

 protected:
  ~ILinkClickedNotifier() = default;
};

// The SQL of a select field (fop_Sql) and its condition (fop_WarunekSql).
class IFactoryObjectFieldSelect {
 public:
  virtual const std::wstring& GetSql() const = 0;          // 0
  virtual void SetSql(std::wstring_view sql) = 0;          // 1
  virtual const std::wstring& GetCondition() const = 0;    // 2
  virtual void SetCondition(std::wstring_view sql) = 0;    // 3

 protected:
  ~IFactoryObjectFieldSelect() = default;
};

// The message of a validation code for the field (FO_E_REQUIRED,
// FO_E_NOT_UNIQUE, FO_E_NUMBER_USED, by the field's visibility on its tab);
// text unchanged for another code.
void ValidationMessage(IFactoryObjectField& field, HRESULT hr, std::wstring& text);

// The required and unique checks of a record's field: each gives S_OK or
// its failure (FO_E_REQUIRED, FO_E_NOT_UNIQUE), having added the owner's
// error entry. The custom-tab data installs them; while none are installed
// a required or unique field fails validation with E_NOTIMPL.
struct FieldChecks {
  std::function<HRESULT(IUnknown* owner, IFactoryObjectField& field)> required;
  std::function<HRESULT(IUnknown* owner, IFactoryObjectField& field)> unique;
};
void SetFieldChecks(FieldChecks checks);

// What every field type shares; GetType answers the type given.
class CFactoryObjectFieldCommonBase : public IFactoryObjectField,
                                      public IFieldDialogContext,
                                      public IFieldGridColumnContext,
                                      public IFieldWithDynamicSqlCalc,
                                      public IFieldChangeNotifier,
                                      public ILinkClickedNotifier,
                                      public CCustomTabField {
 public:
  void SetDefinition(CFactoryObjectDefinition* definition) override { definition_ = definition; }
  CFactoryObjectDefinition* GetDefinition() const override { return definition_; }
  LONG GetType() const override { return type_; }
  LONG GetId() const override { return id_; }
  void SetId(LONG id) override { id_ = id; }
  const std::wstring& GetName() const override { return name_; }
  void SetName(std::wstring_view name) override { name_ = name; }
  const std::wstring& GetWindowCaption() const override { return window_caption_; }
  void SetWindowCaption(std::wstring_view caption) override { window_caption_ = caption; }
  const std::wstring& GetGridCaption() const override { return grid_caption_; }
  void SetGridCaption(std::wstring_view caption) override { grid_caption_ = caption; }
  bool IsVisibleOnTab() const override;
  void SetVisibleOnTab(bool visible) override { visible_on_tab_ = visible; }
  bool IsWide() const override;
  void SetWide(bool wide) override { wide_ = wide; }
  LONG GetRows() const override { return rows_; }
  void SetRows(LONG rows) override { rows_ = rows; }
  bool IsReadOnly() const override { return read_only_; }
  void SetReadOnly(bool readOnly) override { read_only_ = readOnly; }
  const std::wstring& GetSqlCalculation() const override { return sql_calculation_; }
  void SetSqlCalculation(std::wstring_view text) override;
  LONG GetSqlCalculationEvent() const override { return sql_events_; }
  void SetSqlCalculationEvent(LONG events) override { sql_events_ = events; }
  void RefreshFromMainObject(IUnknown*) override {}
  void RefreshFromMainObjectAgain(IUnknown*) override {}
  void SaveData(IUnknown*) override {}
  void AfterSaveData(IUnknown*) override {}
  HRESULT CheckValue(const VARIANT&) override { return S_OK; }
  HRESULT ReadValue(IFactoryObjectData* dataObject, VARIANT* value) override;
  HRESULT WriteValue(IFactoryObjectData* dataObject, const VARIANT& value) override;

  // IFieldDialogContext (and CCustomTabField's page reference)
  HWND GetWindow() const override { return window_; }
  void SetWindow(HWND window) override { window_ = window; }
  LONG GetPageReference() const override { return page_reference_; }
  void SetPageReference(LONG page) override { page_reference_ = page; }
  void NotifyPage() override;
  void NotifyChoicesChanged() override;
  LONG GetErrorControlId() override;
  LONG GetMainControlId() override;

  // IFieldGridColumnContext: no cell controls
  void CommitCellValue(CBaseGrid*, LONG) override {}
  CGridCellControl* CreateCellEditControl(CBaseGrid*) override { return nullptr; }
  CGridCellControl* CreateCellStaticControl(CBaseGrid*) override { return nullptr; }

  // IFieldWithDynamicSqlCalc: the tags of the SQL calculation, of a select
  // part's condition and of a link's SQL; the value as an SQL literal.
  void PrepareSqlDependencies() override;
  HRESULT GetValueAsSql(IFactoryObjectData* dataObject, std::wstring& sql) override;
  HRESULT FillSqlParameters(IFactoryObjectData* dataObject, std::wstring& sql) override;
  const CDynamicCalcParameterSet& GetParameterSet() const { return parameters_; }

  // IFieldChangeNotifier: in modes 1 and 2 nothing. A field with a select
  // part whose condition names the change reloads its choices; a field
  // whose SQL calculation names it computes its value again. An event
  // reaches the fields whose event mask holds all its bits.
  void OnFieldChanged(IFactoryObjectData* dataObject, const std::wstring& fieldName) override;
  void OnMainObjectFieldChanged(IFactoryObjectData* dataObject, const std::wstring& table,
                                const std::wstring& column) override;
  void OnEvent(IFactoryObjectData* dataObject, LONG eventBits) override;
  void OnMainObjectChanged(IFactoryObjectData* dataObject) override;

  // Fills the SQL calculation's tags and runs it; when the value changed,
  // the page shows it, the other fields are told (each field computes at
  // most once in a chain of changes) and the data object learns of it.
  void RecalculateValue(IFactoryObjectData* dataObject);
  // Runs the filled text read-only on the query connection (after the data
  // object's prefix) and writes the first row's first value; true when the
  // stored value changed. A failure, a refused text or no row change nothing.
  bool EvaluateSql(IFactoryObjectData* dataObject, const std::wstring& sql);

  // ILinkClickedNotifier: not handled
  void OnLinkClicked(IFactoryObjectData*, const std::wstring&, bool& handled) override { handled = false; }

  // The definition's mode; 0 without a definition.
  LONG Mode() const;

 protected:
  explicit CFactoryObjectFieldCommonBase(LONG type) : type_(type) {}

 private:
  const LONG type_;
  LONG id_ = -1;
  std::wstring name_, window_caption_, grid_caption_;
  bool visible_on_tab_ = true;
  bool wide_ = false;
  LONG rows_ = 1;
  LONG page_reference_ = -1;
  HWND window_ = nullptr;
  bool read_only_ = false;
  std::wstring sql_calculation_;
  LONG sql_events_ = 0;
  CFactoryObjectDefinition* definition_ = nullptr;
  CDynamicCalcParameterSet parameters_{this};
};

template <LONG N>
class CFactoryObjectFieldCommon : public CFactoryObjectFieldCommonBase {
  static_assert(N >= 0 && N <= kFieldLastType);

 protected:
  CFactoryObjectFieldCommon() : CFactoryObjectFieldCommonBase(N) {}
};

// The value part of a field that stores a value.
struct FieldDataPart {
  bool required = false;
  bool visible_as_parameter = false;
  bool unique = false;
  std::wstring column;
  std::wstring column_parameter;
  LONG size = 0;
  LONG module_visibility = 1;
  com::Variant value;

  // AttachMainObject and Validate of a field with data.
  void Attach(IFactoryObjectField& field, IUnknown* recordObject, db::Recordset* source);
  void Validate(IFactoryObjectField& field, IUnknown* recordObject, std::wstring& errorColumn) const;
};

template <LONG N>
class CFactoryObjectFieldWithData : public CFactoryObjectFieldCommon<N> {
 public:
  bool IsRequired() const override { return data_.required; }
  void SetRequired(bool required) override { data_.required = required; }
  bool IsUnique() const override { return data_.unique; }
  void SetUnique(bool unique) override { data_.unique = unique; }
  LONG GetModuleVisibility() const override { return data_.module_visibility; }
  void SetModuleVisibility(LONG visibility) override { data_.module_visibility = visibility; }
  bool IsVisibleAsParameter() const override { return data_.visible_as_parameter; }
  void SetVisibleAsParameter(bool visible) override { data_.visible_as_parameter = visible; }
  com::Variant GetValue() const override { return data_.value; }
  com::Variant GetValueToStore(IUnknown*) override { return data_.value; }
  const wchar_t* GetColumn() const override {
    return this->Mode() == 2 ? GetColumnParameter() : data_.column.c_str();
  }
  void SetColumn(std::wstring_view column) override { data_.column = column; }
  LONG GetSize() const override { return data_.size; }
  void SetSize(LONG size) override { data_.size = size; }
  const wchar_t* GetColumnParameter() const override { return data_.column_parameter.c_str(); }
  void SetColumnParameter(std::wstring_view column) override { data_.column_parameter = column; }
  void AttachMainObject(IUnknown* recordObject, db::Recordset* source) override {
    data_.Attach(*this, recordObject, source);
  }
  void Validate(IUnknown* recordObject, std::wstring& errorColumn) override {
    data_.Validate(*this, recordObject, errorColumn);
  }
  virtual bool HasData() const { return true; }

 protected:
  FieldDataPart data_;
};

template <LONG N>
class CFactoryObjectFieldWithoutData : public CFactoryObjectFieldCommon<N> {
 public:
  bool IsRequired() const override { return false; }
  void SetRequired(bool) override {}
  bool IsUnique() const override { return false; }
  void SetUnique(bool) override {}
  LONG GetModuleVisibility() const override { return 2; }
  void SetModuleVisibility(LONG) override {}
  bool IsVisibleAsParameter() const override { return false; }
  void SetVisibleAsParameter(bool) override {}
  com::Variant GetValue() const override { return com::Variant::null(); }
  com::Variant GetValueToStore(IUnknown*) override { return com::Variant::null(); }
  const wchar_t* GetColumn() const override { return nullptr; }
  void SetColumn(std::wstring_view) override {}
  LONG GetSize() const override { return 0; }
  void SetSize(LONG) override {}
  const wchar_t* GetColumnParameter() const override { return nullptr; }
  void SetColumnParameter(std::wstring_view) override {}
  void AttachMainObject(IUnknown*, db::Recordset*) override {}
  void Validate(IUnknown*, std::wstring&) override {}
};

// True when one of the collection's fields has exactly this name
// (case-sensitive), walking the fields by index.
bool FieldsContainColumn(db::Fields* fields, std::wstring_view column);

// The record object as the base library's business object; null when it is
// none.
class CComPtxObject;
CComPtxObject* RecordBusinessObject(IUnknown* recordObject);

// The field's interfaces, through its shared pointer; null when it has none.
template <class Itf>
Itf* FieldAs(const std::shared_ptr<IFactoryObjectField>& field) {
  return dynamic_cast<Itf*>(field.get());
}
