#include "base/customtabs/page.h"

namespace {

constexpr wchar_t kPageTemplate[] = L"IDD_FACTORY_OBJ_PAGE";

// An empty child page: the controls are placed at run time.
ui::DialogTemplate page_template() { return ui::DialogTemplate{}; }

}  // namespace

CFactoryObjectPageBase::CFactoryObjectPageBase(IUnknown* businessObject, const wchar_t* templateName)
    : CCustomTabPage(nullptr, page_template()), template_name_(templateName ? templateName : L"") {
  if (businessObject) {
    com::ComPtr<IPtxItem> item;
    if (SUCCEEDED(businessObject->QueryInterface(IID_IPtxItem, item.put_void()))) SetObject(item.get());
  }
}

CFactoryObjectPageBase::~CFactoryObjectPageBase() { SetObject(nullptr); }

std::wstring CFactoryObjectPageBase::GetCaption() const {
  return GetElement() ? GetElement()->GetCaption() : std::wstring();
}

void CFactoryObjectPageBase::SetCustomTab(CCustomTab* tab) {
  CCustomTabPage::SetCustomTab(tab);
  SetElement(dynamic_cast<CFactoryObjectTabPage*>(tab));
}

void CFactoryObjectPageBase::SetElement(CFactoryObjectTabPage* tab) {
  CFactoryObjectWithElement::SetElement(tab);
  SetCaption(GetCaption());
}

CFactoryObjectCustomPage::CFactoryObjectCustomPage(IPtxItem* dataObject)
    : CFactoryObjectPageBase(nullptr, kPageTemplate) {
  SetObject(dataObject);
  SetDataObject(dataObject);
}

void GridConfigKey(const std::wstring& first, const std::wstring& second, std::wstring& key) {
  key = L"FO.Grid." + first + L"." + second;
}
