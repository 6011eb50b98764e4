/*
 * Runs payout generation from a wizard sheet. The sheet's constructor makes the generators, adds
 * the pages of its mode and calls Setup, which hands the host instance and the ids to the
 * generator GetActiveGenerator picks. The page base stores no generator: its helpers go from the
 * page to the sheet to the active generator, and from there to the instance, the data factory and
 * the connection. Finish runs that generator into a new report and decides whether the wizard may
 * end. COM callers come in through CWyplatyGenWizard, where Init stores the arguments and Show
 * builds the sheet, tests its set-up and runs it modally.
 */
#include "payroll/genwizard/sheet.h"

#include "base/object/connection.h"
#include "base/object/errorlist.h"
#include "payroll/components/probes.h"
#include "payroll/print/listprint.h"
#include "platform/com/api.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
#include "varimo/fillers.h"

#include <cwctype>

namespace payroll::genwizard {

using com::ComPtr;
using com::Variant;

const wchar_t* HelpTopicOf(LONG mode) {
  switch (mode) {
    case 0: return L"G_Okno_Lista_plac_z_umowy";
    case 1: return L"G_Okno_Wyplata_z_umowy";
    case 2: return L"G_Okno_Lista_plac_dowolne";
    case 3: return L"G_Okno_Wyplata_dowolne";
    case 9: return L"G_Okno_Lista_plac_z_umowy_zbiorczo";
    default: return L"";
  }
}

namespace {

// An id as the generator takes it: VT_I4 above 0, else VT_NULL.
Variant IdVariant(LONG id) { return id > 0 ? Variant(int32_t{id}) : Variant::null(); }

// Creates the object by its IUnknown first, so that a missing class and a missing interface can be
// told apart from real failures. Those two give null; any other failure is thrown and so leaves
// the sheet's constructor.
template <class I>
ComPtr<I> MakeGenerator(REFCLSID clsid) {
  ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void());
  // A generator this program does not have stays null, as one that lacks
  // its interface does; the mode that needs it fails its set-up.
  if (hr == REGDB_E_CLASSNOTREG) return nullptr;
  com::throw_if_failed(hr);
  // OleRun puts the object into its running state before a specific interface is asked for.
  com::throw_if_failed(OleRun(unknown.get()));
  ComPtr<I> face;
  hr = unknown->QueryInterface(iid_of<I>(), face.put_void());
  if (hr == E_NOINTERFACE) return nullptr;
  com::throw_if_failed(hr);
  return face;
}

// No connection, a list id of 0 or below (kNoId is negative) and a failed count all give 0, the
// same as an empty list.
LONG PayoutsOfList(IUnknown* instance, LONG list) {
  ComPtr<db::Connection> c = pavento::FactoryConnection(instance);
  LONG count = 0;
  if (!c || list <= 0 || FAILED(::payroll::CountPayoutsOfList(c.get(), list, &count))) return 0;
  return count;
}

// Every payroll list of the company: a new list is kept only with payouts.
LONG AllLists(IUnknown* instance) {
  ComPtr<db::Connection> c = pavento::FactoryConnection(instance);
  if (!c) return 0;
  auto rs = c->Execute(L"SELECT COUNT(*) FROM plb_ListaPlac");
  return rs->EndOfFile() ? 0 : rs->Fields()->Item(LONG{0})->Value().to_long();
}

}  // namespace

// ---- the sheet ----

CWyplatyGenSheet::CWyplatyGenSheet(LONG mode, ComPtr<IUnknown> instance, LONG listId, LONG templateId,
                                   LONG paySetTemplateId, ::ui::CWnd* parent, UINT firstPage, LONG watermark)
    : ::ui::CPropertySheet(kCaption, parent, firstPage),
      mode_(mode),
      listId_(listId),
      templateId_(templateId),
      paySetTemplateId_(paySetTemplateId),
      watermark_(watermark) {
  // All five are made whatever the mode is, though GetActiveGenerator hands out just one of them.
  // A null one matters only when its own mode is chosen.
  g0_ = MakeGenerator<IGeneratorWyplat0>(CLSID_CoGeneratorWyplat0);
  g1_ = MakeGenerator<IGeneratorWyplat1>(CLSID_CoGeneratorWyplat1);
  g2_ = MakeGenerator<IGeneratorWyplat2>(CLSID_CoGeneratorWyplat2);
  g3_ = MakeGenerator<IGeneratorWyplat3>(CLSID_CoGeneratorWyplat3);
  g4_ = MakeGenerator<IGeneratorWyplat4>(CLSID_CoGeneratorWyplat4);
  instance_ = std::move(instance);
  // The order of the AddPage calls is the order in which the user walks the pages. The pages are
  // members of the sheet, so the pointers given here stay valid as long as it does.
  switch (mode_) {
    case 0: AddPage(&nowaLP_), AddPage(&zp1_); break;
    case 1: AddPage(&zp3_); break;
    case 2: AddPage(&nowaLP_), AddPage(&param_), AddPage(&up_), AddPage(&sp_), AddPage(&spw_); break;
    case 3: AddPage(&param_), AddPage(&up_), AddPage(&sp_), AddPage(&spw_); break;
    case 9: AddPage(&szlp_); break;
    default: break;
  }
  SetWizardMode();
  // Comes last because Setup needs the mode, the generators and instance_ already in place.
  Setup();
}

CWyplatyGenSheet::~CWyplatyGenSheet() = default;

// Throws E_POINTER both for no active generator and for one without the interface, where the
// pages' Face returns null. Call it inside com::guard, as the steps of Setup do.
template <class I>
ComPtr<I> CWyplatyGenSheet::ActiveAs() const {
  ComPtr<IUnknown> g = GetActiveGenerator();
  ComPtr<I> face;
  if (!g || FAILED(g->QueryInterface(iid_of<I>(), face.put_void())) || !face) com::throw_error(E_POINTER);
  return face;
}

// Each step is guarded on its own and a failure does not stop the later ones, so setup_ ends with
// the last failure. In mode 2 without its generator, for example, all three steps fail and setup_
// is E_POINTER. The constructor itself does not report this; the caller has to read
// GetSetupResult.
void CWyplatyGenSheet::Setup() {
  setup_ = S_OK;
  auto step = [&](auto&& call) {
    const HRESULT hr = com::guard([&] { return call(); });
    if (FAILED(hr)) setup_ = hr;
  };
  // In each mode the instance goes in before the ids.
  auto attach = [&] { step([&] { return ActiveAs<IGeneratorWyplat_Base>()->putref_Instance(instance_.get()); }); };
  switch (mode_) {
    case 0:
      attach();
      step([&] { return ActiveAs<IListaPlacDane>()->put_IdDefinicjiLP(IdVariant(templateId_)); });
      break;
    case 1:
      attach();
      step([&] { return ActiveAs<IGeneratorWyplat_Base>()->put_IdListyPlac(listId_); });
      break;
    case 2:
      attach();
      step([&] { return ActiveAs<IListaPlacDane>()->put_IdDefinicjiLP(IdVariant(templateId_)); });
      step([&] { return ActiveAs<IGeneratorWyplat_FromSP>()->put_IdSzablonuZP(IdVariant(paySetTemplateId_)); });
      break;
    case 3:
      attach();
      step([&] { return ActiveAs<IGeneratorWyplat_Base>()->put_IdListyPlac(listId_); });
      step([&] { return ActiveAs<IGeneratorWyplat_FromSP>()->put_IdSzablonuZP(IdVariant(paySetTemplateId_)); });
      break;
    case 9: attach(); break;
    default: break;
  }
  help_ = HelpTopicOf(mode_);
}

// The generator numbers do not follow the mode numbers: mode 0 drives g1_, mode 1 drives g3_, and
// mode 9 drives g0_. Another mode gives null, which the callers must expect.
ComPtr<IUnknown> CWyplatyGenSheet::GetActiveGenerator() const {
  IUnknown* g = nullptr;
  switch (mode_) {
    case 0: g = g1_.get(); break;
    case 1: g = g3_.get(); break;
    case 2: g = g2_.get(); break;
    case 3: g = g4_.get(); break;
    case 9: g = g0_.get(); break;
    default: break;
  }
  return ComPtr<IUnknown>(g);
}

BOOL CWyplatyGenSheet::OnInitDialog() { return ::ui::CPropertySheet::OnInitDialog(); }

BOOL CWyplatyGenSheet::Finish(CWyplatyGen_PpBase& page) {
  ComPtr<IWyplatyGenRaport> report;
  // A failure here is kept in hr and shown further down, once the instance needed for reporting it
  // is known.
  HRESULT hr = com::guard([&] {
    ComPtr<IUnknown> made;
    com::throw_if_failed(CoCreateInstance(CLSID_CoWyplatyGenRaport, nullptr, CLSCTX_ALL,
                                          IID_IUnknown, made.put_void()));
    com::throw_if_failed(OleRun(made.get()));
    com::throw_if_failed(made->QueryInterface(iid_of<IWyplatyGenRaport>(), report.put_void()));
    return S_OK;
  });
  ComPtr<IGeneratorWyplat_Base> base = GetActiveGenerator().query<IGeneratorWyplat_Base>();
  ComPtr<IUnknown> instance;
  // The instance the generator holds comes first; the sheet's own is the fallback, also when there
  // is no generator to ask.
  if (base) base->GetInstance(instance.put());
  if (!instance) instance = instance_;
  if (FAILED(hr) || !base) {
    ReportErrorToHost(instance.get(), page.GetSafeHwnd(), FAILED(hr) ? hr : E_POINTER, nullptr, IID_NULL);
    return FALSE;
  }
  // What a run that stopped part-way saved stays (payouts into an existing
  // list one by one, each new list with its payouts): the wizard ends then,
  // so that Finish cannot make them again.
  const bool intoList = mode_ == 1 || mode_ == 3;
  // The measure of saved work depends on the mode: payouts in the given list for modes 1 and 3,
  // the number of lists otherwise. If a list has 12 payouts and the run fails after saving 3 more,
  // the second count is 15, above 12, so the report is shown and the wizard ends. With 12 both
  // times, the wizard stays open.
  auto saved = [&] { return intoList ? PayoutsOfList(instance.get(), listId_) : AllLists(instance.get()); };
  // Must be taken before Generate, as the comparison after a failure rests on it.
  const LONG before = saved();
  hr = base->Generate(VARIANT_TRUE, report.get());
  if (SUCCEEDED(hr)) {
    report->Pokaz();
    return TRUE;
  }
  ReportErrorToHost(instance.get(), page.GetSafeHwnd(), hr, nullptr, IID_NULL);
  if (saved() > before) {
    report->Pokaz();
    return TRUE;
  }
  return FALSE;
}

// ---- the page base ----

CWyplatyGen_PpBase::CWyplatyGen_PpBase(::ui::DialogTemplate t) : ::ui::CPropertyPage(std::move(t)) {}

::ui::CMenu PageMenu(std::wstring_view name) {
  ::ui::CMenu menu;
  menu.CreatePopupMenu();
  const bool paySets = name == L"WypGenZP", contracts = name == L"WypGenUP", components = name == L"WypGenSP";
  // Another name gets the popup that was created, but without items.
  if (!paySets && !contracts && !components) return menu;
  menu.AppendMenu(MF_STRING, cmd::kAdd, L"&Dodaj");
  if (!components) menu.AppendMenu(MF_STRING, cmd::kAddAll, L"Dodaj &zbiorczo");
  menu.AppendMenu(MF_STRING, cmd::kRemove, L"&Usuń");
  menu.AppendMenu(MF_STRING, cmd::kRemoveAll, L"Usuń &wszystkie");
  menu.AppendMenu(MF_STRING, cmd::kShow, components ? L"&Pokaż składnik" : L"&Pokaż umowę");
  return menu;
}

// The handlers keep a reference to cnt, so the container must live as long as the page's message
// maps. The add commands get no handler here and do not depend on a current row.
void CWyplatyGen_PpBase::SetGridMenu(CListCnt& cnt, std::wstring_view name) {
  for (UINT id : {cmd::kRemove, cmd::kRemoveAll, cmd::kShow})
    MapUpdateUI(id, [&cnt](::ui::CCmdUI& ui) { ui.Enable(cnt.GetGrid() && cnt.GetGrid()->GetCurrentRow() >= 0); });
  // The name is copied into the handler because the view's text may be gone by the time of a
  // click.
  MapMessage(WM_CONTEXTMENU, [this, &cnt, name = std::wstring(name)](WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (!cnt.GetGrid() || !cnt.GetGrid()->Contains(reinterpret_cast<HWND>(wParam)))
      return DefWindowProc(WM_CONTEXTMENU, wParam, lParam);
    ::ui::CMenu menu = PageMenu(name);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending it, and 0 when the menu
    // is closed without a choice; hence the explicit SendCommand.
    const UINT id = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, this));
    if (id) SendCommand(id);
    return 0;
  });
}

// Null while the page is in no sheet or in one of another class; the helpers below test for that.
CWyplatyGenSheet* CWyplatyGen_PpBase::GetGenSheet() const { return dynamic_cast<CWyplatyGenSheet*>(GetSheet()); }

// Returns a reference, so the empty fallback is static and outlives the call.
const std::wstring& CWyplatyGen_PpBase::HelpTopic() const {
  static const std::wstring none;
  return GetGenSheet() ? GetGenSheet()->GetHelpTopic() : none;
}

BOOL CWyplatyGen_PpBase::OnSetActive() {
  CPtxDataExchange dx(this, false);
  OnLoadData(dx);
  return ::ui::CPropertyPage::OnSetActive();
}

// Returning -1 keeps the wizard on this page. The errors gathered by OnSaveData decide this, and
// the base class is asked only when there are none.
LRESULT CWyplatyGen_PpBase::OnWizardNext() {
  PtxErrorList errors;
  CPtxDataExchange dx(this, true, &errors);
  OnSaveData(dx);
  if (!errors.empty()) {
    MessageBox(errors.front().strMessage, L"", MB_OK);
    return -1;
  }
  return ::ui::CPropertyPage::OnWizardNext();
}

// Does not call OnSaveData. The last page of each mode (pay sets, values or list templates) does
// not override it, so a page with data to save must be left through Next.
BOOL CWyplatyGen_PpBase::OnWizardFinish() { return GetGenSheet() ? GetGenSheet()->Finish(*this) : FALSE; }

void CWyplatyGen_PpBase::SetButtons(DWORD flags) {
  if (GetSheet()) GetSheet()->SetWizardButtons(flags);
}

ComPtr<IUnknown> CWyplatyGen_PpBase::Generator() const {
  return GetGenSheet() ? GetGenSheet()->GetActiveGenerator() : nullptr;
}


// Asks the generator, not the sheet, for the instance. A missing interface, a failed call or no
// instance gives null, but Face can still throw for other failures, and DataFactory and Connection
// pass that on.
ComPtr<IPtxInstance> CWyplatyGen_PpBase::Instance() const {
  ComPtr<IGeneratorWyplat_Base> base = Face<IGeneratorWyplat_Base>();
  ComPtr<IUnknown> instance;
  if (!base || FAILED(base->GetInstance(instance.put())) || !instance) return nullptr;
  return instance.query<IPtxInstance>();
}

ComPtr<IUnknown> CWyplatyGen_PpBase::DataFactory() const {
  ComPtr<IPtxInstance> instance = Instance();
  ComPtr<IUnknown> factory;
  if (instance) instance->QueryInterface(IID_IPtxDataFactory, factory.put_void());
  return factory;
}

ComPtr<db::Connection> CWyplatyGen_PpBase::Connection() const {
  ComPtr<IPtxInstance> instance = Instance();
  return instance ? pavento::FactoryConnection(instance.get()) : nullptr;
}

std::wstring CWyplatyGen_PpBase::ListText() const {
  std::wstring text;
  const HRESULT hr = com::guard([&] {
    ComPtr<IGeneratorWyplat_Base> base = Face<IGeneratorWyplat_Base>();
    if (!base) return E_NOINTERFACE;
    BSTR number = nullptr;
    com::throw_if_failed(base->GetListNumber(&number));
    // Takes ownership of the string before GetMonth, whose failure throws, so that the string is
    // freed on that path too.
    com::Bstr held = com::Bstr::attach(number);
    DATE month = 0;
    com::throw_if_failed(base->GetMonth(&month));
    const CBroOleDateTime m(month);
    text = std::wstring(held.view()) + L" (" + NazwaMiesiaca(m.GetMonth(), 21) + L" " + std::to_wstring(m.GetYear()) +
           L")";
    return S_OK;
  });
  return FAILED(hr) ? L"(błąd)" : text;
}

// Has four outcomes: the name, "(brak)" when the generator holds no VT_I4 id, an empty text when
// the id has no row, and "(błąd)" on a failure, which overrides whatever text was set.
std::wstring CWyplatyGen_PpBase::TemplateText() const {
  std::wstring text = L"(brak)";
  const HRESULT hr = com::guard([&] {
    ComPtr<IGeneratorWyplat_Base> base = Face<IGeneratorWyplat_Base>();
    if (!base) return E_NOINTERFACE;
    Variant id;
    com::throw_if_failed(base->GetTemplateId(&id));
    if (id.vt != VT_I4) return S_OK;
    ComPtr<db::Connection> c = Connection();
    if (!c) return E_POINTER;
    auto rs = c->Execute(L"SELECT slp_Nazwa FROM plb_SzablonLP WHERE slp_Id=" + std::to_wstring(id.lVal));
    text = rs->EndOfFile() ? L"" : rs->Fields()->Item(LONG{0})->Value().to_wstring();
    return S_OK;
  });
  return FAILED(hr) ? L"(błąd)" : text;
}

// Fills a run of n months, then adds one later month if the generator names it. From November 2010
// with n = 2, first is 1 November and last 1 December. The extra month must then be January 2011
// or later: February 2011 is added, December 2010 is not, as it is already in the run.
void CWyplatyGen_PpBase::FillMonths(CPtxDataExchange& dx, UINT id) {
  ComPtr<IGeneratorWyplat_LP> lp = Face<IGeneratorWyplat_LP>();
  if (!lp) com::throw_error(E_NOINTERFACE);
  LONG y = 0, m = 0, n = 0, y2 = 0, m2 = 0;
  VARIANT_BOOL present = VARIANT_FALSE;
  com::throw_if_failed(lp->PodajDostepneMiesiace(&y, &m, &n));
  com::throw_if_failed(lp->PodajKolejnyMiesiacUP(&present, &y2, &m2));
  const CBroOleDateTime first(static_cast<int>(y), static_cast<int>(m), 1);
  // Stops a year and month that make no date before the month arithmetic uses them.
  if (!first.IsValid()) com::throw_error(E_INVALIDARG);
  // The last day of d's month plus one day is the first of the next month, whatever the month's
  // length and across a year's end.
  auto next = [](DATE d) { return GetDateOnly(GDO_MONTH_LAST, d) + 1; };
  DATE last = first;
  // Steps n - 1 times, as first already counts as one month; with n of 1 or less, last stays equal
  // to first.
  for (LONG i = 1; i < n; ++i) last = next(last);
  CB_FillMiesiace(dx, id, first, last);
  if (present != VARIANT_FALSE && n > 1) {
    const DATE a = next(next(first));
    const CBroOleDateTime b(static_cast<int>(y2), static_cast<int>(m2), 1);
    if (b.IsValid() && b.m_dt >= a) {
      std::wstring name = NazwaMiesiaca(static_cast<int>(m2), 21);
      for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
      if (!name.empty() && name[0] == L'Ś') name[0] = L'ś';
      // The year sits above the low 16 bits and the month in them: February 2011 gives 2011 *
      // 65536 + 2 = 131792898.
      CB_Add(dx, id, name + L" " + std::to_wstring(y2), y2 * 65536 + m2);
    }
  }
}

void CWyplatyGen_PpBase::ShowLabels(CPtxDataExchange& dx) {
  DLX_Text(dx, ctl::kTemplateName, TemplateText());
  DLX_Text(dx, ctl::kList, ListText());
}

// Prefers the generator's instance and falls back to the sheet's; without a sheet the host gets
// null. A null owner means the page's own window.
void CWyplatyGen_PpBase::Report(HRESULT hr, HWND owner, IUnknown* object, REFIID iid) const {
  ComPtr<IPtxInstance> instance = Instance();
  ReportErrorToHost(instance ? static_cast<IUnknown*>(instance.get()) : (GetGenSheet() ? GetGenSheet()->GetInstance() : nullptr),
                    owner ? owner : GetSafeHwnd(), hr, object, iid);
}

// ---- the wizard as the class id reaches it ----

namespace {

// Init must come before Show, which otherwise returns E_UNEXPECTED. Init only stores the
// arguments; each Show builds its own sheet, with new generators and pages that last until the
// dialog closes.
class CWyplatyGenWizard final : public com::Object<IWyplatyGenWizard> {
 public:
  HRESULT Init(IUnknown* host, LONG mode, VARIANT templ, VARIANT paySet, LONG skin) override {
    if (!host) return E_POINTER;
    host_ = host;
    mode_ = mode;
    templ_ = IdOf(templ);
    paySet_ = IdOf(paySet);
    skin_ = skin;
    return S_OK;
  }
  // The result is set to IDCANCEL before anything else can fail, so a caller that gets an error
  // still finds a defined value.
  HRESULT Show(LONG* result) override {
    if (!result) return E_POINTER;
    *result = IDCANCEL;
    if (!host_) return E_UNEXPECTED;
    // The sheet's constructor can throw, for instance from MakeGenerator, so it has to run inside
    // this block.
    HR_TRY
      CWyplatyGenSheet sheet(mode_, host_, kNoId, templ_, paySet_, nullptr, 0, skin_);
      // Tested before DoModal, so that no window opens on a generator that did not take its
      // settings.
      if (FAILED(sheet.GetSetupResult())) return sheet.GetSetupResult();
      *result = static_cast<LONG>(sheet.DoModal());
      return S_OK;
    HR_CATCH
  }

 private:
  // Converts a local Variant in place: the text "15" becomes 15, while a value that cannot be
  // converted becomes kNoId. Empty is caught first because VariantChangeType would turn it into 0.
  // IdVariant later maps kNoId to VT_NULL.
  static LONG IdOf(const VARIANT& v) {
    Variant id(v);
    if (id.is_empty_or_null()) return kNoId;
    return SUCCEEDED(VariantChangeType(&id, &id, 0, VT_I4)) ? id.lVal : kNoId;
  }
  ComPtr<IUnknown> host_;
  LONG mode_ = -1;
  LONG templ_ = kNoId, paySet_ = kNoId;
  LONG skin_ = -1;
};

}  // namespace

HRESULT CreateGenerationWizard(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CWyplatyGenWizard>(outer, riid, ppv);
}

// The registered creator passes a null outer object, so a wizard made through the class id is not
// aggregated.
DWORD RegisterGenerationWizard() {
  return com::register_class(payroll::print::CLSID_WyplatyGenSheet, L"", L"",
                             [](REFIID r, void** p) { return CreateGenerationWizard(nullptr, r, p); });
}

}  // namespace payroll::genwizard
