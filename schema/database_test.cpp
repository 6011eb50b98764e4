#include "schema/database.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/rates/seed.h"
#include "platform/db/db_testing.h"

namespace {

using db::testing::hr_of;
using db::testing::message_of;
using db::testing::scalar;

// Every table the area files make.
const wchar_t* const kTables[] = {
    L"pv_SchemaVersion", L"pv_NastepnyId",     L"bro_blokada",  L"bro_Szpieg",         L"fl__Flagi",
    L"fl_Wartosc",       L"pw_Pole",           L"pw_Dane",      L"ui_Modul",           L"ui_Funkcja",
    L"ui_Operacja",      L"ui_OperacjaModul",  L"ui_SkrotModul", L"ui_Filtr",          L"ui_FiltrModul",
    L"ui_ModulPowiazany", L"roz_RozszerzenieSql", L"vwcg_Konfiguracja", L"qv_Atrybut", L"ox2_Rozszerzenie",
    L"ox2_Zdarzenie",    L"ox2_Operacja",      L"host_Stawka",  L"host_Uprawnienie",   L"host_RekordParametrow",
    L"host_Produkt",     L"pd_ProduktProfil",  L"host_OkresPlacowy", L"host_OkresMiesiac", L"host_Uzytkownik",
    L"host_Skorka",     L"host_FiltrZapisany"};

class DatabaseTest : public ::testing::Test {
 protected:
  com::ComPtr<db::Connection> conn = db::testing::connect(L":memory:");
};

TEST_F(DatabaseTest, CreatesEveryTableRecordsTheVersionAndSeedsTheRates) {
  schema::create_database(*conn);
  for (const wchar_t* t : kTables)
    EXPECT_EQ(hr_of([&] { conn->Execute(std::wstring(L"SELECT * FROM ") + t + L" WHERE 1 = 0"); }), S_OK) << t;
  EXPECT_EQ(schema::recorded_version(*conn), schema::kVersion);
  EXPECT_EQ(scalar(conn, L"SELECT COUNT(*) FROM pv_SchemaVersion WHERE pvs_Utworzona IS NOT NULL"), 1);
  EXPECT_FALSE(conn->InTransaction());

  // The rates, each in the column of its kind and read back with its type.
  const auto seed = rates::load_builtin_seed();
  EXPECT_EQ(scalar(conn, L"SELECT COUNT(*) FROM host_Stawka"), static_cast<int32_t>(seed.size()));
  auto rs = conn->Execute(
      L"SELECT hs_Kwota, hs_DataOd, hs_TakNie FROM host_Stawka "
      L"WHERE hs_Nazwa = N'Składka na ubezpieczenie emerytalne' AND hs_DataOd = '20190101'");
  ASSERT_FALSE(rs->EndOfFile());
  com::Variant amount = rs->Fields()->Item(L"hs_Kwota")->Value();
  ASSERT_EQ(amount.vt, VT_CY);
  EXPECT_EQ(amount.cyVal.int64, 195200);
  EXPECT_EQ(rs->Fields()->Item(L"hs_DataOd")->Value().vt, VT_DATE);
  EXPECT_TRUE(rs->Fields()->Item(L"hs_TakNie")->Value().is_null());
  // Each row of every kind passes the table's CHECK: counts per kind match the seed.
  for (int kind : {0, 1, 2, 4}) {
    int32_t want = 0;
    for (const auto& r : seed) want += static_cast<int>(r.rate->type) == kind;
    EXPECT_EQ(scalar(conn, (L"SELECT COUNT(*) FROM host_Stawka WHERE hs_TypWartosci = " + std::to_wstring(kind)).c_str()),
              want)
        << kind;
  }
}

TEST_F(DatabaseTest, ASecondApplyFailsAndChangesNothing) {
  schema::create_database(*conn);
  std::wstring msg = message_of([&] { schema::apply(*conn, schema::builtin_files()); });
  EXPECT_NE(msg.find(L"000_version.sql"), std::wstring::npos) << msg;
  EXPECT_EQ(scalar(conn, L"SELECT COUNT(*) FROM pv_SchemaVersion"), 1);
  EXPECT_FALSE(conn->InTransaction());
}

TEST_F(DatabaseTest, AFailingFileKeepsNothingAndIsNamed) {
  std::vector<schema::File> files = schema::builtin_files();
  files.resize(2);  // the version file and the next
  files.push_back({"015_bad.sql", "CREATE TABLE zz_Dobra (a int);\nCREATE TABLE zz_Zla (a int, a int);"});
  std::wstring msg;
  HRESULT hr = hr_of([&] {
    try {
      schema::apply(*conn, files);
    } catch (const com::com_error& e) {
      msg = e.description();
      throw;
    }
  });
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(msg.rfind(L"015_bad.sql: ", 0), 0u) << msg;
  for (const wchar_t* t : {L"pv_SchemaVersion", L"zz_Dobra"})
    EXPECT_TRUE(FAILED(hr_of([&] { conn->Execute(std::wstring(L"SELECT * FROM ") + t); }))) << t;
}

TEST_F(DatabaseTest, RecordedVersionOfADatabaseWithoutOne) {
  schema::apply(*conn, {schema::builtin_files().front()});
  EXPECT_EQ(schema::recorded_version(*conn), schema::kVersion);
  conn->Execute(L"DELETE FROM pv_SchemaVersion");
  EXPECT_EQ(schema::recorded_version(*conn), 0);
  auto bare = db::testing::connect(L":memory:");
  EXPECT_TRUE(FAILED(hr_of([&] { schema::recorded_version(*bare); })));
}

// The edit-lock key: one holder per (object type, id, extra), whichever
// connection asks.
TEST(EditLocks, TheUniqueKeyRefusesASecondHolder) {
  db::testing::TempFolder dir;
  const std::wstring file = dir.file("firma.db");
  auto first = db::testing::connect(file);
  schema::create_database(*first);
  auto second = db::testing::connect(file);
  const std::wstring lock =
      L"INSERT INTO bro_blokada (blo_TypObiektu, blo_IdObiektu, blo_Dodatkowe, blo_Uzytkownik, blo_Stanowisko, "
      L"blo_IdProcesu, blo_Czas, blo_Tekst) VALUES (?, ?, ?, ?, ?, ?, GETDATE(), ?)";
  auto take = [&](db::Connection& c, int type, int id, int extra, const wchar_t* who) {
    return hr_of([&] {
      c.Execute(lock,
                {com::Variant(type), com::Variant(id), com::Variant(extra), com::Variant(who), com::Variant(L"STACJA1"),
                 com::Variant(4242), com::Variant(L"Rachunek 7/2024")},
                nullptr, db::adExecuteNoRecords);
    });
  };
  EXPECT_EQ(take(*first, 509, 7, 0, L"ADMIN"), S_OK);
  EXPECT_EQ(take(*second, 509, 7, 0, L"KASIA"), db::DB_E_INTEGRITYVIOLATION);
  EXPECT_EQ(take(*second, 509, 7, 1, L"KASIA"), S_OK);   // another extra
  EXPECT_EQ(take(*second, 504, 7, 0, L"KASIA"), S_OK);   // another type
  // Who holds it.
  auto rs = second->Execute(L"SELECT blo_Uzytkownik, blo_Stanowisko, blo_IdProcesu, blo_Czas FROM bro_blokada "
                            L"WHERE blo_TypObiektu = 509 AND blo_IdObiektu = 7 AND blo_Dodatkowe = 0");
  ASSERT_FALSE(rs->EndOfFile());
  EXPECT_EQ(rs->Fields()->Item(L"blo_Uzytkownik")->Value().to_wstring(), L"ADMIN");
  EXPECT_EQ(rs->Fields()->Item(L"blo_Czas")->Value().vt, VT_DATE);
  // Released, it can be taken by the other.
  first->Execute(L"DELETE FROM bro_blokada WHERE blo_TypObiektu = 509 AND blo_IdObiektu = 7 AND blo_Dodatkowe = 0");
  EXPECT_EQ(take(*second, 509, 7, 0, L"KASIA"), S_OK);
  // The extra value has a default, so a lock without it is the lock of extra 0.
  EXPECT_EQ(hr_of([&] {
              second->Execute(L"INSERT INTO bro_blokada (blo_TypObiektu, blo_IdObiektu, blo_Uzytkownik, blo_Stanowisko, "
                              L"blo_IdProcesu, blo_Czas) VALUES (509, 7, 'X', 'Y', 1, GETDATE())");
            }),
            db::DB_E_INTEGRITYVIOLATION);
}

}  // namespace
