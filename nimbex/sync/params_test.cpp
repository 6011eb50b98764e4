// The synchronisation parameters, the partner divisions and the objects
// made by type.
#include "nimbex/sync/params.h"

#include "nimbex/sync/objects.h"
#include "nimbex/sync/sync_testing.h"

namespace nimbex::testing {
namespace {

using Params = SyncTest;

TEST_F(Params, TheModeIsReadAgainOnEveryCallAndIsZeroOutsideTheErpEdition) {
  LONG mode = -1;
  ASSERT_EQ(ReadSyncPdmType(&mode), S_OK);
  EXPECT_EQ(mode, 1);
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 2, syp_CmdTaskMode = 3");
  ASSERT_EQ(ReadSyncPdmType(&mode), S_OK);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(ReadSyncCmdTaskMode(), 3);
  exec(L"UPDATE host_Produkt SET hpd_ERP = 0");
  ASSERT_EQ(ReadSyncPdmType(&mode), S_OK);
  EXPECT_EQ(mode, 0);
  // The command mode is read without the edition test.
  EXPECT_EQ(ReadSyncCmdTaskMode(), 3);
  // The host's failure to give the record is returned, with the mode 0.
  exec(L"UPDATE host_Produkt SET hpd_ERP = 1");
  exec(L"DELETE FROM sy_SyncParams");
  EXPECT_TRUE(FAILED(ReadSyncPdmType(&mode)));
  EXPECT_EQ(mode, 0);
  EXPECT_THROW(ReadSyncCmdTaskMode(), com::com_error);
}

TEST_F(Params, TheParameterObjectEditsTheOneRow) {
  ComPtr<IUnknown> unk;
  ASSERT_EQ(CoCreateInstance(CLSID_CoSyncParams, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()), S_OK);
  auto item = unk.query<IPtxItem>();
  ASSERT_TRUE(item);
  ASSERT_EQ(item->Load(instance->unknown(), Variant(int32_t{1})), S_OK);
  ASSERT_EQ(item->Edit(), S_OK);
  put(item, L"syp_CmdRequestTimeout", Variant(int32_t{90}));
  ASSERT_EQ(item->Save(), S_OK);
  ASSERT_EQ(item->CancelEdit(), S_OK);
  EXPECT_EQ(scalar(L"SELECT syp_CmdRequestTimeout FROM sy_SyncParams"), 90);
  CLSID clsid{};
  ASSERT_EQ(unk.query<IPersist>()->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoSyncParams);
}

TEST_F(Params, PartnerDivisionsOfEachRole) {
  std::vector<SyncDivision> list;
  exec(L"UPDATE sl_Oddzialy SET so_Aktywny = 0 WHERE so_Id = 3");
  ASSERT_EQ(ListSyncDivisions(list), S_OK);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, 2);
  EXPECT_EQ(list[0].accountId, 102);
  EXPECT_TRUE(list[0].active);
  EXPECT_EQ(list[1].id, 3);
  EXPECT_FALSE(list[1].active);
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 2");
  account = 103;
  ASSERT_EQ(ListSyncDivisions(list), S_OK);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, 1);
  EXPECT_EQ(list[0].accountId, 103);
  EXPECT_TRUE(list[0].active);
  SetSessionAccountIdSource({});
  EXPECT_TRUE(FAILED(ListSyncDivisions(list)));
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 0");
  ASSERT_EQ(ListSyncDivisions(list), S_OK);
  EXPECT_TRUE(list.empty());
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 1");
  exec(L"UPDATE sl_Oddzialy SET so_IdKonta = NULL");
  EXPECT_EQ(ListSyncDivisions(list), S_FALSE);
  EXPECT_TRUE(list.empty());
}

TEST_F(Params, ObjectsMadeByTypeLoadedSavedAndDeleted) {
  auto kh = CreateSyncTypeObject(-12, 0);
  ASSERT_TRUE(kh);
  ASSERT_EQ(LoadOrNewSyncObject(kh, 0, Variant()), S_OK);
  put(kh, L"kh_Symbol", Variant(L"KH-9"));
  ASSERT_EQ(SaveSyncObject(kh, true), S_OK);
  const LONG id = id_of(kh);
  EXPECT_EQ(text(L"SELECT kh_Symbol FROM kh__Kontrahent WHERE kh_Id = " + std::to_wstring(id)), L"KH-9");
  auto again = CreateSyncTypeObject(-12, 0);
  ASSERT_EQ(LoadOrNewSyncObject(again, id, Variant()), S_OK);
  // A failing save returns its refusal (a symbol is required).
  put(again, L"kh_Symbol", Variant(L""));
  EXPECT_TRUE(FAILED(SaveSyncObject(again, true)));
  ASSERT_EQ(LoadOrNewSyncObject(again, id, Variant()), S_OK);
  ASSERT_EQ(DeleteSyncObject(again), S_OK);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM kh__Kontrahent"), 0);
  // Every host kind answers its type.
  for (const auto& k : host::sync::object_kinds()) {
    SCOPED_TRACE(k.type);
    EXPECT_TRUE(IsSyncType(k.type));
    EXPECT_EQ(FindSyncTypeClassId(k.type), k.clsid);
    EXPECT_TRUE(CreateSyncTypeObject(k.type, 0));
  }
  // Documents come from the host's document factory, as a new document of
  // their kind; a type outside the table is refused.
  auto doc = CreateSyncTypeObject(-2, 0);
  ASSERT_TRUE(doc);
  LONG state = 0;
  doc->GetState(&state);
  EXPECT_EQ(state, PTX_STATE_NEW);
  EXPECT_FALSE(CreateSyncTypeObject(-999, 0));
  // A document kind the host does not keep gives no object.
  EXPECT_FALSE(CreateSyncTypeObject(-27, 0));
}

TEST_F(Params, SettingsReadWithTheReadersDefaults) {
  SyncSettings s = ReadSyncSettings(instance->connection());
  EXPECT_EQ(s.cmdRequestTimeout, 60);
  EXPECT_EQ(s.cmdPackageLifetime, 60);
  EXPECT_EQ(s.cmdPackageReadLimit, 500);
  EXPECT_EQ(s.dataPackageReadLimit, 500);
  EXPECT_EQ(s.dataPackageSendLimit, 500);
  EXPECT_EQ(s.dataPackageLifetime, 0);
  EXPECT_EQ(s.sendInterval, 600);
  EXPECT_TRUE(s.errorInfoUsers.empty());
  exec(L"UPDATE sy_SyncParams SET syp_DataPackageSendLimit = -3, syp_SendIntervalSec = 5, syp_SendInterval = 1200, "
       L"syp_CmdRequestTimeout = 15");
  s = ReadSyncSettings(instance->connection());
  EXPECT_EQ(s.dataPackageSendLimit, 500);
  EXPECT_EQ(s.sendInterval, 5);
  EXPECT_EQ(s.cmdRequestTimeout, 15);
  exec(L"UPDATE sy_SyncParams SET syp_DataPackageSendLimit = 20, syp_SendIntervalSec = 0");
  s = ReadSyncSettings(instance->connection());
  EXPECT_EQ(s.dataPackageSendLimit, 20);
  EXPECT_EQ(s.sendInterval, 1200);
}

TEST(ErrorInfoUsers, CountThenIdsAndNothingElse) {
  EXPECT_EQ(WriteErrorInfoUsers({}), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_TRUE(ReadErrorInfoUsers({0, 0, 0, 0}).empty());
  EXPECT_TRUE(ReadErrorInfoUsers({}).empty());
  // A negative count is no user, whatever follows.
  EXPECT_TRUE(ReadErrorInfoUsers({0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}).empty());
  const auto b = WriteErrorInfoUsers({3, 258});
  EXPECT_EQ(b, (std::vector<uint8_t>{2, 0, 0, 0, 3, 0, 0, 0, 2, 1, 0, 0}));
  EXPECT_EQ(ReadErrorInfoUsers(b), (std::vector<LONG>{3, 258}));
  EXPECT_THROW(ReadErrorInfoUsers({2, 0, 0, 0, 3, 0, 0, 0}), com::com_error);
  EXPECT_THROW(ReadErrorInfoUsers({1, 0}), com::com_error);
}

}  // namespace
}  // namespace nimbex::testing
