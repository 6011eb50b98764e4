#include "payroll/ui/lookup.h"

#include "payroll/components/skladnik.h"
#include "payroll/components/types.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"

namespace payroll::ui {

using com::ComPtr;
using com::Variant;
using namespace ::ui;

namespace {

constexpr COLORREF kDefault = 0xFF000000;
constexpr const wchar_t* kCheckCell = L"cx=15\ncy=15\nval=0\n1";
constexpr LONG kCheckBoxControl = 46;
constexpr LONG kAny = -1;

CBroColInfo Column(LONG id, const wchar_t* expr, const wchar_t* caption, const wchar_t* header, bool checkBox) {
  CBroColInfo c{};
  c.bAvailable = 1;
  c.bReadOnly = 1;
  c.nKind = checkBox ? bftStatus : bftText;
  c.lpszExpression = expr;
  c.lpszCaption = caption;
  c.lpszHeader = header;
  c.nWidth = checkBox ? 30 : (id == 2 ? 150 : 0);
  c.bShown = id != 1;
  c.nColumnId = id;
  if (checkBox) {
    c.lpszControl = kCheckCell;
    c.nControlId = kCheckBoxControl;
    c.nAlign = 1;
  }
  for (auto& clr : c.clrColors) clr = kDefault;
  return c;
}

const CBroColInfo kColumns[] = {
    Column(1, L"sp_Id", L"Identyfikator", nullptr, false),
    Column(2, L"sp_Nazwa", L"Nazwa", nullptr, false),
    Column(3, L"sp_Opodatkowany", L"Opodatkowany", nullptr, true),
    Column(4, L"sp_DoPodstEmRe", L"Wchodzi do podstawy ubezpieczenia emerytalnego i rentowego", L"EmRe", true),
    Column(5, L"sp_DoPodstChWy", L"Wchodzi do podstawy ubezpieczenia chorobowego i wypadkowego", L"ChWy", true),
    Column(6, L"sp_DoPodstZdr", L"Wchodzi do podstawy ubezpieczenia zdrowotnego", L"Z", true),
};

const CBroListInfo kList{0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 18, 18, 15, L"SklanikiPlacowe.Lookup", kDefault,
                         kDefault, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
const CBroTableInfo kTables[] = {
    {0, 0, 0, L"Skladniki", L"plb_Skladnik", L"sp_Id", nullptr, L"sp_Aktywny = 1", 0, 0, nullptr}};

DialogTemplate Template() {
  DialogTemplate t;
  t.caption = L"Składniki płacowe";
  t.rect = {0, 0, 400, 260};
  t.controls = {{Kind::Static, CSkladnikiLookupDlg::IDC_STRIP, L""},
                {Kind::Hyperlink, CSkladnikiLookupDlg::IDC_DODAJ, L"Dodaj"},
                {Kind::Hyperlink, CSkladnikiLookupDlg::IDC_POPRAW, L"Popraw"},
                {Kind::Hyperlink, CSkladnikiLookupDlg::IDC_POKAZ, L"Pokaż"},
                {Kind::Static, IDC_STATIC, L"Typ:"},
                {Kind::ComboHyperlink, CSkladnikiLookupDlg::IDC_TYP, L""},
                {Kind::Static, IDC_STATIC, L"Rodzaj:"},
                {Kind::ComboHyperlink, CSkladnikiLookupDlg::IDC_RODZAJ, L""},
                {Kind::Grid, CSkladnikiLookupDlg::IDC_GRID},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, CSkladnikiLookupDlg::IDC_HELP, L"Pomoc"}};
  return t;
}

ComPtr<components::CCoSkladnikPlacowyPQV> MakeComponent() {
  return ComPtr<components::CCoSkladnikPlacowyPQV>(new CPtxComObject<components::CCoSkladnikPlacowyPQV>());
}

}  // namespace

std::vector<LONG> LookupTypes(const VARIANT& context) {
  ULONG bit = components::kTypeLookup0;
  if (context.vt == VT_I4 && context.lVal != 0) {
    if (context.lVal == 1) bit = components::kTypeLookup1;
    else if (context.lVal == 2) bit = components::kTypeLookup2;
    else return {};
  }
  std::vector<LONG> types;
  for (LONG t = 0; t < components::kTypeCount; ++t)
    if (components::TypeFlags(t) & bit) types.push_back(t);
  return types;
}

std::wstring BuildSkladnikFilter(const VARIANT& context, LONG type, LONG kind, std::wstring_view extra) {
  std::wstring f;
  if (type == kAny) {
    std::vector<LONG> types = LookupTypes(context);
    if (types.empty()) {
      f = L"1 = 0";
    } else {
      f = L"sp_Typ in (";
      for (LONG t : types) f += std::to_wstring(t) + L",";
      f.back() = L')';
    }
  } else {
    f = L"sp_Typ = " + std::to_wstring(type);
  }
  if (kind >= 0) f += L" AND sp_Rodzaj = " + std::to_wstring(kind);
  if (!extra.empty()) f += L" AND (" + std::wstring(extra) + L")";
  return f;
}

// ---- window

CSkladnikiLookupDlg::CSkladnikiLookupDlg(CCoSkladnikLookup* lookup, CWnd* parent, LONG type, LONG kind)
    : CPtxLookupDlg(lookup, Template(), parent), type_(type), kind_(kind) {
  SetGridControl(IDC_GRID);
  GetContainer().SetTitle(L"Składniki płacowe");
  SetColorWindowBkgnd(IDC_STRIP);
  MapControl(IDC_TYP, CBN_SELCHANGE, [this] { OnFilterChanged(IDC_TYP); });
  MapControl(IDC_RODZAJ, CBN_SELCHANGE, [this] { OnFilterChanged(IDC_RODZAJ); });
  MapControl(IDC_DODAJ, HLN_CLICKED, [this] { OnAdd(); });
  MapControl(IDC_POPRAW, HLN_CLICKED, [this] { OnEdit(); });
  MapControl(IDC_POKAZ, HLN_CLICKED, [this] { OnShow(); });
}

void CSkladnikiLookupDlg::SetupGrid() {
  ComPtr<IUnknown> instance = GetLookup() ? GetLookup()->GetInstance() : nullptr;
  com::throw_if_failed(GetContainer().SetConfig(&kList, kColumns, static_cast<int>(std::size(kColumns)), kTables, 1,
                                                instance.get(), L"SkladnikiPlacowe.Lookup"));
}

BOOL CSkladnikiLookupDlg::OnInitDialog() {
  BOOL r = CPtxLookupDlg::OnInitDialog();
  if (CWnd* grid = GetDlgItem(IDC_GRID)) grid->SetFocus();
  return r;
}

void CSkladnikiLookupDlg::OnLoadData(CPtxDataExchange& dx) {
  CPtxLookupDlg::OnLoadData(dx);
  auto* types = static_cast<CItemListWnd*>(dx.PrepareCtrl(IDC_TYP));
  types->ResetContent();
  types->SetItemData(types->AddString(L"(dowolny)"), static_cast<DWORD_PTR>(kAny));
  for (LONG t : LookupTypes(GetLookup() ? static_cast<const VARIANT&>(GetLookup()->GetParameter()) : Variant()))
    types->SetItemData(types->AddString(components::TypySkladnika[static_cast<size_t>(t)].name),
                       static_cast<DWORD_PTR>(t));
  types->SelectItemData(static_cast<DWORD_PTR>(type_));
  auto* kinds = static_cast<CItemListWnd*>(dx.PrepareCtrl(IDC_RODZAJ));
  kinds->ResetContent();
  const std::pair<const wchar_t*, LONG> kindItems[] = {
      {L"(dowolny)", kAny}, {L"naliczanie", 0}, {L"potrącanie", 1}, {L"parametr", 2}};
  for (const auto& [text, data] : kindItems) kinds->SetItemData(kinds->AddString(text), static_cast<DWORD_PTR>(data));
  kinds->SelectItemData(static_cast<DWORD_PTR>(kind_));
}

std::wstring CSkladnikiLookupDlg::GetExtraCondition() {
  return BuildSkladnikFilter(GetLookup() ? static_cast<const VARIANT&>(GetLookup()->GetParameter()) : Variant(),
                             type_, kind_, {});
}

void CSkladnikiLookupDlg::OnFilterChanged(UINT id) {
  auto* list = static_cast<CItemListWnd*>(GetDlgItem(id));
  const int sel = list->GetCurSel();
  if (sel < 0) return;
  const LONG value = static_cast<LONG>(list->GetItemData(sel));
  if (id == IDC_TYP) type_ = value;
  else kind_ = value;
  Refresh();
}

bool CSkladnikiLookupDlg::CurrentId(LONG* id) {
  Variant v;
  if (!GetContainer().GetValueFromCurrentRow(L"sp_Id", &v) || v.is_empty_or_null()) return false;
  *id = v.to_long();
  return true;
}

void CSkladnikiLookupDlg::ShowFailure(HRESULT hr, IUnknown*, REFIID) {
  std::wstring text = com::take_error_description();
  if (text.empty()) text = L"Operacja nie powiodła się (0x" + [&] {
    wchar_t buf[16];
    swprintf(buf, 16, L"%08X", static_cast<unsigned>(hr));
    return std::wstring(buf);
  }() + L").";
  MessageBox(text, L"Błąd", MB_OK | MB_ICONERROR);
}

void CSkladnikiLookupDlg::OnAdd() {
  ComPtr<IUnknown> instance = GetLookup()->GetInstance();
  auto o = MakeComponent();
  HRESULT hr = o->GetItem()->New(instance.get(), Variant(int32_t{0}));
  if (FAILED(hr)) return ShowFailure(hr, nullptr, IID_IPtxItem);
  ComPtr<IPtxItemView> view;
  o->QueryInterface(IID_IPtxItemView, view.put_void());
  hr = view ? view->OpenView(nullptr, instance.get()) : E_NOINTERFACE;
  if (FAILED(hr)) return ShowFailure(hr, nullptr, IID_IPtxItemView);
  const LONG id = o->GetObjectIdLong();
  Refresh();
  if (id > 0) {
    const LONG ids[] = {id};
    GetContainer().SelectRowsFromIDs(ids);
  }
}

ComPtr<components::CCoSkladnikPlacowyPQV> CSkladnikiLookupDlg::LoadCurrent() {
  LONG id = 0;
  if (!CurrentId(&id)) return nullptr;
  auto o = MakeComponent();
  HRESULT hr = o->GetItem()->Load(GetLookup()->GetInstance().get(), Variant(int32_t{id}));
  if (FAILED(hr)) {
    ShowFailure(hr, nullptr, IID_IPtxItem);
    return nullptr;
  }
  return o;
}

void CSkladnikiLookupDlg::OnEdit() {
  auto o = LoadCurrent();
  if (!o) return;
  HRESULT hr = o->GetItem()->Edit();
  if (FAILED(hr)) return ShowFailure(hr, nullptr, IID_IPtxItem);
  ComPtr<IPtxItemView> view;
  o->QueryInterface(IID_IPtxItemView, view.put_void());
  hr = view ? view->OpenView(nullptr, GetLookup()->GetInstance().get()) : E_NOINTERFACE;
  if (SUCCEEDED(hr)) Refresh();
  o->GetItem()->CancelEdit();
  if (FAILED(hr)) ShowFailure(hr, nullptr, IID_IPtxItemView);
}

void CSkladnikiLookupDlg::OnShow() {
  auto o = LoadCurrent();
  if (!o) return;
  ComPtr<IPtxItemView> view;
  o->QueryInterface(IID_IPtxItemView, view.put_void());
  HRESULT hr = view ? view->ShowModalView(nullptr, GetLookup()->GetInstance().get()) : E_NOINTERFACE;
  if (FAILED(hr)) ShowFailure(hr, nullptr, IID_IPtxItemView);
}

// ---- object

HRESULT CCoSkladnikLookup::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == iid_of<ISkladnikLookup>()) {
    *ppv = static_cast<ISkladnikLookup*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxLookup::QueryInterface(riid, ppv);
}

HRESULT CCoSkladnikLookup::UstawFiltrTypSkladnika(LONG lTypSkladnika) {
  type_ = lTypSkladnika;
  return S_OK;
}

HRESULT CCoSkladnikLookup::UstawFiltrRodzajSkladnika(LONG lRodzajSkladnika) {
  kind_ = lRodzajSkladnika;
  return S_OK;
}

int CCoSkladnikLookup::ShowDialog(CWnd* parent) {
  CSkladnikiLookupDlg dlg(this, parent, type_, kind_);
  return static_cast<int>(dlg.DoModal());
}

void CCoSkladnikLookup::FillResultRow(db::Recordset* row) {
  SetResultName(row->Fields()->Item(L"sp_Nazwa")->Value().to_wstring());
}

HRESULT CreateSkladnikLookup(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoSkladnikLookup>(outer, riid, ppv);
}

void CSkladnikiLookupDlg::AddFlexConstraints() {
  CPtxLookupDlg::AddFlexConstraints();
  namespace f = ::ui;
  flex_.Clear();
  for (UINT id : {IDC_GRID}) flex_.Add(id, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), IDC_HELP})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace payroll::ui
