// Routing of each object type to the partner divisions, as one table of
// cases over one fixture of warehouses, cash desks, users and finance rows.
#include "nimbex/sync/routing.h"

#include "nimbex/sync/sync_testing.h"

namespace nimbex::testing {
namespace {

class Routing : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    for (const wchar_t* s : {
             L"INSERT INTO sl_OddzialMagazyn VALUES (2, 10)",
             L"INSERT INTO sl_OddzialMagazyn VALUES (3, 11)",
             L"INSERT INTO sl_OddzialKasa VALUES (2, 5)",
             L"INSERT INTO pd_UzytkownikOddzial VALUES (7, 3)",
             // documents: 100 sale in 10 to 11; 101 transfer from 12 to 11; 102 sale from 12 to 11
             L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_MagId, dok_OdbiorcaId) VALUES (100, 2, 0, 10, 11)",
             L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_MagId, dok_OdbiorcaId) VALUES (101, 9, 0, 12, 11)",
             L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_MagId, dok_OdbiorcaId) VALUES (102, 2, 0, 12, 11)",
             // finance: 200 cash entry of desk 5; 300 payment of document 100; 301 payment of debt 302 (of
             // document 100) by settlement 400; 303 cession entry of payment 301 by cession row 500
             L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_IdKasy) VALUES (200, 17, 5)",
             L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_IdDokumentAuto) VALUES (300, 17, 100)",
             L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ) VALUES (301, 17)",
             L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_Podtyp, nzf_IdDokumentAuto) VALUES (302, 39, 1, 100)",
             L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ) VALUES (303, 17)",
             L"INSERT INTO nz_FinanseSplata (nzs_Id, nzs_IdSplaty, nzs_IdDlugu) VALUES (400, 301, 302)",
             L"INSERT INTO nz_FinanseSplata (nzs_Id, nzs_IdSplaty, nzs_IdDlugu) VALUES (401, 300, 302)",
             L"INSERT INTO nz_Cesja VALUES (500, 303, 301)",
             L"INSERT INTO nz_Cesja VALUES (501, 300, 301)",
         })
      exec(s);
  }
};

struct Case {
  LONG mode, type, typeEx, id, division;
  HRESULT expected;
  const char* what;
};

TEST_F(Routing, EachTypeGoesToTheDivisionsItsRuleAllows) {
  const Case cases[] = {
      {1, -2, 0, 100, 2, S_OK, "a document goes to the branch of its warehouse"},
      {1, -2, 0, 100, 3, S_FALSE, "not to the branch of its recipient's warehouse"},
      {1, -27, 0, 101, 3, S_OK, "a transfer also goes to its recipient's branch"},
      {1, -27, 0, 101, 2, S_FALSE, "but not elsewhere"},
      {1, -2, 0, 102, 3, S_FALSE, "the recipient counts for -27 and -213 only"},
      {1, -2, 0, 999, 2, S_FALSE, "a document that is gone goes nowhere"},
      {2, -2, 0, 100, 1, S_OK, "a branch sends a document of its own warehouse to the head office"},
      {2, -2, 0, 101, 1, S_FALSE, "but not one of another warehouse"},
      {2, -2, 0, 100, 3, S_FALSE, "a branch sends to division 1 only"},
      {1, -186, 0, 1, 3, S_OK, "cash desk 1 goes to every branch"},
      {1, -186, 0, 5, 2, S_OK, "a cash desk goes to its branch"},
      {1, -186, 0, 5, 3, S_FALSE, "and to no other"},
      {2, -186, 0, 1, 1, S_FALSE, "cash desks never leave a branch"},
      {1, -139, 0, 7, 3, S_OK, "a user goes to the branches assigned to"},
      {1, -139, 0, 7, 2, S_FALSE, "and to no other"},
      {2, -139, 0, 7, 1, S_OK, "from a branch a user goes to the head office"},
      {2, -139, 0, 7, 2, S_FALSE, "and nowhere else"},
      {1, -48, 0, 200, 2, S_OK, "a cash entry goes to the branch of its cash desk"},
      {1, -49, 0, 200, 3, S_FALSE, "and to no other"},
      {2, -48, 0, 200, 1, S_OK, "from a branch to the head office"},
      {1, -54, 0, 300, 2, S_FALSE, "a payment of a document is never routed on its own"},
      {1, -54, 0, 301, 2, S_OK, "a payment goes where its debt's document goes"},
      {1, -55, 0, 301, 3, S_FALSE, "and nowhere else"},
      {2, -54, 0, 301, 2, S_FALSE, "from a branch only to division 1"},
      {1, -52, 0, 303, 2, S_OK, "a cession goes where its payment goes"},
      {1, -53, 0, 300, 2, S_FALSE, "a cession entry of a document is not routed"},
      {1, -203, 0, 400, 2, S_OK, "a settlement goes where its debt's document goes"},
      {1, -204, 0, 401, 2, S_FALSE, "not when its payment belongs to a document"},
      {1, -203, 0, 999, 2, S_FALSE, "a settlement that is gone goes nowhere"},
      {1, -136, 0, 500, 2, S_OK, "a cession row goes where its payment goes"},
      {1, -136, 0, 500, 3, S_FALSE, "and not elsewhere while never sent there"},
      {1, -136, 0, 501, 2, S_FALSE, "not when its cession entry belongs to a document"},
      {1, -197, 0, 3, 3, S_OK, "a division row's change goes to that division"},
      {1, -197, 0, 3, 2, S_FALSE, "and to no other"},
      {1, -197, 1, 100, 2, S_OK, "a document's system change goes where the document goes"},
      {1, -197, 2, 100, 3, S_FALSE, "and nowhere else"},
      {1, -197, 4, 15, 3, S_OK, "stock goes everywhere"},
      {2, -197, 0, 3, 1, S_OK, "from a branch a system change goes to the head office"},
      {2, -197, 4, 15, 2, S_FALSE, "and nowhere else"},
      {1, -200, 0, 1, 2, S_FALSE, "head-office-only changes never leave the head office"},
      {2, -200, 0, 1, 1, S_OK, "a branch sends them to the head office"},
      {2, -200, 0, 1, 2, S_FALSE, "and nowhere else"},
      {1, -12, 0, 1, 3, S_OK, "a type without a rule goes to every partner"},
      {2, -166, 0, 1, 1, S_OK, "from a branch too"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec(L"UPDATE sy_SyncParams SET syp_PdmType = " + std::to_wstring(c.mode));
    EXPECT_EQ(CanSyncObjectWithDivision(c.type, c.typeEx, c.id, c.division), c.expected);
  }
}

TEST_F(Routing, ABranchAnswersWithoutLookUpsWhereItsRoleDecides) {
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 2");
  for (const wchar_t* t : {L"pd_UzytkownikOddzial", L"sl_OddzialKasa", L"sl_OddzialMagazyn", L"dok__Dokument",
                           L"nz__Finanse", L"nz_FinanseSplata", L"nz_Cesja"})
    exec(std::wstring(L"DROP TABLE ") + t);
  const Case cases[] = {
      {2, -139, 0, 7, 1, S_OK, "user"},           {2, -139, 0, 7, 3, S_FALSE, "user"},
      {2, -48, 0, 200, 1, S_OK, "finance entry"}, {2, -49, 0, 200, 3, S_FALSE, "finance entry"},
      {2, -197, 1, 100, 1, S_OK, "system"},       {2, -197, 1, 100, 3, S_FALSE, "system"},
      {2, -200, 0, 1, 1, S_OK, "head office"},    {2, -186, 0, 5, 1, S_FALSE, "cash desk"},
      {2, -2, 0, 100, 2, S_FALSE, "document"},    {2, -54, 0, 301, 2, S_FALSE, "payment"},
      {2, -52, 0, 303, 2, S_FALSE, "cession"},    {2, -203, 0, 400, 2, S_FALSE, "settlement"},
      {2, -136, 0, 500, 2, S_FALSE, "cession row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CanSyncObjectWithDivision(c.type, c.typeEx, c.id, c.division), c.expected);
  }
  // For division 1 the look-ups run, and their failure is raised.
  EXPECT_THROW(CanSyncObjectWithDivision(-2, 0, 100, 1), com::com_error);
}

TEST_F(Routing, ACessionRowOnceSentToADivisionKeepsGoingThere) {
  EXPECT_FALSE(WasSentToDivision(3, 500, -136));
  exec(L"INSERT INTO sy_SyncObjectChange VALUES (1, -136, 0, 500, N'{S}', 0, '2026-01-01', 0, N'{P}', 0)");
  exec(L"INSERT INTO sy_SyncObjectChangeStatus VALUES (1, 1, 3, 0, NULL, 0, NULL, NULL)");
  EXPECT_FALSE(WasSentToDivision(3, 500, -136));
  exec(L"UPDATE sy_SyncObjectChangeStatus SET sycs_SyncDate = '2026-01-02'");
  EXPECT_TRUE(WasSentToDivision(3, 500, -136));
  EXPECT_EQ(CanSyncCessionRowWithDivision(3, 500), S_OK);
}

TEST_F(Routing, TheDatabaseRoleIsReadOnEveryCall) {
  EXPECT_FALSE(IsBranchDatabase());
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 2");
  EXPECT_TRUE(IsBranchDatabase());
  // A branch routes documents by its own division row, found by its account.
  account = 103;
  EXPECT_EQ(CanSyncDocumentWithDivision(1, -2, 100), S_FALSE);
  EXPECT_EQ(CanSyncDocumentWithDivision(1, -27, 101), S_OK);
  // Without a session a branch cannot route documents: the failure is raised.
  SetSessionAccountIdSource({});
  EXPECT_THROW(CanSyncDocumentWithDivision(1, -2, 100), com::com_error);
}

}  // namespace
}  // namespace nimbex::testing
