/*
 * Builds the window that edits a cost card, the dialog that picks the employee and month of a new
 * one, and the grid of positions with its drop-down cells. The card object supplies all of them
 * with connections, the child recordset and the host instance. When the card window is set up,
 * column captions and formats are read from the database before the grid is configured with them,
 * and the recordset is attached last. Loading writes a marker into empty cost-centre and order
 * cells so that they show "(brak)"; saving turns typed texts into ids and the marker back into
 * NULL, so the two steps must stay in balance.
 */
#include "payroll/costcards/window.h"

#include "host/itf/instance.h"
#include "host/itf/payroll.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
#include "varimo/fillers.h"
#include "varimo/grid_format.h"

namespace payroll::costcards {

using com::ComPtr;
using com::Variant;
using ::ui::DialogTemplate;
using ::ui::Kind;

namespace {

// The host instance's interface whose presence lets an order be typed.
constexpr IID IID_HostOrdersTyped = iid_of<IHostRightsBypass>();
// The employee search and the host's employee classes of the selection edit.
constexpr const CLSID& CLSID_EmployeeSearch = CLSID_HostEmployeeSearch;
constexpr const CLSID& CLSID_EmployeeClass = CLSID_HostEmployee;
constexpr const CLSID& CLSID_EmployeeSelectionList = CLSID_HostEmployeeSelection;
constexpr LONG kEmployeeSearchKind = 20;

// The styles differ in the lowest bits: 3 is CBS_DROPDOWNLIST, where a value can only be chosen,
// and 2 is CBS_DROPDOWN, which also has a field to type in.
constexpr DWORD kDropDownList = 0x200243, kDropDown = 0x200242;
// Both joins are outer ones, so an order without a contractor, or whose contractor has no address
// of type 1, is still offered.
constexpr wchar_t kOrderFilterSource[] =
    L"SELECT * FROM vwZlecenia LEFT JOIN kh__Kontrahent ON kh_Id = zlpz_IdKontrahenta LEFT JOIN adr__Ewid ON "
    L"adr_IdObiektu = kh_Id AND adr_TypAdresu = 1";
constexpr wchar_t kNoEmployeeChosen[] = L"Należy wybrać pracownika";
constexpr wchar_t kCardExistsInMonth[] = L"Istnieje już karta dla wybranego pracownika w wybranym miesiącu.";

std::wstring with_marker(const wchar_t* pattern) {
  std::wstring s = pattern;
  // The pattern must contain "%ld": when it does not, find gives npos and replace throws
  // std::out_of_range. Only the first occurrence is filled in.
  s.replace(s.find(L"%ld"), 3, std::to_wstring(kNoneMarker));
  return s;
}

DialogTemplate CardTemplate() {
  DialogTemplate t;
  t.caption = kCardCaption;
  t.rect = {0, 0, 530, 300};
  // The employee, month and positions controls are empty here: OnLoadData writes the first two,
  // and the grid takes the place of the third.
  t.controls = {{Kind::Static, kCardBackground, L""},
                {Kind::Static, IDC_STATIC, L"&Pracownik:"},
                {Kind::Static, kEmployeeCtrl, L""},
                {Kind::Static, IDC_STATIC, L"&Miesiąc:"},
                {Kind::Static, kMonthCtrl, L""},
                {Kind::Static, kPositionsCtrl, L""},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

DialogTemplate NewCardTemplate() {
  using D = CKartaKosztowWynagrodzenParamDlg;
  DialogTemplate t;
  t.caption = L"Karta kosztów wynagrodzeń - wybór pracownika i miesiąca";
  t.rect = {0, 0, 289, 73};
  // The order matters for the spin control: UDS_AUTOBUDDY pairs it with the control just before
  // it, so it has to follow the year field directly.
  t.controls = {{Kind::Static, kCardBackground, L""},
                {Kind::Static, kEmployeeCtrl, L"&Pracownik:"},
                {Kind::Edit, D::kEmployee, L"", WS_TABSTOP},
                {Kind::Static, kMonthCtrl, L"&Miesiąc:"},
                {Kind::ComboBox, D::kMonth, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Edit, D::kYear, L"", WS_TABSTOP},
                {Kind::Spin, D::kYearSpin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

CBroColInfo Column(LONG id, const wchar_t* expression, const wchar_t* caption, LONG width, bool shown) {
  // The record keeps the pointers it is given, so the expression and caption must live as long as
  // the column does. A column that is not shown is also unavailable and read-only, which is how
  // the two key columns stay out of the user's reach.
  CBroColInfo c{};
  c.bAvailable = shown ? 1 : 0;
  c.bReadOnly = shown ? 0 : 1;
  c.nKind = bftText;
  c.lpszExpression = expression;
  c.lpszCaption = caption;
  c.nWidth = width;
  c.bShown = shown ? 1 : 0;
  c.nColumnId = id;
  return c;
}

const wchar_t* const kCoefficients[] = {L"kkwp_Wsp1", L"kkwp_Wsp2", L"kkwp_Wsp3", L"kkwp_Wsp4", L"kkwp_Wsp5",
                                        L"kkwp_Wsp6", L"kkwp_Wsp7", L"kkwp_Wsp8", L"kkwp_Wsp9", L"kkwp_Wsp10"};

}  // namespace

// ---------------------------------------------------------------- lists of the cells

void CAdoRsComboBoxDataSet::Init() {
  // The list is read once, on first need; later calls return at once, and so does a list without a
  // card.
  if (!card_ || rs_) return;
  ComPtr<db::Connection> c = GetConnection();
  if (!c) com::throw_error(E_UNEXPECTED, L"Karta nie ma połączenia z bazą danych.");
  auto rs = db::Recordset::Create();
  // The rows are held on the client so that the recordset can be cut off from its connection below
  // and still be read. The member is set last: if opening throws, it stays empty and the next Init
  // tries again.
  rs->CursorLocation(db::adUseClient);
  rs->Open(sql_, c.get(), db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
  rs->ActiveConnection(nullptr);
  rs_ = rs;
}

ComPtr<db::Connection> CAdoRsComboBoxDataSet::GetConnection() const {
  return card_ ? card_->GetReadConnection() : ComPtr<db::Connection>();
}

// The added row gives "none" an entry of its own that the user can pick, with the marker as its
// id. The cast keeps that id an integer like the ids it is joined with.
CMPKCBDataSet::CMPKCBDataSet(CCoKartaKosztowWynagrodzen* card)
    : CAdoRsComboBoxDataSet(card, with_marker(L"(SELECT CAST((%ld) AS INT) AS stm_Id, '(brak)' AS stm_Nazwa) UNION "
                                              L"ALL (SELECT stm_Id, stm_Nazwa FROM st_MPK)")) {}

CZlecenieCBDataSet::CZlecenieCBDataSet(CCoKartaKosztowWynagrodzen* card)
    : CAdoRsComboBoxDataSet(card, with_marker(L"(SELECT CAST((%ld) AS INT) AS zlpz_Id, '(brak)' AS zlpz_Nazwa) "
                                              L"UNION ALL (SELECT zlpz_Id, zlpz_Nazwa FROM zlp__Zlecenie)")) {}

// ---------------------------------------------------------------- the grid

CKartaKosztowWynagrodzenEditGrid::CKartaKosztowWynagrodzenEditGrid(CCoKartaKosztowWynagrodzen& card)
    : card_(card), mpk_(&card), orders_(&card) {}

void CKartaKosztowWynagrodzenEditGrid::CustomizeColumn(const varimo::GridColumnDef& column, ui::CellStyle& style) {
  // The base class sets the style first; the two cell kinds chosen here would otherwise be at its
  // mercy. They must match the kinds that RegisterUserControls registers.
  CEditGrid::CustomizeColumn(column, style);
  if (column.columnId == kCostCentreColumn) style.control = kCostCentreCell;
  if (column.columnId == kOrderColumn) style.control = kOrderCell;
}

void CKartaKosztowWynagrodzenEditGrid::RegisterUserControls() {
  CEditGrid::RegisterUserControls();
  RegisterControl(kCostCentreCell, std::make_unique<CDataSrcBroGridComboBox>(&mpk_, kDropDownList));
  ComPtr<IUnknown> host = card_.GetInstanceUnknown();
  ComPtr<IUnknown> typed;
  // Only the presence of the interface is asked for; nothing is called on it. Without a host
  // instance, or without the interface, orders can be chosen but not typed.
  const bool editable = host && SUCCEEDED(host->QueryInterface(IID_HostOrdersTyped, typed.put_void())) && typed;
  RegisterControl(kOrderCell, std::make_unique<CDataSrcBroGridComboBoxWithFilter>(
                                  &orders_, editable ? kDropDown : kDropDownList, kOrderFilterSource));
}

// ---------------------------------------------------------------- configuration

CKartaKosztowWynagrodzenCfg::CKartaKosztowWynagrodzenCfg() { Build(); }

const wchar_t* CKartaKosztowWynagrodzenCfg::FormatOf(LONG code) {
  switch (code) {
    case 0: return szFormatCy0Dec;
    case 1: return szFormatCy1Dec;
    case 2: return szFormatCy2Dec;
    case 3: return szFormatCy3Dec;
    // Code 4 and any unknown code both end here, with four decimals.
    default: return szFormatCy4Dec;
  }
}

void CKartaKosztowWynagrodzenCfg::Load(db::Connection& connection) {
  std::wstring sql = L"SELECT ";
  for (int i = 1; i <= 10; ++i) sql += L"kwpr_Nazwa" + std::to_wstring(i) + L",";
  for (int i = 1; i <= 10; ++i) sql += L"kwpr_Format" + std::to_wstring(i) + (i < 10 ? L"," : L"");
  sql += L" FROM kw_Parametr WHERE kwpr_Id=1";
  auto rs = connection.Execute(sql);
  // Without the parameter row the configuration stays as the constructor built it: blank captions
  // and four decimals.
  if (!rs || rs->EndOfFile()) return;
  for (int i = 0; i < 10; ++i) {
    Variant name = rs->Fields()->Item(LONG{i})->Value();
    // The query puts the ten names first and the ten formats after them, so for i = 2 the fields
    // are 2 and 12, kwpr_Nazwa3 and kwpr_Format3, and a name X becomes "3. X". A missing name
    // leaves just "3. ".
    Variant format = rs->Fields()->Item(LONG{10 + i})->Value();
    captions_[i] = std::to_wstring(i + 1) + L". " + (name.is_empty_or_null() ? std::wstring() : name.to_wstring());
    headers_[i] = captions_[i];
    Variant code;
    // A format that cannot be converted to a number counts as code 4.
    formats_[i] = SUCCEEDED(format.change_type(VT_I4, &code)) ? code.lVal : 4;
    set_[i] = true;
  }
  // The columns point into the strings just replaced, so they have to be built again before anyone
  // reads them.
  Build();
}

// Starts from nothing and can be run again. The columns hold c_str() pointers into captions_,
// headers_ and blank_, so after any change to those strings the old columns are no good. Column
// ids are positions counted from 1, which the window relies on when it looks a column up at id -
// 1; a new column put before the coefficients would shift their ids.
void CKartaKosztowWynagrodzenCfg::Build() {
  list_ = {};
  list_.lpszTitle = kCardCaption;
  table_ = {};
  table_.lpszSource = L"kw_Pozycja";
  table_.lpszKey = L"kkwp_Id";
  columns_.clear();
  columns_.push_back(Column(1, L"kkwp_Id", L"kkwp_Id", 0, false));
  columns_.push_back(Column(2, L"kkwp_IdKarty", L"kkwp_IdKarty", 0, false));
  columns_.push_back(Column(kDescriptionColumn, L"kkwp_Opis", L"Opis", 100, true));
  columns_.push_back(Column(kCostCentreColumn, L"kkwp_MPK", L"MPK", 100, true));
  columns_.push_back(Column(kOrderColumn, L"kkwp_Zlecenie", L"Zlecenie", 100, true));
  for (int i = 0; i < 10; ++i) {
    // Five columns come before the coefficients, so the first of them stands at index 5 and must
    // have the id 6.
    CBroColInfo c = Column(kFirstCoefficientColumn + i, kCoefficients[i],
                           set_[i] ? captions_[i].c_str() : blank_.c_str(), 100, true);
    c.lpszHeader = set_[i] ? headers_[i].c_str() : blank_.c_str();
    c.nKind = bftCurrency;
    c.lpszFormat = FormatOf(set_[i] ? formats_[i] : 4);
    c.nAlign = 2;
    c.bSum = 1;
    columns_.push_back(c);
  }
}

// ---------------------------------------------------------------- the card window

CKartaKosztowWynagrodzenDlg::CKartaKosztowWynagrodzenDlg(CCoKartaKosztowWynagrodzen& card, ::ui::CWnd* parent)
    : CPtxObjectDlg(card.GetUnknown(), CardTemplate(), parent), card_(card), grid_(card) {
  SetColorWindowBkgnd(kCardBackground);
  SetFlxProfileSection(L"KartaKosztowWynagrodzenDlg");
}

CKartaKosztowWynagrodzenDlg::~CKartaKosztowWynagrodzenDlg() = default;

void CKartaKosztowWynagrodzenDlg::SubclassControls() {
  CPtxObjectDlg::SubclassControls();
  cnt_.AttachGrid(&grid_);
  cnt_.SetSummaryGrid(TRUE);
  cnt_.SetTitle(kCardCaption);
  ComPtr<db::Connection> c = card_.GetReadConnection();
  // The names and formats must be loaded before SetConfig, which is handed the column records.
  // Without a connection the window still opens, with the blank captions of the constructor.
  if (c) cfg_.Load(*c);
  if (c) cnt_.SetConnection(c.get(), card_.GetUserId());
  com::throw_if_failed(cnt_.SetConfig(&cfg_.List(), cfg_.Columns(), cfg_.ColumnCount(), cfg_.Tables(), 1,
                                      card_.GetInstanceUnknown().get(), kGridConfigName));
  // A saved layout may carry older captions: the current ones again.
  for (int i = 0; i < 10; ++i) {
    const LONG id = kFirstCoefficientColumn + i;
    const std::wstring caption = cfg_.Columns()[id - 1].lpszCaption;
    const std::wstring header = cfg_.Columns()[id - 1].lpszHeader;
    com::throw_if_failed(cnt_.SetColumnCaption(id, caption, header));
    // SetColumnCaption is given the column's id, while SetColumnDisplay is given its position
    // counted from 0, hence id - 1 here.
    com::throw_if_failed(cnt_.SetColumnDisplay(id - 1, cfg_.Columns()[id - 1].lpszFormat, L""));
  }
  cnt_.Init(GetDlgItem(kPositionsCtrl));
  // The grid is bound to child recordset 1, the same one that OnLoadData and OnSaveData walk
  // through.
  com::throw_if_failed(cnt_.SetDataSet(static_cast<IPtxDataSet*>(&card_), 1, Variant::missing()));
}

void CKartaKosztowWynagrodzenDlg::OnLoadData(CPtxDataExchange& dx) {
  try {
    LONG employee = 0;
    // When the field cannot be read the id stays 0, and with no such employee the query gives no
    // row and the name stays blank.
    card_.GetFieldLong(L"kkw_IdPracownika", &employee);
    ComPtr<db::Connection> c = card_.GetReadConnection();
    if (c) {
      auto rs = c->Execute(L"SELECT pr_Nazwisko+' '+pr_Imie FROM pr_Pracownik WHERE pr_Id = ?",
                           {Variant(int32_t{employee})});
      if (rs && !rs->EndOfFile()) DLX_Text(dx, kEmployeeCtrl, rs->Fields()->Item(LONG{0})->Value());
    }
    DATE month = 0;
    com::DateParts p;
    // A card without a month, or with a date that cannot be taken apart, leaves the heading blank
    // instead of showing the zero date.
    if (SUCCEEDED(card_.get_Miesiac(&month)) && month != 0 && com::parts_from_date(month, &p))
      DLX_Text(dx, kMonthCtrl, NazwaMiesiaca(p.month) + L" " + std::to_wstring(p.year));
    // A card in the plain loaded state is not being edited, so its positions can be seen but not
    // changed.
    if (card_.GetState() == PTX_STATE_LOADED) grid_.EnableWindow(FALSE);
    ComPtr<db::Recordset> rs = card_.GetRecordset(1);
    if (rs->RecordCount() > 0) {
      // The loop ends past the last row, so the current position is remembered and put back. The
      // count is checked first because an empty recordset has no row to bookmark or move to.
      Variant mark = rs->Bookmark();
      for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
        for (const wchar_t* column : {L"kkwp_MPK", L"kkwp_Zlecenie"})
          if (rs->Fields()->Item(column)->Value().is_empty_or_null())
            rs->Fields()->Item(column)->Value(Variant(int32_t{kNoneMarker}));
      rs->Bookmark(mark);
    }
    cnt_.Refresh();
  } catch (const com::com_error&) {
    // The window stays with what was filled so far.
  }
}

namespace {

// The listed id a value other than a 32-bit integer names: the item of its
// text, else the listed id it converts to; none when it names no item.
std::optional<Variant> ListedId(CCBRecordsetDataSrc& list, const Variant& v) {
  // A text is tried as an item's name before it is tried as a number: with an item named "7" whose
  // id is 12, typing 7 gives 12. Only when no item has that name is 7 looked up as an id. The
  // marker is left out of the numeric way, so its number typed as text names nothing.
  if (v.vt == VT_BSTR)
    if (auto id = list.IdOf(v.to_wstring())) return id;
  Variant n;
  if (SUCCEEDED(v.change_type(VT_I4, &n)) && n.lVal != kNoneMarker && list.TextOf(n)) return n;
  return std::nullopt;
}

std::wstring NamesNoItem(int row, const wchar_t* what, const Variant& v) {
  return L"Pozycja " + std::to_wstring(row) + L": nie ma " + what + L" \"" + v.to_wstring() + L"\".";
}

}  // namespace

// Works in three steps: typed texts still pending in cells are turned into ids, then all rows are
// read and their values worked out, and only then are the rows written. The last step is skipped
// when the reading found an error, so a bad row does not leave the rows before it rewritten.
void CKartaKosztowWynagrodzenDlg::OnSaveData(CPtxDataExchange& dx) {
  try {
    struct Target {
      LONG columnId;
      const wchar_t* column;
      CCBRecordsetDataSrc* list;
      const wchar_t* what;
    };
    const Target targets[] = {{kCostCentreColumn, L"kkwp_MPK", &grid_.CostCentres(), L"MPK"},
                              {kOrderColumn, L"kkwp_Zlecenie", &grid_.Orders(), L"zlecenia"}};
    // Texts typed into the cells that their columns did not take.
    for (const CEditGrid::PendingCell& p : grid_.GetPendingCells()) {
      const Target* t = nullptr;
      for (const Target& k : targets)
        if (k.columnId == p.columnId) t = &k;
      std::optional<Variant> id = t ? ListedId(*t->list, p.value) : std::nullopt;
      // A text that fits no item, or a column with no list, becomes an error and the loop goes on,
      // so the user sees all the bad cells at once. Rows count from 0 here and from 1 in the
      // message.
      if (!id) {
        dx.AddError(kPositionsCtrl, NamesNoItem(p.row + 1, t ? t->what : L"wartości", p.value));
        continue;
      }
      com::throw_if_failed(grid_.SetCellValue(p.row, p.columnId, *id));
    }
    // The rows are not looked at while a typed text is unresolved, since the recordset does not
    // hold that text.
    if (dx.HasErrors()) return;
    ComPtr<db::Recordset> rs = card_.GetRecordset(1);
    if (rs->RecordCount() == 0) return;
    // What each cell is to hold: a listed id or NULL; the marker becomes NULL.
    std::vector<std::pair<Variant, Variant>> values;
    Variant mark = rs->Bookmark();
    int row = 0;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      ++row;
      Variant out[2];
      for (int t = 0; t < 2; ++t) {
        Variant v = rs->Fields()->Item(targets[t].column)->Value();
        // An integer is taken as it stands, without asking the list, so an id the list does not
        // have is kept rather than refused. Only other types have to go through ListedId.
        if (v.is_empty_or_null() || IsNoneMarker(v)) {
          out[t] = Variant::null();
        } else if (v.vt == VT_I4) {
          out[t] = v;
        } else if (auto id = ListedId(*targets[t].list, v)) {
          out[t] = *id;
        } else {
          dx.AddError(kPositionsCtrl, NamesNoItem(row, targets[t].what, v));
          out[t] = v;
        }
      }
      values.emplace_back(std::move(out[0]), std::move(out[1]));
    }
    if (!dx.HasErrors()) {
      // The index runs beside the recordset and depends on this pass meeting the rows in the same
      // order as the reading pass.
      size_t i = 0;
      for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext(), ++i) {
        rs->Fields()->Item(targets[0].column)->Value(values[i].first);
        rs->Fields()->Item(targets[1].column)->Value(values[i].second);
      }
    }
    // The position is put back after errors too, so the user returns to the row that was current.
    rs->Bookmark(mark);
  } catch (const com::com_error& e) {
    dx.AddError(kPositionsCtrl, e.description().empty() ? kWriteErrorText : e.description(), e.hr());
  }
}

// ---------------------------------------------------------------- the new-card dialog

CKartaKosztowWynagrodzenParamDlg::CKartaKosztowWynagrodzenParamDlg(CCoKartaKosztowWynagrodzen& card,
                                                                   ::ui::CWnd* parent)
    : CPtxDialog(NewCardTemplate(), parent), card_(card) {
  // The dialog opens on the current month; both fields are replaced only when OnSaveData accepts
  // what was entered.
  com::DateParts today;
  com::parts_from_date(com::local_now(), &today);
  year_ = today.year;
  month_ = today.month;
  SetColorWindowBkgnd(kCardBackground);
  if (auto instance = card_.GetInstanceUnknown()) SetSkin(instance.get());
  SetCtrlIdsForModified({{kEmployee, EN_CHANGE}, {kMonth, CBN_SELCHANGE}, {kYear, EN_CHANGE}});
}

CKartaKosztowWynagrodzenParamDlg::~CKartaKosztowWynagrodzenParamDlg() = default;

void CKartaKosztowWynagrodzenParamDlg::OnLoadData(CPtxDataExchange& dx) {
  SetBold(kEmployeeCtrl);
  SetBold(kMonthCtrl);
  // The search and the selection list are two separate set-ups of the edit, and both are in place
  // before it is attached to the dialog's control.
  employeeEdit_.Init(card_.GetProviderUnknown().get(), CLSID_EmployeeSearch, kEmployeeSearchKind,
                     Variant(int32_t{0}), nullptr);
  employeeEdit_.Init(CLSID_EmployeeClass, CLSID_EmployeeClass, Variant(int32_t{0}), CLSID_EmployeeSelectionList,
                     Variant(int32_t{4}), CLSID_EmployeeClass, CLSID_EmployeeClass);
  employeeEdit_.Install(GetDlgItem(kEmployee));
  if (auto* spin = GetDlgItemAs<ui::CSpinButtonCtrl>(kYearSpin)) spin->SetRange32(kMinYear, kMaxYear);
  // The months must be in the list before the current one can be selected in it by its number.
  CB_Fill_Miesiac(dx, kMonth);
  DLX_CBIdent(dx, kMonth, month_);
  DLX_Text(dx, kYear, year_);
}

void CKartaKosztowWynagrodzenParamDlg::OnSaveData(CPtxDataExchange& dx) {
  Variant chosen = employeeEdit_.GetId();
  // An edit with no employee picked gives no positive integer id, and the dialog stops at this
  // error before looking at the month.
  if (chosen.vt != VT_I4 || chosen.lVal <= 0) {
    dx.AddError(kEmployee, kNoEmployeeChosen);
    return;
  }
  LONG month = 0, year = 0;
  if (!DSX_CBIdent(dx, kMonth, month) || !DSX_Text(dx, kYear, year)) return;
  // Month 3 and year 2024 give 1 March 2024, the day a card is stored under; a year outside the
  // limits or an impossible month gives no date, and the error is shown at the year.
  const std::optional<DATE> chosenMonth = com::first_of_month(year, month, kMinYear, kMaxYear);
  if (!chosenMonth) {
    dx.AddError(kYear, kBadMonthText);
    return;
  }
  const DATE first = *chosenMonth;
  ComPtr<db::Connection> c = card_.GetDataConnection();
  if (!c) com::throw_error(E_UNEXPECTED, L"Karta nie ma połączenia z bazą danych.");
  // The check compares the first of the month, so it has to come after the date is made. The
  // members below are set only when it passes, which leaves the earlier values in place after any
  // error.
  if (CardExists(*c, chosen.lVal, first)) {
    dx.AddError(kEmployee, kCardExistsInMonth);
    return;
  }
  employee_ = chosen.lVal;
  year_ = year;
  month_ = month;
}

void CKartaKosztowWynagrodzenDlg::AddFlexConstraints() {
  CPtxObjectDlg::AddFlexConstraints();
  namespace f = ::ui;
  // The rules the base class has just added are dropped and replaced as a whole: the background
  // and the grid grow both ways, the headings only in width, and the buttons keep their distance
  // from the lower right corner. Capture comes last, once all the rules are in.
  flex_.Clear();
  for (UINT id : {kCardBackground, kPositionsCtrl}) flex_.Add(id, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {kEmployeeCtrl, kMonthCtrl}) flex_.Add(id, f::kFlexGrowX);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), ID_HELP})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace payroll::costcards
