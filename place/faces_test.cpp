// The automation faces: created by class id (also aggregated), their object
// loaded with id 1, rate properties through the face's own rates service,
// the 2017 rates behind host switch 184, columns of the contribution record.
#include <gtest/gtest.h>

#include "place/creators.h"
#include "place/faces.h"
#include "place/vedor_testing.h"
#include "platform/com/dispatch.h"

namespace {

using vedor::testing::day;
using vedor::testing::VedorFixture;
using vedor::testing::zl;

class FacesTest : public VedorFixture {
 protected:
  template <class Itf>
  com::ComPtr<Itf> face(REFCLSID clsid) {
    com::ComPtr<Itf> f;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<Itf>(), f.put_void()), S_OK);
    if (!f) return f;
    com::ComPtr<IUnknown> object;
    EXPECT_EQ(f.template query<QVE::IObject>()->GetObjectUnknown(object.put()), S_OK);
    EXPECT_EQ(object.query<IPtxItem>()->Load(provider(), com::Variant(int32_t{1})), S_OK);
    return f;
  }
  LONG count(IDispatch* list) {
    LONG n = -1;
    com::ComPtr<IRateValueList> values = com::ComPtr<IDispatch>(list).query<IRateValueList>();
    EXPECT_TRUE(values);
    if (values) values->GetCount(&n);
    return n;
  }
};

TEST_F(FacesTest, ARateIsHandedOutAsItsDatedValueListAndTakenBackOnSave) {
  auto pit = face<QVA::ParametryPodatekDochodowy>(CLSID_QVAParametryPodatekDochodowy);
  ASSERT_TRUE(pit);
  com::ComPtr<IDispatch> list;
  ASSERT_EQ(pit->get_Prog1(list.put()), S_OK);
  EXPECT_EQ(count(list.get()), 2);  // 2019 and 2022
  com::ComPtr<IRateValueList> values = list.query<IRateValueList>();
  ASSERT_EQ(values->Add(day(2027, 1, 1), com::Variant(zl(140000))), S_OK);
  ASSERT_EQ(pit->put_Prog1(list.get()), S_OK);
  // A list of the wrong type is refused, and the refusal is told.
  com::ComPtr<IDispatch> scale;
  ASSERT_EQ(pit->get_LiczbaStopniSkali(scale.put()), S_OK);
  EXPECT_EQ(pit->put_Prog2(scale.get()), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(pit->get_Prog1(nullptr), E_POINTER);

  ASSERT_EQ(pit->Save(), S_OK);
  auto rs = connection->Execute(
      L"SELECT hs_Kwota FROM host_Stawka WHERE hs_Nazwa = N'Próg podatku dochodowego - 1' AND hs_DataOd >= '20270101'");
  ASSERT_FALSE(rs->EndOfFile());
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value(), com::Variant(zl(140000)));
}

TEST_F(FacesTest, RatesOf2017AreWrittenOnlyWhileSwitch184IsOn) {
  auto pit = face<QVA::ParametryPodatekDochodowy>(CLSID_QVAParametryPodatekDochodowy);
  ASSERT_TRUE(pit);
  com::ComPtr<IDispatch> list;
  ASSERT_EQ(pit->get_KwotaWolna1_2017(list.put()), S_OK);  // gets ask nothing
  EXPECT_EQ(pit->put_KwotaWolna1_2017(list.get()), S_OK);
  switch_off(184);
  ASSERT_EQ(pit->get_KwotaWolna1_2017(list.put()), S_OK);
  EXPECT_EQ(pit->put_KwotaWolna1_2017(list.get()), vedor::VEDOR_E_2017_OFF);
  // Not reached the service: a list of the wrong type would be refused there.
  com::ComPtr<IDispatch> scale;
  ASSERT_EQ(pit->get_LiczbaStopniSkali(scale.put()), S_OK);
  EXPECT_EQ(pit->put_Stopa1_2017(scale.get()), vedor::VEDOR_E_2017_OFF);
  EXPECT_EQ(pit->put_Prog1(list.get()), S_OK);  // the older rates stay writable
}

TEST_F(FacesTest, ContributionColumnsAreVariantsOfTheRecordAndTheReservedPairDoesNothing) {
  auto zus = face<QVA::ParametrySkladkiZUS>(CLSID_QVAParametrySkladkiZUS);
  ASSERT_TRUE(zus);
  com::Variant v;
  ASSERT_EQ(zus->get_DzienPrzekazaniaSkladek(&v), S_OK);
  EXPECT_EQ(v, com::Variant(int32_t{115}));
  ASSERT_EQ(zus->put_DzienPrzekazaniaSkladek(com::Variant(int32_t{120})), S_OK);
  ASSERT_EQ(zus->put_NieNaliczajFPFGSP(com::Variant(false)), S_OK);

  IDispatch* untouched = reinterpret_cast<IDispatch*>(0x1);
  EXPECT_EQ(zus->get_Rezerwa(&untouched), S_OK);
  EXPECT_EQ(untouched, reinterpret_cast<IDispatch*>(0x1));
  EXPECT_EQ(zus->put_Rezerwa(nullptr), S_OK);

  ASSERT_EQ(zus->Save(), S_OK);
  auto rs = connection->Execute(L"SELECT gp_DzienPrzekazaniaSkladek, gp_NieNaliczajFPFGSP FROM plb_Parametr");
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 120);
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value(), com::Variant(false));
}

// The face's object, kept after the face is let go, still carries the face's
// change and saves it.
TEST_F(FacesTest, TheObjectOutlivesTheReleaseOfItsFace) {
  auto zus = face<QVA::ParametrySkladkiZUS>(CLSID_QVAParametrySkladkiZUS);
  ASSERT_TRUE(zus);
  ASSERT_EQ(zus->put_DzienPrzekazaniaSkladek(com::Variant(int32_t{121})), S_OK);
  com::ComPtr<IUnknown> object;
  ASSERT_EQ(zus.query<QVE::IObject>()->GetObjectUnknown(object.put()), S_OK);
  zus.reset();

  com::ComPtr<IPtxItem> item = object.query<IPtxItem>();
  ASSERT_TRUE(item);
  object.reset();
  com::Variant v;
  ASSERT_EQ(qva::GetFieldValue(item.get(), 0, L"gp_DzienPrzekazaniaSkladek", &v), S_OK);
  EXPECT_EQ(v.to_long(), 121);
  ASSERT_EQ(item->Save(), S_OK);
  item.reset();
  auto rs = connection->Execute(L"SELECT gp_DzienPrzekazaniaSkladek FROM plb_Parametr");
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 121);
}

TEST_F(FacesTest, FacesAreLateBoundByNameAndMayBeAggregated) {
  auto zus = face<IDispatch>(CLSID_QVAParametrySkladkiZUS);
  ASSERT_TRUE(zus);
  com::Variant limit;
  ASSERT_EQ(com::invoke_by_name(zus.get(), L"LimitWiekuMezczyzn", DISPATCH_PROPERTYGET, {}, &limit), S_OK);
  EXPECT_EQ(limit.to_long(), 60);
  com::Variant list;
  ASSERT_EQ(com::invoke_by_name(zus.get(), L"SkladkaFP", DISPATCH_PROPERTYGET, {}, &list), S_OK);
  EXPECT_EQ(list.vt, VT_DISPATCH);

  // Aggregated: the inner unknown is its own; the faces' entries are the outer object's.
  struct Outer final : com::Object<IPersist> {
    HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  };
  auto outer = com::make<Outer>();
  for (com::CreateFn create : {vedor::kCreators.qzus, vedor::kCreators.qpit}) {
    com::ComPtr<IUnknown> inner;
    ASSERT_EQ(create(outer->unknown(), IID_IUnknown, inner.put_void()), S_OK);
    com::ComPtr<IUnknown> self;
    ASSERT_EQ(inner->QueryInterface(IID_IUnknown, self.put_void()), S_OK);
    EXPECT_EQ(self.get(), inner.get());
    com::ComPtr<IDispatch> disp;
    ASSERT_EQ(inner->QueryInterface(IID_IDispatch, disp.put_void()), S_OK);
    com::ComPtr<IUnknown> through;
    ASSERT_EQ(disp->QueryInterface(IID_IUnknown, through.put_void()), S_OK);
    EXPECT_EQ(through.get(), outer->unknown());
  }
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(vedor::kCreators.zus(outer->unknown(), IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(vedor::kCreators.ppk(outer->unknown(), IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
}

}  // namespace
