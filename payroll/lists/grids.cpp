/*
 * Describes the payroll grids as constant records and hands one of them to a grid container. Small
 * builders fill a Spec with what is particular to a kind of column, and Col turns it into the
 * record the grid library reads. The public grid functions keep their records in function-local
 * statics, built on the first call, and return a GridTables that only points at them.
 * ConfigureGrid passes those pointers on. Columns name their table by number, which ties the
 * column and table arrays of a grid together.
 */
#include "payroll/lists/grids.h"

#include "varimo/grid_cnt.h"
#include "varimo/grid_format.h"

namespace payroll::lists {

namespace {

// The set top byte keeps this value apart from the colours RGB() builds, which leave that byte
// zero.
constexpr COLORREF kDefaultColour = 0xFF000000;
constexpr const wchar_t* kCheckBox = L"cx=15\ncy=15\nval=0\n1";
enum Align : LONG { kLeft = 0, kCentre = 1, kRight = 2 };

// A column by the fields that differ between columns; flags are the first
// option flag, the second, available and read-only, as "1111".
struct Spec {
  LONG id;
  const wchar_t* expr;
  const wchar_t* caption;
  const wchar_t* header = nullptr;
  LONG kind = bftText;
  LONG width = 0;
  const wchar_t* format = nullptr;
  const wchar_t* control = nullptr;
  LONG controlId = 0;
  LONG align = kLeft;
  // Hidden unless a column asks to be shown, which is what Key relies on.
  bool shown = false;
  // At least four characters, as Col reads positions 0 to 3 without a length check.
  const char* flags = "1111";
  LONG role = 0;
  // The number in the first field of a CBroTableInfo, not the position in the table array; 0 is
  // the main table. In the flag block the user table has number 3 but stands at index 2.
  LONG table = 0;
  const wchar_t* asc = nullptr;
  const wchar_t* desc = nullptr;
  const wchar_t* alias = nullptr;
  const wchar_t* print = nullptr;
};

// Inserts a fixed '0' before the read-only character, so the four given flags become five: "1001"
// turns into "10001" and "0011" into "00101". The other texts of the Spec are handed on as
// pointers, so callers pass literals or constants.
CBroColInfo Col(const Spec& s) {
  const char flags[] = {s.flags[0], s.flags[1], s.flags[2], '0', s.flags[3], 0};
  return varimo::MakeColumnRecord({.id = s.id, .name = s.expr, .title = s.caption, .header = s.header,
                                   .kind = s.kind, .width = s.width, .format = s.format, .picture = s.control,
                                   .pictureNo = s.controlId, .align = s.align, .shown = s.shown, .table = s.table,
                                   .role = s.role, .flags = flags, .print = s.print, .sortTexts = s.asc,
                                   .orderDesc = s.desc, .alias = s.alias});
}

// A key or auxiliary column: loaded with every row, never shown.
CBroColInfo Key(LONG id, const wchar_t* expr, LONG table = 0) {
  // The expression doubles as the caption because the column is not displayed. Flags "1001" switch
  // the available character off and leave read-only on. Several keys of one grid may carry id 0,
  // as in the flag block.
  return Col({.id = id, .expr = expr, .caption = expr, .flags = "1001", .role = 4, .table = table});
}

// A yes/no column shown as a check box.
CBroColInfo Check(LONG id, const wchar_t* expr, const wchar_t* caption, const wchar_t* header, bool shown) {
  // The width of 15 equals the cx and cy in kCheckBox, so headers are a few letters at most and
  // the caption carries the full wording.
  return Col({.id = id, .expr = expr, .caption = caption, .header = header, .kind = bftStatus, .width = 15,
              .format = brel_lpszStatusPodstawowy, .control = kCheckBox, .controlId = 46, .align = kCentre,
              .shown = shown, .flags = "0011"});
}

// A plain text column, shown.
CBroColInfo Text(LONG id, const wchar_t* expr, const wchar_t* caption, const wchar_t* header, LONG width,
                 const char* flags = "1111", bool shown = true) {
  return Col({.id = id, .expr = expr, .caption = caption, .header = header, .width = width, .shown = shown,
              .flags = flags});
}

// Fixes the settings that the grids here have in common. CBroListInfo is filled by position, so
// the arguments land apart from each other: option3 follows three fixed ones, and texts and the
// default colour are each written twice.
CBroListInfo List(LONG option1, LONG option2, LONG option3, LONG sort, LONG ascending, const wchar_t* title,
                  const wchar_t* texts, LONG frozen) {
  return CBroListInfo{option1, option2, 0, 0, 1, 1, 1, option3, 1, sort, ascending, 18, 18, 15, title,
                      kDefaultColour, kDefaultColour, texts, texts, 1, L"", frozen, nullptr, {0, 0, 0, 0, 0}};
}

// Number 0 and no joining column: the other tables of a grid are joined to this one directly or
// through another.
CBroTableInfo Main(const wchar_t* alias, const wchar_t* source, const wchar_t* key) {
  return CBroTableInfo{0, 0, 0, alias, source, key, nullptr, nullptr, 0, 0, nullptr};
}

// The flag block's three tables: the flag values of the row's object under
// the flag group, their user and their flag.
struct FlagTables {
  CBroTableInfo values, user, flag;
};
// Only the values table depends on the grid. Its key carries the flag group besides the column,
// and reads as a join condition after the main key and an equals sign: slp_Id = flw_IdObiektu AND
// flw_IdGrupyFlag = 42. The user and flag tables join on flw_ columns, so they hang on the values
// table and hold 1 in the third field, where that table holds 0.
FlagTables Flags(const wchar_t* key, const wchar_t* mainKey) {
  return {{1, 0, 0, L"FlagiWartosci", L"fl_Wartosc", key, mainKey, nullptr, 1, 0, nullptr},
          {3, 1, 1, L"FlagaUzytk", L"pd_Uzytkownik", L"uz_Id", L"flw_IdUzytkownika", nullptr, 1, 0, nullptr},
          {2, 1, 1, L"Flagi", L"fl__Flagi", L"flg_Id", L"flw_IdFlagi", nullptr, 1, 0, nullptr}};
}

// The flag block's seven columns, the visible ones numbered from first.
struct FlagColumns {
  CBroColInfo c[7];
};
// A caller passes the id after its own last one: 6 gives the ids 6 to 8, and 11 gives 11 to 13.
// Only the flag picture starts out shown. The table numbers are those set in Flags, 1 for the
// values, 2 for the flag and 3 for the user, and must change together with them.
FlagColumns FlagCols(LONG first) {
  return {{Col({.id = first, .expr = L"flg_Numer", .caption = L"FW", .kind = bftStatus, .width = 15,
                .format = brel_lpszFlagi, .control = brel_lpszFlagiExt, .controlId = 132, .align = kCentre,
                .shown = true, .flags = "1011", .table = 2}),
           Col({.id = first + 1, .expr = L"flw_CzasOstatniejZmiany", .caption = L"Data modyfikacji flagi",
                .kind = bftDate, .width = 60, .format = szFormatDateLongYearHourMinuteSec, .flags = "1011",
                .table = 1}),
           Col({.id = first + 2, .expr = L"uz_Identyfikator", .caption = L"Zmodyfikował flagę", .width = 60,
                .flags = "1011", .table = 3}),
           Key(0, L"flw_Komentarz", 1), Key(0, L"flw_IdFlagi", 1), Key(0, L"flg_Text", 2), Key(0, L"flg_Id", 2)}};
}

// Takes the array by reference so that its length comes from its type: a column added to an array
// is counted without a further edit, and a bare pointer does not compile.
template <size_t N>
constexpr int Count(const CBroColInfo (&)[N]) {
  return static_cast<int>(N);
}

// ---- The register ----

CBroColInfo AccountingStatus(LONG id, const wchar_t* expr, const wchar_t* caption, const wchar_t* header) {
  // The only column kind here with print texts of its own; the three accounting columns of the
  // register share them, as they share the format and the pictures.
  return Col({.id = id, .expr = expr, .caption = caption, .header = header, .kind = bftStatus, .width = 15,
              .format = brel_lpszStatusKsiegowyDok, .control = brel_lpszStatusKsiegowyIML, .controlId = 61,
              .align = kCentre, .shown = true, .print = brel_lpszStatusKsiegowyDokPrn});
}

CBroColInfo Date(LONG id, const wchar_t* expr, const wchar_t* caption, bool shown) {
  return Col({.id = id, .expr = expr, .caption = caption, .header = caption, .kind = bftDate, .width = 60,
              .format = szFormatDateLongYear, .shown = shown});
}

}  // namespace

// The register joins the category and the user who changed the pay date. The records are static
// because the returned grid only points at them, and C++ runs their first build once even with
// several threads.
const GridTables& LpEwidGrid() {
  static const CBroListInfo list = List(1, 0, 1, 8, 0, L"Listy płac", L"", 3);
  static const CBroTableInfo tables[] = {
      Main(L"LP", L"plb_ListaPlac", L"lp_Id"),
      {1, 1, 0, L"LPK", L"sl_Kategoria", L"kat_Id", L"lp_IdKategorii", nullptr, 1, 0, nullptr},
      {2, 1, 0, L"LPU", L"pd_Uzytkownik", L"uz_Id", L"lp_ZmianaDatyWyplatyKto", nullptr, 1, 0, nullptr}};
  // The S column is computed: 1 when at least one payout of the list has a status above 0, so
  // statuses 0, 0 and 2 give 1, and a list without payouts gives 0. Sorting by month uses the
  // number as second key, ascending in both directions. The income year falls back to the year of
  // lp_Miesiac when lp_RokPrzychodu is NULL. Ids 1 to 17 are all taken and do not follow the array
  // order; 13 stands sixth.
  static const CBroColInfo columns[] = {
      Key(1, L"lp_Id"),
      Col({.id = 2, .expr = L"lp_Zatwierdzona", .caption = L"Status zatwierdzenia listy płac", .header = L"Z",
           .kind = bftStatus, .width = 15, .format = brel_lpszStatusZatwListyPlac, .control = kCheckBox,
           .controlId = 46, .align = kCentre, .shown = true}),
      AccountingStatus(3, L"lp_StatusKsiegowyLP", L"Status księgowy listy płac", L"KL"),
      AccountingStatus(4, L"lp_StatusKsiegowySkladki", L"Status księgowy składek ZUS", L"KS"),
      AccountingStatus(5, L"lp_StatusKsiegowyZaliczki", L"Status księgowy zaliczki na podatek", L"KZ"),
      Col({.id = 13,
           .expr = L"CASE WHEN EXISTS (SELECT * FROM plb_Wyplata WHERE wyp_Status>0 AND wyp_IdListyPlac=lp_Id) "
                   L"THEN 1 ELSE 0 END AS S",
           .caption = L"Status", .header = L"S", .kind = bftStatus, .width = 20, .format = brel_lpszStatusWyplaty,
           .control = brel_lpszStatusWyplatyIML, .controlId = 30003, .align = kCentre, .shown = true, .flags = "0011",
           .role = 3, .asc = L"S", .alias = L"S"}),
      Text(11, L"lp_Tytul", L"Nazwa listy płac", L"Nazwa", 100),
      Text(6, L"lp_Numer", L"Numer listy płac", L"Numer", 60),
      Col({.id = 7, .expr = L"lp_Miesiac", .caption = L"Miesiąc wypłaty", .header = L"Miesiąc", .kind = bftDate,
           .width = 80, .format = szFormatDateMonthNameYear, .shown = true, .role = 3,
           .asc = L"lp_Miesiac,lp_Numer", .desc = L"lp_Miesiac DESC,lp_Numer"}),
      Date(8, L"lp_DataWyplaty", L"Data wypłaty", true),
      Date(9, L"lp_DataSkladek", L"Data przekazania składek", false),
      Date(10, L"lp_DataZaliczek", L"Data przekazania zaliczki", false),
      Col({.id = 12, .expr = L"kat_Nazwa", .caption = L"Kategoria listy płac", .header = L"Kategoria", .width = 60,
           .shown = true, .table = 1}),
      Date(14, L"lp_ZmianaDatyWyplatyData", L"Data zmiany daty wypłaty", false),
      Col({.id = 15, .expr = L"uz_Imie+' '+uz_Nazwisko", .caption = L"Użytkownik dokonujący zmiany daty wypłaty",
           .header = L"Użytkownik dokonujący zmiany daty wypłaty", .width = 60, .table = 2}),
      Col({.id = 16, .expr = L"lp_CzyPrzychodZaInnyRok", .caption = L"Przychód za inny rok", .kind = bftStatus,
           .width = 15, .format = brel_lpszStatusBoolTakNie, .control = kCheckBox, .controlId = 46, .align = kCentre}),
      Col({.id = 17, .expr = L"isnull(lp_RokPrzychodu, year(lp_Miesiac)) as RokPrzychodu",
           .caption = L"Rok przychodu", .header = L"Rok przychodu", .width = 60, .role = 3,
           .alias = L"RokPrzychodu"}),
  };
  // The table count is written by hand, unlike the column count, so a change to the tables array
  // has to be repeated here.
  static const GridTables grid{&list, columns, Count(columns), tables, 3, L"Ewidencja_list_plac"};
  return grid;
}

// Joins the flag block on flag group 42. The locals flags and f have to be declared before the
// arrays that copy from them, since the statics are initialised in order of declaration.
const GridTables& SzablonyLPGrid() {
  static const CBroListInfo list = List(0, 0, 0, 2, 1, L"Szablony list płac", L"", 3);
  static const FlagTables flags = Flags(L"flw_IdObiektu AND flw_IdGrupyFlag = 42", L"slp_Id");
  static const CBroTableInfo tables[] = {Main(L"SI", L"plb_SzablonLP", L"slp_Id"), flags.values, flags.user,
                                         flags.flag};
  static const FlagColumns f = FlagCols(6);
  static const CBroColInfo columns[] = {
      Key(1, L"slp_Id"),
      Text(2, L"slp_Nazwa", L"Nazwa definicji", L"Nazwa", 100, "0011"),
      Text(3, L"slp_Opis", L"Opis definicji", L"Opis", 100, "0011"),
      Text(4, L"slp_FormatNazwy", L"Format nazwy listy płac", L"Przykład nazwy", 100, "0011"),
      Text(5, L"slp_FormatNumeru", L"Format numeru listy płac", L"Przykład numeru", 100, "0011"),
      f.c[0], f.c[1], f.c[2], f.c[3], f.c[4], f.c[5], f.c[6],
  };
  static const GridTables grid{&list, columns, Count(columns), tables, 4, L"Pavenot.SzablonyLP"};
  return grid;
}

namespace {

// The pay-set templates' records, shared by the list and the selection list.
GridTables PaySetGrid(const wchar_t* name) {
  // These statics exist once however often the function is called, so both grids built from here
  // point at the same list, columns and tables. A change made for one shows in the other.
  static const CBroListInfo list = List(0, 0, 0, 4, 1, L"plb_SzablonZP", nullptr, 3);
  static const FlagTables flags = Flags(L"flw_IdObiektu AND flw_IdGrupyFlag = 41", L"zpl_Id");
  static const CBroTableInfo tables[] = {Main(L"SzablonyZP", L"plb_SzablonZP", L"zpl_Id"), flags.values, flags.user,
                                         flags.flag};
  static const FlagColumns f = FlagCols(11);
  static const CBroColInfo columns[] = {
      Key(1, L"zpl_Id"),
      Text(2, L"zpl_Nazwa", L"Nazwa zestawu", L"Nazwa", 150),
      Text(3, L"zpl_Opis", L"Opis", L"Opis", 150),
      Check(4, L"zpl_RozliczacECP", L"Wypłata główna - rozliczenie ewidencji czasu pracy", L"G", true),
      Check(5, L"zpl_RozliczacNadgodziny", L"Rozliczenie nadgodzin i godzin absencji do rozliczenia", L"NAdR", true),
      Check(6, L"zpl_RozliczacAkordy", L"Rozliczenie ewidencji akordów", L"EA", true),
      Check(7, L"zpl_RozliczacProwizje", L"Rozliczenie ewidencji prowizji", L"EP", true),
      Check(8, L"zpl_RozliczacNaliczeniaPotracenia", L"Rozliczenie ewidencji naliczeń i potrąceń", L"ENiP", true),
      Check(9, L"zpl_RozliczacPotraceniaKomornicze", L"Rozliczenie ewidencji potrąceń komorniczych", L"EPK", true),
      Check(10, L"zpl_UzupelniacDoMinimalnej", L"Uzupełnienie do płacy minimalnej", L"U", true),
      f.c[0], f.c[1], f.c[2], f.c[3], f.c[4], f.c[5], f.c[6],
  };
  // Returned by value and not kept static here: a static would hold on to the name of the first
  // caller.
  return GridTables{&list, columns, Count(columns), tables, 4, name};
}

}  // namespace

const GridTables& ZestawyPlacoweGrid() {
  static const GridTables grid = PaySetGrid(L"Pavento.SzablonZestawyPlacowe");
  return grid;
}

const GridTables& ZestawyLookupGrid() {
  static const GridTables grid = PaySetGrid(L"Zestawy płacowe");
  return grid;
}

// One source, vwPavUpZpLookup, supplies the contract, employee and template columns alike, so
// there is nothing to join. Only the set's name, the employee, the contract number and the
// main-payout check box start out shown.
const GridTables& UmowaZpLookupGrid() {
  static const CBroListInfo list = List(0, 1, 0, 4, 1, L"Lista zestawów płacowych", L"", 3);
  static const CBroTableInfo tables[] = {Main(L"Z", L"vwPavUpZpLookup", L"upz_Id")};
  static const CBroColInfo columns[] = {
      Key(1, L"upz_Id"),
      Text(2, L"upz_Nazwa", L"Nazwa zestawu", L"Nazwa", 100),
      Key(3, L"upz_IdSzablonuLP"),
      Text(4, L"Pracownik", L"Pracownik", L"Pracownik", 100),
      Text(5, L"up_Numer", L"Numer umowy o pracę", L"Umowa", 60),
      Text(6, L"DataOd", L"Umowa od", L"Umowa od", 60, "1111", false),
      Text(7, L"DataDo", L"Umowa do", L"Umowa do", 60, "1111", false),
      Text(8, L"slp_Nazwa", L"Nazwa definicji LP", L"Definicja LP", 100, "1111", false),
      Check(9, L"upz_RozliczacECP", L"Wypłata główna - rozliczenie ewidencji czasu pracy", L"G", true),
      Check(10, L"upz_RozliczacNadgodziny", L"Rozliczenie nadgodzin i godzin absencji do rozliczenia", L"NAdR",
            false),
      Check(11, L"upz_RozliczacAkordy", L"Roczliczenie ewidencji akordów", L"EA", false),
      Check(12, L"upz_RozliczacProwizje", L"Roczliczenie ewidencji prowizji", L"EP", false),
      Check(13, L"upz_RozliczacNaliczeniaPotracenia", L"Roczliczenie ewidencji naliczeń i potraceń", L"ENP", false),
      Check(14, L"upz_RozliczacPotraceniaKomornicze", L"Roczliczenie ewidencji potrąceń komorniczych", L"EPK",
            false),
      Key(15, L"up_Rodzaj"),
      Key(16, L"up_Id"),
      Key(17, L"pr_Id"),
      Check(18, L"upz_UzupelniacDoMinimalnej", L"Uzupełnienie do płacy minimalnej", L"U", false),
  };
  static const GridTables grid{&list, columns, Count(columns), tables, 1, L"Lista_zestawow_placowych_z_umow"};
  return grid;
}

// Every column has id 0 here. Only Skladnik is shown; the three keys before it are loaded with the
// row but stay hidden.
const GridTables& SzablonZPSkladnikiGrid() {
  static const CBroListInfo list = List(1, 0, 0, 4, 1, L"Skladniki", nullptr, 1);
  static const CBroTableInfo tables[] = {Main(L"Skladniki", L"plb_Skladnik", L"szsk_Id")};
  static const CBroColInfo columns[] = {
      Key(0, L"szsk_Id"),
      Key(0, L"szsk_IdSzablonu"),
      Key(0, L"szsk_IdSkladnika"),
      Col({.id = 0, .expr = L"Skladnik", .caption = L"Nazwa", .width = 200, .shown = true, .flags = "0011",
           .role = 4}),
  };
  static const GridTables grid{&list, columns, Count(columns), tables, 1, nullptr};
  return grid;
}

// ---- The payout-generation wizard ----

namespace {

CBroListInfo WizardList(LONG sort, const wchar_t* title, LONG frozen) {
  return List(1, 1, 0, sort, 1, title, nullptr, frozen);
}

CBroColInfo WizardStatus(LONG id, const wchar_t* caption) {
  return Col({.id = id, .expr = L"Status", .caption = caption, .header = L"S", .kind = bftStatus, .width = 15,
              .format = brel_lpszStatusZpWypgen13, .control = brel_lpszStatusZpWypgen13IML, .controlId = 30009,
              .align = kCentre, .shown = true});
}

CBroColInfo PlusMinus(LONG id, const wchar_t* expr, const wchar_t* caption, const wchar_t* header, bool shown) {
  return Col({.id = id, .expr = expr, .caption = caption, .header = header, .kind = bftBool, .width = 20,
              .format = brel_lpszStatusBoolPlusMinus, .align = kCentre, .shown = shown});
}

}  // namespace

const GridTables& WyplatyGenSkladnikiGrid() {
  static const CBroListInfo list = WizardList(3, L"Skladniki", 1);
  static const CBroTableInfo tables[] = {Main(L"S", L"S", L"Id")};
  static const CBroColInfo columns[] = {Key(1, L"Id"), Text(3, L"Skladnik", L"Składnik", L"Składnik", 150)};
  static const GridTables grid{&list, columns, Count(columns), tables, 1, L"Składniki płacowe"};
  return grid;
}

// Status and Wartosc carry "1010" and are the only columns in these grids with the read-only
// character off. Two hidden keys tie a row to its contract and component; the table's key Id is
// not among the columns.
const GridTables& WyplatyGenSpWartosciGrid() {
  static const CBroListInfo list = WizardList(3, L"UpSp", 3);
  static const CBroTableInfo tables[] = {Main(L"UpSp", L"UpSp", L"Id")};
  static const CBroColInfo columns[] = {
      Key(1, L"IdUmowy"),
      Key(2, L"IdSkladnika"),
      Text(3, L"Zatrudnienie", L"Zatrudnienie", L"Zatrudnienie", 200),
      Text(5, L"Skladnik", L"Składnik", L"Składnik", 150),
      Text(6, L"Status", L"Status", L"Status", 100, "1010"),
      Col({.id = 7, .expr = L"Wartosc", .caption = L"Wartość", .header = L"Wartość", .kind = bftCurrency,
           .width = 50, .format = szFormatCy2Dec, .align = kRight, .shown = true, .flags = "1010"}),
  };
  static const GridTables grid{&list, columns, Count(columns), tables, 1, L"CWyplatyGen_PpSpWartosci"};
  return grid;
}

// Wybrany shows the choice but is read-only by its flags "0011". There is no config name, as in
// SzablonZPSkladnikiGrid.
const GridTables& WyplatyGenSzablonyLPGrid() {
  static const CBroListInfo list = WizardList(3, L"SzablonyLP", 2);
  static const CBroTableInfo tables[] = {Main(L"S", L"SzLP", L"Id")};
  static const CBroColInfo columns[] = {
      Key(1, L"Id"),
      Col({.id = 2, .expr = L"Wybrany", .caption = L"Wybrany", .header = L"Wybrany", .kind = bftBool, .width = 30,
           .format = szFormatBoolYesNo, .align = kCentre, .shown = true, .flags = "0011"}),
      Text(3, L"Nazwa", L"Definicja LP", L"Definicja LP", 200),
      Text(6, L"Opis", L"Opis LP", L"Opis LP", 200),
      Text(7, L"Kategoria", L"Kategoria LP", L"Kategoria LP", 200),
  };
  static const GridTables grid{&list, columns, Count(columns), tables, 1, nullptr};
  return grid;
}

const GridTables& WyplatyGenUmowyGrid() {
  static const CBroListInfo list = WizardList(5, L"UmowyOP", 4);
  static const CBroTableInfo tables[] = {Main(L"U", L"U", L"Id")};
  static const CBroColInfo columns[] = {
      Key(1, L"Id"),
      WizardStatus(2, L"Status"),
      Text(3, L"Umowa", L"Umowa", L"Umowa", 150, "1111", false),
      Text(4, L"Pracownik", L"Pracownik", L"Pracownik", 150, "1111", false),
      Text(5, L"Zatrudnienie", L"Zatrudnienie", L"Zatrudnienie", 200),
  };
  static const GridTables grid{&list, columns, Count(columns), tables, 1, L"CWyplatyGen_PpUP"};
  return grid;
}

// The hidden IdUmowy links a pay set to its contract. Of the six plus/minus columns only ECP
// starts out shown.
const GridTables& WyplatyGenZestawyGrid() {
  static const CBroListInfo list = WizardList(7, L"ZP", 5);
  static const CBroTableInfo tables[] = {Main(L"Z", L"ZP", L"Id")};
  static const CBroColInfo columns[] = {
      Key(1, L"Id"),
      Key(3, L"IdUmowy"),
      WizardStatus(5, L"Status wypłaty"),
      Text(7, L"Zatrudnienie", L"Zatrudnienie", L"Zatrudnienie", 200),
      Text(8, L"Zestaw", L"Wypłata", L"Definicja wypłaty", 100),
      PlusMinus(9, L"ECP", L"Wypłata główna", L"Główna", true),
      PlusMinus(10, L"GDR", L"Rozlicza godziny do rozliczenia", L"NAdR", false),
      PlusMinus(11, L"EA", L"Rozlicza ewidencję akordów", L"EA", false),
      PlusMinus(12, L"EP", L"Rozlicza ewidencję prowizji", L"EP", false),
      PlusMinus(13, L"ENP", L"Rozlicza ewidencję naliczeń i potraceń", L"ENiP", false),
      PlusMinus(14, L"U", L"Uzupełnia do płacy minimalnej", L"U", false),
  };
  static const GridTables grid{&list, columns, Count(columns), tables, 1, L"CWyplatyGen_PpZP1"};
  return grid;
}

// The only grid here without a Key column: its rows hold a description and a result, with no id to
// lead back to a record. The sort value 0 matches no column id.
const GridTables& WyplatyGenRaportGrid() {
  static const CBroListInfo list = WizardList(0, L"Zapisy", 1);
  static const CBroTableInfo tables[] = {Main(L"S", L"WGR", L"")};
  static const CBroColInfo columns[] = {Text(2, L"Opis", L"Opis", L"Opis", 200),
                                        Text(3, L"Wynik", L"Wynik", L"Wynik", 200)};
  static const GridTables grid{&list, columns, Count(columns), tables, 1, L"Raport z generowania wypłat"};
  return grid;
}

// Passes the grid's pointers on without copying, which works because the records behind them are
// static. configName may be null, as two of the grids leave it, and the container's HRESULT goes
// back unchanged.
HRESULT ConfigureGrid(CBaseCnt& container, const GridTables& grid, IUnknown* instance) {
  return container.SetConfig(grid.list, grid.columns, grid.columnCount, grid.tables, grid.tableCount, instance,
                             grid.configName);
}

}  // namespace payroll::lists
