/*
 * Shows the salary cost cards in a grid with a title, a filter by period and flag, and commands
 * that copy one card to chosen employees or a month's cards to another month. The service object
 * makes the view, whose constructor sets up the grid from constant tables and maps the commands;
 * the view then makes the title and filter panes and takes its SQL condition from the filter. The
 * filter's period fields feed that condition, the text on the panel and the saved state alike.
 * Both copy commands check the same right first, then ask the user, copy, refresh the view and
 * tell how many copies were made. Errors thrown on the way end in com::guard as a result code.
 */
#include "payroll/costcards/listsvc.h"

#include <vector>

#include "base/object/rights.h"
#include "base/service/cmdhash.h"
#include "base/service/statedate.h"
#include "base/service/stateguard.h"
#include "host/itf/item.h"
#include "host/itf/lookup.h"
#include "host/itf/payroll.h"
#include "payroll/costcards/copydlg.h"
#include "payroll/costcards/copymonth.h"
#include "payroll/costcards/faces.h"
#include "platform/com/api.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/dlg_period.h"
#include "varimo/fillers.h"
#include "varimo/grid_format.h"
#include "varimo/sqltext.h"

namespace payroll::costcards {

using namespace list_ids;
using com::ComPtr;
using com::Variant;
using ::ui::DialogTemplate;
using ::ui::Kind;

namespace {

constexpr COLORREF kListColour = 0xFF000000;
constexpr wchar_t kConfigName[] = L"Dazirizedaror.KartyKosztowWynagrodzen";

// The commands that scripts run by name through the automation module.
constexpr std::pair<const wchar_t*, UINT> kAutomationCommands[] = {
    {L"Dodaj kartę", ID_PTX_OBJECT_NEW},   {L"Popraw obiekt", ID_PTX_OBJECT_EDIT},
    {L"Usuń obiekt", ID_PTX_OBJECT_DELETE}, {L"Pokaż obiekt", ID_PTX_OBJECT_SHOW},
    {L"Ustaw flagę", kFlagSet},            {L"Usuń flagę", kFlagRemove},
    {L"Powiel miesiąc", kCopyMonth},       {L"Powiel kartę", kCopyCard},
};

// ---- the grid's configuration ----

const CBroListInfo kListInfo{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 18, 18, 15, kListCaption,
                             kListColour, kListColour, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};

// Tables: 0 the cards, 1 the employee's address, 3 the flag values, 5 their
// users, 4 the flags; each joined as an outer join to its parent.
const CBroTableInfo kTables[] = {
    {0, 0, 0, L"kw__Karta", L"kw__Karta", L"kkw_Id", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"PrAdr", L"adr__Ewid", L"adr_IdObiektu", L"kkw_IdPracownika", L"adr_TypAdresu=3", 1, 0, nullptr},
    {3, 0, 0, L"FlagiWartosci", L"fl_Wartosc", L"flw_IdObiektu AND flw_IdGrupyFlag = 49", L"kkw_Id", nullptr, 1, 0,
     nullptr},
    {5, 1, 3, L"FlagaUzytk", L"pd_Uzytkownik", L"uz_Id", L"flw_IdUzytkownika", nullptr, 1, 0, nullptr},
    {4, 1, 3, L"Flagi", L"fl__Flagi", L"flg_Id", L"flw_IdFlagi", nullptr, 1, 0, nullptr},
};

// One row of the column table, from which GridColumns fills the grid's larger record. A width of 0
// also makes the column unavailable, while shown is set apart from that.
struct ColumnSpec {
  LONG id;  // 0: a technical column nobody addresses
  const wchar_t* expression;
  const wchar_t* caption;
  LONG width;
  LONG kind;
  const wchar_t* format;
  LONG table;
  bool shown;
};

// The table number refers to the first field of a kTables row, not to its place: uz_Identyfikator
// has 5, the row numbered 5, which stands fourth. Columns 201 and 202 are available but not shown.
const ColumnSpec kColumns[] = {
    {1, L"kkw_Id", nullptr, 0, bftText, nullptr, 0, false},
    {2, L"adr_Nazwa", L"Nazwisko i imię", 100, bftText, nullptr, 1, true},
    {3, L"kkw_Miesiac", L"Miesiąc", 60, bftDate, szFormatDateMonthNameYear, 0, true},
    {200, L"flg_Numer", L"FW", 15, bftText, nullptr, 4, true},
    {201, L"flw_CzasOstatniejZmiany", L"Data modyfikacji flagi", 60, bftDate, szFormatDateLongYearHourMinuteSec, 3,
     false},
    {202, L"uz_Identyfikator", L"Zmodyfikował flagę", 60, bftText, nullptr, 5, false},
    {0, L"flw_Komentarz", nullptr, 0, bftText, nullptr, 3, false},
    {0, L"flw_IdFlagi", nullptr, 0, bftText, nullptr, 3, false},
    {0, L"flg_Text", nullptr, 0, bftText, nullptr, 4, false},
    {0, L"flg_Id", nullptr, 0, bftText, nullptr, 4, false},
};

const std::vector<CBroColInfo>& GridColumns() {
  // Built on the first call and kept for the life of the program, because the view hands the grid
  // a bare pointer into it.
  static const std::vector<CBroColInfo> columns = [] {
    std::vector<CBroColInfo> out;
    for (const ColumnSpec& s : kColumns) {
      CBroColInfo r{};
      // Columns of width 0, such as the card id and the flag's comment, are part of the grid's
      // configuration but are not offered as available.
      r.bAvailable = s.width > 0 ? 1 : 0;
      r.bReadOnly = 1;
      r.nKind = s.kind;
      r.lpszExpression = s.expression;
      r.lpszCaption = s.caption;
      r.lpszHeader = s.caption;
      r.nWidth = s.width;
      r.lpszFormat = s.format;
      r.nTableId = s.table;
      r.bShown = s.shown;
      r.nColumnId = s.id;
      for (auto& clr : r.clrColors) clr = kListColour;
      out.push_back(r);
    }
    return out;
  }();
  return columns;
}

// ---- menus and templates ----

struct MenuItem {
  UINT id;  // 0: a separator
  const wchar_t* text;
};

::ui::CMenu Popup(std::initializer_list<MenuItem> items) {
  ::ui::CMenu m;
  m.CreatePopupMenu();
  for (const MenuItem& i : items) {
    if (!i.id) m.AppendMenu(MF_SEPARATOR);
    else m.AppendMenu(MF_STRING, i.id, i.text);
  }
  return m;
}

::ui::CMenu CardPopup(bool window) {
  // The argument changes only the access key of the month copy: o in the window's menu, m in the
  // context menu.
  return Popup({{ID_PTX_OBJECT_NEW, L"&Dodaj\tInsert"},
                {ID_PTX_OBJECT_EDIT, L"&Popraw\tEnter"},
                {ID_PTX_OBJECT_DELETE, L"&Usuń\tDelete"},
                {0, nullptr},
                {ID_PTX_OBJECT_SHOW, L"Po&każ\tF3"},
                {0, nullptr},
                {kCopyCard, L"Po&wiel kartę"},
                {kCopyMonth, window ? L"P&owiel miesiąc" : L"Powiel &miesiąc"}});
}

::ui::CMenu FlagPopup() {
  return Popup({{kFlagSet, L"Dodaj/zmień &flagę\tF2"}, {kFlagRemove, L"Usuń fla&gę\tShift+F2"}, {0, nullptr}});
}

void RegisterMenus() {
  // Each view's constructor calls this, but the static initializer runs once, so the template is
  // registered a single time.
  static const bool done = [] {
    ::ui::CMenu context;
    context.CreateMenu();
    ::ui::CMenu popup = CardPopup(false);
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, kFlagSet, L"Dodaj/zmień &flagę\tF2");
    popup.AppendMenu(MF_STRING, kFlagRemove, L"Usuń fla&gę\tShift+F2");
    // The move gives the popup away, so its flag commands have to be appended before this line.
    context.AppendMenu(MF_POPUP, std::move(popup), L"&Karta kosztów wynagrodzeń");
    ::ui::RegisterMenuTemplate(kContextMenu, std::move(context));
    return true;
  }();
  (void)done;
}

DialogTemplate FilterTemplate() {
  DialogTemplate t;
  // The labels and the two choosers read as one sentence: cards from the period, cards with the
  // flag.
  t.controls = {{Kind::Static, IDC_STATIC, L"Karty z okresu:"},
                {Kind::ComboHyperlink, kPeriod, L""},
                {Kind::Static, IDC_STATIC, L", karty z flagą:"},
                {Kind::ComboHyperlink, kFlag, L""}};
  return t;
}

DialogTemplate TitleTemplate() {
  DialogTemplate t;
  // The links carry the ids of the menu commands, so a click and a menu choice lead to the same
  // command.
  t.controls = {{Kind::Hyperlink, kTitle, kListCaption},
                {Kind::Hyperlink, ID_PTX_OBJECT_NEW, L"Dodaj"},
                {Kind::Hyperlink, ID_PTX_OBJECT_SHOW, L"Pokaż"},
                {Kind::Hyperlink, ID_PTX_OBJECT_EDIT, L"Popraw"}};
  return t;
}

// ---- the period kinds ----

struct Kind_ {
  // Separators hold 0 here, so a search by value must also check that the text is not empty.
  LONG value;
  const wchar_t* text;  // empty: a separator
};
// The order matters: the filter adds these entries to its chooser one by one and reads the
// selected position back as an index here. Position 2 is the current month, because the separator
// at position 1 counts too.
constexpr Kind_ kKinds[] = {{kPeriodNone, L"(nieokreślony)"}, {0, L""},
                            {kPeriodMonth, L"bieżący miesiąc"}, {kPeriodQuarter, L"bieżący kwartał"},
                            {kPeriodYear, L"bieżący rok"},      {0, L""},
                            {kPeriodAnyMonth, L"dowolny miesiąc"}, {kPeriodAnyPeriod, L"dowolny okres"}};

// Guards both the user's choice and a state read from a stream: a value that matches nothing but a
// separator is not known.
bool KnownKind(LONG kind) {
  for (const Kind_& k : kKinds)
    if (k.value == kind && *k.text) return true;
  return false;
}

}  // namespace

// ---- the filter panel ----

CKartyKosztowWynagrodzenFilterDlg::CKartyKosztowWynagrodzenFilterDlg(::ui::CWnd* parent)
    : CPtxFilterDlg(FilterTemplate(), parent), flag_(kFlag) {
  // Gives the period fields their values before a handler or a load can use them.
  ResetFilter();
  SetCtrlIdsForModified({{kFlag, CBN_SELCHANGE}});
  MapControl(kPeriod, CBN_SELCHANGE, [this] {
    auto* combo = GetDlgItemAs<::ui::CItemListWnd>(kPeriod);
    // Stays -1 without a chooser or a selection, and the test below then refuses it.
    const int sel = combo ? combo->GetCurSel() : -1;
    // The index is checked before it is used, then the separator, and ChoosePeriodKind comes last
    // because it may open a dialog and change the fields.
    if (sel >= 0 && sel < static_cast<int>(std::size(kKinds)) && *kKinds[sel].text &&
        ChoosePeriodKind(kKinds[sel].value)) {
      Changed();
      LoadData();
      return;
    }
    // Refused: the chooser shows the old kind again.
    LoadData();
  });
}

// Fills the panel from the fields. It also serves to undo a refused choice: the kind has not
// changed, so the old entry is selected again.
void CKartyKosztowWynagrodzenFilterDlg::OnLoadData(CPtxDataExchange& dx) {
  flag_.Load(dx);
  CB_ResetContent(dx, kPeriod);
  for (const Kind_& k : kKinds) CB_Add(dx, kPeriod, k.text, k.value);
  if (auto* combo = GetDlgItemAs<::ui::CComboBox>(kPeriod)) {
    for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i)
      if (kKinds[i].value == kind && *kKinds[i].text) combo->SetCurSel(i);
    // Comes after SetCurSel, so that the chooser shows the real period, such as a month with its
    // year, in place of the general entry for any month.
    combo->SetWindowText(PeriodText());
  }
}

// Only the flag is read from the controls here; the period fields were already set when the user
// chose the kind.
void CKartyKosztowWynagrodzenFilterDlg::OnSaveData(CPtxDataExchange& dx) { flag_.Save(dx); }

namespace {
// Today without its time, from the one clock.
DATE Today() { return GetDateOnly(GDO_DATE, com::local_now()); }
}  // namespace

// The date is taken anew at each call, so a window left open past midnight on the last of the
// month moves on to the new current month.
std::wstring CKartyKosztowWynagrodzenFilterDlg::BuildFilterSql() { return Condition(Today()); }

// Sets the dates, year and month as well as the kind, although no period is in force: they are the
// starting values of the two period dialogs. The date is read once so that they all come from the
// same day.
void CKartyKosztowWynagrodzenFilterDlg::ResetFilter() {
  const DATE today = Today();
  kind = kPeriodNone;
  from = CBroOleDateTime(GetDateOnly(GDO_MONTH_FIRST, today));
  to = CBroOleDateTime(GetDateOnly(GDO_MONTH_LAST, today));
  year = from.GetYear();
  month = from.GetMonth();
  flag_.Reset();
}

// Builds the condition for the given day, with both ends included. For 17 May 2024 the current
// quarter gives 1 April to 30 June 2024. The period and the flag are each left out when not
// chosen, and with neither the text is empty.
std::wstring CKartyKosztowWynagrodzenFilterDlg::Condition(DATE today) const {
  DATE first = 0, last = 0;
  bool period = true;
  switch (kind) {
    case kPeriodMonth:
      first = GetDateOnly(GDO_MONTH_FIRST, today), last = GetDateOnly(GDO_MONTH_LAST, today);
      break;
    case kPeriodQuarter:
      first = GetDateOnly(GDO_QUARTER_FIRST, today), last = GetDateOnly(GDO_QUARTER_LAST, today);
      break;
    case kPeriodYear:
      first = GetDateOnly(GDO_YEAR_FIRST, today), last = GetDateOnly(GDO_YEAR_LAST, today);
      break;
    case kPeriodAnyPeriod:
      first = from.m_dt, last = to.m_dt;
      break;
    case kPeriodAnyMonth: {
      // Only year and month are stored for this kind, so the first day is made from them and the
      // last day follows from the first.
      const CBroOleDateTime f(year, month, 1);
      first = f.m_dt, last = GetDateOnly(GDO_MONTH_LAST, f.m_dt);
      break;
    }
    default:
      period = false;
  }
  std::wstring sql;
  if (period)
    sql = L"(kkw_Miesiac>=" + SqlOkDateW(first) + L" AND kkw_Miesiac<=" + SqlOkDateW(last) + L")";
  if (flag_.GetValue() != PTX_FLAG_ALL) {
    // The joining word is needed only when a period part stands before the flag part.
    if (!sql.empty()) sql += L" AND ";
    sql += flag_.Condition(L"flw_IdFlagi");
  }
  return sql;
}

std::wstring CKartyKosztowWynagrodzenFilterDlg::PeriodText() const {
  if (kind == kPeriodAnyPeriod) return L"od " + from.Format(L"%Y-%m-%d") + L" do " + to.Format(L"%Y-%m-%d");
  if (kind == kPeriodAnyMonth) {
    std::wstring y = std::to_wstring(year);
    // Pads a short year with spaces on the left to four characters: 950 becomes a space and 950.
    if (y.size() < 4) y.insert(0, 4 - y.size(), L' ');
    return NazwaMiesiaca(month) + L" " + y;
  }
  for (const Kind_& k : kKinds)
    if (k.value == kind && *k.text) return k.text;
  return L"";
}

// The dialogs start from the stored values, and nothing is assigned until one ends with OK. A
// cancelled dialog or an unknown kind thus returns FALSE with the filter as it was.
BOOL CKartyKosztowWynagrodzenFilterDlg::ChoosePeriodKind(LONG wanted) {
  if (!KnownKind(wanted)) return FALSE;
  if (wanted == kPeriodAnyMonth) {
    CDowolnyMiesiacDlg dlg(year, month, this);
    if (dlg.DoModal() != IDOK) return FALSE;
    year = dlg.GetYear();
    month = dlg.GetMonth();
  } else if (wanted == kPeriodAnyPeriod) {
    CDowolnyOkresDlg dlg(from, to, this);
    if (dlg.DoModal() != IDOK) return FALSE;
    from = dlg.GetFrom();
    to = dlg.GetTo();
  }
  kind = wanted;
  return TRUE;
}

// The order of writing is the format: kind, from, to, year, month, then the flag. LoadFilterState
// reads in the same order, so the two must change together.
void CKartyKosztowWynagrodzenFilterDlg::SaveFilterState(IStream* stream) {
  if (!stream) return;
  WriteStateLong(stream, kind);
  WriteStateDate(stream, from);
  WriteStateDate(stream, to);
  WriteStateLong(stream, year);
  WriteStateLong(stream, month);
  flag_.WriteState(stream);
}

void CKartyKosztowWynagrodzenFilterDlg::LoadFilterState(IStream* stream, LONG version) {
  if (!stream) return;
  LONG k = 0, y = 0, m = 0;
  CBroOleDateTime f, t;
  // The flag is read into a copy, so that a stream that breaks off leaves flag_ as it was.
  CFilterFlagaImpl flag = flag_;
  // Everything is read before anything is kept; the flag part only after
  // the period part was read.
  const HRESULT hr = com::guard([&]() -> HRESULT {
    k = ReadStateLong(stream);
    f = ReadStateDate(stream);
    t = ReadStateDate(stream);
    y = ReadStateLong(stream);
    m = ReadStateLong(stream);
    // One bad value rejects the whole state, the flag included: month 13 or year 1899 leaves the
    // current filter in force.
    if (!KnownKind(k) || m < 1 || m > 12 || y < 1900 || y > 9999) return E_FAIL;
    flag.ReadState(stream, version);
    return S_OK;
  });
  // Clears the description that a failed read may have left, so that it does not turn up with a
  // later error.
  com::take_error_description();
  if (FAILED(hr)) return;
  kind = k, from = f, to = t, year = y, month = m;
  flag_ = flag;
}

// ---- the title window ----

CKartyKosztowWynagrodzenTitleDlg::CKartyKosztowWynagrodzenTitleDlg(::ui::CWnd* parent)
    : CPtxTitleWnd(TitleTemplate(), parent) {
  SetTitleControl(kTitle);
}

// ---- the window ----

CKartyKosztowWynagrodzenSvcView::CKartyKosztowWynagrodzenSvcView(CComPtxService* service, IUnknown* site,
                                                                 IUnknown* instance)
    : CPtxGridView(service, site, instance), _Ox2ServiceViewImpl(this) {
  // Must come before SetContextMenu, which names the template registered here.
  RegisterMenus();
  const auto& columns = GridColumns();
  SetGridConfig(&kListInfo, columns.data(), static_cast<int>(columns.size()), kTables,
                static_cast<int>(std::size(kTables)), kConfigName);
  GetContainer().SetTitle(kListCaption);
  SetContextMenu(kContextMenu, 0, ID_PTX_OBJECT_EDIT);
  SetObjectClass(0, CLSID_CoKartaKosztowWynagrodzen, Variant::null());
  SetViewMode(3);
  SetFlagSupport(
      std::make_unique<CUtFlagSupport>(instance, kCardFlagGroup, kCardObjectType, CLSID_CoKartaKosztowWynagrodzen));
  // The second value of a shortcut goes with the menu texts, which promise F2 for setting a flag
  // and Shift+F2 for removing it; change them together.
  SetShortcuts({{VK_F2, 0, kFlagSet}, {VK_F2, 1, kFlagRemove}});
  MapCommand(kCopyCard, [this] { OnCopyCard(); });
  MapCommand(kCopyMonth, [this] { OnCopyMonth(); });
  MapCommand(kEmployeeContext, [this] { OnEmployeeContext(); });
  MapUpdateUI(kCopyCard, [this](::ui::CCmdUI& s) { s.Enable(CanCopyCard()); });
  MapUpdateUI(kCopyMonth, [this](::ui::CCmdUI& s) { s.Enable(CanCopyMonth()); });
  // Left enabled at all times: the handler itself returns S_FALSE when there is no suitable row.
  MapUpdateUI(kEmployeeContext, [](::ui::CCmdUI& s) { s.Enable(TRUE); });
}

CKartyKosztowWynagrodzenSvcView::~CKartyKosztowWynagrodzenSvcView() = default;

std::unique_ptr<CPtxTitleWnd> CKartyKosztowWynagrodzenSvcView::CreateTitlePane() {
  return std::make_unique<CKartyKosztowWynagrodzenTitleDlg>(this);
}

std::unique_ptr<CPtxFilterDlg> CKartyKosztowWynagrodzenSvcView::CreateFilterPane() {
  auto panel = std::make_unique<CKartyKosztowWynagrodzenFilterDlg>(this);
  // The flag chooser works on the support object that the constructor gave the view, so it belongs
  // to the same flag group as the grid.
  panel->Flag().SetFlagSupport(GetFlagSupport(), 0);
  return panel;
}

// Without a filter pane the condition is empty, which leaves the list unrestricted.
std::wstring CKartyKosztowWynagrodzenSvcView::GetFilterCondition() {
  auto* panel = Filter();
  return panel ? panel->BuildFilterSql() : std::wstring();
}

// Needs a data row and a current id: an empty list, or one without a current row, disables the
// command.
bool CKartyKosztowWynagrodzenSvcView::CanCopyCard() const {
  Variant id;
  return GetGrid() && GetGrid()->GetDataRowCount() > 0 && GetGrid()->GetID(&id);
}

// Asks the database and not the grid, because the month copy finds its cards there: a filter that
// hides every card must not disable the command. A failed query or no connection counts as no
// cards.
bool CKartyKosztowWynagrodzenSvcView::CanCopyMonth() const {
  bool any = false;
  com::guard([&]() -> HRESULT {
    auto c = GetConnection();
    if (!c) return S_FALSE;
    auto rs = c->Execute(L"SELECT 1 FROM kw__Karta");
    any = rs && !rs->EndOfFile();
    return S_OK;
  });
  com::take_error_description();
  return any;
}

void CKartyKosztowWynagrodzenSvcView::Tell(const std::wstring& text, const wchar_t* caption) {
  ShowHostMessage(text, caption);
}

namespace {

std::wstring CopiedText(LONG copied, LONG of) {
  return L"Liczba powielonych kart : " + std::to_wstring(copied) + L" z " + std::to_wstring(of);
}

}  // namespace

// Copies the current card, within its own month, to the employees picked in the host's selection
// list. A missing right, no row, a cancelled list, an empty choice and a No to the question each
// end in S_FALSE with nothing copied.
HRESULT CKartyKosztowWynagrodzenSvcView::OnCopyCard() {
  IUnknown* instance = GetInstanceUnknown();
  if (CheckOperationRight(instance, kOpCopyCard, GetSafeHwnd()) != S_OK) return S_FALSE;
  // Taken before the dialogs open, so that the card copied is the one the user started from.
  const Variant row = GetCurrentId();
  if (row.vt != VT_I4) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    ComPtr<IUnknown> unk;
    com::throw_if_failed(
        CoCreateInstance(CLSID_HostEmployeeSelection, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()));
    OleRun(unk.get());
    auto lookup = unk.query<IPtxLookup>();
    auto view = unk.query<IPtxView>();
    if (!lookup || !view) com::throw_error(E_NOINTERFACE, L"The employee selection list has no IPtxLookup.");
    com::throw_if_failed(lookup->Init(instance, Variant(int32_t{5})));
    if (view->ShowModal(nullptr, instance) != S_OK) return S_FALSE;
    ComPtr<IUnknown> result;
    com::throw_if_failed(lookup->GetResult(result.put()));
    auto rs = result.query<db::Recordset>();
    std::vector<LONG> employees;
    if (rs) {
      // MoveFirst raises an error on an empty recordset, where BOF and EOF are both true, so it is
      // called only when there is a row.
      if (!rs->BOF() || !rs->EndOfFile()) rs->MoveFirst();
      for (; !rs->EndOfFile(); rs->MoveNext()) employees.push_back(rs->Fields()->Item(LONG{0})->Value().to_long());
    }
    const LONG chosen = static_cast<LONG>(employees.size());
    if (chosen == 0) {
      Tell(kNoEmployeesChosen, L"");
      return S_FALSE;
    }
    // Polish needs other word forms for one employee than for several, hence two texts.
    const std::wstring question =
        chosen == 1 ? std::wstring(L"Wybrano 1 pracownika. Jeżeli istnieje już dla niego karta w miesiącu powielanej "
                                   L"karty, nie zostanie ona zastąpiona. Czy kontynuować powielanie?")
                    : L"Wybrano " + std::to_wstring(chosen) +
                          L" pracowników. Jeżeli istnieją już dla nich karty w miesiącu powielanej karty, nie zostana "
                          L"one zastąpione. Czy kontynuować powielanie?";
    // No is the default button, so pressing Enter without reading does not start the copying.
    if (::ui::ShowMessageBox(this, question, kListCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
      return S_FALSE;
    LONG copied = 0;
    {
      CWaitCursor wait;
      // Lives in the inner block with the wait cursor, so both end before the view is refreshed
      // and the result is told.
      HostStateGuard guard(HostStateGuard::CurrentWindow(instance).get());
      ComPtr<IPtxItem> item;
      com::throw_if_failed(
          CoCreateInstance(CLSID_CoKartaKosztowWynagrodzen, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
      com::throw_if_failed(item->Load(instance, row));
      // Without the edit lock the copies are still made.
      if (FAILED(item->Edit())) com::take_error_description();
      auto card = item.query<IKartaKosztowWynagrodzen>();
      DATE month = 0;
      // A failure is kept in hr and thrown only after CancelEdit, so that the edit begun above is
      // ended on this path too.
      HRESULT hr = card ? card->get_Miesiac(&month) : E_NOINTERFACE;
      if (SUCCEEDED(hr))
        for (LONG employee : employees) {
          // One refusal does not stop the rest. With five employees chosen, two of whom already
          // have a card that month, three copies count and the message says 3 z 5.
          if (card->Powiel(employee, month) == S_OK) ++copied;
          else com::take_error_description();
        }
      item->CancelEdit();
      com::throw_if_failed(hr);
    }
    RefreshView();
    Tell(CopiedText(copied, chosen), kCopyCaption);
    return S_OK;
  });
}

// Copies the cards of one month to another through CopyMonth, after the user gives both months in
// the dialog. Unlike the copy of one card, it needs no current row.
HRESULT CKartyKosztowWynagrodzenSvcView::OnCopyMonth() {
  CWaitCursor wait;
  IUnknown* instance = GetInstanceUnknown();
  if (CheckOperationRight(instance, kOpCopyCard, GetSafeHwnd()) != S_OK) return S_FALSE;
  CKartyKosztowWynagrodzenPowielMiesiacParamDlg dlg(instance, this);
  if (dlg.DoModal() != IDOK) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    auto c = GetConnection();
    if (!c) com::throw_error(E_FAIL, L"Brak połączenia z bazą danych.");
    LONG copied = 0, of = 0;
    // A month without cards skips the copying and its state guard, and the message then reads 0 z
    // 0.
    if (!MonthCards(*c, dlg.Source()).empty()) {
      HostStateGuard guard(HostStateGuard::CurrentWindow(instance).get());
      // With false as the last argument a failed copy does not end the run: it is counted in the
      // total but not among the copies made.
      for (const MonthCopy& copy : CopyMonth(instance, *c, dlg.Source(), dlg.Target(), false)) {
        ++of;
        if (copy.result == S_OK) ++copied;
      }
    }
    RefreshView();
    Tell(CopiedText(copied, of), kCopyCaption);
    return S_OK;
  });
}

// Switches the host to the employee of the current card. The employee's id is read by query, since
// the grid's columns hold only the name.
HRESULT CKartyKosztowWynagrodzenSvcView::OnEmployeeContext() {
  const Variant row = GetCurrentId();
  if (row.vt != VT_I4) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    auto c = GetConnection();
    if (!c) return S_FALSE;
    auto rs = c->Execute(L"SELECT kkw_IdPracownika FROM kw__Karta WHERE kkw_Id = ?", {row});
    if (!rs || rs->EndOfFile()) return S_FALSE;
    const Variant employee = rs->Fields()->Item(LONG{0})->Value();
    // A card without an employee holds NULL here, and there is then nobody to switch to.
    if (employee.vt != VT_I4) return S_FALSE;
    ComPtr<IHostContextSwitch> context;
    IUnknown* instance = GetInstanceUnknown();
    if (!instance || FAILED(instance->QueryInterface(iid_of<IHostContextSwitch>(), context.put_void())) || !context)
      return S_FALSE;
    // A failed switch throws, so the grid is told of the row only after the host has accepted the
    // employee.
    com::throw_if_failed(context->SwitchToEmployee(employee.lVal));
    GetGrid()->PostEdit(row);
    return S_OK;
  });
}

// ---- the service ----

CCoKartyKosztowWynagrodzenSvc::CCoKartyKosztowWynagrodzenSvc() { m_nOx2Options = 64; }

std::unique_ptr<CPtxServiceView> CCoKartyKosztowWynagrodzenSvc::CreateViewObject(IUnknown* site,
                                                                                 IUnknown* instance) {
  return std::make_unique<CKartyKosztowWynagrodzenSvcView>(this, site, instance);
}

bool CCoKartyKosztowWynagrodzenSvc::GetModuleMenu(::ui::CMenu* menu) {
  menu->CreateMenu();
  menu->AppendMenu(MF_POPUP, CardPopup(true), L"&Karta kosztów wynagrodzeń");
  menu->AppendMenu(MF_POPUP, FlagPopup(), L"&Operacje");
  return true;
}

std::span<const PTX_NAMED_COMMAND> CCoKartyKosztowWynagrodzenSvc::GetNamedCommands() const {
  // Static because the returned span only points at the rows, which have to outlive the call. The
  // hash is worked out from the name, so renaming a command changes its hash as well.
  static const std::vector<PTX_NAMED_COMMAND> named = [] {
    std::vector<PTX_NAMED_COMMAND> out;
    for (const auto& [name, id] : kAutomationCommands) out.push_back({CommandNameHash(name), name, id});
    return out;
  }();
  return named;
}

}  // namespace payroll::costcards
