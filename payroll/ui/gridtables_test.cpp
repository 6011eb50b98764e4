#include "payroll/ui/gridtables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/instance_testdb.h"
#include "payroll/lists/grids.h"
#include "platform/db/ado.h"
#include "varimo/grid_cnt.h"
#include "varimo/grid_format.h"
#include "varimo/gridrows_testing.h"

namespace payroll::ui {
namespace {

using com::Variant;

std::set<LONG> ShownIds(const CBroColInfo* columns, int count) {
  std::set<LONG> out;
  for (int i = 0; i < count; ++i)
    if (columns[i].bShown) out.insert(columns[i].nColumnId);
  return out;
}

std::wstring Flags(const CBroColInfo& c) {
  return std::to_wstring(c.nFlag0) + std::to_wstring(c.nFlag1) + std::to_wstring(c.bAvailable) +
         std::to_wstring(c.nFlag3) + std::to_wstring(c.bReadOnly);
}

std::vector<LONG> ListFields(const CBroListInfo& l) {
  return {l.nOption0, l.nOption1, l.nOption2, l.nOption3, l.nOption4,      l.nOption5,     l.nOption6,
          l.nOption7, l.nOption8, l.nSortColumn, l.nSortAscending, l.nRowHeight, l.nHeaderHeight, l.nRowHeaderWidth,
          l.nOption19, l.nFrozenColumns};
}

// The three static grids of the pay-component and template windows, as data.
TEST(StaticGridTables, DefinitionsComponentsAndTemplates) {
  // The value definitions: ten columns of one source "D", three shown.
  const varimo::StaticGrid& d = ComponentDefinitionColumns();
  ASSERT_EQ(d.columnCount, 10);
  ASSERT_EQ(d.tableCount, 1);
  EXPECT_STREQ(d.tables[0].lpszAlias, L"D");
  EXPECT_STREQ(d.tables[0].lpszSource, L"D");
  EXPECT_STREQ(d.tables[0].lpszKey, L"spd_Id");
  EXPECT_EQ(ListFields(*d.list), (std::vector<LONG>{1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 18, 18, 15, 1, 1}));
  EXPECT_STREQ(d.list->lpszTitle, L"SP");
  EXPECT_EQ(d.list->lpszText1, nullptr);
  EXPECT_EQ(ShownIds(d.columns, d.columnCount), (std::set<LONG>{5, 6, 9}));
  for (int i = 0; i < 10; ++i) {
    const CBroColInfo& c = d.columns[i];
    EXPECT_EQ(c.nColumnId, i + 1);
    EXPECT_EQ(Flags(c), c.bShown ? L"11100" : L"10001") << c.lpszExpression;
    EXPECT_EQ(c.nRole, c.bShown ? 0 : 4);
    if (!c.bShown) EXPECT_STREQ(c.lpszCaption, c.lpszExpression);
  }
  EXPECT_STREQ(d.columns[8].lpszCaption, L"Wartość");
  EXPECT_EQ(d.columns[8].nAlign, 2);
  EXPECT_EQ(d.columns[4].lpszFormat, szFormatDateLongYear);

  // The pay-components list: 20 main, 4 flag auxiliaries, 61 custom fields;
  // 14 shown; flag group 40; custom fields of object type -149.
  const varimo::StaticGrid& p = PayComponentListColumns();
  ASSERT_EQ(p.columnCount, 85);
  ASSERT_EQ(p.tableCount, 5);
  EXPECT_EQ(ShownIds(p.columns, p.columnCount),
            (std::set<LONG>{2, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18}));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(p.columns[i].nColumnId, i + 1);
  for (int i = 20; i < 24; ++i) EXPECT_EQ(p.columns[i].nRole, 4);
  for (int i = 24; i < 85; ++i) {
    EXPECT_EQ(p.columns[i].nTableId, 8);
    EXPECT_EQ(p.columns[i].nRole, 1);
  }
  EXPECT_EQ(p.columns[24].nColumnId, 500);
  EXPECT_EQ(p.columns[84].nColumnId, 710);
  EXPECT_EQ(p.columns[84].nAlign, 1);
  EXPECT_EQ(p.columns[84].nAlign2, 0);
  EXPECT_EQ(p.columns[24 + 11].nFlag3, 1);  // pwd_Liczba01
  EXPECT_EQ(p.columns[24 + 1].nFlag3, 0);   // pwd_Tekst01
  EXPECT_EQ(p.columns[2].lpszOrderAsc, brel_lpszEnumSPTypySortowanie);
  EXPECT_EQ(p.columns[1].nControlId, 66);
  EXPECT_EQ(p.columns[5].nControlId, 30001);
  EXPECT_EQ(Flags(p.columns[17]), L"10101");
  EXPECT_EQ(p.columns[17].nTableId, 6);
  EXPECT_EQ(p.columns[18].nTableId, 5);
  EXPECT_EQ(p.columns[19].nTableId, 7);
  const LONG ids[] = {0, 5, 7, 6, 8};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p.tables[i].nId, ids[i]);
  EXPECT_STREQ(p.tables[1].lpszKey, L"flw_IdObiektu AND flw_IdGrupyFlag = 40");
  EXPECT_EQ(p.tables[2].nParentId, 5);
  EXPECT_STREQ(p.tables[4].lpszCustomCondition, L"pwd_TypObiektu = -149");
  EXPECT_EQ(ListFields(*p.list), (std::vector<LONG>{0, 0, 0, 0, 1, 1, 1, 0, 1, 4, 1, 18, 18, 15, 1, 15}));
  EXPECT_STREQ(p.list->lpszTitle, L"Słownik składników płacowych");

  // The templates list: 12 columns, 4 tables, flag group 42.
  const auto& t = payroll::lists::SzablonyLPGrid();
  ASSERT_EQ(t.columnCount, 12);
  ASSERT_EQ(t.tableCount, 4);
  EXPECT_STREQ(t.tables[0].lpszSource, L"plb_SzablonLP");
  EXPECT_STREQ(t.tables[1].lpszKey, L"flw_IdObiektu AND flw_IdGrupyFlag = 42");
  EXPECT_EQ(ShownIds(t.columns, t.columnCount), (std::set<LONG>{2, 3, 4, 5, 6}));
  EXPECT_EQ(ListFields(*t.list), (std::vector<LONG>{0, 0, 0, 0, 1, 1, 1, 0, 1, 2, 1, 18, 18, 15, 1, 3}));
  EXPECT_STREQ(t.list->lpszTitle, L"Szablony list płac");
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(t.columns[i].nFlag1, 0);
    EXPECT_EQ(t.columns[i].bReadOnly, 1);
  }
  EXPECT_EQ(Flags(t.columns[1]), L"00101");
  EXPECT_EQ(Flags(t.columns[5]), L"10101");
}

// The pay-components list read through the container: only flag group 40's
// values and object type -149's custom data, and the type column ordered by
// its sort keys.
TEST(StaticGridTables, PayComponentListQuery) {
  host::testing::TestDatabase db;
  com::ComPtr<db::Connection> c = db.connect();
  auto exec = [&](const wchar_t* sql) { c->Execute(sql, nullptr, db::adExecuteNoRecords); };
  exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_Typ, sp_Aktywny) VALUES (901, N'A zwykły', 0, 1), "
       L"(902, N'B zasiłek', 1, 1), (903, N'C dwanaście', 12, 0)");
  exec(L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (61, 40, 3, N'Sprawdzić')");
  exec(L"INSERT INTO fl_Wartosc (flw_Id, flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, "
       L"flw_CzasOstatniejZmiany) VALUES (71, 40, 504, 901, 61, '20250101'), (72, 3, 509, 902, 61, '20250101')");
  exec(L"INSERT INTO pw_Dane (pwd_Id, pwd_TypObiektu, pwd_IdObiektu, pwd_Tekst01) VALUES (81, -149, 901, N'tak'), "
       L"(82, -23, 902, N'nie')");
  const varimo::StaticGrid& p = PayComponentListColumns();
  CListCnt cnt;
  cnt.SetConnection(c.get(), 0);
  ASSERT_EQ(cnt.SetConfig(p.list, p.columns, p.columnCount, p.tables, p.tableCount, nullptr, nullptr), S_OK);
  cnt.SetUserWhere(L"sp_Id > 900");
  ASSERT_EQ(cnt.Refresh(), S_OK) << cnt.GetSql();
  CBaseGrid* grid = cnt.GetGrid();
  auto order = [&] { return varimo::testing::RowIds(grid); };
  // First by name; by type in the order of the type's keys: 0 "00", 12 "01", 1 "05".
  EXPECT_EQ(order(), (std::vector<LONG>{901, 902, 903}));
  ASSERT_EQ(cnt.SortByColumn(3, true), S_OK) << cnt.GetSql();
  EXPECT_EQ(order(), (std::vector<LONG>{901, 903, 902}));
  ASSERT_EQ(cnt.SortByColumn(3, false), S_OK);
  EXPECT_EQ(order(), (std::vector<LONG>{902, 903, 901}));
  auto value = [&](LONG id, const wchar_t* field) {
    Variant v;
    EXPECT_TRUE(grid->GetValueFromRow(grid->FindRow(Variant(int32_t{id})), field, &v));
    return v;
  };
  EXPECT_EQ(value(901, L"flg_Numer").to_long(), 3);
  EXPECT_EQ(value(902, L"flg_Numer").vt, VT_NULL);
  EXPECT_EQ(value(901, L"pwd_Tekst01").to_wstring(), L"tak");
  EXPECT_EQ(value(902, L"pwd_Tekst01").vt, VT_NULL);
  // A custom field can be shown; a key column cannot.
  EXPECT_EQ(cnt.ShowColumn(501, true), S_OK);
  EXPECT_EQ(cnt.ShowColumn(1, true), E_ACCESSDENIED);
}

}  // namespace
}  // namespace payroll::ui
