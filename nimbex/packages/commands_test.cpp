// Confirmations, command requests and responses between the head office and
// its branch.
#include "nimbex/packages/packages_testing.h"
#include "nimbex/sync/tools.h"

namespace nimbex::testing {
namespace {

class CommandTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    SetResponseSender([this](ISyncPackage& p, LONG to) {
      auto* r = dynamic_cast<CSyncCmdResponsePackage*>(&p);
      sent.push_back({to, p.GetId(), r ? r->Response() : L"<not a response>"});
      return S_OK;
    });
  }
  void TearDown() override {
    SetResponseSender({});
    PackageTest::TearDown();
  }
  struct Sent {
    LONG to;
    std::wstring id, response;
  };
  // A request written at the head office, received by the branch from
  // division 1 and run there with the branch's command mode.
  void run_at_branch(LONG kind, const std::wstring& command, LONG cmdMode, LONG from = 1) {
    auto req = CreateCmdRequestPackage(kind, command);
    ASSERT_TRUE(req);
    request_id = req->GetId();
    bconn()->Execute(L"UPDATE sy_SyncParams SET syp_CmdTaskMode = " + std::to_wstring(cmdMode), nullptr,
                     db::adExecuteNoRecords);
    at_branch();
    const std::string bytes = bytes_of(*req);
    ProcessCommandText(from, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    at_head_office();
  }
  // The message of an error response ("<not an error>" for another).
  static std::wstring error_of(const std::wstring& response) {
    std::wstring why = L"<not an error>";
    try {
      auto rs = RecordsetFromText(response);
      if (!rs || !IsCommandErrorResponse(*rs, &why)) return L"<not an error>";
    } catch (const com::com_error&) {
    }
    return why;
  }
  std::vector<Sent> sent;
  std::wstring request_id;
};

TEST_F(CommandTest, TestCommandIsAnsweredUnderTheRequestId) {
  run_at_branch(sckTest, L"anything", 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to, 1);
  EXPECT_EQ(sent[0].id, request_id);
  EXPECT_EQ(sent[0].response, L"Hello world!");
}

TEST_F(CommandTest, QueryRunsOneSelectOnAReadOnlyConnection) {
  bconn()->Execute(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Nazwa) VALUES (7, N'K7', N'Łódź')", nullptr,
                   db::adExecuteNoRecords);
  run_at_branch(sckQuery, L"SELECT kh_Symbol, kh_Nazwa FROM kh__Kontrahent;", 3);
  ASSERT_EQ(sent.size(), 1u);
  auto rs = RecordsetFromText(sent[0].response);
  ASSERT_TRUE(rs);
  ASSERT_FALSE(rs->EndOfFile());
  EXPECT_EQ(rs->Fields()->Item(L"kh_Nazwa")->Value().to_wstring(), L"Łódź");

  EXPECT_EQ(error_of(sent[0].response), L"<not an error>");

  const std::wstring notOne = L"Polecenie odrzucone: dozwolone jest tylko jedno zapytanie SELECT.";
  struct {
    const wchar_t* sql;
    std::wstring error;  // the start of the error response's message
  } refused[] = {{L"DELETE FROM kh__Kontrahent", notOne},
                 {L"SELECT 1; DELETE FROM kh__Kontrahent", notOne},
                 {L"select 1 -- ; delete", notOne},
                 {L"UPDATE kh__Kontrahent SET kh_Nazwa = N'x'", notOne},
                 {L"selectx from kh__Kontrahent", notOne},
                 {L"SELECT * FROM no_such_table", L"Zapytanie nie powiodło się: "}};
  for (auto& c : refused) {
    sent.clear();
    run_at_branch(sckQuery, c.sql, 1);
    ASSERT_EQ(sent.size(), 1u) << c.sql;
    EXPECT_EQ(error_of(sent[0].response).substr(0, c.error.size()), c.error) << c.sql;
  }
  EXPECT_EQ(btext(L"SELECT kh_Nazwa FROM kh__Kontrahent WHERE kh_Id = 7"), L"Łódź");
}

TEST_F(CommandTest, ReadOnlyConnectionRefusesWrites) {
  auto c = db::Connection::Create();
  c->Open(L"Data Source=" + branch_path().wstring() + L";Mode=Read");
  EXPECT_FALSE(c->Execute(L"SELECT COUNT(*) FROM kh__Kontrahent")->EndOfFile());
  EXPECT_THROW(c->Execute(L"DELETE FROM kh__Kontrahent", nullptr, db::adExecuteNoRecords), com::com_error);
}

TEST_F(CommandTest, GatedByTheCommandModeAndRefusedFromABranch) {
  run_at_branch(sckTest, L"", 2);
  EXPECT_TRUE(sent.empty());
  run_at_branch(sckTest, L"", 0);
  EXPECT_TRUE(sent.empty());
  // A request that did not come from the head office gets an error response.
  const std::wstring notFromHeadOffice =
      L"Polecenie odrzucone: polecenia wykonuje tylko oddział na polecenie centrali.";
  run_at_branch(sckTest, L"", 1, 3);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(error_of(sent[0].response), notFromHeadOffice);
  // A head office carries out no request.
  sent.clear();
  exec(L"UPDATE sy_SyncParams SET syp_CmdTaskMode = 3");
  auto req = CreateCmdRequestPackage(sckTest, L"");
  const std::string bytes = bytes_of(*req);
  ProcessCommandText(2, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(error_of(sent[0].response), notFromHeadOffice);
  // Kinds outside the table get an error response.
  sent.clear();
  run_at_branch(5, L"", 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(error_of(sent[0].response), L"Polecenie odrzucone: nieznany rodzaj polecenia 5.");
}

TEST_F(CommandTest, ResponseIsStoredOnlyWhereCommandsAreSent) {
  auto resp = CreateCmdResponsePackage(L"{R1}", L"Hello world!");
  const std::string bytes = bytes_of(*resp);
  exec(L"UPDATE sy_SyncParams SET syp_CmdTaskMode = 1");
  ProcessCommandText(2, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncCmdResponse"), 0);
  exec(L"UPDATE sy_SyncParams SET syp_CmdTaskMode = 2");
  ProcessCommandText(2, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncCmdResponse WHERE sycr_PackageId = N'{R1}' AND sycr_DivisionId = 2"),
            1);
  EXPECT_EQ(text(L"SELECT sycr_Response FROM sy_SyncCmdResponse"), L"Hello world!");
}

TEST_F(CommandTest, ConfirmationSetsStatusAndDetailsOfTheConfirmedChange) {
  auto item = new_contractor(L"KH-C");
  auto change = FindSyncObjectChangeByObjectId(-12, 0, id_of(item));
  com::Bstr packageId;
  change->GetPackageId(packageId.put());
  const LONG changeId = scalar(L"SELECT syc_Id FROM sy_SyncObjectChange");
  exec(L"UPDATE sy_SyncObjectChangeStatus SET sycs_SyncStatus = 1");
  auto conf = CreateConfirmationPackage(packageId.view(), dcsErrorReceived, L"Błąd zapisu");
  auto p = receive(bytes_of(*conf), 2);
  ASSERT_TRUE(p);
  EXPECT_EQ(apply(*p), S_OK);
  EXPECT_EQ(state(changeId, 2), std::make_pair(LONG{1}, LONG{3}));
  EXPECT_EQ(state(changeId, 3), std::make_pair(LONG{1}, LONG{0}));
  EXPECT_EQ(text(L"SELECT sycs_ConfirmationDetails FROM sy_SyncObjectChangeStatus WHERE sycs_DivisionId = 2"),
            L"Błąd zapisu");
  // One of a package this side does not know changes nothing.
  auto other = receive(bytes_of(*CreateConfirmationPackage(L"{NONE}", 2, L"")), 2);
  EXPECT_EQ(apply(*other), S_OK);
  EXPECT_EQ(state(changeId, 2), std::make_pair(LONG{1}, LONG{3}));
}

TEST(SingleSelect, Cases) {
  struct {
    const wchar_t* sql;
    bool ok;
  } cases[] = {{L"SELECT 1", true},
               {L"  select * from a where b = ';'  ;  ", true},
               {L"SELECT 1;", true},
               {L"SELECT 1; SELECT 2", false},
               {L"WITH x AS (SELECT 1) SELECT * FROM x", false},
               {L"SELECT 'a", false},
               {L"SELECT [x;y] FROM t", true},
               {L"SELECT 1 /* ; */", false},
               {L"", false},
               {L"INSERT INTO t SELECT 1", false}};
  for (auto& c : cases) EXPECT_EQ(IsSingleSelect(c.sql), c.ok) << c.sql;
}

}  // namespace
}  // namespace nimbex::testing
