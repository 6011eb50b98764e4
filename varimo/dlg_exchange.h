// Data exchange of the dialog library: the error entries of a dialog, the
// access to the columns of a record, the exchange context, the DLX_ (load a
// control) and DSX_ (store a control) routines and the DV_/DLV_ checks.
//
// DLX_ and DSX_ routines act whatever the direction of the exchange; the DV_
// checks act only when it saves. A value the user typed that does not fit the
// column's type becomes an error at its control and is not stored. A control
// id the window does not have is a fault of the caller: com_error E_INVALIDARG.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"
#include "varimo/errorinfo.h"
#include "platform/ui/wnd.h"

namespace db {
class Recordset;
class Field;
}  // namespace db

using PtxErrorList = std::vector<PTX_OBJECT_ERROR_INFO>;

namespace varimo {

// The columns of one record, by name: what the exchanges read and write.
class PAVENTO_API IFieldAccess {
 public:
  virtual ~IFieldAccess();
  // Throws com_error when the record has no such column.
  virtual com::Variant GetField(std::wstring_view column) const = 0;
  virtual void PutField(std::wstring_view column, const VARIANT& value) = 0;
};

// A record held in memory: columns by name, case-insensitively. Writing a
// column it does not have adds it.
class PAVENTO_API CValueFields : public IFieldAccess {
 public:
  CValueFields() = default;
  CValueFields(std::initializer_list<std::pair<std::wstring, com::Variant>> values);
  com::Variant GetField(std::wstring_view column) const override;
  void PutField(std::wstring_view column, const VARIANT& value) override;
  bool Has(std::wstring_view column) const;
  size_t PutCount() const { return puts_; }

 private:
  std::map<std::wstring, com::Variant> values_;
  size_t puts_ = 0;
};

}  // namespace varimo

// What the exchange routines take as their record: a record of the caller's
// (IFieldAccess), the current row of a recordset or one field. Cheap to copy;
// it does not own the record.
class PAVENTO_API CPtxFields {
 public:
  CPtxFields(varimo::IFieldAccess& access);
  // The current row of a recordset: columns by name (Fields()->Item(column)).
  CPtxFields(db::Recordset* recordset);
  // One field: whatever the column name, that field is read and written.
  CPtxFields(db::Field* field);
  // Shares the record (an adapter made for it).
  explicit CPtxFields(std::shared_ptr<varimo::IFieldAccess> access);
  com::Variant Get(std::wstring_view column) const;
  void Put(std::wstring_view column, const VARIANT& value) const;

 private:
  std::shared_ptr<varimo::IFieldAccess> access_;
};

// The exchange context: the window whose controls are exchanged, the
// direction, and the error list that errors go to.
class PAVENTO_API CPtxDataExchange {
 public:
  // errors null: the exchange keeps its own list.
  CPtxDataExchange(ui::CWnd* wnd, bool save, PtxErrorList* errors = nullptr);
  CPtxDataExchange(const CPtxDataExchange&) = delete;
  CPtxDataExchange& operator=(const CPtxDataExchange&) = delete;

  bool IsSaving() const { return m_bSaveAndValidate; }
  bool IsLoading() const { return !m_bSaveAndValidate; }
  ui::CWnd* GetWnd() const { return m_pDlgWnd; }
  // The control of that id among the window's descendants.
  ui::CWnd* PrepareCtrl(UINT id) const;

  // An error at a control (or at none, id -1): the dialog stays open and shows it.
  void AddError(UINT id, std::wstring_view text, HRESULT hr = E_FAIL, UINT icon = 32513);
  // An entry of the caller's; an equal entry already there is not added again.
  void AddError(const PTX_OBJECT_ERROR_INFO& entry);
  bool HasErrors() const { return !errors_->empty(); }
  bool HasError(UINT id) const;
  const PtxErrorList& GetErrors() const { return *errors_; }

  ui::CWnd* m_pDlgWnd;
  bool m_bSaveAndValidate;

 private:
  PtxErrorList own_;
  PtxErrorList* errors_;
};

// The item data that stands for an empty column in combo and list boxes.
constexpr LONG PTX_NO_IDENT = static_cast<LONG>(0x80000000u);

// Messages of the exchanges and checks.
namespace varimo::dlgtext {
PAVENTO_API extern const wchar_t* const kRequired;       // DV_Required
PAVENTO_API extern const wchar_t* const kNotInteger;
PAVENTO_API extern const wchar_t* const kNotAmount;
PAVENTO_API extern const wchar_t* const kNotNumber;
PAVENTO_API extern const wchar_t* const kNotDate;
PAVENTO_API extern const wchar_t* const kOutOfRange;     // %1!d! .. %2!d!
PAVENTO_API extern const wchar_t* const kTooLong;        // %1!d!
PAVENTO_API extern const wchar_t* const kNegativeAmount;
PAVENTO_API extern const wchar_t* const kDateOrder;
}  // namespace varimo::dlgtext

// ---- text, amounts, dates, numbers --------------------------------------------

// Shows a value in a control. Date, currency and time edits take the value
// (converted to their type; NULL or empty clears them); other controls show
// its text: an amount with two decimals and a decimal comma, a date as
// YYYY-MM-DD (with the time when it has one), NULL and empty as nothing.
PAVENTO_API void DLX_Text(CPtxDataExchange& dx, UINT id, const VARIANT& value);
PAVENTO_API void DLX_Text(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column);
PAVENTO_API void DLX_Text(CPtxDataExchange& dx, UINT id, std::wstring_view text);
PAVENTO_API void DLX_Text(CPtxDataExchange& dx, UINT id, const wchar_t* text);
PAVENTO_API void DLX_Text(CPtxDataExchange& dx, UINT id, CY amount);
PAVENTO_API void DLX_Text(CPtxDataExchange& dx, UINT id, LONG number);

// Reads a control as a value of type vt (VT_BSTR, VT_I2, VT_I4, VT_CY, VT_R8,
// VT_DATE): the text as typed for VT_BSTR; for the others an empty control
// gives VT_NULL and a text that is not of the type an error at the control.
// Returns whether a value was read (false on an error; the target is then
// untouched). The column forms write the column; a control that already has
// an error in this exchange is not stored.
PAVENTO_API bool DSX_Text(CPtxDataExchange& dx, UINT id, com::Variant& value, VARTYPE vt = VT_BSTR);
PAVENTO_API bool DSX_Text(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column,
                          VARTYPE vt = VT_BSTR);
PAVENTO_API bool DSX_Text(CPtxDataExchange& dx, UINT id, std::wstring& text);
// An empty control leaves these untouched and gives false.
PAVENTO_API bool DSX_Text(CPtxDataExchange& dx, UINT id, CY& amount);
PAVENTO_API bool DSX_Text(CPtxDataExchange& dx, UINT id, LONG& number);
PAVENTO_API bool DSX_Text(CPtxDataExchange& dx, UINT id, DATE& date);

// ---- check boxes and radio buttons ---------------------------------------------

// Ticks a check box from a value: VT_BOOL, a number (non-zero ticks) or a
// text of one; NULL and empty untick it, or set a three-state box indeterminate.
PAVENTO_API void DLX_Check(CPtxDataExchange& dx, UINT id, const VARIANT& value);
PAVENTO_API void DLX_Check(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column);
PAVENTO_API void DLX_Check(CPtxDataExchange& dx, UINT id, bool checked);
// VT_BOOL (VARIANT_TRUE / VARIANT_FALSE) or, for a number type, 1 / 0; an
// indeterminate box gives VT_NULL.
PAVENTO_API bool DSX_Check(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column,
                           VARTYPE vt = VT_BOOL);
PAVENTO_API bool DSX_Check(CPtxDataExchange& dx, UINT id, bool& checked);

// Radio buttons: the group of firstId, by the index of the button in the
// group (-1, NULL or an index outside the group: none chosen).
PAVENTO_API void DLX_Radio(CPtxDataExchange& dx, UINT firstId, LONG index);
PAVENTO_API void DLX_Radio(CPtxDataExchange& dx, UINT firstId, const CPtxFields& fields, std::wstring_view column);
// The index of the chosen button; -1 when none is.
PAVENTO_API bool DSX_Radio(CPtxDataExchange& dx, UINT firstId, LONG& index);
PAVENTO_API bool DSX_Radio(CPtxDataExchange& dx, UINT firstId, const CPtxFields& fields, std::wstring_view column,
                           VARTYPE vt = VT_I4);

// ---- combo and list boxes ----------------------------------------------------------

// Selects the item whose item data is the value; NULL and empty select the
// item of PTX_NO_IDENT when there is one. A value no item has leaves nothing selected.
PAVENTO_API void DLX_CBIdent(CPtxDataExchange& dx, UINT id, LONG ident);
PAVENTO_API void DLX_CBIdent(CPtxDataExchange& dx, UINT id, const VARIANT& value);
PAVENTO_API void DLX_CBIdent(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column);
// The item data of the selection as vt; no selection and PTX_NO_IDENT give VT_NULL.
PAVENTO_API bool DSX_CBIdent(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column,
                             VARTYPE vt = VT_I4);
PAVENTO_API bool DSX_CBIdent(CPtxDataExchange& dx, UINT id, com::Variant& value, VARTYPE vt = VT_I4);
// The item data; false (ident untouched) when nothing is selected.
PAVENTO_API bool DSX_CBIdent(CPtxDataExchange& dx, UINT id, LONG& ident);
// Selects by position (-1 clears).
PAVENTO_API void DLX_CBIndex(CPtxDataExchange& dx, UINT id, int index);
PAVENTO_API void DLX_CBIndex(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column);
// The same for list boxes.
PAVENTO_API void DLX_LBIdent(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column);
PAVENTO_API bool DSX_LBIdent(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column,
                             VARTYPE vt = VT_I4);

// The social-insurance title code combo (filled by CB_FillTytulUbezpieczenia):
// the column holds the code as text ("0110"), an item the code as its number.
// A code not in the list selects the item at notFoundIndex (-1: none).
PAVENTO_API void DLX_CB_Zus(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column,
                            int notFoundIndex = -1);
// Writes the chosen code as four digits; no selection gives VT_NULL.
PAVENTO_API bool DSX_CB_Zus(CPtxDataExchange& dx, UINT id, const CPtxFields& fields, std::wstring_view column);

// ---- checks ------------------------------------------------------------------------

// The control holds a value: a text that is not blank, a date or amount, a
// selected item other than PTX_NO_IDENT. message empty: dlgtext::kRequired.
PAVENTO_API bool DV_Required(CPtxDataExchange& dx, UINT id, std::wstring_view message = {});
// An integer within min..max; an empty control passes (DV_Required checks that).
PAVENTO_API bool DV_MinMaxLong(CPtxDataExchange& dx, UINT id, LONG min, LONG max, std::wstring_view message = {});
// Loading limits what the user can type to n characters; saving checks the
// text is not longer (code may have put a longer one in).
PAVENTO_API bool DLV_MaxChars(CPtxDataExchange& dx, UINT id, UINT n, std::wstring_view message = {});
// An amount that is not below zero; an empty control passes.
PAVENTO_API bool DV_NonNegativeCy(CPtxDataExchange& dx, UINT id, std::wstring_view message = {});
// Two date controls: the first not after the second (equal passes); the error
// goes to the first. Either empty passes.
PAVENTO_API bool DV_DateOrder(CPtxDataExchange& dx, UINT fromId, UINT toId, std::wstring_view message = {});
