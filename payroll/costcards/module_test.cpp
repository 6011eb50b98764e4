// The cost card as the host reaches it: libdazirizedaror.so registered from
// its file, the card made by its ProgID and copied through the module.
#include "payroll/costcards/costcards_testing.h"

namespace payroll::costcards::testing {
namespace {

using CardModule = RegisteredModule;

TEST_F(CardModule, TheCardIsRegisteredApartmentThreadedAndCopiesThroughTheModule) {
  const std::wstring key = L"CLSID\\" + com::to_wstring(CLSID_CoKartaKosztowWynagrodzen);
  EXPECT_EQ(hkcr(key + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(hkcr(key), L"CoKartaKosztowWynagrodzen Class");
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"Dazirizedaror.KartaKosztowWynagrodzen", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoKartaKosztowWynagrodzen);

  ComPtr<IPtxItem> item;
  // The card is made through COM by the CLSID just looked up, so the rest of the test goes only
  // through interfaces.
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
  ASSERT_EQ(item->New(provider(), Variant(int32_t{0})), S_OK);
  auto card = item.query<IKartaKosztowWynagrodzen>();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->put_IdPracownika(1), S_OK);
  // The day does not matter: 10 March is stored as 1 March, and the copy below, asked for with 31
  // March, lands on the same day. That is why the count for 20240301 is 2.
  EXPECT_EQ(card->put_Miesiac(day(2024, 3, 10)), S_OK);
  auto data = item.query<IPtxDataSet>();
  ASSERT_EQ(data->AddChildRow(1), S_OK);
  ComPtr<IUnknown> unk;
  ASSERT_EQ(data->GetRecordset(1, unk.put()), S_OK);
  // The 7 marks the position, so finding it twice shows that the copy took the card's positions
  // along with its header.
  unk.query<db::Recordset>()->Fields()->Item(L"kkwp_MPK")->Value(Variant(int32_t{7}));
  ASSERT_EQ(item->Save(), S_OK) << com::to_utf8(com::take_error_description());
  // Source and copy share the month; the copy goes through because employee 2 has no card in it.
  EXPECT_EQ(card->Powiel(2, day(2024, 3, 31)), S_OK) << com::to_utf8(com::take_error_description());
  EXPECT_EQ(cards(), 2);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM kw__Karta WHERE kkw_Miesiac = '20240301'"), 2);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM kw_Pozycja WHERE kkwp_MPK = 7"), 2);
}

}  // namespace
}  // namespace payroll::costcards::testing
