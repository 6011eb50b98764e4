// The custom field types, one class per type code (field.h is the model):
//   0 text, 1 integer, 2 currency, 3 date, 4 select, 5 label, 6 empty,
//   7 check box, 8 link, 9 number, 10 to 13 and 18 the Navuto search fields
//   (contractor, goods, account, employee, document), 19 dictionary,
//   20 personnel; the grids 14 to 17 are in grid.h. The Navuto fields hold
//   and check the chosen record's id and prepare their search edit, to
//   which their grid cells are bound.
//
// The date field stores a day number (a date parameter) as a date of the
// current month (DayNumberToDate). A link runs its SQL when clicked: the
// user's own action, run at once on the query connection, outside the
// object's transaction, so cancelling the object does not undo it.
#pragma once

#include <memory>
#include <string>

#include "base/customtabs/field.h"
#include "host/itf/payroll.h"
#include "varimo/dlg_sense.h"
#include "varimo/grid_cells.h"
#include "varimo/grid_sense.h"

// The label's text (fop_Tekst).
class IFactoryObjectFieldLabel {
 public:
  virtual const wchar_t* GetText() const = 0;       // 0: null for the empty field
  virtual void SetText(std::wstring_view text) = 0;  // 1

 protected:
  ~IFactoryObjectFieldLabel() = default;
};

// A dictionary field's select part and its dictionary (fop_SlownikId).
class IFactoryObjectFieldSlownik : public IFactoryObjectFieldSelect {
 public:
  virtual LONG GetDictionaryId() const = 0;      // 4
  virtual void SetDictionaryId(LONG id) = 0;     // 5

 protected:
  ~IFactoryObjectFieldSlownik() = default;
};

// A link shown as a button (fop_LinkJakoPrzycisk).
class IFactoryObjectFieldLink {
 public:
  virtual bool IsButton() const = 0;         // 0
  virtual void SetAsButton(bool button) = 0;  // 1

 protected:
  ~IFactoryObjectFieldLink() = default;
};

template <class Itf>
class CFactoryObjectSelectFieldBase : public Itf {
 public:
  const std::wstring& GetSql() const override { return sql_; }
  void SetSql(std::wstring_view sql) override { sql_ = sql; }
  const std::wstring& GetCondition() const override { return condition_; }
  void SetCondition(std::wstring_view sql) override { condition_ = sql; }

 private:
  std::wstring sql_, condition_;
};

class CFactoryObjectTextField : public CFactoryObjectFieldWithData<kFieldText> {};
class CFactoryObjectIntField : public CFactoryObjectFieldWithData<kFieldInt> {};
class CFactoryObjectCurrencyField : public CFactoryObjectFieldWithData<kFieldCurrency> {};
class CFactoryObjectCheckField : public CFactoryObjectFieldWithData<kFieldCheck> {};

class CFactoryObjectDateField : public CFactoryObjectFieldWithData<kFieldDate> {
 public:
  // A VT_I4 value n: above 28 the last day of the current month, 1 to 28
  // that day, at midnight; 0 or less now (VT_R8). Any other value as it is.
  com::Variant GetValueToStore(IUnknown* recordObject) override;
};

// Whether a select field's list holds the id: the list's SQL with every
// "{filtr}" read as "1 = 1" (the condition not applied), its first column
// compared. S_OK for a value that is no 32-bit integer (no query) and for a
// listed id; PTX_E_NOT_ON_LIST otherwise; a text that would change data is
// refused with E_ACCESSDENIED; a failing query gives its code. Never raises.
constexpr HRESULT PTX_E_NOT_ON_LIST = PAVENTO_HR(0x80041782);
HRESULT CheckSelectValue(const std::wstring& sql, const VARIANT& value);

// The text with every "{filtr}" replaced.
std::wstring ReplaceFilterTag(std::wstring text, std::wstring_view by);

// The grid cells of a select field's column. Both read the field's list
// with every "{filtr}" as "1 = 1" (every id a row may hold), and refuse a
// text that would change data (E_ACCESSDENIED, raised). The combo cells of
// one field share its list, read once on the host's write connection; the
// read-only cell reads it on the data factory's connection, tips on.
CGridCellControl* CreateSelectComboCell(const std::wstring& sql, std::unique_ptr<CCBSqlDataSrc>& list);
CGridCellControl* CreateSelectStaticCell(const std::wstring& sql);

template <LONG N, class Itf = IFactoryObjectFieldSelect>
class CFactoryObjectSelectField : public CFactoryObjectFieldWithData<N>, public CFactoryObjectSelectFieldBase<Itf> {
 public:
  HRESULT CheckValue(const VARIANT& value) override { return CheckSelectValue(this->GetSql(), value); }
  CGridCellControl* CreateCellEditControl(CBaseGrid*) override { return CreateSelectComboCell(this->GetSql(), list_); }
  CGridCellControl* CreateCellStaticControl(CBaseGrid*) override { return CreateSelectStaticCell(this->GetSql()); }
  // The combo cells' list; null before the first.
  CCBSqlDataSrc* GetListSource() const { return list_.get(); }

 private:
  std::unique_ptr<CCBSqlDataSrc> list_;
};

// Whether the record of a Navuto kind exists: one query with the id bound,
// on the host's write connection. S_OK for a value that is no 32-bit
// integer and for an existing record; missing otherwise; a failing query
// gives its code. Never raises.
HRESULT CheckNavutoValue(const wchar_t* table, const wchar_t* idColumn, HRESULT missing, const VARIANT& value);

constexpr HRESULT PTX_E_NO_CONTRACTOR = PAVENTO_HR(0x8004177E);
constexpr HRESULT PTX_E_NO_GOODS = PAVENTO_HR(0x8004177F);
constexpr HRESULT PTX_E_NO_ACCOUNT = PAVENTO_HR(0x80041780);
constexpr HRESULT PTX_E_NO_EMPLOYEE = PAVENTO_HR(0x80041781);
constexpr HRESULT PTX_E_NO_DOCUMENT = PAVENTO_HR(0x800417B1);

// The record kind of a Navuto search field.
struct NavutoKind {
  const wchar_t* table;
  const wchar_t* idColumn;
  HRESULT missing;        // CheckValue's answer for an id that is not there
  LONG searchParameter;   // handed to the search with the lookup class
  const CLSID* searchClass;  // the host's search of the kind
  const CLSID* lookupClass;  // its list of records
};
inline constexpr NavutoKind kNavutoKh{L"kh__Kontrahent", L"kh_Id", PTX_E_NO_CONTRACTOR, 0,
                                      &CLSID_HostContractorSearch, &CLSID_HostContractorLookup};
inline constexpr NavutoKind kNavutoTw{L"tw__Towar", L"tw_Id", PTX_E_NO_GOODS, 0, &CLSID_HostGoodsSearch,
                                      &CLSID_HostGoodsLookup};
inline constexpr NavutoKind kNavutoPk{L"pk_PlanKont", L"ko_Id", PTX_E_NO_ACCOUNT, 4, &CLSID_HostAccountSearch,
                                      &CLSID_HostAccountLookup};
inline constexpr NavutoKind kNavutoPr{L"pr_Pracownik", L"pr_Id", PTX_E_NO_EMPLOYEE, 3, &CLSID_HostEmployeeSearch,
                                      &CLSID_HostEmployeeSelection};
inline constexpr NavutoKind kNavutoDok{L"dok__Dokument", L"dok_Id", PTX_E_NO_DOCUMENT, -1,
                                       &CLSID_HostDocumentSearch, &CLSID_HostDocumentLookup};

// Prepares a Navuto field's search edit, every time: the field's SQL text
// with each "{filtr}" read as "1=1" is the filter of the kind's search (set
// up with the host's data factory, kind 15) and its lookup's outside filter;
// the search gets its classes and the search parameter; the list, add and
// edit buttons are hidden. Raises.
void PrepareNavutoSearch(CBroSenseSub& edit, const NavutoKind& kind, const std::wstring& sql, const VARIANT& parameter);
// Writes the search edit's id into the field's column of the current row of
// the grid's rows, then clears the edit's id. Raises (E_POINTER without
// rows).
void CommitNavutoCell(IFactoryObjectField& field, CBaseGrid* grid, CBroSenseSub& edit);

// What every Navuto search field answers of its kind.
class IFactoryObjectFieldNavutoKind {
 public:
  virtual const NavutoKind& GetKind() const = 0;
  virtual const com::Variant& GetSearchParameter() const = 0;
  // The field's own search edit (the grid's cell controls are bound to it).
  virtual CBroSenseSub& GetSearchEdit() = 0;
  virtual void PrepareSearchEdit() = 0;
  virtual bool IsSearchPrepared() const = 0;

 protected:
  ~IFactoryObjectFieldNavutoKind() = default;
};

// A Navuto search field: the id of a record of its kind. The SQL text is the
// search's filter.
template <LONG N, const NavutoKind& Kind>
class CFactoryObjectNavutoField : public CFactoryObjectFieldWithData<N>,
                                  public CFactoryObjectSelectFieldBase<IFactoryObjectFieldSelect>,
                                  public IFactoryObjectFieldNavutoKind {
 public:
  const NavutoKind& GetKind() const override { return Kind; }
  const com::Variant& GetSearchParameter() const override { return search_parameter_; }
  HRESULT CheckValue(const VARIANT& value) override {
    return CheckNavutoValue(Kind.table, Kind.idColumn, Kind.missing, value);
  }
  CBroSenseSub& GetSearchEdit() override { return search_; }
  void PrepareSearchEdit() override {
    PrepareNavutoSearch(search_, Kind, this->GetSql(), search_parameter_);
    prepared_ = true;
  }
  bool IsSearchPrepared() const override { return prepared_; }
  void CommitCellValue(CBaseGrid* grid, LONG) override { CommitNavutoCell(*this, grid, search_); }
  // Cells bound to the search edit, prepared again for each.
  CGridCellControl* CreateCellEditControl(CBaseGrid*) override {
    PrepareSearchEdit();
    return new CBroInteliSenseCtrlEdit(search_);
  }
  CGridCellControl* CreateCellStaticControl(CBaseGrid*) override {
    PrepareSearchEdit();
    return new CBroInteliSenseCtrlStatic(search_);
  }

 private:
  com::Variant search_parameter_{int32_t{Kind.searchParameter}};
  CBroSenseSub search_;
  bool prepared_ = false;
};

class CFactoryObjectNavutoKhField : public CFactoryObjectNavutoField<kFieldNavutoKh, kNavutoKh> {};
class CFactoryObjectNavutoTwField : public CFactoryObjectNavutoField<kFieldNavutoTw, kNavutoTw> {};
class CFactoryObjectNavutoPkField : public CFactoryObjectNavutoField<kFieldNavutoPk, kNavutoPk> {};
class CFactoryObjectNavutoPrField : public CFactoryObjectNavutoField<kFieldNavutoPr, kNavutoPr> {};
class CFactoryObjectNavutoDokField : public CFactoryObjectNavutoField<kFieldNavutoDok, kNavutoDok> {};

class CFactoryObjectSlownikField : public CFactoryObjectSelectField<kFieldSlownik, IFactoryObjectFieldSlownik> {
 public:
  LONG GetDictionaryId() const override { return dictionary_; }
  void SetDictionaryId(LONG id) override { dictionary_ = id; }

 private:
  LONG dictionary_ = 0;
};

class CFactoryObjectPersonelField : public CFactoryObjectSelectField<kFieldPersonel> {};

class CFactoryObjectLabelField : public CFactoryObjectFieldWithoutData<kFieldLabel>, public IFactoryObjectFieldLabel {
 public:
  const wchar_t* GetText() const override { return text_.c_str(); }
  void SetText(std::wstring_view text) override { text_ = text; }

 private:
  std::wstring text_;
};

class CFactoryObjectEmptyField : public CFactoryObjectFieldWithoutData<kFieldEmpty>, public IFactoryObjectFieldLabel {
 public:
  const wchar_t* GetText() const override { return nullptr; }
  void SetText(std::wstring_view) override {}
};

class CFactoryObjectLinkField : public CFactoryObjectFieldWithoutData<kFieldLink>,
                                public CFactoryObjectSelectFieldBase<IFactoryObjectFieldSelect>,
                                public IFactoryObjectFieldLink {
 public:
  bool IsVisibleAsParameter() const override { return visible_as_parameter_; }
  void SetVisibleAsParameter(bool visible) override { visible_as_parameter_ = visible; }
  // In mode 2 the column parameter; otherwise none.
  const wchar_t* GetColumn() const override { return Mode() == 2 ? column_parameter_.c_str() : nullptr; }
  const wchar_t* GetColumnParameter() const override { return column_parameter_.c_str(); }
  void SetColumnParameter(std::wstring_view column) override { column_parameter_ = column; }
  bool IsButton() const override { return button_; }
  void SetAsButton(bool button) override { button_ = button; }

  // Unless the definition is in mode 1 or 2: runs the SQL (when not empty)
  // on the query connection, reads the column parameter's column of the
  // definition's fifth text (the result table) and shows a text found there
  // as a balloon at the link; then tells the definition that the link
  // changed and sets handled. A failure shows its balloon ("Serwer SQL
  // zwrócił błąd: ..." or "Zapytanie jest niepoprawne.") and changes nothing.
  void OnLinkClicked(IFactoryObjectData* dataObject, const std::wstring& sql, bool& handled) override;

 private:
  bool button_ = false;
  bool visible_as_parameter_ = false;
  std::wstring column_parameter_;
};

// The balloon of a link whose query failed with that description:
// "Serwer SQL zwrócił błąd: \r\n" and the description, or "Zapytanie jest
// niepoprawne." when there is none.
std::wstring LinkQueryErrorText(const std::wstring& description);

class CFactoryObjectNumberField : public CFactoryObjectFieldWithData<kFieldNumber> {
 public:
  bool IsVisibleAsParameter() const override { return true; }
  void SetVisibleAsParameter(bool) override {}
  // With a record object and a VT_I4 value (a numbering format id): the
  // number the host's numbering component takes for the record object in
  // that format (VT_BSTR), its failures raised; otherwise NULL.
  com::Variant GetValueToStore(IUnknown* recordObject) override;
  // The common checks, then the record object's check that the number is
  // not used yet: FO_E_NUMBER_USED with "Podany numer jest już
  // wykorzystywany." (visible on the tab) or "Nadany numer jest już
  // wykorzystywany.", the column named.
  void Validate(IUnknown* recordObject, std::wstring& errorColumn) override;
};

// A new field of the type code; empty for a code outside 0 to 20. A text field starts with size 255, a currency
// field with 2.
std::shared_ptr<IFactoryObjectField> CreateFieldByType(LONG type);
