// The states of a division's row as a table of transitions, with the
// supersession by package id and the routing of deletions and moves to every
// division a change was ever sent to.
#include "nimbex/sync/objects.h"
#include "nimbex/sync/routing.h"
#include "nimbex/sync/seekers.h"
#include "nimbex/sync/sync_testing.h"

namespace nimbex::testing {
namespace {

class States : public SyncTest {
 protected:
  // A contractor's change record, loaded.
  ComPtr<ISyncObjectChange> record() {
    if (!kh_) kh_ = new_contractor(L"KH-001");
    auto c = FindSyncObjectChangeByObjectId(-12, 0, id_of(kh_));
    EXPECT_TRUE(c);
    return c;
  }
  LONG change_id(ISyncObjectChange* c) {
    LONG id = 0;
    c->GetChangeId(&id);
    return id;
  }
  void save(ISyncObjectChange* c) { ASSERT_EQ(SaveSyncObject(ComPtr<ISyncObjectChange>(c).query<IPtxItem>(), true), S_OK); }
  void resave_object() {
    ASSERT_EQ(kh_->Edit(), S_OK);
    ASSERT_EQ(kh_->Save(), S_OK);
  }
  ComPtr<IPtxItem> kh_;
};

// One user per case, assigned to division 2; the row of division 2 starts as
// the case says (a date when it was sent before), then the event runs.
TEST_F(States, TransitionTable) {
  using P = std::pair<LONG, LONG>;
  constexpr P kNoRow{-1, -1};
  enum Event {
    kRecorded,          // the object saved again, division 2 may receive it
    kRecordedElsewhere, // the object saved again, division 2 may not receive it
    kObjectSent,        // MarkPackageSent kind 0
    kSystemSent,        // kind 4
    kConfirmationSent,  // kind 1, to the owner
    kSentSuperseded,    // kind 0 on a record loaded before the object was saved again
    kConfirmed,         // a positive confirmation from division 2
    kErrorConfirmed,    // an error confirmation from division 2
    kReceived,          // a change received from division 2
  };
  struct Case {
    P from;
    bool sentBefore;
    Event event;
    P to;
    const char* what;
  } cases[] = {
      {kNoRow, false, kRecorded, P(0, 0), "a new row for an allowed division"},
      {P(1, 2), true, kRecorded, P(0, 0), "recorded again: reset"},
      {P(0, 0), false, kRecordedElsewhere, kNoRow, "no longer allowed and never sent: the row goes"},
      {P(1, 2), true, kRecordedElsewhere, P(0, 0), "no longer allowed but sent once: it hears of the move"},
      {P(0, 0), false, kObjectSent, P(1, 0), "object package sent"},
      {P(0, 3), true, kSystemSent, P(1, 0), "system package sent"},
      {P(0, 0), false, kSentSuperseded, P(0, 0), "sent after the change was recorded again"},
      {P(1, 0), true, kConfirmed, P(1, 2), "confirmed"},
      {P(0, 0), true, kConfirmed, P(0, 0), "a confirmation of an older state is dropped"},
      {P(0, 0), false, kErrorConfirmed, P(0, 3), "an error is written even then"},
      {P(1, 2), true, kErrorConfirmed, P(1, 3), "an error after a confirmation"},
      {kNoRow, false, kReceived, P(1, 0), "received from the division"},
      {P(0, 2), true, kReceived, P(1, 0), "received from the division over an old state"},
      {P(1, 0), true, kConfirmationSent, P(1, 1), "the confirmation sent to the owner"},
  };
  LONG n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    auto user = create_object(host::sync::CLSID_Uzytkownik);
    ASSERT_EQ(user->New(instance->unknown(), Variant()), S_OK);
    put(user, L"uz_Identyfikator", Variant(L"U" + std::to_wstring(n)));
    ASSERT_EQ(user->Save(), S_OK);
    const LONG uid = id_of(user);
    auto loaded = FindSyncObjectChangeByObjectId(-139, 0, uid);
    ASSERT_TRUE(loaded);
    const LONG id = change_id(loaded);
    exec(L"INSERT INTO pd_UzytkownikOddzial VALUES (" + std::to_wstring(uid) + L", 2)");
    if (c.from != kNoRow)
      exec(L"INSERT INTO sy_SyncObjectChangeStatus VALUES (" + std::to_wstring(1000 + n) + L", " + std::to_wstring(id) +
           L", 2, " + std::to_wstring(c.from.first) + L", " + (c.sentBefore ? L"'2026-01-01'" : L"NULL") + L", " +
           std::to_wstring(c.from.second) + L", NULL, NULL)");
    auto resave = [&] {
      ASSERT_EQ(user->Edit(), S_OK);
      ASSERT_EQ(user->Save(), S_OK);
    };
    auto c2 = FindSyncObjectChangeByObjectId(-139, 0, uid);
    switch (c.event) {
      case kRecorded: resave(); break;
      case kRecordedElsewhere:
        exec(L"DELETE FROM pd_UzytkownikOddzial WHERE pduo_IdUzytkownik = " + std::to_wstring(uid));
        resave();
        break;
      case kObjectSent: ASSERT_EQ(c2.query<ISyncPackageSource>()->MarkPackageSent(0, 2), S_OK); save(c2); break;
      case kSystemSent: ASSERT_EQ(c2.query<ISyncPackageSource>()->MarkPackageSent(4, 2), S_OK); save(c2); break;
      case kConfirmationSent:
        ASSERT_EQ(c2.query<ISyncPackageSource>()->MarkPackageSent(1, 2), S_OK);
        save(c2);
        break;
      case kSentSuperseded:
        resave();
        ASSERT_EQ(loaded.query<ISyncPackageSource>()->MarkPackageSent(0, 2), S_OK);
        break;
      case kConfirmed: ASSERT_EQ(c2->UpdateDivisionConfirmationStatus(2, dcsConfirmationReceived), S_OK); save(c2); break;
      case kErrorConfirmed: ASSERT_EQ(c2->UpdateDivisionConfirmationStatus(2, dcsErrorReceived), S_OK); save(c2); break;
      case kReceived:
        ASSERT_EQ(RecordReceivedSyncObjectChange(c2, 2, L"{S}", L"{P}", clock, true), S_OK);
        break;
    }
    EXPECT_EQ(state(id, 2), c.to);
  }
}

TEST_F(States, TransitionsWriteTheirDatesAndDetails) {
  using P = std::pair<LONG, LONG>;
  auto c = record();
  const LONG id = change_id(c);
  clock = at(2026, 3, 5, 12, 0, 0);
  ASSERT_EQ(c.query<ISyncPackageSource>()->MarkPackageSent(0, 2), S_OK);
  save(c);
  EXPECT_EQ(text(L"SELECT sycs_SyncDate FROM sy_SyncObjectChangeStatus WHERE sycs_DivisionId = 2"),
            L"2026-03-05 12:00:00");
  EXPECT_EQ(state(id, 3), P(0, 0));
  clock = at(2026, 3, 5, 12, 30, 0);
  c = record();
  EXPECT_EQ(c->UpdateDivisionConfirmationStatus(2, dcsConfirmationReceived), S_OK);
  EXPECT_EQ(c->UpdateDivisionConfirmationStatus(3, dcsErrorReceived), S_OK);
  EXPECT_EQ(c->UpdateDivisionConfirmationDetails(3, com::Bstr(L"Błąd: 0x80004005")), S_OK);
  // A division without a row answers S_FALSE and gets none.
  EXPECT_EQ(c->UpdateDivisionConfirmationStatus(9, dcsErrorReceived), S_FALSE);
  EXPECT_EQ(c->UpdateDivisionConfirmationDetails(9, com::Bstr(L"x")), S_FALSE);
  save(c);
  EXPECT_EQ(state(id, 9), P(-1, -1));
  EXPECT_EQ(text(L"SELECT sycs_ConfirmationDate FROM sy_SyncObjectChangeStatus WHERE sycs_DivisionId = 2"),
            L"2026-03-05 12:30:00");
  EXPECT_EQ(text(L"SELECT sycs_ConfirmationDetails FROM sy_SyncObjectChangeStatus WHERE sycs_DivisionId = 3"),
            L"Błąd: 0x80004005");
  // A change received from division 3 carries the sender's ids and date.
  c = record();
  ASSERT_EQ(RecordReceivedSyncObjectChange(c, 3, L"{SENDER-SYNC}", L"{SENDER-PACKAGE}", at(2026, 3, 4, 9, 0, 0), true),
            S_OK);
  EXPECT_EQ(text(L"SELECT syc_ChangeOwner || syc_SyncId || syc_PackageId || syc_ChangeDate FROM sy_SyncObjectChange"),
            L"3{SENDER-SYNC}{SENDER-PACKAGE}2026-03-04 09:00:00");
}

TEST_F(States, APackageSentAfterTheChangeWasRecordedAgainChangesNothing) {
  auto loaded = record();
  const LONG id = change_id(loaded);
  // Recorded again within the same second: the dates are equal, the package
  // ids are not.
  resave_object();
  auto source = loaded.query<ISyncPackageSource>();
  EXPECT_TRUE(IsSyncObjectChangeSuperseded(loaded));
  ASSERT_EQ(source->MarkPackageSent(0, 2), S_OK);
  EXPECT_EQ(state(id, 2), std::make_pair(0, 0));
  auto fresh = record();
  EXPECT_FALSE(IsSyncObjectChangeSuperseded(fresh));
}

TEST_F(States, OnlyAResetOfMinusOneResetsRowsThatAreThere) {
  auto c = record();
  const LONG id = change_id(c);
  exec(L"UPDATE sy_SyncObjectChangeStatus SET sycs_SyncStatus = 1, sycs_ConfirmationStatus = 2");
  exec(L"DELETE FROM sy_SyncObjectChangeStatus WHERE sycs_DivisionId = 3");
  c = record();
  ASSERT_EQ(c->RefreshDivisionsSyncStatus(1), S_OK);
  save(c);
  EXPECT_EQ(state(id, 2), std::make_pair(1, 2));
  EXPECT_EQ(state(id, 3), std::make_pair(0, 0));
  c = record();
  ASSERT_EQ(c->RefreshDivisionsSyncStatus(VARIANT_TRUE), S_OK);
  save(c);
  EXPECT_EQ(state(id, 2), std::make_pair(0, 0));
}

TEST_F(States, DeletionsAndMovesReachEveryDivisionTheObjectWasSentTo) {
  exec(L"INSERT INTO sl_OddzialMagazyn VALUES (2, 10)");
  exec(L"INSERT INTO sl_OddzialMagazyn VALUES (3, 11)");
  auto doc = CreateSyncTypeObject(-2, 0);
  ASSERT_TRUE(doc);
  put(doc, L"dok_NrPelny", Variant(L"FS 1/2026"));
  put(doc, L"dok_MagId", Variant(int32_t{10}));
  ASSERT_EQ(doc->Save(), S_OK);
  const LONG docId = id_of(doc);
  auto c = FindSyncObjectChangeByObjectId(-2, 0, docId);
  ASSERT_TRUE(c);
  const LONG id = change_id(c);
  EXPECT_EQ(divisions_of(id), (std::vector<LONG>{2}));
  ASSERT_EQ(c.query<ISyncPackageSource>()->MarkPackageSent(0, 2), S_OK);
  save(c);

  // Moved to branch 3's warehouse: branch 3 gets it, branch 2 hears of the move.
  ASSERT_EQ(doc->Edit(), S_OK);
  put(doc, L"dok_MagId", Variant(int32_t{11}));
  ASSERT_EQ(doc->Save(), S_OK);
  EXPECT_EQ(state(id, 2), std::make_pair(0, 0));
  EXPECT_EQ(state(id, 3), std::make_pair(0, 0));

  // Moved away from branch 3, which never received it: its row goes.
  ASSERT_EQ(doc->Edit(), S_OK);
  put(doc, L"dok_MagId", Variant(int32_t{10}));
  ASSERT_EQ(doc->Save(), S_OK);
  EXPECT_EQ(divisions_of(id), (std::vector<LONG>{2}));

  // Deleted: its warehouse is gone with its row, branch 2 still hears of it.
  ASSERT_EQ(doc->Delete(instance->unknown(), Variant(int32_t{docId})), S_OK);
  EXPECT_EQ(text(L"SELECT syc_ChangeType FROM sy_SyncObjectChange WHERE syc_Id = " + std::to_wstring(id)), L"1");
  EXPECT_EQ(divisions_of(id), (std::vector<LONG>{2}));
  EXPECT_EQ(state(id, 2), std::make_pair(0, 0));
}

TEST_F(States, ChangesRecordedBySyncId) {
  auto manager = [] {
    ComPtr<ISyncObjectChangeManager> m;
    EXPECT_EQ(CoCreateInstance(CLSID_CoSyncObjectChangeManager, nullptr, CLSCTX_ALL, IID_ISyncObjectChangeManager,
                               m.put_void()),
              S_OK);
    return m;
  }();
  auto kh = new_contractor(L"KH-001");
  ComPtr<ISyncObjectChange> local;
  ASSERT_EQ(manager->GetLocalChange(-12, 0, id_of(kh), local.put()), S_OK);
  ComPtr<ISyncObjectChange> none;
  EXPECT_EQ(manager->GetLocalChange(-12, 0, 999, none.put()), S_FALSE);
  EXPECT_FALSE(none);
  // Another sync id makes a second record, with object id 0.
  ASSERT_EQ(manager->PutLocalChangeEx(-12, 0, com::Bstr(L"{OTHER}"), socDelete, VARIANT_FALSE), S_OK);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange"), 2);
  EXPECT_EQ(scalar(L"SELECT syc_ObjectId FROM sy_SyncObjectChange WHERE syc_SyncId = '{OTHER}'"), 0);
  // The same sync id rewrites it; a null one makes a new GUID, an empty one is kept empty.
  ASSERT_EQ(manager->PutLocalChangeEx(-12, 0, com::Bstr(L"{OTHER}"), socUpdate, VARIANT_TRUE), S_OK);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange"), 2);
  EXPECT_EQ(scalar(L"SELECT syc_BlockSync FROM sy_SyncObjectChange WHERE syc_SyncId = '{OTHER}'"), -1);
  ASSERT_EQ(manager->PutLocalChangeEx(-12, 0, nullptr, socUpdate, VARIANT_FALSE), S_OK);
  ASSERT_EQ(manager->PutLocalChangeEx(-12, 0, com::Bstr(L""), socUpdate, VARIANT_FALSE), S_OK);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange WHERE LENGTH(syc_SyncId) = 38"), 2);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange WHERE syc_SyncId = ''"), 1);
  // An extended type stored as NULL is found as 0.
  exec(L"UPDATE sy_SyncObjectChange SET syc_ObjectTypeEx = NULL");
  EXPECT_TRUE(FindSyncObjectChangeByObjectId(-12, 0, id_of(kh)));
  EXPECT_TRUE(FindSyncObjectChangeBySyncId(-12, 0, L"{OTHER}"));
}

TEST_F(States, ABranchHasTheHeadOfficeAsItsOnlyPartner) {
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 2");
  auto kh = new_contractor(L"KH-001");
  auto c = FindSyncObjectChangeByObjectId(-12, 0, id_of(kh));
  EXPECT_EQ(divisions_of(change_id(c)), (std::vector<LONG>{1}));
  // A head office without partners makes no rows.
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 1");
  exec(L"UPDATE sl_Oddzialy SET so_IdKonta = NULL");
  auto other = new_contractor(L"KH-002");
  c = FindSyncObjectChangeByObjectId(-12, 0, id_of(other));
  ASSERT_TRUE(c);
  EXPECT_TRUE(divisions_of(change_id(c)).empty());
}

TEST_F(States, TheFixedIdSeekerRegistersTheObjectWithTheSendersId) {
  exec(L"INSERT INTO sl_StawkaVAT VALUES (23, N'23%', 23)");
  CFixedIdObjectSeeker seek(-166, 0);
  EXPECT_FALSE(seek(L"{S}", 99, nullptr));
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange"), 0);
  auto found = seek(L"{S}", 23, nullptr);
  ASSERT_TRUE(found);
  DATE date = 0;
  ASSERT_EQ(found->GetChangeDate(&date), S_OK);
  EXPECT_EQ(date, RegistrationChangeDate());
  LONG id = 0;
  found->GetObjectId(&id);
  EXPECT_EQ(id, 23);
  EXPECT_EQ(divisions_of(change_id(found)), (std::vector<LONG>{2, 3}));
  // A type without a class of its own has no such counterpart.
  EXPECT_FALSE(CFixedIdObjectSeeker(-2, 0)(L"{S}", 23, nullptr));
  EXPECT_TRUE(GetObjectSeeker(-166, 0));
  EXPECT_FALSE(GetObjectSeeker(-190, 0));
  EXPECT_FALSE(GetObjectSeeker(-12, 0));
  EXPECT_TRUE(GetObjectSeeker(-204, 0));
}

TEST_F(States, TheSettlementSeekerFindsTheRowOfThePaymentAndTheDocumentsDebt) {
  for (const wchar_t* sql : {
           L"INSERT INTO sl_OddzialMagazyn VALUES (2, 10)",
           L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_MagId) VALUES (100, 2, 0, 10)",
           L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ) VALUES (301, 17)",
           L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_Podtyp, nzf_IdDokumentAuto) VALUES (302, 39, 1, 100)",
           L"INSERT INTO nz_FinanseSplata (nzs_Id, nzs_IdSplaty, nzs_IdDlugu) VALUES (400, 301, 302)",
           L"INSERT INTO sy_SyncObjectChange VALUES (900, -2, 0, 100, N'{DOC}', 0, '2026-01-01', 0, N'{P1}', 0)",
           L"INSERT INTO sy_SyncObjectChange VALUES (901, -54, 0, 301, N'{PAY}', 0, '2026-01-01', 0, N'{P2}', 0)",
       })
    exec(sql);
  EXPECT_EQ(GetObjectIdOfSyncId(L"{DOC}").lVal, 100);
  EXPECT_NE(GetObjectIdOfSyncId(L"{NONE}").vt, VT_I4);
  auto data = [](const wchar_t* document, const wchar_t* payment) {
    ComPtr<IXMLDOMDocument2> doc;
    EXPECT_EQ(xml::CreateDocument(doc.put()), S_OK);
    VARIANT_BOOL ok = VARIANT_FALSE;
    std::wstring xml = L"<objectData><finSplata>";
    if (document) xml += std::wstring(L"<idDokAuto>") + document + L"</idDokAuto>";
    if (payment) xml += std::wstring(L"<idSplaty>") + payment + L"</idSplaty>";
    xml += L"</finSplata></objectData>";
    EXPECT_EQ(doc->loadXML(com::Bstr(xml), &ok), S_OK);
    ComPtr<IXMLDOMNode> root;
    doc->selectSingleNode(com::Bstr(L"objectData"), root.put());
    return root;
  };
  auto seek = GetObjectSeeker(-203, 0);
  EXPECT_FALSE(seek(L"{S}", 7, data(L"{DOC}", nullptr)));
  EXPECT_FALSE(seek(L"{S}", 7, data(L"{NONE}", L"{PAY}")));
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sy_SyncObjectChange"), 2);
  auto found = seek(L"{S}", 7, data(L"{DOC}", L"{PAY}"));
  ASSERT_TRUE(found);
  LONG id = 0;
  found->GetObjectId(&id);
  EXPECT_EQ(id, 400);
  EXPECT_EQ(divisions_of(change_id(found)), (std::vector<LONG>{2}));
}

}  // namespace
}  // namespace nimbex::testing
