/*
 * Implements the payouts grid window and the base class that it shares with the bills window. The
 * constructor hands the grid its tables and columns, then ties command ids to handlers; CreateView
 * adds the keyboard shortcuts before the base creates the window. The column records, find tables
 * and other descriptions are passed as plain pointers, so they are kept in static storage. The
 * employee commands follow a common path: RowValue reads an id from the current row, a right is
 * checked, a host object is created, given the id and shown, and failures come back through
 * com::guard.
 */
#include "base/object/rights.h"
#include "base/service/customcolumns.h"
#include "payroll/lists/lista.h"
#include "payroll/params/opening.h"
#include "payroll/payout/faces.h"
#include "payroll/payouts/payouts.h"
#include "payroll/payouts/pickdlg.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/grid_format.h"

namespace payroll::payouts {

using namespace ids;
using com::Variant;

// ---- the base of the payouts and bills windows ----

CWyplatyRachunkiBase::CWyplatyRachunkiBase(CComPtxService* service, IUnknown* site, IUnknown* instance, LONG rowKind)
    : CPtxGridView(service, site, instance), m_nRowKind(rowKind) {
  // These commands concern the row's employee rather than the payout, so they are mapped in the
  // base for the windows derived from it. The handlers hold this and must not be called once the
  // view is gone.
  MapCommand(kOtherIncomes, [this] { OnOtherIncomesRegister(); });
  MapCommand(kSwitchContext, [this] { OnSwitchContextToEmployee(); });
  MapCommand(kAuthorCosts, [this] { OnAuthorCostsRegister(); });
  MapCommand(kOpeningData, [this] { OnEmployeeOpeningData(); });
  MapCommand(kHolidayData, [this] { OnHolidayData(); });
  MapCommand(kHolidayEquivalents, [this] { OnHolidayEquivalents(); });
}

// A selection that cannot be read counts as no rows. The cast is needed because GetContainer is
// called here on a non-const object, while this method only reads.
bool CWyplatyRachunkiBase::HasChosenRows() const {
  std::vector<LONG> rows;
  auto& cnt = const_cast<CWyplatyRachunkiBase*>(this)->GetContainer();
  return SUCCEEDED(cnt.GetSelectedRowIDs(rows)) && !rows.empty();
}

// Gives the chosen ids as a bracketed SQL list, for example "(4,7,9)". With no rows, or after a
// failed read, it returns kNoIds, so the result is not a test of whether rows were chosen;
// HasChosenRows is.
std::wstring CWyplatyRachunkiBase::GetSelectedIdsList() const {
  std::vector<LONG> rows;
  auto& cnt = const_cast<CWyplatyRachunkiBase*>(this)->GetContainer();
  if (FAILED(cnt.GetSelectedRowIDs(rows)) || rows.empty()) return kNoIds;
  std::wstring out = L"(";
  for (LONG id : rows) out += std::to_wstring(id) + L",";
  // Turns the last comma into the closing bracket: "(4,7," becomes "(4,7)". The early return for
  // no rows matters, because here the opening bracket itself would be overwritten.
  out.back() = L')';
  return out;
}

// Opens the bank or cash operations for the given ids or, if the text is empty, for the rows
// chosen in the grid. S_FALSE means that the right was refused or no rows were chosen, and shows
// no further error.
HRESULT CWyplatyRachunkiBase::RunBankOperationsDialog(LONG mode, const std::wstring& ids, bool forEmployeeOnly,
                                                      bool forInstitutionOnly) {
  HRESULT hr = com::guard([&]() -> HRESULT {
    // Mode 1 and mode 2 each have a right. Zero stands for a mode without one here, such as mode 4
    // of the two transfer commands, and skips the check.
    const LONG right = mode == 1 ? kOpCashDocuments : mode == 2 ? kOpBankOperations : 0;
    // A refusal has been told to the user by the host.
    if (right && FAILED(CheckOperationRight(GetInstanceUnknown(), right, GetSafeHwnd()))) return S_FALSE;
    std::wstring list = ids;
    if (list.empty()) {
      // Tested before the list is built, because GetSelectedIdsList answers kNoIds, not an empty
      // text, when nothing is chosen.
      if (!HasChosenRows()) return S_FALSE;
      list = GetSelectedIdsList();
    }
    return RunBankOperations(GetInstanceUnknown(), {mode, list, m_nRowKind, forEmployeeOnly, forInstitutionOnly, this});
  });
  if (FAILED(hr)) ShowError(this, hr);
  return hr;
}

// Enables the command by the grid's current row, not by the selection, which matches handlers that
// read their id with GetID.
void CWyplatyRachunkiBase::OnUpdateRowCommand(ui::CCmdUI& state) {
  Variant id;
  state.Enable(GetGrid() && GetGrid()->GetID(&id));
}

// ---- the grid's configuration ----

namespace {

constexpr COLORREF kListColour = 0xFF000000;
// The number 2 is also written into the join condition of the flag values in kTables. Both must
// change together, or the grid would show flags of another group than the flag support handles.
constexpr LONG kFlagGroup = 2;
constexpr LONG kFlagObjectType = 503;
const wchar_t* const kBoolIcon = L"cx=15\ncy=15\nval=0\n1";

const CBroListInfo kListInfo{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 18, 18, 15, L"Wypłaty",
                         kListColour, kListColour, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};

// Tables: 0 the view, 1 the flag values, 2 the flags, 3 the flag's user, 4 the custom fields.
const CBroTableInfo kTables[] = {
    {0, 0, 0, L"W", L"vwPavWyplaty", L"wyp_Id", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"FlagiWartosci", L"fl_Wartosc", L"flw_IdObiektu AND flw_IdGrupyFlag = 2", L"wyp_Id", nullptr, 1, 0,
     nullptr},
    {2, 1, 1, L"Flagi", L"fl__Flagi", L"flg_Id", L"flw_IdFlagi", nullptr, 1, 0, nullptr},
    {3, 1, 1, L"FlagaUzytk", L"pd_Uzytkownik", L"uz_Id", L"flw_IdUzytkownika", nullptr, 1, 0, nullptr},
    {4, 2, 0, L"PwDane", L"pw_Dane", L"pwd_Id", L"pwd_IdObiektu", nullptr, 1, 0, L"pwd_TypObiektu = -22"},
};

enum : LONG { kText = bftText, kMoney = bftCurrency, kDate = bftDate, kImage = bftStatus };

// One column in short form. GridColumns expands it into the grid's larger CBroColInfo record, so
// that the table below states just what differs between columns.
struct ColumnSpec {
  // Columns 10, 11, 19 and 24 get extra settings by this number in GridColumns, so renumbering
  // them means changing those tests too. The last four own columns have 0.
  LONG id;
  const wchar_t* expression;
  const wchar_t* caption;
  const wchar_t* header;
  // Width 0 marks a column that is not offered to the user. Such columns still matter: pr_Id has
  // width 0, and the employee commands read it by name from the current row.
  LONG width;
  LONG kind;
  const wchar_t* format;
  const wchar_t* image;
  LONG imageResource;
  // Index into kTables, where 0 is the payouts view and 4 the custom fields. It must agree with
  // the table that the expression's field comes from.
  LONG table;
  bool summed;
  bool shown;
};

// The view's columns with the flag columns. The user of the row and the
// user of the flag are both uz_ columns: they are named by their tables.
const ColumnSpec kOwnColumns[] = {
    {1, L"W.wyp_Id", L"wyp_Id", nullptr, 0, kText, nullptr, nullptr, 0, 0, false, false},
    {2, L"lp_Id", L"lp_Id", nullptr, 0, kText, nullptr, nullptr, 0, 0, false, false},
    {3, L"up_Id", L"up_Id", nullptr, 0, kText, nullptr, nullptr, 0, 0, false, false},
    {4, L"pr_Id", L"pr_Id", nullptr, 0, kText, nullptr, nullptr, 0, 0, false, false},
    {5, L"kat_Id", L"kat_Id", nullptr, 0, kText, nullptr, nullptr, 0, 0, false, false},
    {6, L"W.uz_Id", L"uz_Id", nullptr, 0, kText, nullptr, nullptr, 0, 0, false, false},
    {7, L"lp_Zatwierdzona", L"Status zatwierdzenia listy płac", L"Z", 15, kImage, brel_lpszStatusZatwListyPlac,
     kBoolIcon, 46, 0, false, true},
    {8, L"lp_StatusKsiegowyLP", L"Status księgowy listy płac", L"KL", 15, kImage, brel_lpszStatusKsiegowyDok,
     brel_lpszStatusKsiegowyIML, 61, 0, false, false},
    {10, L"lp_StatusKsiegowySkladki", L"Status księgowy składek ZUS", L"KS", 15, kImage, brel_lpszStatusKsiegowyDok,
     brel_lpszStatusKsiegowyIML, 61, 0, false, false},
    {11, L"lp_StatusKsiegowyZaliczki", L"Status księgowy zaliczki na podatek", L"KZ", 15, kImage,
     brel_lpszStatusKsiegowyDok, brel_lpszStatusKsiegowyIML, 61, 0, false, false},
    {12, L"wyp_BylPrzelew", L"Status wygenerowania operacji bankowej", L"B", 15, kImage, brel_lpszStatusBoolNieTak,
     kBoolIcon, 46, 0, false, false},
    {13, L"wyp_BylKW", L"Status wygenerowania dokumentu kasowego", L"KW", 15, kImage, brel_lpszStatusBoolNieTak,
     kBoolIcon, 46, 0, false, false},
    {14, L"wyp_BylWydruk", L"Status wydrukowania przelewu", L"P", 15, kImage, brel_lpszStatusBoolNieTak, kBoolIcon, 46,
     0, false, false},
    {15, L"wyp_RozliczaECP", L"Status wypłaty głównej", L"G", 15, kImage, brel_lpszStatusListyPlac, kBoolIcon, 46, 0,
     false, true},
    {16, L"wyp_Status", L"Status wypłaty", L"S", 15, kImage, brel_lpszStatusWyplaty, brel_lpszStatusWyplatyIML, 30003,
     0, false, true},
    {17, L"wyp_OstatniaWyplataPracownika", L"Ostatnia naliczona wypłata danego pracownika", L"O", 15, kImage,
     brel_lpszStatusBoolNieTak, kBoolIcon, 46, 0, false, false},
    {18, L"lp_Numer", L"Numer listy płac", L"Numer", 60, kText, nullptr, nullptr, 0, 0, false, true},
    {19, L"lp_Miesiac", L"Miesiąc wypłaty", L"Miesiąc", 80, kDate, szFormatDateMonthNameYear, nullptr, 0, 0, false,
     true},
    {20, L"lp_DataWyplaty", L"Data wypłaty", L"Data wypłaty", 60, kDate, szFormatDateLongYear, nullptr, 0, 0, false,
     true},
    {21, L"lp_DataSkladek", L"Data przekazania składek", L"Data przekazania składek", 60, kDate, szFormatDateLongYear,
     nullptr, 0, 0, false, false},
    {22, L"lp_DataZaliczek", L"Data przekazania zaliczki", L"Data przekazania zaliczki", 60, kDate,
     szFormatDateLongYear, nullptr, 0, 0, false, false},
    {23, L"kat_Nazwa", L"Kategoria", L"Kategoria", 80, kText, nullptr, nullptr, 0, 0, false, false},
    {24, L"adr_Nazwa", L"Pracownik", L"Pracownik", 150, kText, nullptr, nullptr, 0, 0, false, true},
    {25, L"wyp_BruttoDuze", L"Brutto duże", L"Brutto duże", 60, kMoney, szFormatCy2Dec, nullptr, 0, 0, true, true},
    {26, L"wyp_BruttoMale", L"Brutto małe", L"Brutto małe", 60, kMoney, szFormatCy2Dec, nullptr, 0, 0, true, false},
    {27, L"wyp_ZUSPrac", L"ZUS pracownik", L"ZUS pracownik", 60, kMoney, szFormatCy2Dec, nullptr, 0, 0, true, false},
    {28, L"wyp_ZUSFirma", L"ZUS pracodawca", L"ZUS pracodawca", 60, kMoney, szFormatCy2Dec, nullptr, 0, 0, true, false},
    {29, L"wyp_ZaliczkaNaPodatek", L"Zaliczka na podatek", L"Podatek", 60, kMoney, szFormatCy2Dec, nullptr, 0, 0, true,
     false},
    {30, L"wyp_Netto", L"Wynagrodzenie netto", L"Netto", 60, kMoney, szFormatCy2Dec, nullptr, 0, 0, true, false},
    {31, L"wyp_PracownikOtrzymuje", L"Pracownik otrzymuje", L"Do wypłaty", 60, kMoney, szFormatCy2Dec, nullptr, 0, 0,
     true, true},
    {32, L"wyp_ObciazeniePracodawcy", L"Obciążenie pracodawcy", L"Obciążenie", 60, kMoney, szFormatCy2Dec, nullptr, 0,
     0, true, true},
    {33, L"W.uz_Identyfikator", L"Wystawił", L"Wystawił", 30, kText, nullptr, nullptr, 0, 0, false, false},
    {34, L"wyp_Opis", L"wyp_Opis", nullptr, 0, kText, nullptr, nullptr, 0, 0, false, false},
    {35, L"wyp_CzyKorygowana", L"Korygowana", L"K", 15, kImage, brel_lpszStatusBoolNT, kBoolIcon, 46, 0, false, false},
    {36, L"wyp_KwotaChorobowego", L"Kwota do chorobowego", L"Kwota do chor.", 60, kMoney, szFormatCy2Dec, nullptr, 0,
     0, true, false},
    {37, L"wyp_KwotaUrlopowegoStale", L"Kwota do urlopowego (składniki stałe)", L"Kwota do url. (stałe)", 60, kMoney,
     szFormatCy2Dec, nullptr, 0, 0, true, false},
    {38, L"wyp_KwotaUrlopowegoZmienne", L"Kwota do urlopowego (składniki zmienne)", L"Kwota do url. (zmienne)", 60,
     kMoney, szFormatCy2Dec, nullptr, 0, 0, true, false},
    {39, L"pr_NIP", L"NIP pracownika", L"NIP", 100, kText, nullptr, nullptr, 0, 0, false, false},
    {40, L"pr_PESEL", L"PESEL pracownika", L"PESEL", 100, kText, nullptr, nullptr, 0, 0, false, false},
    {41, L"wyp_PodstawaOpodatkowania", L"Podstawa do opodatkowania", L"Podst. do opod.", 100, kMoney, szFormatCy2Dec,
     nullptr, 0, 0, true, false},
    {42, L"wyp_PodstUbEmerRent", L"Podstawa wymiaru emerytalno-rentowego", L"Podst. wym. em-re.", 100, kMoney,
     szFormatCy2Dec, nullptr, 0, 0, true, false},
    {43, L"wyp_Przelew", L"Do wypłaty przelewem", L"Przelewem", 60, kMoney, szFormatCy2Dec, nullptr, 0, 0, true, false},
    {44, L"wyp_DoReki", L"Do wypłaty gotówką", L"Gotówką", 60, kMoney, szFormatCy2Dec, nullptr, 0, 0, true, false},
    {45, L"flg_Numer", L"FW", nullptr, 15, kImage, brel_lpszFlagi, brel_lpszFlagiExt, 132, 2, false, true},
    {46, L"flw_CzasOstatniejZmiany", L"Data modyfikacji flagi", nullptr, 60, kDate, szFormatDateLongYearHourMinuteSec,
     nullptr, 0, 1, false, false},
    {47, L"FlagaUzytk.uz_Identyfikator AS flw_Uzytkownik", L"Zmodyfikował flagę", nullptr, 60, kText, nullptr, nullptr,
     0, 3, false, false},
    {48, L"lp_CzyPrzychodZaInnyRok", L"Przychód za inny rok", nullptr, 15, kImage, brel_lpszStatusBoolTakNie,
     kBoolIcon, 46, 0, false, false},
    {49, L"RokPrzychodu", L"Rok przychodu", nullptr, 60, kText, nullptr, nullptr, 0, 0, false, false},
    {50, L"PPKSuma", L"PPK razem", L"PPK razem", 60, kMoney, szFormatCy2Dec, nullptr, 0, 0, true, false},
    {51, L"PPKPracownika", L"PPK pracownika", L"PPK pracownika", 60, kMoney, szFormatCy2Dec, nullptr, 0, 0, true,
     false},
    {52, L"PPKPracodawcy", L"PPK pracodawcy", L"PPK pracodawcy", 60, kMoney, szFormatCy2Dec, nullptr, 0, 0, true,
     false},
    {0, L"flw_Komentarz", L"flw_Komentarz", nullptr, 0, kText, nullptr, nullptr, 0, 1, false, false},
    {0, L"flw_IdFlagi", L"flw_IdFlagi", nullptr, 0, kText, nullptr, nullptr, 0, 1, false, false},
    {0, L"flg_Text", L"flg_Text", nullptr, 0, kText, nullptr, nullptr, 0, 2, false, false},
    {0, L"flg_Id", L"flg_Id", nullptr, 0, kText, nullptr, nullptr, 0, 2, false, false},
};

// The records hold raw pointers into names, so the two must live together. Moving the struct keeps
// the strings in place, but copying it would leave the copy's records pointing at the original's
// texts.
struct Columns {
  std::vector<std::wstring> names;  // the texts the custom-field records point into
  std::vector<CBroColInfo> records;
};

// Builds the columns on first use and then returns the same object, whose static lifetime keeps
// the pointers given to the grid valid. The fixed columns come first, followed by one for each
// custom field.
const Columns& GridColumns() {
  static const Columns columns = [] {
    Columns c;
    // Filled completely before a record is made: adding names later could reallocate the vector
    // and leave the stored expressions dangling.
    c.names = CustomFieldColumnNames();
    auto add = [&](const ColumnSpec& s) {
      CBroColInfo r{};
      // The condition groups as (width above 0, or table 4), then 1 or 0. Custom fields are
      // therefore offered whatever their width.
      r.bAvailable = s.width > 0 || s.table == 4 ? 1 : 0;
      r.bReadOnly = 1;
      r.nKind = s.kind;
      r.lpszExpression = s.expression;
      r.lpszCaption = s.caption;
      r.lpszHeader = s.header;
      r.nWidth = s.width;
      r.lpszFormat = s.format;
      r.lpszControl = s.image;
      r.nControlId = s.imageResource;
      // Amounts get alignment 2, status icons 1, and texts and dates 0.
      r.nAlign = s.kind == kMoney ? 2 : s.kind == kImage ? 1 : 0;
      r.bSum = s.summed ? 1 : 0;
      r.bShown = s.shown ? 1 : 0;
      r.nTableId = s.table;
      r.nColumnId = s.id;
      if (s.id == 11 || s.id == 10) r.lpszPrintTable = brel_lpszStatusKsiegowyDokPrn;
      // Both assignments belong to the if, joined by the comma operator. Sorting by month falls
      // back on list number and employee name, and the descending order reverses the month alone.
      if (s.id == 19) r.lpszOrderAsc = L"lp_Miesiac,lp_Numer,adr_Nazwa", r.lpszOrderDesc = L"lp_Miesiac DESC,lp_Numer,adr_Nazwa";
      // Employees with the same name are kept apart by pr_PESEL, and each one's payouts run from
      // the latest month back. Only the name changes direction between the two orders.
      if (s.id == 24)
        r.lpszOrderAsc = L"adr_Nazwa ASC, pr_PESEL ASC,lp_Miesiac DESC,lp_Numer ASC",
        r.lpszOrderDesc = L"adr_Nazwa DESC, pr_PESEL ASC ,lp_Miesiac DESC,lp_Numer ASC";
      for (auto& clr : r.clrColors) clr = kListColour;
      c.records.push_back(r);
    };
    for (const ColumnSpec& s : kOwnColumns) add(s);
    // Custom columns are numbered from 500, well above the fixed columns, whose ids end at 52.
    LONG id = 500;
    for (const std::wstring& n : c.names) {
      // A custom field starts as a hidden text column, 50 wide and not summed. The prefix tests
      // below change that: numbers are summed, dates and amounts get a format, and flags become
      // icons.
      ColumnSpec s{id, n.c_str(), nullptr, nullptr, 50, kText, nullptr, nullptr, 0, 4, false, false};
      if (n.starts_with(L"pwd_Liczba")) s.summed = true;
      if (n.starts_with(L"pwd_Data")) s.kind = kDate, s.format = L"%Y-%m-%d";
      if (n.starts_with(L"pwd_Kwota")) s.kind = kMoney, s.format = szFormatCy2Dec, s.summed = true;
      if (n.starts_with(L"pwd_Flaga"))
        s.kind = kImage, s.format = L" \nFałsz\nPrawda", s.image = L"cx=15\ncy=15\nval=2\n0\n1", s.imageResource = 159;
      // The Fk and Flaga groups jump to their own starting ids, and the fields after them count on
      // from there. Names A, B, pwd_Fk01 and pwd_Fk02 in that order get 500, 501, 541 and 542, so
      // another field before pwd_Fk01 does not move the group. This leaves room for 41 ids, 500 to
      // 540, in front of it.
      if (n.starts_with(L"pwd_Fk01")) id = 541;
      if (n.starts_with(L"pwd_Flaga01")) id = 701;
      // Assigned after the jumps, because the id given when s was built may be out of date by now.
      s.id = id++;
      add(s);
    }
    return c;
  }();
  return columns;
}

// The employees whose search entry starts with the text.
#define PAYOUT_EMPLOYEE_CONDITION                                                                        \
  L"up_IdPracownika IN (SELECT pr_Id FROM pr_Pracownik INNER JOIN xpr_Ewid ON pr_Id = prx_IdSource " \
  L"WHERE prx_Entry like '%s%%')"

// Joins the contracts, which both the contract number and the employee condition need: the latter
// tests up_IdPracownika, a contract column. DISTINCT keeps a payout from being returned twice.
const wchar_t* const kByContract = L"SELECT DISTINCT wyp_Id FROM plb_Wyplata INNER JOIN plb_Umowa ON wyp_IdUmowy=up_Id ";
const wchar_t* const kByList =
    L"SELECT DISTINCT wyp_Id FROM plb_Wyplata INNER JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id ";

// The conditions are printf patterns in which %% yields one percent sign. With the text 12,
// '%%%s%%' becomes '%12%' and matches anywhere, while the employee condition's '%s%%' becomes
// '12%' and matches only the start.
const varimo::GridFindParam kFind[] = {
    {kByContract, L"up_Numer like '%%%s%%'", L"według numeru umowy", L"Wyszukaj według numeru umowy", L"0", L"0"},
    {kByList, L"lp_Numer like '%%%s%%'", L"według numeru listy płac", L"Wyszukaj według numeru listy płac", L"0", L"0"},
    {kByList, L"lp_Tytul like '%%%s%%'", L"według nazwy listy płac", L"Wyszukaj według nazwy listy płac", L"0", L"0"},
    {kByContract, PAYOUT_EMPLOYEE_CONDITION, L"według Navuto pracownika", L"Wyszukaj według Navuto pracownika", L"0",
     L"0"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// Has the same queries and conditions as kFind, with captions for selecting instead of finding, so
// a new criterion belongs in both. The row of null pointers ends the table, since
// GetSelectParameters returns a bare pointer without a count.
const varimo::GridFindParam kSelect[] = {
    {kByContract, L"up_Numer like '%%%s%%'", L"według numeru umowy", L"Wybierz według numeru umowy", L"0", L"0"},
    {kByList, L"lp_Numer like '%%%s%%'", L"według numeru listy płac", L"Wybierz według numeru listy płac", L"0", L"0"},
    {kByList, L"lp_Tytul like '%%%s%%'", L"według nazwy listy płac", L"Wybierz według nazwy listy płac", L"0", L"0"},
    {kByContract, PAYOUT_EMPLOYEE_CONDITION, L"według Navuto pracownika", L"Wybierz według Navuto pracownika", L"0",
     L"0"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
#undef PAYOUT_EMPLOYEE_CONDITION

// Must equal the number under which the service's RegisterMenus registers its template.
constexpr UINT kContextMenu = 2002;

}  // namespace

// ---- the window ----

CWyplatyQvSvcView::CWyplatyQvSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CWyplatyRachunkiBase(service, site, instance, 0), _Ox2ServiceViewImpl(this) {
  const Columns& c = GridColumns();
  // The grid receives pointers into the static columns and tables. The counts come from the
  // containers themselves, so adding a column or table needs no change here.
  SetGridConfig(&kListInfo, c.records.data(), static_cast<int>(c.records.size()), kTables,
                static_cast<int>(std::size(kTables)), L"Pavento.Wyplaty");
  GetContainer().SetSummaryGrid(TRUE);
  GetContainer().SetTitle(L"Wypłaty");
  SetContextMenu(kContextMenu, 0, ID_PTX_OBJECT_EDIT);
  SetObjectClass(0, payout::CLSID_CoWyplataPQV, Variant::null());
  // Payroll lists are included because the grid shows their number, month and approval state, so a
  // change to a list can make the payout rows out of date.
  static const CLSID refresh[] = {lists::CLSID_CoListaPlacPQV, CLSID_HostGeneralNotification};
  SetRefreshClasses(refresh);
  // The filter-state version: the flag part's choice is stored from 6 on.
  SetFilterStateVersion(kFilterStateVersion);
  SetViewMode(3);
  // The view takes ownership of the flag support; CreateFilterPane later lends it to the filter
  // through GetFlagSupport.
  SetFlagSupport(std::make_unique<CUtFlagSupport>(instance, kFlagGroup, kFlagObjectType, payout::CLSID_CoWyplataPQV));

  MapCommand(kAddCashDocuments, [this] { OnAddCashDocuments(); });
  MapCommand(kAddBankOperations, [this] { OnAddBankOperations(); });
  // The empty id text makes the dialog use the chosen rows. This command and the next run the same
  // mode and differ only in the two flags: the first limits it to the employee, the second to
  // institutions.
  MapCommand(kTransferForEmployee, [this] { RunBankOperationsDialog(4, L"", true, false); });
  MapCommand(kTransferForInstitution, [this] { RunBankOperationsDialog(4, L"", false, true); });
  MapUpdateUI(kTransferForInstitution, [](ui::CCmdUI& state) { state.Enable(TRUE); });
  for (UINT id : {kEditEarlier, kEditSickHolidayAmounts}) MapUpdateUI(id, [this](ui::CCmdUI& s) { OnUpdateRowCommand(s); });
  MapUpdateUI(kDeletePayout, [this](ui::CCmdUI& s) { OnUpdateRowCommand(s); });
  MapCommand(kShowEmployee, [this] { OnShowEmployee(); });
  MapCommand(kShowContract, [this] { OnShowContract(); });
  MapCommand(kEmployeeInformer, [this] { OnEmployeeInformer(); });
  MapPayoutCommands();
  MapPayrollListCommands();
}

CWyplatyQvSvcView::~CWyplatyQvSvcView() = default;

// Adds this window's keys to those already set, instead of replacing them, and does so before the
// base creates the window.
BOOL CWyplatyQvSvcView::CreateView(ui::CWnd* parent) {
  // Table 2047 (modifiers: 1 Shift, 2 Ctrl, 4 Alt).
  std::vector<svc::ModuleShortcut> keys = GetShortcuts();
  // The modifiers add up: 2 is Ctrl and 6 is Ctrl with Alt, so Ctrl+L sends 13312 and Ctrl+Alt+L
  // sends 13313, the same command as Insert. The key texts shown in the menus do not bind
  // anything, so a changed key has to be changed in both places.
  const svc::ModuleShortcut table[] = {{'L', 2, 13312}, {'L', 6, 13313}, {VK_INSERT, 0, 13313}, {'K', 2, 13314},
                                       {'K', 6, 13315}, {'M', 2, 13321}, {'I', 2, kEmployeeInformer},
                                       {'P', 2, 16712}, {VK_F2, 0, 20160}, {VK_F2, 1, 20161}};
  keys.insert(keys.end(), std::begin(table), std::end(table));
  SetShortcuts(std::move(keys));
  return CWyplatyRachunkiBase::CreateView(parent);
}

std::unique_ptr<CPtxTitleWnd> CWyplatyQvSvcView::CreateTitlePane() { return std::make_unique<CWyplatyQvSvcTitle>(this); }

// The pane gets its connection and flag support before it is returned, so both are there when it
// is first used. The version passed is the same constant that the constructor gives to
// SetFilterStateVersion, which keeps pane and view reading one state format.
std::unique_ptr<CPtxFilterDlg> CWyplatyQvSvcView::CreateFilterPane() {
  auto panel = std::make_unique<CWyplatyQvSvcFilter>(this);
  panel->SetConnection(GetConnection());
  panel->Flag().SetFlagSupport(GetFlagSupport(), kFilterStateVersion);
  return panel;
}

// Without a filter pane the condition is an empty text, so the method can be called before the
// pane exists.
std::wstring CWyplatyQvSvcView::GetFilterCondition() {
  auto* panel = Filter();
  return panel ? panel->BuildFilterSql() : std::wstring();
}

const varimo::GridFindParam* CWyplatyQvSvcView::GetFindParameters() { return kFind; }
const varimo::GridFindParam* CWyplatyQvSvcView::GetSelectParameters() { return kSelect; }

// A change to a payroll list also affects the filter's choice of lists, so that is reloaded first.
// The base is then called for each notification, whatever its class.
HRESULT CWyplatyQvSvcView::OnObjectNotify(REFCLSID objectClass, LONG kind, const VARIANT& id, bool queued) {
  if (objectClass == lists::CLSID_CoListaPlacPQV) {
    if (auto* panel = Filter()) {
      panel->ReloadLists();
      // The controls can be filled only once the pane has a window; before that, reloading the
      // lists is enough.
      if (panel->GetSafeHwnd()) panel->LoadData();
    }
  }
  return CWyplatyRachunkiBase::OnObjectNotify(objectClass, kind, id, queued);
}

// Asks the user for a list template. Cancelling gives E_FAIL and leaves the output untouched, so
// callers must test the result before using the number.
HRESULT CWyplatyQvSvcView::ChooseListTemplate(LONG* templ) {
  if (!templ) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    CSzablonLpWyborDlg dlg(GetInstanceUnknown(), kNone, this);
    if (dlg.DoModal() != IDOK) return E_FAIL;
    *templ = dlg.m_nTemplate;
    return S_OK;
  });
}

// Works as ChooseListTemplate does, but asks for the pay set in the same dialog. Both outputs are
// written together after OK, so a caller does not get one without the other.
HRESULT CWyplatyQvSvcView::ChooseListTemplateAndPaySet(LONG* templ, LONG* paySet) {
  if (!templ || !paySet) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    CSzablonLpZpWyborDlg dlg(GetInstanceUnknown(), kNone, kNone, this);
    if (dlg.DoModal() != IDOK) return E_FAIL;
    *templ = dlg.m_nTemplate;
    *paySet = dlg.m_nPaySet;
    return S_OK;
  });
}

// ---- the employee commands ----

Variant CWyplatyRachunkiBase::RowValue(const wchar_t* column) const {
  Variant value;
  CBaseGrid* grid = GetGrid();
  Variant row;
  // With no grid, no current row or an unreadable column, a fresh empty Variant is returned.
  // Callers therefore test the type instead of an error code, which also covers a NULL in the
  // database.
  if (!grid || !grid->GetID(&row) || !grid->GetCurrentRowValue(column, &value)) return Variant();
  return value;
}

namespace {

// A host object made by class id and started.
com::ComPtr<IUnknown> MakeHostObject(REFCLSID clsid) {
  // A failure to create the object is thrown, so the callers below use this inside com::guard.
  com::ComPtr<IUnknown> object;
  com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, object.put_void()));
  OleRun(object.get());
  return object;
}

// Asks the object for the interface named by the template argument and throws if it has none. The
// result holds its own reference, so a temporary Face stays valid for the whole statement in which
// it is used.
template <class Itf>
com::ComPtr<Itf> Face(IUnknown* object) {
  com::ComPtr<Itf> face;
  com::throw_if_failed(object->QueryInterface(iid_of<Itf>(), face.put_void()));
  return face;
}

}  // namespace

// Shows the object whose id stands in the given column of the current row. Column, right and class
// are parameters, so one path can serve different kinds of object. No row, a refused right or a
// value that is not an integer gives S_FALSE without an error message.
HRESULT CWyplatyQvSvcView::ShowRowObject(const wchar_t* column, LONG right, REFCLSID clsid) {
  Variant row;
  if (!GetGrid() || !GetGrid()->GetID(&row)) return S_FALSE;
  HRESULT hr = com::guard([&]() -> HRESULT {
    if (FAILED(CheckOperationRight(GetInstanceUnknown(), right, GetSafeHwnd()))) return S_FALSE;
    const Variant id = RowValue(column);
    if (id.vt != VT_I4) return S_FALSE;
    com::ComPtr<IUnknown> object = MakeHostObject(clsid);
    com::throw_if_failed(Face<IPtxItem>(object.get())->Load(GetDataFactory().get(), id));
    // The item interface has loaded the data and the view interface of the same object now
    // displays it, so Load must come first.
    return Face<IPtxItemView>(object.get())->ShowModalView(nullptr, GetInstanceUnknown());
  });
  if (FAILED(hr)) ShowError(this, hr);
  return hr;
}

// Both rights are needed and are checked in this order; the first refusal ends the command. The
// informer takes a plain integer, hence the strict VT_I4 test before id.lVal is used.
HRESULT CWyplatyQvSvcView::OnEmployeeInformer() {
  Variant row;
  if (!GetGrid() || !GetGrid()->GetID(&row)) return S_FALSE;
  HRESULT hr = com::guard([&]() -> HRESULT {
    for (LONG right : {kOpInformerFirst, kOpInformer})
      if (FAILED(CheckOperationRight(GetInstanceUnknown(), right, GetSafeHwnd()))) return S_FALSE;
    const Variant id = RowValue(L"pr_Id");
    if (id.vt != VT_I4) return S_FALSE;
    com::ComPtr<IUnknown> informer = MakeHostObject(CLSID_HostEmployeeInformer);
    com::throw_if_failed(Face<IHostEmployeeInformer>(informer.get())->SetEmployee(id.lVal));
    return Face<IPtxView>(informer.get())->ShowModal(nullptr, GetInstanceUnknown());
  });
  if (FAILED(hr)) ShowError(this, hr);
  return hr;
}

// Switches the host's context to the row's employee. A host without this ability gives S_FALSE,
// and a failure is returned without a message, its description being taken so that it does not
// stay pending.
HRESULT CWyplatyRachunkiBase::OnSwitchContextToEmployee() {
  const Variant id = RowValue(L"pr_Id");
  if (id.vt != VT_I4) return S_FALSE;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    com::ComPtr<IHostContextSwitch> context;
    IUnknown* instance = GetInstanceUnknown();
    if (!instance || FAILED(instance->QueryInterface(iid_of<IHostContextSwitch>(), context.put_void())) || !context)
      return S_FALSE;
    com::throw_if_failed(context->SwitchToEmployee(id.lVal));
    Variant row;
    // No null test is needed for the grid here, because RowValue could not have returned an id
    // without one. The row is posted again so that it is refreshed after the switch.
    if (GetGrid()->GetID(&row) && row.vt == VT_I4) GetGrid()->PostEdit(row);
    return S_OK;
  });
  if (FAILED(hr)) com::take_error_description();
  return hr;
}

namespace {

// Runs a register whose interface is chosen by the template argument. Creation and interface
// failures are thrown, while those of Init and Open are returned; Open is called only after Init
// has succeeded.
template <class Itf>
HRESULT RunRegister(REFCLSID clsid, IUnknown* instance, IUnknown* employee, const VARIANT& id, LONG kind) {
  com::ComPtr<IUnknown> object = MakeHostObject(clsid);
  auto reg = Face<Itf>(object.get());
  HRESULT hr = reg->Init(instance, employee, id, 1, kind);
  if (SUCCEEDED(hr)) hr = reg->Open();
  return hr;
}

}  // namespace

// Opens an employee's register: kind 24 is the one of other incomes, and another value leads to
// the author's costs. The id may have a type other than integer, since it is handed on as a
// VARIANT, so only empty and NULL are turned away.
HRESULT CWyplatyRachunkiBase::OpenRegister(LONG kind) {
  const Variant id = RowValue(L"pr_Id");
  if (id.is_empty_or_null()) return S_FALSE;
  if (FAILED(CheckPrintRight(GetInstanceUnknown(), kFnRegisters, GetSafeHwnd()))) return S_FALSE;
  if (FAILED(CheckOperationRight(GetInstanceUnknown(), kOpRegisters, GetSafeHwnd()))) return S_FALSE;
  // Declared outside the guard because ShowError below asks this object about the failure. It is
  // created but not loaded here; the id travels beside it to Init.
  com::ComPtr<IPtxItem> employee;
  if (FAILED(CoCreateInstance(CLSID_HostEmployee, nullptr, CLSCTX_ALL, IID_IPtxItem, employee.put_void())) || !employee)
    return S_FALSE;
  const HRESULT hr = com::guard([&] {
    return kind == 24 ? RunRegister<IHostOtherIncomesRegister>(CLSID_HostOtherIncomesRegister, GetInstanceUnknown(),
                                                                employee.get(), id, kind)
                      : RunRegister<IHostAuthorCostsRegister>(CLSID_HostAuthorCostsRegister, GetInstanceUnknown(),
                                                               employee.get(), id, kind);
  });
  if (FAILED(hr)) ShowError(this, hr, employee.get(), IID_IPtxItem);
  return hr;
}

// Opens the opening data of the row's employee. Its id is not in the grid, so the employee is
// loaded first and the id is read from one of its recordsets. The right is checked before the row,
// so a refusal is reported even when no row is current.
HRESULT CWyplatyRachunkiBase::OnEmployeeOpeningData() {
  if (FAILED(CheckOperationRight(GetInstanceUnknown(), kOpOpeningData, GetSafeHwnd()))) return S_FALSE;
  const Variant id = RowValue(L"pr_Id");
  if (id.is_empty_or_null()) return S_FALSE;
  // Kept outside the guard for ShowError; it is still null if creating the objects is what failed.
  com::ComPtr<IPtxItem> opening;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    com::ComPtr<IUnknown> employee = MakeHostObject(CLSID_HostEmployee);
    com::ComPtr<IUnknown> object = MakeHostObject(params::CLSID_CoDaneWdrozeniowePracownikaPQV);
    opening = Face<IPtxItem>(object.get());
    HRESULT r = Face<IPtxItem>(employee.get())->Load(GetDataFactory().get(), id);
    // S_FALSE from Load ends the command quietly here, as only failed codes reach ShowError.
    if (r != S_OK) return r;
    com::ComPtr<IUnknown> set;
    com::throw_if_failed(Face<IPtxData>(employee.get())->GetRecordset(6, set.put()));
    com::ComPtr<db::Recordset> rows = set.query<db::Recordset>();
    // An employee without such a row is turned into an error with its own text, because reading
    // pbo_Id at the end of the recordset would fail less clearly.
    if (!rows || rows->EndOfFile())
      com::throw_error(E_FAIL, L"Pracownik nie ma danych wdrożeniowych.");
    const Variant openingId = rows->Fields()->Item(L"pbo_Id")->Value();
    com::throw_if_failed(opening->Load(GetDataFactory().get(), openingId));
    com::throw_if_failed(opening->Edit());
    r = Face<IPtxItemView>(object.get())->OpenView(nullptr, GetInstanceUnknown());
    // Ends the edit whatever OpenView returned, so the object is not left in edit. The view's
    // result is kept in r, and a success other than S_OK is levelled to S_OK below.
    opening->CancelEdit();
    return FAILED(r) ? r : S_OK;
  });
  if (FAILED(hr)) ShowError(this, hr, opening.get(), IID_IPtxItem);
  return hr;
}

// Shows the holiday data of the row's employee. Init passes an employee object that has not been
// loaded, along with the id, and must succeed before Show is called.
HRESULT CWyplatyRachunkiBase::OnHolidayData() {
  const Variant id = RowValue(L"pr_Id");
  if (id.is_empty_or_null()) return S_FALSE;
  if (FAILED(CheckOperationRight(GetInstanceUnknown(), kOpHolidayData, GetSafeHwnd()))) return S_FALSE;
  // Lives outside the guard so that ShowError can query the failing object, under the same
  // interface that was used for the calls.
  com::ComPtr<IUnknown> data;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    com::ComPtr<IUnknown> employee = MakeHostObject(CLSID_HostEmployee);
    data = MakeHostObject(CLSID_HostHolidayData);
    auto face = Face<IHostHolidayData>(data.get());
    com::throw_if_failed(face->Init(GetInstanceUnknown(), employee.get(), id));
    return face->Show();
  });
  if (FAILED(hr)) ShowError(this, hr, data.get(), iid_of<IHostHolidayData>());
  return hr;
}

// Follows the same steps as OnHolidayData, except that the right comes before the row and Init
// receives the view's site instead of an employee object.
HRESULT CWyplatyRachunkiBase::OnHolidayEquivalents() {
  if (FAILED(CheckOperationRight(GetInstanceUnknown(), kOpHolidayEquivalents, GetSafeHwnd()))) return S_FALSE;
  const Variant id = RowValue(L"pr_Id");
  if (id.is_empty_or_null()) return S_FALSE;
  com::ComPtr<IUnknown> equivalents;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    equivalents = MakeHostObject(CLSID_HostHolidayEquivalents);
    auto face = Face<IHostHolidayEquivalents>(equivalents.get());
    com::throw_if_failed(face->Init(GetInstanceUnknown(), GetSite(), id));
    return face->Show();
  });
  if (FAILED(hr)) ShowError(this, hr, equivalents.get(), iid_of<IHostHolidayEquivalents>());
  return hr;
}


}  // namespace payroll::payouts
