/*
 * Defines the columns, tables and list options of the bills grid, the contract kind texts and the
 * constants shared by the bill code. BillRows describes the columns through one small builder per
 * sort of column; BillsListGrid turns those rows into container records, appends the flag and
 * custom field columns and ties them to the list and table records. Columns refer to their table
 * by id, so the ids in kBillTables and in the column calls must agree. The grid and the constants
 * are built on the first call and returned by const reference, so later callers get the same
 * objects.
 */
#include "payroll/bills/listdata.h"

#include <vector>

#include "varimo/grid_format.h"

namespace payroll::bills {

namespace {

using varimo::ColumnRow;

constexpr COLORREF kBillColour = 0xFF000000;
const wchar_t* const kBillCheck = L"cx=15\ncy=15\nval=0\n1";
// The kinds of contract as the kind column shows them: 1 a contract for
// specific work, 2 a mandate, 3 a management contract.
const wchar_t* const kBillContractKinds = L"E1\to dzieło\n2\tzlecenie\n3\tkontrakt\n";

const CBroListInfo kBillList{1, 0, 0, 0, 1, 1, 1, 1, 1, 3, 1, 18, 18, 15, L"Ewidencja akordów",
                         kBillColour, kBillColour, L"", L"", 1, L"", 14, L"", {1, 1, 0, 0, 0}};

// The first number of a row is the table id and the third its parent, so the user (3) and the flag
// (2) hang on the flag values (1); the order of the rows is not the order of the ids. The key of
// the flag values carries the group test with it, which keeps a flag set in another group on the
// same object id away from the bill. The literals 3 and -23 equal kBillFlagGroup and
// kBillCustomFieldType and have to change with them.
const CBroTableInfo kBillTables[] = {
    {0, 0, 0, L"RUCP", L"vwPavRachunkiDoUmowCP", L"IDENT", L"", L"", 0, 0, L""},
    {1, 0, 0, L"FlagiWartosci", L"fl_Wartosc", L"flw_IdObiektu AND flw_IdGrupyFlag = 3", L"IDENT", L"", 1, 0, L""},
    {3, 1, 1, L"FlagaUzytk", L"pd_Uzytkownik", L"uz_Id", L"flw_IdUzytkownika", L"", 1, 0, L""},
    {2, 1, 1, L"Flagi", L"fl__Flagi", L"flg_Id", L"flw_IdFlagi", L"", 1, 0, L""},
    {4, 2, 0, L"PwDane", L"pw_Dane", L"pwd_Id", L"pwd_IdObiektu", L"", 0, 0, L"pwd_TypObiektu = -23"},
};

// The five digits of flags end up in nFlag0, nFlag1, bAvailable, nFlag3 and bReadOnly, in that
// order: "10001" sets the first and the last and leaves bAvailable at 0.
ColumnRow BillTechnical(LONG id, const wchar_t* name, LONG table) {
  return {.id = id, .name = name, .title = name, .table = table, .role = 4, .flags = "10001"};
}
ColumnRow BillPicture(LONG id, const wchar_t* name, const wchar_t* title, const wchar_t* header, const wchar_t* texts,
                  const wchar_t* picture, LONG pictureNo, const char* flags, bool shown = false) {
  return {.id = id, .name = name, .title = title, .header = header, .kind = bftStatus, .width = 15, .format = texts,
          .picture = picture, .pictureNo = pictureNo, .align = 1, .shown = shown, .flags = flags};
}
ColumnRow BillStatus(LONG id, const wchar_t* name, const wchar_t* title, const wchar_t* header) {
  // Starts from a picture column and adds only the separate text table for printing, so a change
  // to BillPicture reaches the three accounting status columns too.
  ColumnRow r = BillPicture(id, name, title, header, brel_lpszStatusKsiegowyDok, brel_lpszStatusKsiegowyIML, 61, "00101");
  r.print = brel_lpszStatusKsiegowyDokPrn;
  return r;
}
ColumnRow BillText(LONG id, const wchar_t* name, const wchar_t* title, const wchar_t* header, LONG width, bool shown) {
  return {.id = id, .name = name, .title = title, .header = header, .width = width, .shown = shown};
}
ColumnRow BillDate(LONG id, const wchar_t* name, const wchar_t* title, const wchar_t* header, bool shown) {
  return {.id = id, .name = name, .title = title, .header = header, .kind = bftDate, .width = 40,
          .format = szFormatDateLongYear, .shown = shown};
}
// Pass sum as false for a value that must not be added up, such as the tax percent: three bills at
// 12 would otherwise total 36.
ColumnRow BillAmount(LONG id, const wchar_t* name, const wchar_t* title, const wchar_t* header, LONG width, bool sum,
                 bool shown = false) {
  return {.id = id, .name = name, .title = title, .header = header, .kind = bftCurrency, .width = width,
          .format = szFormatCy2Dec, .align = 2, .sum = sum, .shown = shown};
}
// The cell value stays the number from the view; texts only decides how it is displayed, so
// filters and readers of the grid still work with the code.
ColumnRow BillListColumn(LONG id, const wchar_t* name, const wchar_t* title, const wchar_t* texts) {
  return {.id = id, .name = name, .title = title, .kind = bftEnum, .width = 50, .format = texts};
}

const std::vector<ColumnRow>& BillRows() {
  // The ids run from 1 to 37 without a gap and in row order. The appended flag columns continue at
  // 38, so a new row here also moves that start and every id the tests name after it.
  static const std::vector<ColumnRow> rows = {
      BillTechnical(1, L"IDENT", 0),
      BillPicture(2, L"ZATWIERDZONY", L"Status zatwierdzenia rachunku", L"Z", brel_lpszStatusZatwRachunku, kBillCheck, 46,
              "00101", true),
      BillStatus(3, L"STATUS_RACH", L"Status księgowy rachunku", L"KR"),
      BillStatus(4, L"STATUS_SKLADKI", L"Status księgowy składek ZUS", L"KS"),
      BillStatus(5, L"STATUS_ZALICZKI", L"Status księgowy zaliczki na podatek", L"KZ"),
      BillPicture(6, L"ru_BylPrzelew", L"Status wygenerowania operacji bankowej", L"B", brel_lpszStatusBoolNieTak, kBillCheck,
              46, "11101"),
      BillPicture(7, L"ru_BylKW", L"Status wygenerowania dokumentu kasowego", L"KW", brel_lpszStatusBoolNieTak, kBillCheck, 46,
              "11101"),
      BillPicture(8, L"ru_BylWydruk", L"Status wydrukowania przelewu", L"P", brel_lpszStatusBoolNieTak, kBillCheck, 46,
              "11101"),
      BillPicture(9, L"ru_Ryczalt", L"Rachunek ryczałtowy", L"R", brel_lpszStatusBoolNieTak, kBillCheck, 46, "11101"),
      BillText(10, L"PRACOWNIK", L"Pracownik", nullptr, 100, true),
      BillDate(11, L"DATA", L"Data rachunku", L"Data rachunku", true),
      BillText(12, L"NUMER", L"Numer rachunku", L"Numer", 40, true),
      BillAmount(13, L"WARTOSC", L"Wartość", nullptr, 40, true, true),
      BillAmount(14, L"BRUTTO_DUZE", L"Brutto duże", nullptr, 40, true),
      BillAmount(15, L"NETTO", L"Netto", nullptr, 40, true),
      BillAmount(16, L"DO_WYPLATY", L"Do wypłaty", nullptr, 40, true, true),
      BillAmount(17, L"ZUS_PRACOWNIK", L"ZUS od pracownika", nullptr, 40, true),
      BillAmount(18, L"ZUS_PRACODAWCA", L"ZUS pracodawcy", nullptr, 40, true),
      BillAmount(19, L"ru_PodatekProcent", L"Procent podatku", L"Podatek", 40, false),
      BillAmount(20, L"ZALICZKA_PODATEK", L"Zaliczka na podatek", L"Zaliczka", 40, true),
      BillAmount(21, L"ZDROWOTNE", L"Ubezpieczenie zdrowotne (razem)", L"Zdrowotne", 40, true),
      BillText(22, L"NUMER_UMOWY", L"Numer umowy", L"Umowa", 40, true),
      BillListColumn(23, L"RODZAJ_UMOWY", L"Rodzaj", kBillContractKinds),
      BillListColumn(24, L"NA_CZAS", L"Na czas", L"E1\tnieokreślony\n2\tokreślony\n"),
      BillDate(25, L"DATA_OD", L"Data rozpoczęcia", nullptr, true),
      BillDate(26, L"DATA_DO", L"Data zakończenia", nullptr, true),
      BillDate(27, L"DATA_ROZWIAZANIA", L"Data rozwiązania", nullptr, false),
      BillTechnical(28, L"pr_Id", 0),
      BillText(29, L"KATEGORIA_NAZWA", L"Kategoria", nullptr, 50, false),
      BillText(30, L"NIP", L"NIP", nullptr, 35, false),
      BillText(31, L"PESEL", L"PESEL", nullptr, 35, false),
      BillAmount(32, L"PODSTAWA_OPODATKOWANIA", L"Podstawa do opodatkowania", L"Podst. do opod.", 100, true),
      BillAmount(33, L"PODSTAWA_EMER_RENT", L"Podstawa wymiaru emerytalno-rentowego", L"Podst. wym. em-re.", 100, true),
      BillText(34, L"ru_RokPrzychodu", L"Rok przychodu", nullptr, 35, false),
      BillAmount(35, L"PPKSuma", L"PPK razem", L"PPK razem", 100, true),
      BillAmount(36, L"PPKPracownik", L"PPK pracownika", L"PPK pracownika", 100, true),
      BillAmount(37, L"PPKPracodawca", L"PPK pracodawcy", L"PPK pracodawcy", 100, true),
  };
  return rows;
}

}  // namespace

const varimo::StaticGrid& BillsListGrid() {
  static const std::vector<CBroColInfo> columns = [] {
    std::vector<CBroColInfo> out;
    for (const ColumnRow& r : BillRows()) out.push_back(varimo::MakeColumnRecord(r));
    // The ids 1, 2 and 3 are those of kBillTables. Three numbered columns, 38 to 40, and four
    // technical ones with id 0 are added here, which brings 37 rows to 44 records; the 61 custom
    // fields of table 4 then make 105.
    varimo::AppendFlagColumnRecords(out, 38, {.values = 1, .flags = 2, .user = 3});
    varimo::AppendCustomFieldRecords(out, 4, 1);
    return out;
  }();
  // The grid keeps a bare pointer into columns, so that vector has to be static and must not grow
  // after this point. The table count 5 is written by hand and has to follow kBillTables.
  static const varimo::StaticGrid grid{&kBillList,  columns.data(), static_cast<int>(columns.size()),
                                       kBillTables, 5,              kBillsGridConfigName};
  return grid;
}

std::wstring ContractKindText(LONG kind) {
  static const varimo::ValueTextTable texts(kBillContractKinds);
  // A kind without a text falls back to its digits: 2 gives "zlecenie", 9 gives "9".
  if (auto t = texts.Text(kind)) return *t;
  return std::to_wstring(kind);
}

const BillConstants& Constants() {
  // The four values fill the first members in the order of their declaration; the dates keep the
  // defaults written in the struct.
  static const BillConstants constants{com::Variant::null(), com::Variant(true), com::Variant(false),
                                       com::Variant(CY{0})};
  return constants;
}

}  // namespace payroll::bills
