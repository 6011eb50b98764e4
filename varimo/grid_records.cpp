/*
 * Turns short column rows into the full records a grid is configured with, and appends two
 * ready-made blocks, the flag columns and the custom fields. Both blocks go through
 * MakeColumnRecord, so defaults are set in one place. The records keep pointers to the texts,
 * which must therefore outlive them.
 */
#include "varimo/grid_records.h"

#include <string>

#include "varimo/grid_format.h"

namespace varimo {

namespace {
constexpr COLORREF kRecordColour = 0xFF000000;
}  // namespace

CBroColInfo MakeColumnRecord(const ColumnRow& row) {
  CBroColInfo c{};
  LONG* flags[] = {&c.nFlag0, &c.nFlag1, &c.bAvailable, &c.nFlag3, &c.bReadOnly};
  // Stops at the end of the text, so a shorter one leaves the remaining flags 0. "10101" sets
  // nFlag0, bAvailable and bReadOnly.
  for (int i = 0; i < 5 && row.flags[i]; ++i) *flags[i] = row.flags[i] == '1';
  c.nRole = row.role;
  c.nKind = row.kind;
  c.lpszExpression = row.name;
  c.lpszCaption = row.title;
  c.lpszOrderAsc = row.sortTexts;
  c.lpszOrderDesc = row.orderDesc;
  c.bHasAlias = row.alias != nullptr;
  c.lpszAlias = row.alias;
  c.nWidth = row.width;
  c.lpszFormat = row.format;
  c.lpszControl = row.picture;
  c.nControlId = row.pictureNo;
  c.nOption17 = 1;
  c.nAlign = row.align;
  // A negative align2 means the row gave none, and the first alignment is used for both.
  c.nAlign2 = row.align2 < 0 ? row.align : row.align2;
  c.bSum = row.sum;
  c.bShown = row.shown;
  c.lpszHeader = row.header;
  for (COLORREF& clr : c.clrColors) clr = kRecordColour;
  c.lpszPrintTable = row.print;
  c.nTableId = row.table;
  c.nColumnId = row.id;
  return c;
}

void AppendFlagColumnRecords(std::vector<CBroColInfo>& out, LONG first, FlagTableIds t) {
  // The array may go out of scope after the call, because the records point to constants and not
  // to the rows.
  const ColumnRow rows[] = {
      {.id = first, .name = L"flg_Numer", .title = L"FW", .kind = bftStatus, .width = 15, .format = brel_lpszFlagi,
       .picture = brel_lpszFlagiExt, .pictureNo = 132, .align = 1, .shown = true, .table = t.flags, .flags = "10101"},
      {.id = first + 1, .name = L"flw_CzasOstatniejZmiany", .title = L"Data modyfikacji flagi", .kind = bftDate,
       .width = 60, .format = szFormatDateLongYearHourMinuteSec, .table = t.values, .flags = "10101"},
      {.id = first + 2, .name = L"uz_Identyfikator", .title = L"Zmodyfikował flagę", .width = 60, .table = t.user,
       .flags = "10101"},
      {.id = 0, .name = L"flw_Komentarz", .title = L"flw_Komentarz", .table = t.values, .role = 4, .flags = "10001"},
      {.id = 0, .name = L"flw_IdFlagi", .title = L"flw_IdFlagi", .table = t.values, .role = 4, .flags = "10001"},
      {.id = 0, .name = L"flg_Text", .title = L"flg_Text", .table = t.flags, .role = 4, .flags = "10001"},
      {.id = 0, .name = L"flg_Id", .title = L"flg_Id", .table = t.flags, .role = 4, .flags = "10001"},
  };
  for (const ColumnRow& r : rows) out.push_back(MakeColumnRecord(r));
}

void AppendCustomFieldRecords(std::vector<CBroColInfo>& out, LONG table, LONG flagAlign2) {
  // Static because the records point into these strings; the list is built once and must not
  // change afterwards.
  static const std::vector<std::wstring> names = [] {
    std::vector<std::wstring> n{L"pwd_TypObiektu"};
    for (const wchar_t* family : {L"pwd_Tekst", L"pwd_Liczba", L"pwd_Data", L"pwd_Kwota", L"pwd_Fk", L"pwd_Flaga"})
      for (int i = 1; i <= 10; ++i) n.push_back(family + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i));
    return n;
  }();
  // Ids follow the order of names, so a name inserted in between shifts the ones after it up to
  // the next fixed start. pwd_Flaga01 jumps to 701, which makes pwd_Flaga10 710.
  LONG id = 500;
  for (const std::wstring& name : names) {
    ColumnRow r{.id = 0, .name = name.c_str(), .title = L"", .width = 50, .table = table, .role = 1, .flags = "01001"};
    if (name.starts_with(L"pwd_Liczba")) r.flags = "01011";
    // The comma keeps both assignments under the if.
    if (name.starts_with(L"pwd_Data")) r.kind = bftDate, r.format = L"%Y-%m-%d";
    if (name.starts_with(L"pwd_Kwota")) r.kind = bftCurrency, r.format = szFormatCy2Dec, r.flags = "01011";
    if (name.starts_with(L"pwd_Fk")) r.kind = bftCustomRef;
    if (name == L"pwd_Fk01") id = 541;
    if (name == L"pwd_Flaga01") id = 701;
    if (name.starts_with(L"pwd_Flaga"))
      r.kind = bftStatus, r.format = L" \nFałsz\nPrawda", r.picture = L"cx=15\ncy=15\nval=2\n0\n1", r.pictureNo = 159,
      r.align = 1, r.align2 = flagAlign2;
    r.id = id++;
    out.push_back(MakeColumnRecord(r));
  }
}

}  // namespace varimo
