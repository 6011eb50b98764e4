// The field editors of the single-value field types (editor.h is their
// base), as the choice of an editor for a field (CreateFieldEditor, page.h)
// makes them:
//
//   type               mode   editor                              value
//   0 text             any    CFactoryObjectFieldEditDlg          VT_BSTR, at most the field's size
//   1 integer, 2 money any    CFactoryObjectFieldCurrencyDlg      VT_CY, the field's size as decimals
//   3 date             1, 3   CFactoryObjectFieldDateDlg          VT_DATE
//   3 date             2      CFactoryObjectFieldDateParamDlg     VT_I4, a default-date choice
//   4 select           any    CFactoryObjectFieldSelectDlg        VT_I4 of the list's first column
//   5 label, 6 empty   any    CFactoryObjectFieldLabelDlg         none
//   7 check box        any    CFactoryObjectFieldCheckDlg         VT_BOOL
//   8 link             2      CFactoryObjectFieldLinkParamDlg     VT_BSTR
//   8 link as button   1, 3   CFactoryObjectFieldButtonDlg        none (a click runs the link)
//   8 link             1, 3   CFactoryObjectFieldLinkDlg          none (a click runs the link)
//   9 number           2      CFactoryObjectFieldNumberParamDlg   VT_I4, a numbering format
//   9 number           1, 3   CFactoryObjectFieldNumberDlg        VT_BSTR, the number
//   10-13, 18 search   any    navuto_editors.h
//   19 dictionary      any    CFactoryObjectFieldSlownikDlg       VT_I4
//   20 personnel       any    CFactoryObjectFieldPersonelDlg      VT_I4, the signed-in user by default
// The grid types 14 to 17 get the editors of grideditors.h; codes above 20
// none.
//
// Choice lists run their SQL read-only (a text that would change data lists
// nothing) with every tag of the field filled as a literal for the row: the
// list with the field's condition in place of "{filtr}" and, to tell
// whether the row's value is only filtered out, the whole list ("1 = 1").
// A value the filter leaves out stays shown as an entry of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/customtabs/editor.h"
#include "host/itf/dictionaries.h"
#include "host/itf/numbering.h"

// The field's select SQL with its tags filled for the row (in mode 1 or
// without a row: none) and every "{filtr}" replaced: by the field's
// condition filled for the row when withCondition (in mode 1 or without a
// row: none), by empty otherwise; an empty condition by emptyCondition.
// Raises the filling's failures.
std::wstring FillSelectSql(IFactoryObjectField& field, IFactoryObjectData* row, bool withCondition,
                           const wchar_t* emptyCondition = L"1 = 1");

// The text of the row whose first column is id in the query's rows (the
// second column), read-only on the query connection; none when not exactly
// one row has it, when the query fails or would change data.
std::optional<std::wstring> LookupChoiceText(const std::wstring& query, LONG id);

class CFactoryObjectFieldEditDlg : public CFactoryObjectFieldBaseDlg {
 public:
  CFactoryObjectFieldEditDlg();
  VARTYPE GetValueType() const override { return VT_BSTR; }
  void ValueToControl(CPtxDataExchange& dx, const VARIANT& value) override;
};

class CFactoryObjectFieldCurrencyBaseDlg : public CFactoryObjectFieldBaseDlg {
 public:
  CFactoryObjectFieldCurrencyBaseDlg();
  VARTYPE GetValueType() const override { return VT_CY; }
  void SubclassControls() override;
  BOOL OnInitDialog() override;
};

class CFactoryObjectFieldCurrencyDlg : public CFactoryObjectFieldCurrencyBaseDlg {};

class CFactoryObjectFieldDateDlg : public CFactoryObjectFieldBaseDlg {
 public:
  CFactoryObjectFieldDateDlg();
  VARTYPE GetValueType() const override { return VT_DATE; }
};

class CFactoryObjectFieldDateParamDlg : public CFactoryObjectFieldBaseDlg {
 public:
  CFactoryObjectFieldDateParamDlg();
  VARTYPE GetValueType() const override { return VT_I4; }
  BOOL OnInitDialog() override;
  void ValueToControl(CPtxDataExchange& dx, const VARIANT& value) override;
  bool ControlToValue(CPtxDataExchange& dx, com::Variant& value) override;
};

class CFactoryObjectFieldSelectDlg : public CFactoryObjectFieldBaseDlg {
 public:
  CFactoryObjectFieldSelectDlg() : CFactoryObjectFieldSelectDlg(L"IDD_FACTORY_FIELD_SELECT") {}
  VARTYPE GetValueType() const override { return VT_I4; }
  BOOL OnInitDialog() override;
  LRESULT RefreshList() override;
  void ValueToControl(CPtxDataExchange& dx, const VARIANT& value) override;
  bool ControlToValue(CPtxDataExchange& dx, com::Variant& value) override;
  // Fills the list for the row (see the top of this header).
  void FillChoices();

 protected:
  explicit CFactoryObjectFieldSelectDlg(const wchar_t* templateName);
};

class CFactoryObjectFieldSlownikDlg : public CFactoryObjectFieldSelectDlg {
 public:
  CFactoryObjectFieldSlownikDlg();
  void AddFlexConstraints() override;
  // The add button: a new entry of the field's dictionary through the
  // host's dictionary service, in its own window; a refused right or a
  // failing New shows "Brak uprawnień do słownika." and changes nothing. A
  // saved entry is listed and selected (written with SaveValue). Raises the
  // service's creation failure.
  void OnAddEntry();
};

class CFactoryObjectFieldPersonelDlg : public CFactoryObjectFieldSelectDlg {
 public:
  // Reads the signed-in user's id (0 when the host does not tell it).
  CFactoryObjectFieldPersonelDlg();
  LONG GetUserId() const { return user_; }
  void ValueToControl(CPtxDataExchange& dx, const VARIANT& value) override;

 private:
  LONG user_ = 0;
};

class CFactoryObjectFieldLabelDlg : public CFactoryObjectFieldBaseDlg {
 public:
  CFactoryObjectFieldLabelDlg();
  VARTYPE GetValueType() const override { return VT_EMPTY; }
  UINT GetLabelCtrlId() const override { return IDC_FIELD_VALUE; }
  // The label's text (fop_Tekst); none for the empty field.
  std::wstring GetCaptionText() const override;
  void ValueToControl(CPtxDataExchange&, const VARIANT&) override {}
  bool ControlToValue(CPtxDataExchange&, com::Variant& value) override {
    value = com::Variant();
    return true;
  }
  void LoadValue() override {}
  void SaveValue() override {}
};

class CFactoryObjectFieldCheckDlg : public CFactoryObjectFieldBaseDlg {
 public:
  CFactoryObjectFieldCheckDlg();
  VARTYPE GetValueType() const override { return VT_BOOL; }
  UINT GetLabelCtrlId() const override { return IDC_FIELD_VALUE; }
  void ValueToControl(CPtxDataExchange& dx, const VARIANT& value) override;
  bool ControlToValue(CPtxDataExchange& dx, com::Variant& value) override;
};

class CFactoryObjectFieldLinkParamDlg : public CFactoryObjectFieldBaseDlg {
 public:
  CFactoryObjectFieldLinkParamDlg() : CFactoryObjectFieldBaseDlg(L"IDD_FACTORY_FIELD_EDIT") {}
  VARTYPE GetValueType() const override { return VT_BSTR; }
};

class CFactoryObjectLinkBaseDlg : public CFactoryObjectFieldBaseDlg {
 public:
  VARTYPE GetValueType() const override { return VT_EMPTY; }
  UINT GetLabelCtrlId() const override { return IDC_FIELD_VALUE; }
  void ValueToControl(CPtxDataExchange&, const VARIANT&) override {}
  bool ControlToValue(CPtxDataExchange&, com::Variant& value) override {
    value = com::Variant();
    return true;
  }
  // The click: the extension hears of it (slot 5); unless in mode 1, the
  // field's SQL with its tags filled is the action, which the extension may
  // refuse (slot 22: the editor refreshes) before the field runs it; then
  // slot 23. Raises the extension's failures.
  virtual void OnLinkClicked();

 protected:
  explicit CFactoryObjectLinkBaseDlg(const wchar_t* templateName);
};

class CFactoryObjectFieldLinkDlg : public CFactoryObjectLinkBaseDlg {
 public:
  CFactoryObjectFieldLinkDlg();
};

class CFactoryObjectFieldButtonDlg : public CFactoryObjectLinkBaseDlg {
 public:
  CFactoryObjectFieldButtonDlg();
  // The button at the top-left corner, as wide as its caption plus 20 and as
  // high as it plus 10.
  BOOL OnInitDialog() override;
  void AddFlexConstraints() override { KeepFixed(IDC_FIELD_VALUE); }
};

// The size of a text in the editors' font: 6 units a character, 13 high.
struct FieldTextSize {
  LONG cx = 0, cy = 0;
};
FieldTextSize FieldTextExtent(const std::wstring& text);

// Both number editors: VT_I4 in mode 2, VT_BSTR otherwise.
class CFactoryObjectNumberEditorBase : public CFactoryObjectFieldBaseDlg {
 public:
  VARTYPE GetValueType() const override { return Mode() == 2 ? VT_I4 : VT_BSTR; }

 protected:
  using CFactoryObjectFieldBaseDlg::CFactoryObjectFieldBaseDlg;
};

class CFactoryObjectFieldNumberParamDlg : public CFactoryObjectNumberEditorBase {
 public:
  CFactoryObjectFieldNumberParamDlg();
  std::wstring GetCaptionText() const override { return L"Format numeracji:"; }
  void SubclassControls() override;
  BOOL OnInitDialog() override;
  void AddFlexConstraints() override;
  void ValueToControl(CPtxDataExchange& dx, const VARIANT& value) override;
  bool ControlToValue(CPtxDataExchange& dx, com::Variant& value) override;
};

// The class of the numbering-format entries its add button makes.
inline constexpr CLSID CLSID_NumberingFormatEntry = CLSID_HostNumberingFormats;

class CFactoryObjectFieldNumberDlg : public CFactoryObjectNumberEditorBase {
 public:
  // Makes the host's numbering component; raises a failure other than a
  // missing interface (then the editor has none).
  CFactoryObjectFieldNumberDlg();
  ~CFactoryObjectFieldNumberDlg() override;
  UINT GetLabelCtrlId() const override { return caption_; }
  BOOL OnInitDialog() override;
  void ValueToControl(CPtxDataExchange& dx, const VARIANT& value) override;
  // The numbering method chosen for a new record: 0 proposes an editable
  // number and writes it, 1 writes the number the system gives and locks
  // the control, 2 only shows the proposed number in a balloon. Without a
  // numbering format 1 and 2 show "Nie zdefiniowano formatu numeracji.".
  // A COM error ends the handling.
  void OnMethodChosen(LONG method);
  IPtxNumbering* GetNumbering() const { return numbering_.get(); }

 private:
  // The host's balloon at the value control.
  void Balloon(const std::wstring& title, const std::wstring& text);
  com::ComPtr<IPtxNumbering> numbering_;
  UINT caption_ = IDC_FIELD_CAPTION;
};

inline constexpr wchar_t kNoNumberingFormat[] = L"Nie zdefiniowano formatu numeracji.";
inline constexpr wchar_t kPredictedNumber[] = L"Przewidywany numer ";
inline constexpr wchar_t kNoDictionaryRight[] = L"Brak uprawnień do słownika.";

