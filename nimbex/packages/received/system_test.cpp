// System packages: order status, settlement history and stock levels,
// from the head office to its branch.
#include "nimbex/packages/packages_testing.h"

namespace nimbex::testing {
namespace {

class SystemTest : public PackageTest {
 protected:
  // A change record by SQL (object type, id, sync id, date) on a connection.
  static void record(db::Connection& c, LONG changeId, LONG type, LONG typeEx, LONG id, const wchar_t* syncId,
                     const wchar_t* date = L"2026-03-05 10:00:00") {
    c.Execute(L"INSERT INTO sy_SyncObjectChange VALUES (?, ?, ?, ?, ?, 0, ?, 0, ?, 0)",
              {Variant(int32_t{changeId}), Variant(int32_t{type}), Variant(int32_t{typeEx}), Variant(int32_t{id}),
               Variant(syncId), Variant(date), Variant(L"{P-" + std::to_wstring(changeId) + L"}")},
              nullptr, db::adExecuteNoRecords);
  }
  std::string system_package(LONG kind, LONG id) {
    EXPECT_EQ(PutSyncObjectChange(-197, kind, id, socUpdate, 0, true, false), S_OK);
    auto p = CreateSystemPackage(kind, id, {}, {});
    EXPECT_TRUE(p);
    return p ? bytes_of(*p) : std::string();
  }
  // Every row of a query at the branch as "a|b|c;".
  std::wstring brows(const std::wstring& sql) {
    std::wstring out;
    for (auto rs = bconn()->Execute(sql); !rs->EndOfFile(); rs->MoveNext()) {
      auto f = rs->Fields();
      for (LONG i = 0; i < f->Count(); ++i) {
        Variant v = f->Item(i)->Value();
        out += (v.is_empty_or_null() ? std::wstring(L"-") : v.to_wstring()) + L"|";
      }
      out += L";";
    }
    return out;
  }
  HRESULT apply_at_branch(const std::string& bytes, std::wstring* error = nullptr) {
    at_branch();
    auto row = store_received(bytes, 1);
    std::wstring e;
    HRESULT hr = ApplyReceivedPackage(row, e);
    if (error) *error = e;
    at_head_office();
    return hr;
  }
};

TEST_F(SystemTest, OrderStatusTravelsAsItsOwnUpdateWithBoundValues) {
  exec(
      L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny, dok_StatusEx) VALUES (10, 16, 0, "
      L"N'ZK 1', 6)");
  record(*conn(), 100, -8, 0, 10, L"{00000000-0000-0000-0000-0000000000AB}");
  const std::string bytes = system_package(2, 10);
  const std::wstring text = com::from_cp1250(bytes.c_str());
  EXPECT_NE(
      text.find(L"<system><UpdateQuery>UPDATE dok__Dokument SET dok_Status = 8, dok_StatusEx = 4 WHERE dok_Id "
                L"= (SELECT syc_ObjectId FROM sy_SyncObjectChange WHERE syc_SyncId = "
                L"'{00000000-0000-0000-0000-0000000000AB}') AND dok_StatusEx "
                L"= 0</UpdateQuery><DocumentId>{00000000-0000-0000-0000-0000000000AB}</DocumentId></system></package>"),
      std::wstring::npos)
      << text;
  bconn()->Execute(
      L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny, dok_StatusEx) VALUES (20, "
      L"16, 0, N'ZK 1', 0)",
      nullptr, db::adExecuteNoRecords);
  record(*bconn(), 200, -8, 0, 20, L"{00000000-0000-0000-0000-0000000000AB}");
  std::wstring why;
  EXPECT_EQ(apply_at_branch(bytes, &why), S_OK) << why;
  EXPECT_EQ(bscalar(L"SELECT dok_Status * 100 + dok_StatusEx FROM dok__Dokument WHERE dok_Id = 20"), 804);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange WHERE syc_ObjectType = -197 AND syc_ObjectId = 20 AND "
                    L"syc_ChangeOwner = 1"),
            1);
  // The same package again is applied already: acknowledged, nothing run.
  EXPECT_EQ(apply_at_branch(bytes, &why), S_OK) << why;
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncReceived"), 0);
  // Another change finds no order in the expected status: a failure with
  // its text, and the row stays.
  const std::string later = system_package(2, 10);
  std::wstring error;
  EXPECT_EQ(apply_at_branch(later, &error), E_FAIL);
  EXPECT_EQ(error, L"Pakiet nie został zastosowany.");
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncReceived"), 1);
}

TEST_F(SystemTest, UpdateOfAnotherShapeIsNotRun) {
  const std::wstring good =
      L"UPDATE dok__Dokument SET dok_Status = 8, dok_StatusEx = 4 WHERE dok_Id = (SELECT "
      L"syc_ObjectId FROM sy_SyncObjectChange WHERE syc_SyncId = '{00000000-0000-0000-0000-0000000000AB}') AND "
      L"dok_StatusEx = 0";
  bconn()->Execute(
      L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny, dok_StatusEx) VALUES (20, "
      L"16, 0, N'ZK 1', 0)",
      nullptr, db::adExecuteNoRecords);
  bconn()->Execute(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol) VALUES (1, N'K')", nullptr, db::adExecuteNoRecords);
  record(*bconn(), 200, -8, 0, 20, L"{00000000-0000-0000-0000-0000000000AB}");
  const std::wstring shapes[] = {
      good + L"; DELETE FROM kh__Kontrahent",
      L"UPDATE dok__Dokument SET dok_Status = 8, dok_StatusEx = 4 WHERE dok_Id = (SELECT syc_ObjectId FROM "
      L"sy_SyncObjectChange WHERE syc_SyncId = '' OR 1=1 --') AND dok_StatusEx = 0",
      L"DELETE FROM kh__Kontrahent",
      L"UPDATE dok__Dokument SET dok_Status = 9, dok_StatusEx = 4 WHERE dok_Id = (SELECT syc_ObjectId FROM "
      L"sy_SyncObjectChange WHERE syc_SyncId = '{00000000-0000-0000-0000-0000000000AB}') AND dok_StatusEx = 0",
  };
  at_branch();
  for (const std::wstring& shape : shapes) {
    const std::wstring text =
        L"<package type=\"4\" version=\"1\" id=\"{X}\"><objectHeader><type>-197</type><typeEx>2"
        L"</typeEx><remoteId>10</remoteId><syncId>{S}</syncId><changeType>0</changeType>"
        L"<changeDate>2026-03-05 10:00:00</changeDate></objectHeader><system><UpdateQuery>" +
        shape + L"</UpdateQuery><DocumentId>{00000000-0000-0000-0000-0000000000AB}</DocumentId></system></package>";
    auto p = receive(bytes_of(com::to_cp1250(text)), 1);
    ASSERT_TRUE(p);
    EXPECT_EQ(apply(*p), E_FAIL);
    EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM kh__Kontrahent"), 1);
    EXPECT_EQ(bscalar(L"SELECT dok_StatusEx FROM dok__Dokument"), 0);
  }
  at_head_office();
}

// The head office's document 10 has its debt 50, paid by 60 and itself
// paying the debt 61; an automatic payment (62) and a settlement that
// travels as an object of its own (73) stay out. The branch's copy is 20
// with its own debt 80 and an old history that the package replaces.
TEST_F(SystemTest, SettlementHistoryReplacesTheBranchCopyWithItsOwnSettlementOnEachSide) {
  for (const wchar_t* sql : {
           L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny) VALUES (10, 2, 0, N'FS 1')",
           L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny) VALUES (11, 2, 0, N'FS 2')",
           L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_Podtyp, nzf_IdDokumentAuto, nzf_Wartosc, nzf_IdWaluty, "
           L"nzf_WartoscWaluta) VALUES (50, 39, 1, 10, 100.5, 3, 25.25)",
           L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_NumerPelny, nzf_Wartosc) VALUES (60, 17, N'KP 1', 40)",
           L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_NumerPelny, nzf_Wartosc) VALUES (61, 40, N'ZOB 1', 7)",
           L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_IdDokumentAuto) VALUES (62, 17, 99)",
           L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ) VALUES (63, 17)",
           L"INSERT INTO nz_FinanseSplata (nzs_Id, nzs_IdSplaty, nzs_IdDlugu) VALUES (70, 60, 50)",
           L"INSERT INTO nz_FinanseSplata (nzs_Id, nzs_IdSplaty, nzs_IdDlugu) VALUES (71, 50, 61)",
           L"INSERT INTO nz_FinanseSplata (nzs_Id, nzs_IdSplaty, nzs_IdDlugu) VALUES (72, 62, 50)",
           L"INSERT INTO nz_FinanseSplata (nzs_Id, nzs_IdSplaty, nzs_IdDlugu) VALUES (73, 63, 50)"})
    exec(sql);
  record(*conn(), 100, -2, 0, 10, L"{DOC-1}");
  record(*conn(), 101, -2, 0, 11, L"{DOC-2}");
  record(*conn(), 102, -203, 0, 73, L"{SPL-73}");
  const std::string settled = system_package(3, 10);
  const std::string unsettled = system_package(3, 11);
  EXPECT_NE(com::from_cp1250(unsettled.c_str())
                .find(L"<system><dokument>{DOC-2}</dokument><historiaRozliczenia/><pozostaloPLN/><pozostalo/>"
                      L"<pozostaloWaluta/></system>"),
            std::wstring::npos)
      << unsettled;

  for (const wchar_t* sql : {
           L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp) VALUES (20, 2, 0)",
           L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp) VALUES (21, 2, 0)",
           L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_Podtyp, nzf_IdDokumentAuto) VALUES (80, 39, 1, 20)",
           L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_Podtyp, nzf_IdDokumentAuto) VALUES (81, 39, 1, 21)",
           L"INSERT INTO nz_SyncHistoriaRozliczenia (nzs_Id, nzf_Id, nzf_IdDokumentAuto) VALUES (1, 1, 20)",
           L"INSERT INTO nz_SyncHistoriaRozliczenia (nzs_Id, nzf_Id, nzf_IdDokumentAuto) VALUES (2, 2, 21)",
           L"INSERT INTO nz_SyncHistoriaRozliczeniaPozostalo VALUES (81, 21, 1, 1, NULL)"})
    bconn()->Execute(sql, nullptr, db::adExecuteNoRecords);
  record(*bconn(), 200, -2, 0, 20, L"{DOC-1}");
  record(*bconn(), 201, -2, 0, 21, L"{DOC-2}");
  std::wstring why;
  ASSERT_EQ(apply_at_branch(settled, &why), S_OK) << why;
  ASSERT_EQ(apply_at_branch(unsettled, &why), S_OK) << why;
  EXPECT_EQ(brows(L"SELECT nzs_Id, nzs_IdSplaty, nzs_IdDlugu, nzf_Id, nzf_Typ, nzf_NumerPelny, nzf_Wartosc, "
                  L"ToJestSplata, nzf_IdDokumentAuto FROM nz_SyncHistoriaRozliczenia ORDER BY nzs_Id"),
            L"70|-|80|60|17|KP 1|40|0|20|;71|80|-|61|40|ZOB 1|7|1|20|;");
  EXPECT_EQ(brows(L"SELECT * FROM nz_SyncHistoriaRozliczeniaPozostalo"), L"80|20|100.5|25.25|3|;");
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange WHERE syc_ObjectType = -197 AND syc_ObjectTypeEx = 3 "
                    L"AND syc_ChangeOwner = 1"),
            2);
}

TEST_F(SystemTest, StockLevelsGoToTheStockComponent) {
  exec(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol) VALUES (3, N'T3')");
  exec(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol) VALUES (4, N'T4')");
  exec(L"INSERT INTO tw_Stan VALUES (3, 1, 5.5)");
  exec(L"INSERT INTO tw_Stan VALUES (3, 2, 7)");
  exec(L"INSERT INTO sl_OddzialMagazyn VALUES (2, 2)");
  record(*conn(), 100, -14, 0, 3, L"{TW3}");
  record(*conn(), 101, -14, 0, 4, L"{TW4}");
  const std::string with = system_package(4, 3);
  const std::string without = system_package(4, 4);
  EXPECT_NE(com::from_cp1250(without.c_str()).find(L"<system><towar>{TW4}</towar><twStan/></system>"),
            std::wstring::npos);
  for (LONG id : {9, 11}) {
    bconn()->Execute(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol) VALUES (" + std::to_wstring(id) + L", N'T')", nullptr,
                     db::adExecuteNoRecords);
  }
  record(*bconn(), 200, -14, 0, 9, L"{TW3}");
  record(*bconn(), 201, -14, 0, 11, L"{TW4}");
  host::sync::stock_calls().clear();
  EXPECT_EQ(apply_at_branch(with), S_OK);
  EXPECT_EQ(apply_at_branch(without), S_OK);
  ASSERT_EQ(host::sync::stock_calls().size(), 2u);
  EXPECT_EQ(host::sync::stock_calls()[0].productId, 9);
  EXPECT_TRUE(host::sync::stock_calls()[0].withRecordset);
  EXPECT_EQ(host::sync::stock_calls()[1].productId, 11);
  EXPECT_FALSE(host::sync::stock_calls()[1].withRecordset);
  EXPECT_EQ(btext(L"SELECT SUM(st_Stan) FROM tw_Stan WHERE st_TowId = 9"), L"12.5");
  // A newer local record of the same system change: acknowledged, nothing done.
  bconn()->Execute(
      L"UPDATE sy_SyncObjectChange SET syc_ChangeDate = '2027-01-01' WHERE syc_ObjectType = -197 AND "
      L"syc_ObjectId = 9",
      nullptr, db::adExecuteNoRecords);
  bconn()->Execute(L"DELETE FROM tw_Stan", nullptr, db::adExecuteNoRecords);
  EXPECT_EQ(apply_at_branch(with), S_OK);
  EXPECT_EQ(host::sync::stock_calls().size(), 2u);
  EXPECT_EQ(bscalar(L"SELECT COUNT(*) FROM tw_Stan"), 0);
}

// Changes of one product's stock in one second: the same package is taken
// once; of two packages, the head office keeps its own and a branch takes
// the head office's, so both sides end alike; an older one is passed over.
TEST_F(SystemTest, StockChangesOfOneSecondAreDecidedAlikeOnBothSides) {
  auto package = [](const wchar_t* id, const wchar_t* date) {
    return bytes_of(com::to_cp1250(
        L"<package type=\"4\" version=\"1\" id=\"" + std::wstring(id) +
        L"\"><objectHeader><type>-197</type><typeEx>4</typeEx><remoteId>3</remoteId><syncId>{SYS}</syncId>"
        L"<changeType>0</changeType><changeDate>" + date +
        L"</changeDate></objectHeader><system><towar>{TW3}</towar><twStan/></system></package>"));
  };
  struct {
    LONG mode, from;
    const wchar_t* id;
    const wchar_t* date;
    bool applied;
  } cases[] = {
      {2, 1, L"{P1}", L"2026-03-05 10:00:00", true},   {2, 1, L"{P1}", L"2026-03-05 10:00:00", false},
      {2, 1, L"{P2}", L"2026-03-05 10:00:00", true},   {2, 1, L"{P3}", L"2026-03-05 09:59:59", false},
      {1, 2, L"{P4}", L"2026-03-05 10:00:00", false},  {1, 2, L"{P5}", L"2026-03-05 10:00:01", true},
  };
  bconn()->Execute(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol) VALUES (9, N'T')", nullptr, db::adExecuteNoRecords);
  bconn()->Execute(L"INSERT INTO sl_Oddzialy VALUES (2, N'B2', N'Oddział 2', 102, 1)", nullptr,
                   db::adExecuteNoRecords);
  record(*bconn(), 200, -14, 0, 9, L"{TW3}");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.id) + L" " + c.date);
    bconn()->Execute(L"UPDATE sy_SyncParams SET syp_PdmType = " + std::to_wstring(c.mode), nullptr,
                     db::adExecuteNoRecords);
    host::sync::stock_calls().clear();
    at_branch();
    auto row = store_received(package(c.id, c.date), c.from);
    std::wstring why;
    EXPECT_EQ(ApplyReceivedPackage(row, why), S_OK) << why;
    at_head_office();
    EXPECT_EQ(host::sync::stock_calls().size(), c.applied ? 1u : 0u);
  }
}

// The sending round asks a stock change's record for kind 4; an object's
// record has no package of that kind.
TEST_F(SystemTest, AStockChangeRecordGivesItsSystemPackageForKindFour) {
  InstallPackages();
  exec(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol) VALUES (3, N'T3')");
  exec(L"INSERT INTO tw_Stan VALUES (3, 1, 5.5)");
  record(*conn(), 100, -14, 0, 3, L"{TW3}");
  ASSERT_EQ(PutSyncObjectChange(-197, 4, 3, socUpdate, 0, true, false), S_OK);
  auto text_of = [](ISyncPackageSource* source, LONG kind, HRESULT* hr) {
    ComPtr<IUnknown> queued;
    *hr = source->GetPackage(kind, queued.put());
    if (FAILED(*hr)) return std::string();
    SAFEARRAY* sa = nullptr;
    EXPECT_EQ(queued.query<ISyncObjectPackage>()->GetData(102, &sa), S_OK);
    std::string bytes(static_cast<const char*>(sa->pvData), sa->rgsabound[0].cElements);
    SafeArrayDestroy(sa);
    return bytes;
  };
  for (LONG kind : {4, 0}) {
    SCOPED_TRACE(kind);
    auto stock = FindSyncObjectChangeByObjectId(-197, 4, 3);
    ASSERT_TRUE(stock);
    HRESULT hr = E_UNEXPECTED;
    const std::string bytes = text_of(stock.query<ISyncPackageSource>().get(), kind, &hr);
    ASSERT_EQ(hr, S_OK);
    auto p = receive(bytes, 1);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetType(), sptSystem);
    EXPECT_NE(com::from_cp1250(bytes.c_str()).find(L"<towar>{TW3}</towar>"), std::wstring::npos);
  }
  auto kh = new_contractor(L"KH-S");
  auto object = FindSyncObjectChangeByObjectId(-12, 0, id_of(kh));
  ASSERT_TRUE(object);
  HRESULT hr = S_OK;
  text_of(object.query<ISyncPackageSource>().get(), 4, &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
}

TEST_F(SystemTest, KindWithoutDataAppliesNothingButItsRecord) {
  // A product without a sync id here: the kind writes nothing.
  exec(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol) VALUES (5, N'T5')");
  const std::string bytes = system_package(4, 5);
  EXPECT_NE(com::from_cp1250(bytes.c_str()).find(L"</objectHeader><system/></package>"), std::wstring::npos);
  host::sync::stock_calls().clear();
  EXPECT_EQ(apply_at_branch(bytes), S_OK);
  EXPECT_TRUE(host::sync::stock_calls().empty());
}

}  // namespace
}  // namespace nimbex::testing
