/*
 * Builds a tab page at run time from the fields of its tab, with one editor per visible field that
 * has an editor class. Attaching a tab sets the element, its id and the caption; OnInitDialog then
 * creates the editors, and loading, saving, layout and activation each run over that same list in
 * order. The held business object supplies the row for the editors and, where it offers the events
 * interface, is told when the tab is loaded, entered and left. CreateFieldEditor picks the editor
 * class from the field's type and its definition's mode.
 */
#include "base/customtabs/page.h"

#include "base/customtabs/editors.h"
#include "base/customtabs/grideditors.h"
#include "base/customtabs/navuto_editors.h"
#include "base/customtabs/types.h"
#include "base/object/sqlhelpers.h"
#include "varimo/recordset.h"
#include "varimo/rtinstance.h"
#include "varimo/stock.h"

namespace {

constexpr wchar_t kPageTemplate[] = L"IDD_FACTORY_OBJ_PAGE";

// An empty child page: the controls are placed at run time.
ui::DialogTemplate page_template() {
  ui::DialogTemplate t;
  t.rect = RECT{0, 0, 400, 300};
  return t;
}

}  // namespace

CFactoryObjectPageBase::CFactoryObjectPageBase(IUnknown* businessObject, const wchar_t* templateName)
    : CCustomTabPage(nullptr, page_template()), template_name_(templateName ? templateName : L"") {
  // An object that is no IPtxItem is passed over without an error, and the page starts with none
  // set.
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
  // A tab of another class casts to null, which clears the element and leaves the caption empty.
  SetElement(dynamic_cast<CFactoryObjectTabPage*>(tab));
}

void CFactoryObjectPageBase::SetElement(CFactoryObjectTabPage* tab) {
  CFactoryObjectWithElement::SetElement(tab);
  // The id is kept when the element is cleared, so later events still carry the last tab's id.
  if (tab) tab_id_ = tab->GetTabId();
  SetCaption(GetCaption());
}

// Gives null when there is no held object or it lacks the interface, so callers test the result
// before using it.
com::ComPtr<IFactoryObjectFieldEvents> CFactoryObjectPageBase::Events() const {
  com::ComPtr<IFactoryObjectFieldEvents> events;
  if (IUnknown* row = GetHeldObject()) row->QueryInterface(IID_IFactoryObjectFieldEvents, events.put_void());
  return events;
}

BOOL CFactoryObjectPageBase::OnInitDialog() {
  if (ui::CWnd* parent = GetParent()) CHookSupp::SetVisualStyle(this, CHookSupp::GetVisualStyle(parent));
  try {
    if (CFactoryObjectTabPage* tab = GetElement())
      for (const auto& field : tab->GetFields()) AddFieldDialog(field);
  } catch (const com::com_error&) {
    // The editors made so far stay.
  }
  const BOOL result = CCustomTabPage::OnInitDialog();
  // Placing comes last, once the editors exist and the base class has initialised the page.
  OnSize();
  return result;
}

std::unique_ptr<CFactoryObjectFieldBaseDlg> CFactoryObjectPageBase::CreateFieldDialog(IFactoryObjectField& field) {
  return CreateFieldEditor(field);
}

// Hidden fields and types without an editor are skipped, and the position passed on counts
// editors, not fields: with the second of three fields hidden, the others get 0 and 1. Field and
// row are set before attaching, because a search editor reads both when it sets up its control.
void CFactoryObjectPageBase::AddFieldDialog(const std::shared_ptr<IFactoryObjectField>& field) {
  if (!field || !field->IsVisibleOnTab()) return;
  std::shared_ptr<CFactoryObjectFieldBaseDlg> editor = CreateFieldDialog(*field);
  if (!editor) return;
  editor->SetField(field.get());
  editor->SetElement(GetHeldObject());
  // Either the page or the field can make the editor read-only; a writable field on a read-only
  // page stays locked.
  editor->SetReadOnly(GetReadOnly() || field->IsReadOnly() ? TRUE : FALSE);
  editor->AttachToPage(this, static_cast<int>(editors_.size()));
  editors_.push_back(std::move(editor));
}

void CFactoryObjectPageBase::OnLoadData(CPtxDataExchange& dx) {
  CCustomTabPage::OnLoadData(dx);
  try {
    for (const auto& editor : editors_) editor->LoadValue();
    // Sent after the editors have loaded, so a handler finds the controls filled.
    if (auto events = Events()) com::throw_if_failed(events->TabLoaded(tab_id_));
  } catch (const com::com_error&) {
  }
}

void CFactoryObjectPageBase::OnSaveData(CPtxDataExchange& dx) {
  CCustomTabPage::OnSaveData(dx);
  try {
    for (const auto& editor : editors_) editor->SaveValue();
  } catch (const com::com_error&) {
  }
}

void CFactoryObjectPageBase::OnSize() {
  // One state runs through the editors in list order, so a place can depend on the editors before
  // it. It starts fresh on each call, and repeated sizing does not add up.
  FieldLayoutState state;
  for (const auto& editor : editors_) editor->PlaceInPage(state);
}

BOOL CFactoryObjectPageBase::OnKillActive() {
  // The handler's result is not consulted: the page returns TRUE, so a handler cannot keep the
  // user on the tab.
  if (auto events = Events()) events->TabLeft(tab_id_);
  return TRUE;
}

BOOL CFactoryObjectPageBase::OnSetActive() {
  if (auto events = Events()) events->TabEntered(tab_id_);
  // Runs after TabEntered, so the editors are notified once the handler has done its work.
  for (const auto& editor : editors_) editor->NotifyChanged();
  return TRUE;
}

// Returns the first column of the first row, or -2147483648 when there is no usable value. A query
// that really yields that number cannot be told apart from a failed one.
LONG CFactoryObjectPageBase::QueryLongFromSql(const std::wstring& sql) {
  constexpr LONG kNone = static_cast<LONG>(0x80000000);
  // Tested before a connection is fetched, so a text that fails the check does not reach the
  // database.
  if (!IsReadOnlyQuery(sql)) return kNone;
  com::ComPtr<db::Connection> connection = CRtInstance::GetConnection();
  if (!connection) return kNone;
  try {
    com::ComPtr<db::Recordset> rs = db::Recordset::Create();
    if (FAILED(OpenRS(connection.get(), rs.get(), sql, db::adOpenStatic, db::adLockReadOnly))) return kNone;
    // A statement without a result set leaves the recordset closed, and an empty result has no
    // current row; both must be ruled out before a field is read.
    if (rs->State() == db::adStateClosed || rs->BOF() || rs->EndOfFile()) return kNone;
    auto fields = rs->Fields();
    if (fields->Count() < 1) return kNone;
    const com::Variant value = fields->Item(LONG{0})->Value();
    // There is no conversion: the integer 5 is returned, while NULL, the text "5" or the double
    // 5.0 counts as no value.
    return value.vt == VT_I4 ? value.lVal : kNone;
  } catch (const com::com_error&) {
    return kNone;
  }
}

// The base gets null because its constructor would query for IPtxItem, which the argument already
// is; the object is set directly instead.
CFactoryObjectCustomPage::CFactoryObjectCustomPage(IPtxItem* dataObject)
    : CFactoryObjectPageBase(nullptr, kPageTemplate) {
  SetObject(dataObject);
  SetDataObject(dataObject);
}

// ---------------------------------------------------------------- the choice

std::unique_ptr<CFactoryObjectFieldBaseDlg> CreateFieldEditor(IFactoryObjectField& field) {
  const CFactoryObjectDefinition* definition = field.GetDefinition();
  // A field without a definition counts as mode 0 and gets the ordinary editor; mode 2 picks the
  // parameter variant for dates, links and numbers.
  const LONG mode = definition ? definition->GetMode() : 0;
  switch (field.GetType()) {
    case kFieldText: return std::make_unique<CFactoryObjectFieldEditDlg>();
    case kFieldInt:
    case kFieldCurrency: return std::make_unique<CFactoryObjectFieldCurrencyDlg>();
    case kFieldDate:
      if (mode == 2) return std::make_unique<CFactoryObjectFieldDateParamDlg>();
      return std::make_unique<CFactoryObjectFieldDateDlg>();
    case kFieldSelect: return std::make_unique<CFactoryObjectFieldSelectDlg>();
    case kFieldLabel:
    case kFieldEmpty: return std::make_unique<CFactoryObjectFieldLabelDlg>();
    case kFieldCheck: return std::make_unique<CFactoryObjectFieldCheckDlg>();
    case kFieldLink: {
      if (mode == 2) return std::make_unique<CFactoryObjectFieldLinkParamDlg>();
      // Reached outside mode 2, so a button link in mode 2 still gets the parameter editor. A
      // field that does not cast to the link interface falls back to the plain link editor.
      const auto* link = dynamic_cast<const IFactoryObjectFieldLink*>(&field);
      if (link && link->IsButton()) return std::make_unique<CFactoryObjectFieldButtonDlg>();
      return std::make_unique<CFactoryObjectFieldLinkDlg>();
    }
    case kFieldNumber:
      if (mode == 2) return std::make_unique<CFactoryObjectFieldNumberParamDlg>();
      return std::make_unique<CFactoryObjectFieldNumberDlg>();
    case kFieldSlownik: return std::make_unique<CFactoryObjectFieldSlownikDlg>();
    case kFieldPersonel: return std::make_unique<CFactoryObjectFieldPersonelDlg>();
    case kFieldGrid:
    case kFieldEditGrid:
    case kFieldSubtypeGrid:
    case kFieldSubtypeEditGrid: return CreateGridFieldEditor(field);
    // The search fields are sorted out there; a type unknown there too gives null, which
    // AddFieldDialog skips.
    default: return CreateNavutoFieldEditor(field);
  }
}
