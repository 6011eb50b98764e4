// The system's own SQL texts over the base library's tables run on the schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/db/db_testing.h"
#include "schema/database.h"

namespace {

using db::testing::column_ints;
using db::testing::hr_of;
using db::testing::S;

// A printf text of the system filled with integers, as its callers fill it.
std::wstring fill(const wchar_t* format, long a, long b = 0) {
  wchar_t buf[1024];
  std::swprintf(buf, 1024, format, a, b);
  return buf;
}

com::Variant bytes_value(const std::vector<uint8_t>& bytes) {
  com::Variant v;
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  void* data = nullptr;
  SafeArrayAccessData(v.parray, &data);
  std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
  SafeArrayUnaccessData(v.parray);
  return v;
}

std::vector<uint8_t> bytes_of(const com::Variant& v) {
  if (v.vt != (VT_ARRAY | VT_UI1)) return {};
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(v.parray, 1, &lo);
  SafeArrayGetUBound(v.parray, 1, &hi);
  void* data = nullptr;
  SafeArrayAccessData(v.parray, &data);
  std::vector<uint8_t> out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + (hi - lo + 1));
  SafeArrayUnaccessData(v.parray);
  return out;
}

class PartsSqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schema::apply(*conn, schema::builtin_files());
    for (const wchar_t* sql : {
             L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa) VALUES (10, 10, N'Szablony list płac')",
             L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa) VALUES (11, 10, N'Szablony list płac 2')",
             L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa) VALUES (20, 20, N'Wypłaty')",
             L"INSERT INTO ui_Operacja (uio_Id, uio_StrId, uio_Typ) VALUES (100, N'Powiel', 11)",
             L"INSERT INTO ui_OperacjaModul (uiom_IdOperacji, uiom_IdWzorcaModulu) VALUES (100, 10)",
             L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (1, 42, 1, N'Do sprawdzenia')",
             L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (2, 42, 2, N'Zatwierdzony')",
             L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (3, 3, 1, N'Zatwierdzony')",
             L"INSERT INTO fl_Wartosc (flw_Id, flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, "
             L"flw_IdUzytkownika, flw_CzasOstatniejZmiany, flw_Komentarz) VALUES (1, 42, 503, 7, 2, 1, "
             L"'2024-05-06 10:11:12', N'ok')",
             L"INSERT INTO pw_Dane (pwd_Id, pwd_TypObiektu, pwd_IdObiektu, pwd_Tekst01, pwd_Kwota01, pwd_Data01) "
             L"VALUES (1, -22, 7, N'nr 5', 12.5, '20240131')",
             L"INSERT INTO pw_Dane (pwd_Id, pwd_TypObiektu, pwd_IdObiektu) VALUES (2, -23, 7)",
             L"INSERT INTO qv_Atrybut (qva_Id, qva_IdObiektuQv, qva_IdObiektu, qva_Nazwa, qva_Wartosc) "
             L"VALUES (1, -87, 3, N'Kolor', N'zielony')",
         })
      conn->Execute(sql, nullptr, db::adExecuteNoRecords);
  }
  com::ComPtr<db::Connection> conn = db::testing::connect(L":memory:");
};

TEST_F(PartsSqlTest, RunningAModuleOperation) {
  // The operation's key and kind.
  auto rs = conn->Execute(fill(L"SELECT uio_StrId, uio_Typ FROM ui_Operacja WHERE uio_Id = %ld", 100));
  ASSERT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(S(rs, L"uio_StrId"), L"Powiel");
  EXPECT_EQ(rs->Fields()->Item(L"uio_Typ")->Value().vt, VT_I4);
  EXPECT_EQ(conn->Execute(fill(L"SELECT uio_StrId, uio_Typ FROM ui_Operacja WHERE uio_Id = %ld", 999))->RecordCount(), 0);

  // Allowed for the module's template: module 11 is made from template 10.
  auto count = [&](long operation, long module) {
    auto cmd = db::Command::Create();
    cmd->ActiveConnection(conn);
    cmd->CommandText(fill(L"SELECT ? = COUNT(*) FROM ui_OperacjaModul WHERE uiom_IdOperacji = %ld AND "
                          L"uiom_IdWzorcaModulu = (SELECT uim_IdWzorca FROM ui_Modul WHERE uim_Id = %ld)",
                          operation, module));
    cmd->Parameters()->Append(cmd->CreateParameter(L"Output", db::adInteger, db::adParamOutput));
    cmd->Execute(nullptr, db::adExecuteNoRecords);
    return cmd->Parameters()->Item(L"Output")->Value().to_long();
  };
  EXPECT_EQ(count(100, 11), 1);
  EXPECT_EQ(count(100, 10), 1);
  EXPECT_EQ(count(100, 20), 0);

  // The template of a module, and an operation's component by its key.
  EXPECT_EQ(column_ints(conn->Execute(fill(L"select uim_IdWzorca from ui_Modul where uim_Id = %ld", 11)),
                        L"uim_IdWzorca"),
            std::vector<int32_t>{10});
  rs = conn->Execute(L"SELECT uio_ProgId FROM ui_Operacja WHERE uio_StrId = 'Stan_konta_SMS'");
  ASSERT_FALSE(rs->EndOfFile());
  EXPECT_EQ(S(rs, L"uio_ProgId"), L"Nimbex.CoSMSStatusCmd.1");  // the row every database has
}

TEST_F(PartsSqlTest, FlagsOfAListAndTheFlagFilter) {
  // The flag block of a list as the grid joins it, with the filter's conditions.
  const std::wstring base =
      L"SELECT FlagiWartosci.flw_IdObiektu, Flagi.flg_Numer, FlagiWartosci.flw_CzasOstatniejZmiany, "
      L"FlagiWartosci.flw_Komentarz, FlagiWartosci.flw_IdFlagi, Flagi.flg_Text, Flagi.flg_Id "
      L"FROM ui_Modul SI LEFT JOIN fl_Wartosc FlagiWartosci ON SI.uim_Id = FlagiWartosci.flw_IdObiektu AND "
      L"flw_IdGrupyFlag = 42 LEFT JOIN fl__Flagi Flagi ON Flagi.flg_Id = FlagiWartosci.flw_IdFlagi ";
  auto rs = conn->Execute(base + L"WHERE (flw_IdFlagi IS NULL)");
  EXPECT_EQ(rs->RecordCount(), 3);
  // A row 7 in the list: it carries flag 2 of the group.
  conn->Execute(L"INSERT INTO ui_Modul (uim_Id, uim_Nazwa) VALUES (7, N'siódmy')");
  rs = conn->Execute(base + fill(L"WHERE (flw_IdFlagi = %ld)", 2));
  ASSERT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(S(rs, L"flg_Text"), L"Zatwierdzony");
  EXPECT_EQ(rs->Fields()->Item(L"flw_CzasOstatniejZmiany")->Value().vt, VT_DATE);

  // A flag by its text within the object's group, the text a parameter.
  rs = conn->Execute(L"SELECT flg_Id FROM fl__Flagi WHERE flg_IdGrupy = ? AND flg_Text LIKE ?",
                     {com::Variant(42), com::Variant(L"zatwierdz%")});
  EXPECT_EQ(column_ints(rs, L"flg_Id"), std::vector<int32_t>{2});
  // At most one flag of an object in a group.
  EXPECT_EQ(hr_of([&] {
              conn->Execute(L"INSERT INTO fl_Wartosc (flw_Id, flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, "
                            L"flw_IdFlagi, flw_CzasOstatniejZmiany) VALUES (2, 42, 503, 7, 1, GETDATE())");
            }),
            db::DB_E_INTEGRITYVIOLATION);
}

TEST_F(PartsSqlTest, CustomFieldsAndSettingsDataSets) {
  // The custom-field data set of a payout: its key and extra condition.
  auto rs = conn->Execute(L"SELECT * FROM pw_Dane WHERE pwd_IdObiektu = 7 AND pwd_TypObiektu=-22");
  ASSERT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(S(rs, L"pwd_Tekst01"), L"nr 5");
  com::Variant amount = rs->Fields()->Item(L"pwd_Kwota01")->Value();
  ASSERT_EQ(amount.vt, VT_CY);
  EXPECT_EQ(amount.cyVal.int64, 125000);
  EXPECT_EQ(rs->Fields()->Item(L"pwd_Data01")->Value().vt, VT_DATE);
  EXPECT_TRUE(rs->Fields()->Item(L"pwd_Flaga01")->Value().is_null());
  EXPECT_EQ(rs->Fields()->Item(L"pwd_Flaga01")->Type(), db::adBoolean);
  EXPECT_EQ(rs->Fields()->Item(L"pwd_Liczba10")->Type(), db::adDouble);

  // A cost card's settings, the column named as the card's descriptor names it.
  rs = conn->Execute(L"SELECT * FROM qv_Atrybut WHERE qva_IdObiektu = 3 AND qva_idObiektuQv = -87");
  ASSERT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(S(rs, L"qva_Wartosc"), L"zielony");
}

TEST_F(PartsSqlTest, ViewConfigurationRowIsAddedOnceThenRewritten) {
  const wchar_t* select =
      L"SELECT vwcg_Section, vwcg_User, vwcg_FiltersData FROM vwcg_Konfiguracja "
      L"WHERE vwcg_Section = N'Zakladka.Umowy' AND vwcg_User = 3";
  auto save = [&](std::vector<uint8_t> bytes) {
    auto rs = db::testing::open(conn, select, db::adLockOptimistic);
    if (rs->BOF() && rs->EndOfFile()) {
      rs->AddNew();
      rs->Fields()->Item(L"vwcg_Section")->Value(com::Variant(L"Zakladka.Umowy"));
      rs->Fields()->Item(L"vwcg_User")->Value(com::Variant(3));
    } else {
      rs->MoveFirst();
    }
    rs->Fields()->Item(L"vwcg_FiltersData")->Value(bytes_value(bytes));
    rs->Update();
  };
  save({1, 2, 3});
  save({9, 8, 7, 6});
  EXPECT_EQ(db::testing::scalar(conn, L"SELECT COUNT(*) FROM vwcg_Konfiguracja"), 1);
  auto rs = conn->Execute(select);
  EXPECT_EQ(bytes_of(rs->Fields()->Item(L"vwcg_FiltersData")->Value()), (std::vector<uint8_t>{9, 8, 7, 6}));
}

}  // namespace
