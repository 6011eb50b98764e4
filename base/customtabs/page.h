// The page of one custom tab in a business object's tabbed window
// (CFactoryObjectCustomPage, made by the window through
// SetCustomTabPageMaker once InstallCustomTabs ran): it holds the record's
// data object and its tab (CFactoryObjectTabPage) and is captioned with the
// tab's name. The page's controls for the fields are not built yet: the page
// is an empty child page ("IDD_FACTORY_OBJ_PAGE").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/customtabs/definition.h"
#include "base/service/custompages.h"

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

 private:
  std::wstring template_name_;
};

class CFactoryObjectCustomPage : public CFactoryObjectPageBase {
 public:
  // The page of a record's data object (held; a previous one let go).
  explicit CFactoryObjectCustomPage(IPtxItem* dataObject);
};

// "FO.Grid.<first>.<second>": a grid's key of its per-user column
// configuration.
void GridConfigKey(const std::wstring& first, const std::wstring& second, std::wstring& key);
