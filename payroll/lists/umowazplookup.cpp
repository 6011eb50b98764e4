/*
 * Lets the user pick a pay set from a modal grid narrowed by the contract's validity and kind, and
 * hands the choice back through a COM selection object. The two filter controls write their
 * choices into the dialog's period, date and kind members, BuildFilter turns those members into a
 * WHERE fragment, and ApplyFilter rereads the grid. The same members are loaded from and saved to
 * a fixed binary record, so reading and writing must stay in step. Refreshing waits until
 * OnInitDialog has finished. The links open the current row's contract or employee once the host
 * has granted the right.
 */
#include "payroll/lists/umowazplookup.h"

#include <cwchar>

#include "base/object/errorlist.h"
#include "base/object/rights.h"
#include "host/itf/item.h"
#include "host/itf/payroll.h"
#include "payroll/lists/grids.h"
#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/dlg_period.h"
#include "varimo/sqltext.h"

namespace payroll::lists {

using com::ComPtr;
using com::Variant;
using ::ui::Kind;
namespace uz = umowazp;

namespace {

::ui::DialogTemplate Template() {
  ::ui::DialogTemplate t;
  t.caption = uz::kCaption;
  t.rect = {0, 0, 460, 280};
  // The two ComboHyperlink controls start without text because OnLoadData fills them. The ids must
  // match those used by MapControl and AddFlexConstraints.
  t.controls = {{Kind::Static, uz::kStrip, L"", 0, RECT{0, 0, 460, 18}},
                {Kind::Static, IDC_STATIC, L"Umowy:", 0, RECT{6, 4, 36, 14}},
                {Kind::ComboHyperlink, uz::kPeriod, L"", 0x2, RECT{38, 4, 160, 14}},
                {Kind::Static, IDC_STATIC, L"Zawawarte na czas:", 0, RECT{166, 4, 230, 14}},
                {Kind::ComboHyperlink, uz::kKind, L"", 0x12, RECT{232, 4, 330, 14}},
                {Kind::Static, uz::kGrid, L"", 0, RECT{6, 22, 454, 250}},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON, RECT{290, 258, 340, 272}},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", 0, RECT{345, 258, 395, 272}},
                {Kind::Button, ID_HELP, L"Pomoc", 0, RECT{400, 258, 450, 272}},
                {Kind::Hyperlink, uz::kShowContract, L"Pokaż umowę", 0, RECT{6, 258, 80, 268}},
                {Kind::Hyperlink, uz::kEmployeeInfo, L"Informator o pracowniku", 0, RECT{90, 258, 200, 268}}};
  return t;
}

// One choice of the kind list: data is the number BuildFilter compares with up_Rodzaj, text is
// what the user sees.
struct KindItem {
  LONG data;
  const wchar_t* text;
};
// Numbers 1 to 6 go into the SQL as they stand, so they must agree with the values in the view.
// kAnyKind is -2, outside that range, and adds no condition.
constexpr KindItem kContractKinds[] = {{uz::kAnyKind, L"(dowolny)"},  {1, L"nieokreślony"},
                                       {2, L"określony"},             {3, L"okres próbny"},
                                       {4, L"do dnia porodu"},        {5, L"na zastępstwo"},
                                       {6, L"na wykonanie zadania"}};

// printf with one or two texts.
std::wstring Format(const wchar_t* format, const std::wstring& a, const std::wstring& b = {}) {
  // The finished text must fit in 255 characters plus the terminator. A format with one %ls leaves
  // b unused, which printf allows.
  wchar_t buf[256];
  std::swprintf(buf, std::size(buf), format, a.c_str(), b.c_str());
  return buf;
}

std::wstring Day(const CBroOleDateTime& d) { return d.Format(L"%Y-%m-%d"); }

// A date as a whole day for the filter's SQL.
// A date that is not valid is NULL, which compares as unknown.
std::wstring SqlDay(const CBroOleDateTime& d) { return d.IsValid() ? SqlOkDateW(RetDateOnly(d.m_dt)) : L"NULL"; }

// Writes *out only on success. Integers of 16, 32 and 64 bits are taken, the last only if they
// fit: 2147483648 as VT_I8 gives false. Null, text and other types are not converted.
bool Int32Of(const VARIANT& v, LONG* out) {
  switch (v.vt) {
    case VT_I4: *out = v.lVal; return true;
    case VT_I2: *out = v.iVal; return true;
    case VT_I8:
      if (v.llVal < INT32_MIN || v.llVal > INT32_MAX) return false;
      *out = static_cast<LONG>(v.llVal);
      return true;
    default: return false;
  }
}

}  // namespace

// ---- the window ----

CUmowaZpLookupDlg::CUmowaZpLookupDlg(CComPtxLookup* lookup, ::ui::CWnd* parent)
    : CPtxLookupDlg(lookup, Template(), parent) {
  SetColorWindowBkgnd(uz::kStrip);
  SetFlxProfileSection(L"CUmowaZpLookupDlg");
  SetGridControl(uz::kGrid);
  GetContainer().SetTitle(L"Wybór definicji wypłat");
  // Whole days: today at midnight.
  const CBroOleDateTime today = CBroOleDateTime::GetCurrentDate();
  // These starting values are what the period questions first propose, and they stay in force when
  // no stored record is accepted.
  m_dtDzien = m_dtOd = m_dtDo = today;
  m_nRok = m_dtDo.GetYear();
  m_nMiesiac = m_dtDo.GetMonth();
  // The dialog can be built without a lookup, and then no configuration is attached to it.
  if (lookup) SetDataForCfgSave(lookup->GetInstance().get(), uz::kCfgKey, uz::kCfgVersion);
  MapControl(uz::kPeriod, CBN_SELCHANGE, [this] {
    auto* list = GetDlgItemAs<::ui::CItemListWnd>(uz::kPeriod);
    const int sel = list ? list->GetCurSel() : -1;
    // No control or no selection both end here, before GetItemData could be asked for row -1.
    if (sel < 0) return;
    // Refused: the control shows the kind in force again.
    if (OnPeriodChanged(static_cast<LONG>(list->GetItemData(sel))) != 0) {
      // ChoosePeriod leaves m_nOkres alone when it refuses, so that member still names the entry
      // to go back to. The text is set again afterwards because the list entry lacks the chosen
      // day, month or dates.
      list->SelectItemData(static_cast<DWORD_PTR>(m_nOkres));
      UpdatePeriodText();
    }
  });
  MapControl(uz::kKind, CBN_SELCHANGE, [this] {
    auto* list = GetDlgItemAs<::ui::CItemListWnd>(uz::kKind);
    const int sel = list ? list->GetCurSel() : -1;
    // The cast brings the item data back to a signed number, so the -2 of kAnyKind survives the
    // trip through DWORD_PTR.
    if (sel >= 0) OnContractKindChanged(static_cast<LONG>(list->GetItemData(sel)));
  });
  MapControl(uz::kShowContract, HLN_CLICKED, [this] { ShowContract(); });
  MapControl(uz::kEmployeeInfo, HLN_CLICKED, [this] { ShowEmployeeInfo(); });
}

void CUmowaZpLookupDlg::SetupGrid() {
  // Without a lookup the instance is null and is passed on as such. A failed configuration leaves
  // here as an exception.
  ComPtr<IUnknown> instance = GetLookup() ? GetLookup()->GetInstance() : nullptr;
  com::throw_if_failed(ConfigureGrid(GetContainer(), UmowaZpLookupGrid(), instance.get()));
}

BOOL CUmowaZpLookupDlg::OnInitDialog() {
  const BOOL result = CPtxLookupDlg::OnInitDialog();
  // Set only after the base initialisation, so that an ApplyFilter reached earlier, as from
  // OnLoadData, does not refresh a grid that may not exist yet.
  ready_ = true;
  // Takes off the 0x2 that the template gave the period control and sets 0x20 instead. The kind
  // control keeps its template style.
  if (::ui::CWnd* period = GetDlgItem(uz::kPeriod)) period->ModifyStyle(0x2, 0x20);
  return result;
}

// The kind is the index into the table, so the order must follow PeriodKind: 4, kInMonth, gives
// "aktualne w miesiącu", while -1 and 6 give null.
const wchar_t* CUmowaZpLookupDlg::GetPeriodKindName(LONG kind) {
  static const wchar_t* const names[] = {L"(wszystkie)",       L"aktualne na dzisiaj", L"nieaktualne na dzisiaj",
                                         L"aktualne na dzień", L"aktualne w miesiącu", L"aktualne w okresie"};
  return kind >= 0 && kind < static_cast<LONG>(std::size(names)) ? names[kind] : nullptr;
}

void CUmowaZpLookupDlg::OnLoadData(CPtxDataExchange& dx) {
  CPtxLookupDlg::OnLoadData(dx);
  if (auto* periods = static_cast<::ui::CItemListWnd*>(dx.PrepareCtrl(uz::kPeriod))) {
    // Emptied first so that loading again does not double the entries.
    periods->ResetContent();
    // The loop needs the kinds to be consecutive, and each one needs a name, since AddString gets
    // the result unchecked. The kind travels as item data, so the handlers do not depend on an
    // entry's position.
    for (LONG k = uz::kAll; k <= uz::kInPeriod; ++k)
      periods->SetItemData(periods->AddString(GetPeriodKindName(k)), static_cast<DWORD_PTR>(k));
    periods->SelectItemData(static_cast<DWORD_PTR>(m_nOkres));
  }
  if (auto* kinds = static_cast<::ui::CItemListWnd*>(dx.PrepareCtrl(uz::kKind))) {
    kinds->ResetContent();
    for (const KindItem& k : kContractKinds)
      kinds->SetItemData(kinds->AddString(k.text), static_cast<DWORD_PTR>(k.data));
    kinds->SelectItemData(static_cast<DWORD_PTR>(m_nRodzajUmowy));
  }
  ApplyFilter();
  // Comes after the selection, which shows the bare name of the kind; this puts the chosen dates
  // or month in its place.
  UpdatePeriodText();
}

// Builds the text from the members alone and keeps it in periodText_ even when the control does
// not exist, so PeriodText answers in both cases.
void CUmowaZpLookupDlg::UpdatePeriodText() {
  switch (m_nOkres) {
    case uz::kOnDay: periodText_ = Format(L"aktualne na dzień %ls", Day(m_dtDzien)); break;
    case uz::kInPeriod: periodText_ = Format(L"Od %ls do %ls", Day(m_dtOd), Day(m_dtDo)); break;
    case uz::kInMonth: {
      wchar_t year[16];
      std::swprintf(year, std::size(year), L"%4ld", static_cast<long>(m_nRok));
      // Months are counted from 1 here and from 0 in the name table: m_nMiesiac 1 asks for index 0
      // and gives "Styczeń 2024" for the year 2024.
      periodText_ = CCalendarUtils::GetPolishMonthName(m_nMiesiac - 1) + L" " + year;
      break;
    }
    // The kinds without a date of their own show their plain name; a number without a name shows
    // nothing.
    default: {
      const wchar_t* name = GetPeriodKindName(m_nOkres);
      periodText_ = name ? name : L"";
    }
  }
  if (::ui::CWnd* period = GetDlgItem(uz::kPeriod)) period->SetWindowText(periodText_);
}

// Each question starts from the values in force, and members change only after IDOK. A kind
// without a name is refused before any window opens.
bool CUmowaZpLookupDlg::ChoosePeriod(LONG kind) {
  if (!GetPeriodKindName(kind)) return false;
  if (kind == uz::kOnDay) {
    CDowolnaDataDlg dlg(L"Aktualne na dzień", m_dtDzien, this);
    if (dlg.DoModal() != IDOK) return false;
    // Any time of day may stay in this member, because SqlDay cuts it when the filter is built.
    m_dtDzien = dlg.GetDate();
  } else if (kind == uz::kInPeriod) {
    CDowolnyOkresDlg dlg(m_dtOd, m_dtDo, this);
    if (dlg.DoModal() != IDOK) return false;
    m_dtOd = RetDateOnly(dlg.GetFrom());
    m_dtDo = RetDateOnly(dlg.GetTo());
  } else if (kind == uz::kInMonth) {
    CDowolnyMiesiacDlg dlg(m_nRok, m_nMiesiac, this);
    if (dlg.DoModal() != IDOK) return false;
    m_nRok = dlg.GetYear();
    m_nMiesiac = dlg.GetMonth();
  }
  // Reached only when nothing was cancelled, so the kind and its dates change together.
  m_nOkres = kind;
  UpdatePeriodText();
  return true;
}

LRESULT CUmowaZpLookupDlg::OnPeriodChanged(LONG kind) {
  const bool accepted = ChoosePeriod(kind);
  // Must follow ChoosePeriod, since the refresh builds its condition from the members just set.
  ApplyFilter();
  return accepted ? 0 : -1;
}

void CUmowaZpLookupDlg::OnContractKindChanged(LONG kind) {
  m_nRodzajUmowy = kind;
  ApplyFilter();
}

// Joins up to two conditions, kind and validity, with AND. An empty result means no restriction,
// and callers must then leave out the WHERE.
std::wstring CUmowaZpLookupDlg::BuildFilter(const CBroOleDateTime& today) const {
  std::wstring c1;
  if (m_nRodzajUmowy != uz::kAnyKind) c1 = L"Z.up_Rodzaj=" + std::to_wstring(m_nRodzajUmowy);
  std::wstring c2;
  // A contract matches when it overlaps the span: it starts no later than the last day and ends no
  // earlier than the first. For February 2024 a contract starting on 2024-02-29 matches, and one
  // that ended on 2024-01-31 does not.
  if (m_nOkres == uz::kInMonth || m_nOkres == uz::kInPeriod) {
    CBroOleDateTime first = m_dtOd, last = m_dtDo;
    if (m_nOkres == uz::kInMonth) {
      const CBroOleDateTime month(m_nRok, m_nMiesiac, 1);
      first = GetDateOnly(GDO_MONTH_FIRST, month);
      last = GetDateOnly(GDO_MONTH_LAST, month);
      // A month that cannot be a date gives no row rather than every row.
      if (!month.IsValid()) {
        // Invalid days become NULL in SqlDay. The first comparison, NULL>=Z.DataOd, is then
        // unknown for every row, which also shuts out contracts without an end that the second
        // condition alone would let in.
        first.SetStatus(CBroOleDateTime::invalid);
        last.SetStatus(CBroOleDateTime::invalid);
      }
    }
    c2 = Format(L" %ls>=Z.DataOd AND ( Z.DataDo IS NULL OR %ls<=Z.DataDo)", SqlDay(last), SqlDay(first));
  } else if (m_nOkres != uz::kAll) {
    // Only kOnDay uses the chosen day; today comes in as a parameter, so a caller can fix it.
    const std::wstring d = SqlDay(m_nOkres == uz::kOnDay ? m_dtDzien : today);
    c2 = Format(L" Z.DataOd<=%ls AND  (Z.DataDo IS NULL OR Z.DataDo>=%ls)", d, d);
    // The brackets are needed because NOT binds tighter than AND; without them only the start date
    // would be negated.
    if (m_nOkres == uz::kNotToday) c2 = L" NOT (" + c2 + L") ";
  }
  if (c2.empty()) return c1;
  return c1.empty() ? c2 : c1 + L" AND " + c2;
}

void CUmowaZpLookupDlg::ApplyFilter() {
  // Before the grid is made its first reading takes the filter.
  if (ready_) com::throw_if_failed(Refresh());
}

// The answer is dropped on purpose of the signature: a rejected record simply leaves the
// constructor's values in force.
void CUmowaZpLookupDlg::LoadDlgCfg(CDlgCfgStream& stream) { LoadDlgCfg(stream, stream.Version()); }

bool CUmowaZpLookupDlg::LoadDlgCfg(CDlgCfgStream& stream, LONG version) {
  if (version != uz::kCfgVersion || stream.Remaining() < uz::kCfgSize) return false;
  DATE day = 0, from = 0, to = 0;
  LONG period = 0, kind = 0, year = 0, month = 0, fromStatus = 0, toStatus = 0;
  // Everything is read into locals first, so a read that fails halfway leaves the members
  // untouched.
  if (!stream.ReadDate(day) || !stream.ReadLong(period) || !stream.ReadLong(kind) || !stream.ReadLong(year) ||
      !stream.ReadLong(month) || !stream.ReadDate(from) || !stream.ReadLong(fromStatus) || !stream.ReadDate(to) ||
      !stream.ReadLong(toStatus))
    return false;
  // Accepts the two statuses valid and null; any other stored number becomes invalid, which the
  // filter turns into NULL.
  auto status = [](LONG s) {
    return s == CBroOleDateTime::valid || s == CBroOleDateTime::null ? static_cast<CBroOleDateTime::DateTimeStatus>(s)
                                                                     : CBroOleDateTime::invalid;
  };
  m_dtDzien = CBroOleDateTime(day);
  m_nOkres = period;
  m_nRodzajUmowy = kind;
  m_nRok = year;
  m_nMiesiac = month;
  m_dtOd = CBroOleDateTime(from);
  // The status is set after the value, because assigning the date replaces the whole object,
  // status included.
  m_dtOd.SetStatus(status(fromStatus));
  m_dtDo = CBroOleDateTime(to);
  m_dtDo.SetStatus(status(toStatus));
  return true;
}

// The order and widths must mirror LoadDlgCfg: 8+4+4+4+4+8+4+8+4 = 48 bytes, which is kCfgSize. A
// change of layout needs a new kCfgVersion as well, so that records in the old layout are refused.
void CUmowaZpLookupDlg::SaveDlgCfg(CDlgCfgStream& s) {
  s.WriteDate(m_dtDzien.m_dt);
  s.WriteLong(m_nOkres);
  s.WriteLong(m_nRodzajUmowy);
  s.WriteLong(m_nRok);
  s.WriteLong(m_nMiesiac);
  s.WriteDate(m_dtOd.m_dt);
  s.WriteLong(m_dtOd.GetStatus());
  s.WriteDate(m_dtDo.m_dt);
  s.WriteLong(m_dtDo.GetStatus());
}

bool CUmowaZpLookupDlg::CurrentInt(const wchar_t* column, LONG* value) {
  Variant v;
  return GetContainer().GetValueFromCurrentRow(column, &v) && Int32Of(v, value);
}

ComPtr<IPtxInstance> CUmowaZpLookupDlg::AllowedInstance() {
  ComPtr<IPtxInstance> instance = GetLookup() ? GetLookup()->GetPtxInstance() : nullptr;
  Variant id;
  // The ID is read just to learn whether there is a current row. This comes before the right is
  // checked, so without a row the host is not asked.
  if (!instance || !GetGrid() || !GetGrid()->GetID(&id)) return nullptr;
  if (FAILED(CheckOperationRight(instance.get(), uz::kShowRight, GetSafeHwnd()))) return nullptr;
  return instance;
}

// Needs a lookup. The links meet this, because they get here only after AllowedInstance has found
// an instance through it.
void CUmowaZpLookupDlg::Report(HRESULT hr) {
  ReportErrorToHost(GetLookup()->GetPtxInstance().get(), GetGrid() ? GetGrid()->GetSafeHwnd() : GetSafeHwnd(), hr,
                    nullptr, GUID_NULL);
}

void CUmowaZpLookupDlg::ShowContract() {
  ComPtr<IPtxInstance> instance = AllowedInstance();
  LONG contract = 0;
  // The contract's own id is read, not the pay set's, because Load below takes a contract.
  if (!instance || !CurrentInt(L"up_Id", &contract)) return;
  // The guard turns a thrown COM failure into an HRESULT, so a failing step ends in Report and the
  // window stays open.
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IPtxItem> item;
    com::throw_if_failed(CoCreateInstance(CLSID_HostEmploymentContract, nullptr, CLSCTX_ALL, IID_IPtxItem,
                                          item.put_void()));
    com::throw_if_failed(OleRun(item.get()));
    ComPtr<IUnknown> factory;
    com::throw_if_failed(instance->QueryInterface(IID_IPtxDataFactory, factory.put_void()));
    com::throw_if_failed(item->Load(factory.get(), Variant(int32_t{contract})));
    ComPtr<IPtxItemView> view;
    com::throw_if_failed(item->QueryInterface(IID_IPtxItemView, view.put_void()));
    return view->ShowModalView(nullptr, instance.get());
  });
  // Success codes such as S_FALSE pass without a message.
  if (FAILED(hr)) Report(hr);
}

void CUmowaZpLookupDlg::ShowEmployeeInfo() {
  ComPtr<IPtxInstance> instance = AllowedInstance();
  LONG employee = 0;
  if (!instance || !CurrentInt(L"pr_Id", &employee)) return;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IHostEmployeeInformer> informer;
    com::throw_if_failed(CoCreateInstance(CLSID_HostEmployeeInformer, nullptr, CLSCTX_ALL,
                                          iid_of<IHostEmployeeInformer>(), informer.put_void()));
    com::throw_if_failed(OleRun(informer.get()));
    // The employee must be set before the view is shown, as the view is another interface of the
    // same object.
    com::throw_if_failed(informer->SetEmployee(employee));
    ComPtr<IPtxView> view;
    com::throw_if_failed(informer->QueryInterface(IID_IPtxView, view.put_void()));
    return view->ShowModal(nullptr, instance.get());
  });
  if (FAILED(hr)) Report(hr);
}

// ---- the selection list ----

HRESULT CCoUmowaZpLookup::QueryInterface(REFIID riid, void** ppv) {
  // A null ppv skips this branch and is left to the base class to answer.
  if (ppv && riid == iid_of<IUmowaZpLookup>()) {
    *ppv = static_cast<IUmowaZpLookup*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxLookup::QueryInterface(riid, ppv);
}

HRESULT CCoUmowaZpLookup::get_IdZP(VARIANT* out) {
  if (!out) return E_INVALIDARG;
  // Treats *out as uninitialised: whatever it held is not freed. The caller owns the copy and must
  // clear it.
  VariantInit(out);
  return VariantCopy(out, &IdZP);
}

HRESULT CCoUmowaZpLookup::put_IdZP(VARIANT value) {
  VARIANT copy;
  VariantInit(&copy);
  // Copies before touching IdZP, so a failed copy keeps the old value. The attach then hands the
  // copy's ownership to IdZP, and the caller keeps its own value.
  const HRESULT hr = VariantCopy(&copy, &value);
  if (FAILED(hr)) return hr;
  IdZP = Variant::attach(copy);
  return S_OK;
}

int CCoUmowaZpLookup::ShowDialog(::ui::CWnd* parent) {
  CUmowaZpLookupDlg dlg(this, parent);
  return static_cast<int>(dlg.DoModal());
}

void CCoUmowaZpLookup::FillResultRow(db::Recordset* row) {
  SetResultName(row->Fields()->Item(L"upz_Nazwa")->Value().to_wstring());
}

HRESULT CreateUmowaZpLookup(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoUmowaZpLookup>(outer, riid, ppv);
}

void CUmowaZpLookupDlg::AddFlexConstraints() {
  CPtxLookupDlg::AddFlexConstraints();
  namespace f = ::ui;
  // Cleared first so that a repeated call does not add the same rules twice.
  flex_.Clear();
  flex_.Add(umowazp::kGrid, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), ID_HELP})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  // Comes last, once the rules are in place, and works on the window's controls as they stand.
  flex_.Capture(*this);
}

}  // namespace payroll::lists
