#include "payroll/ui/builder.h"

#include "base/object/errorlist.h"
#include "payroll/components/wyrazenie.h"
#include "payroll/ui/lookup.h"
#include "host/itf/instance.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/rtinstance.h"

using namespace ::ui;

namespace payroll::ui {

using com::ComPtr;
using com::Variant;

const wchar_t* const kInvalidExpression = L"Niepoprawne wyrażenie";

namespace {

constexpr GUID IID_HostFeature1 = iid_of<IHostRightsBypass>();
constexpr GUID IID_HostFeature2 = iid_of<IHostKeyRouting>();
const wchar_t* const kRemoveQuestion = L"Czy usunąć wybraną definicję?";
const wchar_t* const kVariableGroups[] = {L"&Kalendarz", L"&ECP", L"&Parametry", L"&Wypłata", L"P&racownik", L"&Inne"};

DialogTemplate AskTemplate() {
  DialogTemplate t;
  t.caption = L"Wartość";
  t.rect = {0, 0, 160, 60};
  t.controls = {{Kind::Static, 2023, L""},
                {Kind::Static, IDC_STATIC, L"Podaj &wartość:"},
                {Kind::CurrencyEdit, CAskCyDlg::IDC_KWOTA, L"0", WS_TABSTOP},
                {Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, IDCANCEL, L"Anuluj"}};
  return t;
}

// Block controls, disabled when the definition may not be edited.
constexpr UINT kBlockControls[] = {
    CSkladnikPlacowyDef2::IDC_DODAJ_FINALNY, CSkladnikPlacowyDef2::IDC_DODAJ_NOMINALNY,
    CSkladnikPlacowyDef2::IDC_DODAJ_PARAMETR, CSkladnikPlacowyDef2::IDC_DODAJ_WARTOSC,
    CSkladnikPlacowyDef2::IDC_DODAJ_OPERATOR, CSkladnikPlacowyDef2::IDC_W_DOL,
    CSkladnikPlacowyDef2::IDC_W_GORE, CSkladnikPlacowyDef2::IDC_USUN,
    CSkladnikPlacowyDef2::IDC_ZMIEN_SKLADNIK, CSkladnikPlacowyDef2::IDC_ZMIEN_PARAMETR,
    CSkladnikPlacowyDef2::IDC_ZMIEN_WARTOSC, CSkladnikPlacowyDef2::IDC_ZMIEN_OPERATOR};

bool HostHasFeature() {
  ComPtr<IPtxInstance> instance = CRtInstance::GetInstance();
  if (!instance) return false;
  ComPtr<IUnknown> u;
  if (SUCCEEDED(instance->QueryInterface(IID_HostFeature1, u.put_void())) && u) return true;
  return SUCCEEDED(instance->QueryInterface(IID_HostFeature2, u.put_void())) && u;
}

Variant Get(HRESULT (ISkladnikPlacowy_Wyrazenie::*getter)(VARIANT*), ISkladnikPlacowy_Wyrazenie* e) {
  Variant v;
  if (FAILED((e->*getter)(&v))) v = Variant::null();
  return v;
}

CBroOleDateTime DateOf(const Variant& v) {
  CBroOleDateTime d(static_cast<const VARIANT&>(v));
  return d;
}

Variant AsDouble(const CBroOleDateTime& d) {
  if (!d.IsValid()) return Variant::null();
  Variant v;
  v.vt = VT_R8;
  v.dblVal = RetDateOnly(d);
  return v;
}

LONG LongOf(const Variant& v) { return v.vt == VT_I4 ? v.lVal : 0; }

}  // namespace

// ---- amount

CAskCyDlg::CAskCyDlg(IUnknown* skinSource, CWnd* parent) : CPtxDialog(AskTemplate(), parent) {
  SetSkin(skinSource);
  SetColorWindowBkgnd(2023);
}

void CAskCyDlg::OnLoadData(CPtxDataExchange& dx) { DLX_Text(dx, IDC_KWOTA, m_cyKwota); }

void CAskCyDlg::OnSaveData(CPtxDataExchange& dx) {
  CY amount{};
  if (DSX_Text(dx, IDC_KWOTA, amount)) m_cyKwota = amount;
}

// ---- builder

CSkladnikPlacowyDef2::CSkladnikPlacowyDef2(IUnknown* dataFactory, ISkladnikPlacowy_Wyrazenie* expression,
                                           CWnd* parent)
    : CSkladnikPlacowyDef_Base(dataFactory, kTemplate, parent), m_pWyrazenie(expression), factory_(dataFactory) {
  m_dtOd = DateOf(Get(&ISkladnikPlacowy_Wyrazenie::get_DataOd, expression));
  m_dtDo = DateOf(Get(&ISkladnikPlacowy_Wyrazenie::get_DataDo, expression));
  m_vMinOd = Get(&ISkladnikPlacowy_Wyrazenie::get_MinDataOd, expression);
  m_vMaxDo = Get(&ISkladnikPlacowy_Wyrazenie::get_MaxDataDo, expression);
  SetFlxProfileSection(L"CSkladnikPlacowyDef2");
  // Read-only, the blocks can still be browsed and the window closed by OK.
  AddCtrlNoDisable(IDC_LISTA);
  AddCtrlNoDisable(IDOK);
  BuildMenus();
  MapControl(IDC_LISTA, LBN_SELCHANGE, [this] { UpdateChangeLinks(); });
  MapControl(IDC_DODAJ_FINALNY, HLN_CLICKED, [this] { AddComponent(false); });
  MapControl(IDC_DODAJ_NOMINALNY, HLN_CLICKED, [this] { AddComponent(true); });
  MapControl(IDC_ZMIEN_SKLADNIK, HLN_CLICKED, [this] { ChangeComponent(); });
  MapControl(IDC_DODAJ_PARAMETR, HLN_CLICKED, [this] { PopupFrom(IDC_DODAJ_PARAMETR, addVariables_); });
  MapControl(IDC_ZMIEN_PARAMETR, HLN_CLICKED, [this] { PopupFrom(IDC_ZMIEN_PARAMETR, changeVariables_); });
  MapControl(IDC_DODAJ_OPERATOR, HLN_CLICKED, [this] { PopupFrom(IDC_DODAJ_OPERATOR, addOperators_); });
  MapControl(IDC_ZMIEN_OPERATOR, HLN_CLICKED, [this] { PopupFrom(IDC_ZMIEN_OPERATOR, changeOperators_); });
  MapControl(IDC_DODAJ_WARTOSC, HLN_CLICKED, [this] {
    CY amount{};
    if (!AskAmount(&amount)) return;
    const int at = Selection() + 1;
    if (Run(m_pWyrazenie->DodajWartosc(amount, at))) Changed(at);
  });
  MapControl(IDC_ZMIEN_WARTOSC, HLN_CLICKED, [this] {
    const int sel = Selection();
    CY amount{};
    if (sel < 0 || !AskAmount(&amount)) return;
    if (Run(m_pWyrazenie->ZmienWartosc(amount, sel))) Changed(sel);
  });
  MapControl(IDC_W_GORE, BN_CLICKED, [this] { Move(true); });
  MapControl(IDC_W_DOL, BN_CLICKED, [this] { Move(false); });
  MapControl(IDC_USUN, HLN_CLICKED, [this] { Remove(); });
}

void CSkladnikPlacowyDef2::BuildMenus() {
  addOperators_.CreatePopupMenu();
  changeOperators_.CreatePopupMenu();
  for (LONG op = 0; op < components::kOperatorCount; ++op) {
    addOperators_.AppendMenu(MF_STRING, kAddOperator + static_cast<UINT>(op), components::OperatorText(op));
    changeOperators_.AppendMenu(MF_STRING, kChangeOperator + static_cast<UINT>(op), components::OperatorText(op));
  }
  const bool feature = HostHasFeature();
  for (auto [menu, base] : {std::pair{&addVariables_, kAddVariable}, std::pair{&changeVariables_, kChangeVariable}}) {
    menu->CreatePopupMenu();
    for (LONG g = 0; g < 6; ++g) {
      CMenu group;
      group.CreatePopupMenu();
      group.AppendMenu(MF_SEPARATOR);
      for (const components::ScriptVariableDef& v : components::kScriptVariables)
        if (v.a == 0 && v.group == g && (v.c == 0 || feature))
          group.AppendMenu(MF_STRING, base + static_cast<UINT>(v.id), v.name);
      menu->AppendMenu(MF_POPUP, std::move(group), kVariableGroups[g]);
    }
  }
}

void CSkladnikPlacowyDef2::OnLoadData(CPtxDataExchange& dx) {
  CSkladnikPlacowyDef_Base::OnLoadData(dx);
  RefreshList(0);
  if (!m_bEditable)
    for (UINT id : kBlockControls) dx.PrepareCtrl(id)->EnableWindow(FALSE);
  UpdateChangeLinks();
}

int CSkladnikPlacowyDef2::Selection() const {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LISTA));
  return list ? list->GetCurSel() : -1;
}

void CSkladnikPlacowyDef2::RefreshList(int selection) {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LISTA));
  list->ResetContent();
  LONG size = 0;
  m_pWyrazenie->get_Size(&size);
  for (LONG i = 0; i < size; ++i) {
    com::Bstr text;
    m_pWyrazenie->get_OpisSkladnika(i, text.put());
    list->SetItemData(list->AddString(text.view()), static_cast<DWORD_PTR>(i));
  }
  if (selection >= size) selection = size - 1;
  list->SetCurSel(selection);
  UpdateChangeLinks();
}

void CSkladnikPlacowyDef2::UpdateChangeLinks() {
  const UINT links[] = {IDC_ZMIEN_SKLADNIK, IDC_ZMIEN_PARAMETR, IDC_ZMIEN_WARTOSC, IDC_ZMIEN_OPERATOR};
  UINT shown = 0;
  const int sel = Selection();
  if (sel >= 0) {
    LONG type = -1;
    m_pWyrazenie->get_TypSkladnika(sel, &type);
    switch (type) {
      case 0:
      case 4: shown = IDC_ZMIEN_SKLADNIK; break;
      case 1: shown = IDC_ZMIEN_PARAMETR; break;
      case 2: shown = IDC_ZMIEN_WARTOSC; break;
      case 3: shown = IDC_ZMIEN_OPERATOR; break;
      default: break;
    }
  }
  for (UINT id : links) GetDlgItem(id)->ShowWindow(id == shown ? SW_SHOW : SW_HIDE);
}

bool CSkladnikPlacowyDef2::Run(HRESULT hr) {
  if (SUCCEEDED(hr)) return true;
  ReportErrorToHost(factory_.get(), GetSafeHwnd(), hr, m_pWyrazenie.get(), iid_of<ISkladnikPlacowy_Wyrazenie>());
  return false;
}

void CSkladnikPlacowyDef2::Changed(int selection) {
  RefreshList(selection);
  SetModified(TRUE);
}

bool CSkladnikPlacowyDef2::AskAmount(CY* amount) {
  CAskCyDlg dlg(factory_.get(), this);
  if (dlg.DoModal() != IDOK) return false;
  *amount = dlg.m_cyKwota;
  return true;
}

bool CSkladnikPlacowyDef2::PickComponent(std::wstring* name) {
  HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IPtxLookup> lookup;
    com::throw_if_failed(CreateSkladnikLookup(nullptr, IID_IPtxLookup, lookup.put_void()));
    com::throw_if_failed(lookup->Init(factory_.get(), Variant(int32_t{2})));
    ComPtr<IPtxView> view = lookup.query<IPtxView>();
    if (!view) return E_NOINTERFACE;
    HRESULT shown = view->ShowModal(nullptr, factory_.get());
    if (shown != S_OK) return shown;
    ComPtr<IUnknown> u;
    com::throw_if_failed(lookup->GetResult(u.put()));
    ComPtr<db::Recordset> rs;
    com::throw_if_failed(u->QueryInterface(iid_of<db::Recordset>(), rs.put_void()));
    if (rs->RecordCount() < 1) return S_FALSE;
    rs->MoveFirst();
    *name = rs->Fields()->Item(LONG{1})->Value().to_wstring();
    return S_OK;
  });
  if (FAILED(hr)) Run(hr);
  return hr == S_OK;
}

void CSkladnikPlacowyDef2::AddComponent(bool nominal) {
  std::wstring name;
  if (!PickComponent(&name)) return;
  com::Bstr b(name);
  const int at = Selection() + 1;
  if (Run(nominal ? m_pWyrazenie->DodajSkladnikNom(b.get(), at) : m_pWyrazenie->DodajSkladnik(b.get(), at)))
    Changed(at);
}

void CSkladnikPlacowyDef2::ChangeComponent() {
  const int sel = Selection();
  std::wstring name;
  if (sel < 0 || !PickComponent(&name)) return;
  com::Bstr b(name);
  if (Run(m_pWyrazenie->ZmienSkladnik(b.get(), sel))) Changed(sel);
}

// The menu answers with its command; the dialog runs it itself.
void CSkladnikPlacowyDef2::PopupFrom(UINT, CMenu& menu) {
  const UINT id = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr));
  if (id) OnMenuCommand(id);
}

void CSkladnikPlacowyDef2::OnMenuCommand(UINT id) {
  const int sel = Selection();
  if (id >= kAddOperator && id <= kAddOperator + 5) {
    if (Run(m_pWyrazenie->DodajOperator(static_cast<LONG>(id - kAddOperator), sel + 1))) Changed(sel + 1);
  } else if (id >= kChangeOperator && id <= kChangeOperator + 5) {
    if (sel >= 0 && Run(m_pWyrazenie->ZmienOperator(static_cast<LONG>(id - kChangeOperator), sel))) Changed(sel);
  } else if (id >= 11001 && id <= 12000) {
    if (Run(m_pWyrazenie->DodajParametr(static_cast<LONG>(id - kAddVariable), sel + 1))) Changed(sel + 1);
  } else if (id >= 12001 && id <= 13000) {
    if (sel >= 0 && Run(m_pWyrazenie->ZmienParametr(static_cast<LONG>(id - kChangeVariable), sel))) Changed(sel);
  }
}

void CSkladnikPlacowyDef2::Move(bool up) {
  const int sel = Selection();
  if (sel < 0) return;
  HRESULT hr = up ? m_pWyrazenie->PrzesunWGore(sel) : m_pWyrazenie->PrzesunWDol(sel);
  if (!Run(hr) || hr != S_OK) return;
  Changed(up ? sel - 1 : sel + 1);
}

void CSkladnikPlacowyDef2::Remove() {
  const int sel = Selection();
  if (sel < 0) return;
  if (MessageBox(kRemoveQuestion, {}, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  if (Run(m_pWyrazenie->Usun(sel))) Changed(sel);
}

BOOL CSkladnikPlacowyDef2::PreTranslateMessage(MSG* msg) {
  CWnd* list = GetDlgItem(IDC_LISTA);
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE && list && msg->hwnd == list->GetSafeHwnd() &&
      GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
    CWnd* remove = GetDlgItem(IDC_USUN);
    if (!remove || !remove->IsWindowEnabled()) return FALSE;
    Remove();
    return TRUE;
  }
  return CSkladnikPlacowyDef_Base::PreTranslateMessage(msg);
}

void CSkladnikPlacowyDef2::OnSaveData(CPtxDataExchange& dx) {
  CSkladnikPlacowyDef_Base::OnSaveData(dx);
  if (dx.HasErrors()) return;
  Variant from = AsDouble(m_dtOd), to = AsDouble(m_dtDo);
  m_pWyrazenie->put_DataOd(from);
  m_pWyrazenie->put_DataDo(to);
  if (FAILED(m_pWyrazenie->Validate())) {
    dx.AddError(IDC_LISTA, kInvalidExpression);
    return;
  }
  if (m_lIdSkladnika == 0 || !m_pUmowa) return;
  DATE start = m_dtOd.IsValid() ? RetDateOnly(m_dtOd) : 0.0;
  if (!m_dtOd.IsValid()) {
    HRESULT hr = m_pUmowa->PodajDateOdDefinicji(m_lIdDefinicji, &start);
    if (FAILED(hr)) {
      dx.AddError(IDC_OD, com::take_error_description());
      return;
    }
    Variant v;
    v.vt = VT_R8;
    v.dblVal = start;
    m_pWyrazenie->put_DataOd(v);
  }
  HRESULT hr = m_pUmowa->SprawdzOkresDefinicji(m_lIdDefinicji, m_lIdSkladnika, start, m_dtDo.IsValid() ? to.dblVal : 0.0,
                                               VARIANT_TRUE, VARIANT_FALSE);
  if (FAILED(hr)) {
    std::wstring text = com::take_error_description();
    dx.AddError(IDC_OD, text.empty() ? std::wstring(kBadPeriod) : text);
  }
}

// ---- the expression object's windows

namespace {

struct Setup {
  ComPtr<IUnknown> factory;
  ComPtr<IContractDefinitions> contract;
  LONG definition = 0, component = 0;
};

Setup Read(ISkladnikPlacowy_Wyrazenie* e) {
  Setup s;
  e->get_DF(s.factory.put());
  ComPtr<IUnknown> contract;
  if (SUCCEEDED(e->get_Umowa(contract.put())) && contract)
    contract->QueryInterface(iid_of<IContractDefinitions>(), s.contract.put_void());
  s.definition = LongOf(Get(&ISkladnikPlacowy_Wyrazenie::get_IdDefinicji, e));
  s.component = LongOf(Get(&ISkladnikPlacowy_Wyrazenie::get_IdSkladnika, e));
  return s;
}

// The dates, the contract and the ids of the expression object on the builder.
void Apply(CSkladnikPlacowyDef2& dlg, const Setup& s, const VARIANT& from, const VARIANT& to) {
  dlg.m_dtOd = DateOf(Variant(from));
  dlg.m_dtDo = DateOf(Variant(to));
  dlg.m_pUmowa = s.contract;
  dlg.m_lIdDefinicji = s.definition;
  dlg.m_lIdSkladnika = s.component;
}

HRESULT EditExpression(ISkladnikPlacowy_Wyrazenie* e, VARIANT from, VARIANT to, VARIANT minFrom, VARIANT maxTo,
                       VARIANT_BOOL toEnabled) {
  if (!e) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    Setup s = Read(e);
    CSkladnikPlacowyDef2 dlg(s.factory.get(), e);
    Apply(dlg, s, from, to);
    dlg.m_vMinOd = Variant(minFrom);
    dlg.m_vMaxDo = Variant(maxTo);
    dlg.m_bDoWyborEnabled = toEnabled ? TRUE : FALSE;
    return dlg.DoModal() == IDOK ? S_OK : S_FALSE;
  });
}

HRESULT ShowExpression(ISkladnikPlacowy_Wyrazenie* e, VARIANT from, VARIANT to) {
  if (!e) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    Setup s = Read(e);
    CSkladnikPlacowyDef2 dlg(s.factory.get(), e);
    Apply(dlg, s, from, to);
    dlg.m_bReadOnly = TRUE;
    dlg.DoModal();
    return S_OK;
  });
}

}  // namespace

void InstallExpressionBuilder() {
  components::ExpressionWindowHooks h;
  h.edit = &EditExpression;
  h.show = &ShowExpression;
  components::SetExpressionWindowHooks(h);
}

}  // namespace payroll::ui
