// The editors of the search fields (types 10 to 13 and 18): the value
// control becomes a search-as-you-type control of the host's search of the
// field's register, set up with the field's SQL (its tags filled for the row,
// "{filtr}" as "1=1": typing searches every record the SQL gives, without the
// condition) and the register's list with its
// lookup parameter (empty for business partners and products, 4 accounts, 3
// employees, -1 documents). The list button opens the list restricted by the
// field's condition filled for the row ("{filtr}" as the condition, "1 = 1"
// without one). The value is the chosen record's id; none, or an id of 0 or
// less, is stored as NULL. A choice marks the object window modified and is
// written at once (OnValueChanged).
#pragma once

#include <memory>

#include "base/customtabs/editor.h"
#include "base/customtabs/types.h"

// The search control of a search-field editor.
class CNavutoSearchControl : public CBroSenseSubExtFilter {
 public:
  void SetFieldOf(IFactoryObjectField* field) { field_ = field; }
  void SetRowData(IFactoryObjectData* data) { data_ = data; }
  IFactoryObjectData* GetRowData() const { return data_.get(); }
  // The filter handed to the list last; empty before.
  const std::wstring& GetLastFilter() const { return last_filter_; }
  BOOL ShowDictWnd() override;

 private:
  IFactoryObjectField* field_ = nullptr;
  com::ComPtr<IFactoryObjectData> data_;
  std::wstring last_filter_;
};

class CFactoryObjectFieldNavutoBaseDlg : public CFactoryObjectFieldBaseDlg {
 public:
  VARTYPE GetValueType() const override { return VT_I4; }
  void SetField(IFactoryObjectField* field) override;
  // Raises a failure other than a missing interface.
  void SetElement(IUnknown* rowObject) override;
  void SubclassControls() override;
  void ValueToControl(CPtxDataExchange& dx, const VARIANT& value) override;
  bool ControlToValue(CPtxDataExchange& dx, com::Variant& value) override;
  CNavutoSearchControl& GetSearchControl() { return search_; }
  const com::Variant& GetLookupParameter() const { return parameter_; }
  const NavutoKind& GetNavutoKind() const { return kind_; }
  ~CFactoryObjectFieldNavutoBaseDlg() override;

 protected:
  CFactoryObjectFieldNavutoBaseDlg(const NavutoKind& kind, com::Variant parameter);

 private:
  const NavutoKind& kind_;
  com::Variant parameter_;
  CNavutoSearchControl search_;
};

template <const NavutoKind& Kind>
class CFactoryObjectFieldNavutoDlg : public CFactoryObjectFieldNavutoBaseDlg {
 protected:
  explicit CFactoryObjectFieldNavutoDlg(com::Variant parameter)
      : CFactoryObjectFieldNavutoBaseDlg(Kind, std::move(parameter)) {}
};

class CFactoryObjectFieldNavutoKhDlg : public CFactoryObjectFieldNavutoDlg<kNavutoKh> {
 public:
  CFactoryObjectFieldNavutoKhDlg() : CFactoryObjectFieldNavutoDlg(com::Variant()) {}
};
class CFactoryObjectFieldNavutoTwDlg : public CFactoryObjectFieldNavutoDlg<kNavutoTw> {
 public:
  CFactoryObjectFieldNavutoTwDlg() : CFactoryObjectFieldNavutoDlg(com::Variant()) {}
};
class CFactoryObjectFieldNavutoPkDlg : public CFactoryObjectFieldNavutoDlg<kNavutoPk> {
 public:
  CFactoryObjectFieldNavutoPkDlg() : CFactoryObjectFieldNavutoDlg(com::Variant(int32_t{4})) {}
};
class CFactoryObjectFieldNavutoPrDlg : public CFactoryObjectFieldNavutoDlg<kNavutoPr> {
 public:
  CFactoryObjectFieldNavutoPrDlg() : CFactoryObjectFieldNavutoDlg(com::Variant(int32_t{3})) {}
};
class CFactoryObjectFieldNavutoDokDlg : public CFactoryObjectFieldNavutoDlg<kNavutoDok> {
 public:
  CFactoryObjectFieldNavutoDokDlg() : CFactoryObjectFieldNavutoDlg(com::Variant(int32_t{-1})) {}
};

// The editor of a search field; none for another type.
std::unique_ptr<CFactoryObjectFieldBaseDlg> CreateNavutoFieldEditor(IFactoryObjectField& field);
