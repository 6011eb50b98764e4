// The field editor of a custom tab page: a borderless child dialog that
// shows one field (IFactoryObjectField) of the tab's row object, with its
// caption in control 1388 and its value in control 1387 (the templates are
// FieldEditorTemplate's). The page drives it:
//   1. construction with the template name; SetField, SetElement (the row
//      object, a reference held), SetReadOnly;
//   2. AttachToPage (page, index): made as the page's child, id 1000 +
//      index, its window given to the field and, in mode 3, to the row
//      object (position 30);
//   3. PlaceInPage for every editor in order, all sharing one zeroed
//      FieldLayoutState: the editors flow in two columns, a wide field
//      alone on its row;
//   4. LoadValue (row to control), NotifyChanged, SaveValue (control to
//      row), Refresh (reload), RefreshList (refill a choice list).
//
// A change of the value control (the editor's change notification) is
// written at once: the row object's extension events may refuse it (slot 3:
// the control shows the row's value again, nothing is written), then the
// field writes the value into the row, the extension hears of it (slot 4)
// and the definition's dependent fields follow. Nothing is written before
// LoadValue or while the editor reloads its own control; a value that does
// not read as the editor's type is refused at the control with its balloon.
// Without a row object, in mode 1 (unbound) or for a field without a column
// the value operations do nothing. Failures of the row object, its recordset
// and the field's write are raised as com_error.
//
// Keys: Enter does nothing; Esc and Ctrl+Enter go to the owning object window
// (the CPtxDialog two levels up: editor, page, window) as its cancel and its
// apply-and-close, unless the host instance answers IHostKeyRouting (it
// then handles them itself).
#pragma once

#include <string>
#include <vector>

#include "base/customtabs/field.h"
#include "varimo/dialog.h"

// The controls of the editor templates.
inline constexpr UINT IDC_FIELD_VALUE = 1387;
inline constexpr UINT IDC_FIELD_CAPTION = 1388;
inline constexpr UINT IDC_FIELD_PLAIN_CAPTION = 1389;  // the number editor's
inline constexpr UINT IDC_FIELD_ADD_ENTRY = 1411;      // the dictionary editor's
inline constexpr UINT IDC_FIELD_ADD_FORMAT = 30232;    // the number-format editor's

// The editor's template of that name ("IDD_FACTORY_FIELD_EDIT", ...); an
// unknown name gives the plain edit's.
ui::DialogTemplate FieldEditorTemplate(const std::wstring& name);

// The flow of one layout pass of a page.
struct FieldLayoutState {
  LONG y = 0;
  LONG rowHeight = 0;
  LONG nextColumn = 0;
  LONG column = 0;
};

class CFactoryObjectFieldBaseDlg : public CPtxDialog {
 public:
  explicit CFactoryObjectFieldBaseDlg(const wchar_t* templateName);
  ~CFactoryObjectFieldBaseDlg() override;

  const std::wstring& GetTemplateName() const { return template_name_; }

  // The row object (a reference is held) and the field (not owned).
  virtual void SetElement(IUnknown* rowObject);
  virtual void SetField(IFactoryObjectField* field);
  IUnknown* GetElement() const { return row_.get(); }
  IFactoryObjectField* GetField() const { return field_; }

  // Raises the row object's failure (position 30).
  void AttachToPage(ui::CWnd* page, int index);
  void PlaceInPage(FieldLayoutState& state);

  virtual void LoadValue();
  virtual void SaveValue();
  virtual UINT GetLabelCtrlId() const { return IDC_FIELD_CAPTION; }
  virtual UINT GetValueCtrlId() const { return IDC_FIELD_VALUE; }
  virtual void NotifyChanged();
  virtual LRESULT Refresh();
  // Role 0 the value control, 1 the caption control, else 0.
  virtual UINT GetCtrlIdByRole(WPARAM role) const;
  virtual LRESULT RefreshList() { return 0; }
  virtual VARTYPE GetValueType() const = 0;
  virtual std::wstring GetCaptionText() const;
  virtual void ValueToControl(CPtxDataExchange& dx, const VARIANT& value);
  // False (an error at the control in dx) when the control's text is no
  // value of GetValueType.
  virtual bool ControlToValue(CPtxDataExchange& dx, com::Variant& value);
  // The height of one line of the value control's text.
  virtual LONG GetLineHeight() const { return 16; }

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void AddFlexConstraints() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The value control changed (its change notification).
  void OnValueChanged();
  void OnCtrlEnter();

  bool IsLoaded() const { return loaded_; }
  // The mode of the field's definition; 0 without one.
  LONG Mode() const;
  // The owning object window; null when there is none.
  CPtxDialog* GetObjectWindow() const;

 protected:
  com::ComPtr<IFactoryObjectData> RowData() const;
  // The row object's data set 0 as a recordset; null when it has none.
  com::ComPtr<db::Recordset> RowRecordset() const;
  // A row object, a mode other than 1 and a column: the value operations act.
  bool Bound() const;
  // The row object's state (IPtxItem GetState); false when it cannot tell.
  bool RowState(LONG& state) const;
  // The value control's change notification.
  void MapValueChange(int code);
  // A control that moves with the editor's right edge / that keeps its
  // place and size when the editor is placed.
  void MoveWithRightEdge(UINT id) { right_edge_.push_back(id); }
  void KeepFixed(UINT id) { fixed_.push_back(id); }
  bool IsReloading() const { return reloading_; }
  void SetLoaded(bool loaded) { loaded_ = loaded; }

 private:
  void GrowForLines();
  // Runs f under the loading guard.
  template <class F>
  void Reloading(F&& f);

  std::wstring template_name_;
  com::ComPtr<IUnknown> row_;
  IFactoryObjectField* field_ = nullptr;
  bool loaded_ = false;
  bool reloading_ = false;
  std::vector<UINT> right_edge_, fixed_, expanding_;
  LONG placed_width_ = -1;
};
