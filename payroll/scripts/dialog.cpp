#include "payroll/scripts/dialog.h"

#include "base/object/connection.h"
#include "base/object/sqlhelpers.h"
#include "payroll/components/probes.h"
#include "payroll/scripts/settings.h"
#include "platform/ui/controls.h"

namespace payroll::scripts {

using namespace dlg_ids;
using ui::DialogItem;
using ui::DialogTemplate;
using ui::Kind;

namespace {

constexpr const wchar_t* kPartColumns[] = {L"skrp_KodIC", L"skrp_KodIN", L"skrp_KodON"};
constexpr const wchar_t* kPartNames[] = {L"Kod w klasie", L"Kod poza klasą (w namespace)",
                                         L"Kod poza klasą (poza namespace)"};

com::ComPtr<db::Recordset> record_of(IUnknown* object) {
  return DataSetRecordset(object, 0, L"Brak rekordu ustawień skryptów.");
}

CCoParametrySkrypty* settings_of(IUnknown* object) {
  com::ComPtr<IParametrySkrypty> face;
  if (!object || FAILED(object->QueryInterface(iid_of<IParametrySkrypty>(), face.put_void()))) return nullptr;
  return static_cast<CCoParametrySkrypty*>(face.get());
}

// Whether a script definition exists, on the object's connection.
HRESULT definitions_exist(IUnknown* object, bool* exist) {
  CCoParametrySkrypty* s = settings_of(object);
  if (!s) return E_NOINTERFACE;
  com::ComPtr<db::Connection> c = s->GetDataConnection();
  if (!c) return E_POINTER;
  return AnyScriptDefinitionExists(c.get(), exist);
}

DialogTemplate page(const wchar_t* caption, std::vector<DialogItem> controls) {
  DialogTemplate t;
  t.caption = caption;
  t.rect = {0, 0, 360, 260};
  t.controls = std::move(controls);
  return t;
}

DialogTemplate sheet() {
  DialogTemplate t;
  t.caption = L"Parametry skryptów składników płacowych";
  t.rect = {0, 0, 366, 302};
  t.controls = {{Kind::Tab, AFX_IDC_TAB_CONTROL},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

}  // namespace

// ---- "Kod użytkownika" ----

CSkryptyParamsPP::CSkryptyParamsPP(IUnknown* object)
    : CPtxObjectPropertyPage(
          object, page(L"Kod użytkownika",
                       {{Kind::Static, 2006,
                         L"W celu rozszerzenia funkcjonalności skryptów wyliczających wartości składników można tutaj "
                         L"dopisać własne funkcje czy  klasy realizujące dodatkowe zadania."},
                        {Kind::ComboBox, kCodePart, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                        {Kind::Edit, kCode, L"", ES_MULTILINE | WS_TABSTOP}})) {}

BOOL CSkryptyParamsPP::OnInitDialog() {
  BOOL r = CPtxObjectPropertyPage::OnInitDialog();
  SetCtrlIdsForModified({{kCode, 0x0300}});
  MapControl(kCodePart, CBN_SELCHANGE, [this] { PartChanged(); });
  return r;
}

void CSkryptyParamsPP::OnLoadData(CPtxDataExchange& dx) {
  auto* list = GetDlgItemAs<ui::CComboBox>(kCodePart);
  list->ResetContent();
  for (LONG i = 0; i < 3; ++i) list->SetItemData(list->AddString(kPartNames[i]), static_cast<DWORD_PTR>(i));
  list->SelectItemData(static_cast<DWORD_PTR>(part_));
  CPtxFields f(record_of(GetObject()).get());
  DLX_Text(dx, kCode, f, kPartColumns[part_]);
}

void CSkryptyParamsPP::OnSaveData(CPtxDataExchange& dx) {
  CPtxFields f(record_of(GetObject()).get());
  DSX_Text(dx, kCode, f, kPartColumns[part_]);
}

void CSkryptyParamsPP::PartChanged() {
  auto* list = GetDlgItemAs<ui::CComboBox>(kCodePart);
  const int sel = list->GetCurSel();
  if (sel < 0) return;
  CPtxFields f(record_of(GetObject()).get());
  {
    CPtxDataExchange save(this, true);
    DSX_Text(save, kCode, f, kPartColumns[part_]);
  }
  part_ = static_cast<LONG>(list->GetItemData(sel));
  CPtxDataExchange load(this, false);
  DLX_Text(load, kCode, f, kPartColumns[part_]);
}

// ---- "Referencje do bibliotek" ----

CSkryptyParamsPP_Ref::CSkryptyParamsPP_Ref(IUnknown* object)
    : CPtxObjectPropertyPage(
          object,
          page(L"Referencje do bibliotek",
               {{Kind::Static, 2006,
                 L"Aby kompilator odnalazł biblioteki z używanymi w kodzie funkcjami należy tutaj je wpisać\n<NET> - "
                 L"ścieżka do folderu .NET Framework, <Qv> - ścieżka do folderu Brontel Qv\n\nReferencje do "
                 L"bibliotek:"},
                {Kind::Edit, kReferences, L"", ES_MULTILINE | WS_TABSTOP},
                {Kind::Static, 2007, L"Używane biblioteki:"},
                {Kind::Edit, kUsings, L"", ES_MULTILINE | WS_TABSTOP}})) {}

BOOL CSkryptyParamsPP_Ref::OnInitDialog() {
  BOOL r = CPtxObjectPropertyPage::OnInitDialog();
  SetCtrlIdsForModified({{kReferences, 0x0300}, {kUsings, 0x0300}});
  return r;
}

void CSkryptyParamsPP_Ref::OnLoadData(CPtxDataExchange& dx) {
  CPtxFields f(record_of(GetObject()).get());
  DLX_Text(dx, kReferences, f, L"skrp_Referencje");
  DLX_Text(dx, kUsings, f, L"skrp_Using");
}

void CSkryptyParamsPP_Ref::OnSaveData(CPtxDataExchange& dx) {
  CPtxFields f(record_of(GetObject()).get());
  DSX_Text(dx, kReferences, f, L"skrp_Referencje");
  DSX_Text(dx, kUsings, f, L"skrp_Using");
}

// ---- "Inne" ----

CSkryptyParamsPP_Inne::CSkryptyParamsPP_Inne(IUnknown* object)
    : CPtxObjectPropertyPage(
          object,
          page(L"Inne",
               {{Kind::Static, 2006,
                 L"Użytkownik piszący własne rozszerzenia do wyliczania wartości składników ma do dyspozycji dwa "
                 L".NETowe języki programowania: C# oraz VB.NET."},
                {Kind::Static, IDC_STATIC,
                 L"Należy jednak pamiętać, że decyzję tą należy podjąć przed napisaniem pierwszego skryptu, ponieważ "
                 L"póżniej zmiana języka jest niedostępna."},
                {Kind::Static, IDC_STATIC,
                 L"Należy także sprawdzić czy własny kod (wprowadzony na zakładce 'Kod') jest napisany w wybranym "
                 L"języku."},
                {Kind::Static, IDC_STATIC, L"Język programowania skryptów składników:"},
                {Kind::Button, kCSharp, L"&C#", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
                {Kind::Button, kVisualBasic, L"&VB.NET", BS_AUTORADIOBUTTON}})) {}

BOOL CSkryptyParamsPP_Inne::OnInitDialog() {
  BOOL r = CPtxObjectPropertyPage::OnInitDialog();
  SetCtrlIdsForModified({{kCSharp, 0x0300}});
  return r;
}

void CSkryptyParamsPP_Inne::OnLoadData(CPtxDataExchange& dx) {
  CPtxFields f(record_of(GetObject()).get());
  const com::Variant language = f.Get(L"skrp_Jezyk");
  DLX_Radio(dx, kCSharp, language.is_empty_or_null() || language.to_long() == 0 ? 0 : 1);
  bool exist = false;
  const bool locked = FAILED(definitions_exist(GetObject(), &exist)) || exist;
  if (locked) {
    GetDlgItem(kCSharp)->EnableWindow(FALSE);
    GetDlgItem(kVisualBasic)->EnableWindow(FALSE);
  }
}

void CSkryptyParamsPP_Inne::OnSaveData(CPtxDataExchange& dx) {
  LONG index = 0;
  if (!DSX_Radio(dx, kCSharp, index) || index < 0) return;
  CPtxFields f(record_of(GetObject()).get());
  f.Put(L"skrp_Jezyk", com::Variant(int32_t{index}));
}

// ---- the window ----

CSkryptyParamsDlg::CSkryptyParamsDlg(IUnknown* object, ui::CWnd* parent)
    : CPtxObjectPropertyDlg(object, sheet(), parent), code(object), references(object), other(object) {
  AttachPage(&code);
  AttachPage(&references);
  AttachPage(&other);
}

HRESULT CSkryptyParamsDlg::Validate() {
  bool exist = false;
  HRESULT hr = definitions_exist(GetObject(), &exist);
  if (FAILED(hr)) return hr;
  CCoParametrySkrypty* s = settings_of(GetObject());
  LONG language = 0;
  if (exist && s && SUCCEEDED(s->GetFieldLong(L"skrp_Jezyk", &language)) && language != s->LoadedLanguage()) {
    if (ui::ShowMessageBox(this,
                           L"Zmiana języka skryptów spowoduje wyzerowanie istniejących skryptów.\nCzy kontynuować?",
                           L"", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
      return E_FAIL;
  }
  return CPtxObjectPropertyDlg::Validate();
}

INT_PTR RunSkryptyParamsDlg(IUnknown* object, ui::CWnd* parent) {
  CSkryptyParamsDlg dlg(object, parent);
  return dlg.DoModal();
}

}  // namespace payroll::scripts
