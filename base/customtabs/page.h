// The page of one custom tab in a business object's tabbed window
// (CFactoryObjectCustomPage, made by the window through
// SetCustomTabPageMaker once InstallCustomTabs ran): it holds the record's
// data object (the row object) and its tab (CFactoryObjectTabPage) and is
// captioned with the tab's name. The page has no controls of its own
// ("IDD_FACTORY_OBJ_PAGE"): when its window is made it makes one field
// editor per visible field of the tab, by the field's type (CreateFieldEditor),
// read-only when the page is or the field is marked so, and lays them out in
// two columns (again on each OnSize). The window's load and save passes go
// to the editors in order; entering, leaving and loading the tab are told
// to the row object's extension events (slots 19, 20, 21) with the tab's id.
// COM errors while the editors are made, loaded or saved end that pass.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/customtabs/definition.h"
#include "base/customtabs/editor.h"
#include "base/service/custompages.h"

// The editor of a field: by its type code, its definition's mode and, for a
// link, whether it is shown as a button; none for codes outside 0 to 20.
// The search types' editors are navuto_editors.h's, the grid types'
// grideditors.h's.
std::unique_ptr<CFactoryObjectFieldBaseDlg> CreateFieldEditor(IFactoryObjectField& field);

// A held COM object (a reference kept) and an element it is not the owner of.
template <class T>
class CFactoryObjectWithElement {
 public:
  virtual ~CFactoryObjectWithElement() = default;
  virtual void SetObject(IUnknown* object) { object_ = object; }
  virtual void SetElement(T* element) { element_ = element; }
  IUnknown* GetHeldObject() const { return object_.get(); }
  T* GetElement() const { return element_; }

 private:
  com::ComPtr<IUnknown> object_;
  T* element_ = nullptr;
};

class CFactoryObjectPageBase : public CCustomTabPage, public CFactoryObjectWithElement<CFactoryObjectTabPage> {
 public:
  // The page for the business object (its IPtxItem becomes the held
  // object; none: nothing held) on the named template.
  CFactoryObjectPageBase(IUnknown* businessObject, const wchar_t* templateName);
  ~CFactoryObjectPageBase() override;

  // The tab's caption (foz_Nazwa); empty without a tab.
  std::wstring GetCaption() const override;
  // The window gives the tab: it becomes the element and the page's caption.
  void SetCustomTab(CCustomTab* tab) override;
  void SetElement(CFactoryObjectTabPage* tab) override;
  const std::wstring& GetTemplateName() const { return template_name_; }

  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  // The page's size changed: the editors flow again from the top.
  void OnSize();

  // The editor of a visible field, given its field and the row object,
  // made the page's child and appended; nothing for a field that has none.
  void AddFieldDialog(const std::shared_ptr<IFactoryObjectField>& field);
  // A new editor for the field's type; none for a type without one.
  virtual std::unique_ptr<CFactoryObjectFieldBaseDlg> CreateFieldDialog(IFactoryObjectField& field);
  const std::vector<std::shared_ptr<CFactoryObjectFieldBaseDlg>>& GetEditors() const { return editors_; }
  // The tab's id (the tab given sets it).
  LONG GetTabId() const { return tab_id_; }
  void SetTabId(LONG id) { tab_id_ = id; }

  // The 32-bit integer in the first column of the first row of a reading
  // query on the host connection; 0x80000000 without a row, for another
  // type, or when the query cannot be opened (or would change data).
  static LONG QueryLongFromSql(const std::wstring& sql);

 private:
  com::ComPtr<IFactoryObjectFieldEvents> Events() const;

  std::wstring template_name_;
  std::vector<std::shared_ptr<CFactoryObjectFieldBaseDlg>> editors_;
  LONG tab_id_ = 0;
};

class CFactoryObjectCustomPage : public CFactoryObjectPageBase {
 public:
  // The page of a record's data object (held; a previous one let go).
  explicit CFactoryObjectCustomPage(IPtxItem* dataObject);
};
