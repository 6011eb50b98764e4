// The parameter objects through the host's path: created by class id, loaded
// with id 1 through the host instance's data provider, edited, validated,
// saved and read again by a fresh object.
#include <gtest/gtest.h>

#include "place/params.h"
#include "place/vedor_testing.h"

namespace {

using vedor::testing::day;
using vedor::testing::VedorFixture;
using vedor::testing::zl;

// The helpers return values, where gtest's ASSERT macros cannot be used, so their checks are
// EXPECT and a failure lets the calling test run on.
class ParamsTest : public VedorFixture {
 protected:
  // Takes recordset 0 from the object's IPtxData. Each call asks the object again, so the tests
  // can read a column, write it and look at another object without holding a recordset between
  // steps.
  com::ComPtr<db::Recordset> record(IUnknown* object) {
    com::ComPtr<IPtxData> data;
    EXPECT_EQ(object->QueryInterface(IID_IPtxData, data.put_void()), S_OK);
    com::ComPtr<IUnknown> unk;
    EXPECT_EQ(data->GetRecordset(0, unk.put()), S_OK);
    return unk.query<db::Recordset>();
  }
  // The HRESULT is dropped: if GetState writes nothing, the caller compares -1 with the state it
  // expects.
  LONG state(IPtxItem* item) {
    LONG s = -1;
    item->GetState(&s);
    return s;
  }
};

// Each row stands for one object with a record and names one of its columns, the value the
// fixture's database starts with and a different one to save. For the contributions object the
// column reads 55, is set to 57, and a second object must read 57. With equal values in before and
// after, the last check would prove nothing.
TEST_F(ParamsTest, EachRecordObjectLoadsValidatesSavesAndReloads) {
  struct Case {
    CLSID clsid;
    const wchar_t* column;
    com::Variant before;
    com::Variant after;
  } cases[] = {
      {CLSID_CoParametryPPK, L"ppkp_IdInstytucji", com::Variant::null(), com::Variant(int32_t{3})},
      {CLSID_CoParametrySkladkiZus, L"gp_LimitWiekuFPFGSPKobiet", com::Variant(int32_t{55}), com::Variant(int32_t{57})},
      {CLSID_CoParametryUmowyCP, L"pucp_RachKUP", com::Variant(zl(20)), com::Variant(zl(50))},
      {CLSID_CoParametryUmowyOPrace, L"pup_PrzelewNaKonto", com::Variant(int32_t{1}), com::Variant(int32_t{2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    auto item = load(c.clsid);
    ASSERT_TRUE(item);
    EXPECT_EQ(state(item.get()), PTX_STATE_LOADED);
    EXPECT_EQ(record(item.get())->Fields()->Item(c.column)->Value(), c.before);
    // Fatal on failure, since the write, the validation and the save below all count on an object
    // in edit.
    ASSERT_EQ(item->Edit(), S_OK);
    record(item.get())->Fields()->Item(c.column)->Value(c.after);
    EXPECT_EQ(item->Validate(), S_OK);
    ASSERT_EQ(item->Save(), S_OK);
    EXPECT_EQ(state(item.get()), PTX_STATE_LOADED);

    // Reading through item again could merely show the value written to its own recordset; a
    // second object has to get it from the database.
    auto again = load(c.clsid);
    ASSERT_TRUE(again);
    EXPECT_EQ(record(again.get())->Fields()->Item(c.column)->Value(), c.after);
  }
}

// The recordless pair must go through the same states as the others: loaded, in edit, and back to
// loaded after Save.
TEST_F(ParamsTest, ObjectsWithoutARecordLoadAndSaveWithoutTouchingTheDatabase) {
  for (const CLSID& clsid : {CLSID_CoParametryPodatekDochodowy, CLSID_CoParametryWyplat}) {
    auto item = load(clsid);
    ASSERT_TRUE(item);
    EXPECT_EQ(state(item.get()), PTX_STATE_LOADED);
    ASSERT_EQ(item->Edit(), S_OK);
    EXPECT_EQ(item->Validate(), S_OK);
    EXPECT_EQ(item->Save(), S_OK);
    EXPECT_EQ(state(item.get()), PTX_STATE_LOADED);
    EXPECT_EQ(item->Save(), E_UNEXPECTED);  // not in edit any more
    // The id is checked although no record is read with it: a text that is no number is refused.
    EXPECT_EQ(item->Load(provider(), com::Variant(L"jeden")), E_INVALIDARG);
  }
}

TEST_F(ParamsTest, EachObjectAnswersItsClassIdAndInterface) {
  struct Case {
    CLSID clsid;
    IID iid;
    bool parameter_item;  // on the single-record parameter base
  } cases[] = {
      {CLSID_CoParametryPPK, iid_of<IParametryPPK>(), true},
      {CLSID_CoParametryPodatekDochodowy, iid_of<IParametryPodatekDochodowy>(), true},
      {CLSID_CoParametrySkladkiZus, iid_of<IParametrySkladkiZus>(), true},
      {CLSID_CoParametryWyplat, iid_of<IParametryWyplat>(), false},
      {CLSID_CoParametryUmowyCP, iid_of<IParametryUmowyCP>(), false},
      {CLSID_CoParametryUmowyOPrace, iid_of<IParametryUmowyOPrace>(), false},
  };
  for (const Case& c : cases) {
    com::ComPtr<IUnknown> unk;
    // Asking for the object's own interface at creation makes S_OK prove two things, that the
    // class id is registered and that the object answers that interface.
    ASSERT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_ALL, c.iid, unk.put_void()), S_OK);
    com::ComPtr<IPersist> persist = unk.query<IPersist>();
    ASSERT_TRUE(persist);
    CLSID got{};
    EXPECT_EQ(persist->GetClassID(&got), S_OK);
    EXPECT_EQ(got, c.clsid);
    // COM identity: whichever interface a pointer was asked for, it must lead back to one object.
    EXPECT_TRUE(com::same_object(unk.get(), persist.get()));
    // Checked in both directions, so an object off the parameter base that began to answer
    // IPtxParameterItem would fail here too.
    EXPECT_EQ(static_cast<bool>(unk.query<IPtxParameterItem>()), c.parameter_item);
  }
}

// ---- employee capital plan getters --------------------------------------------------

TEST_F(ParamsTest, PlanParticipationAndInstitutionComeFromTheRecord) {
  // Runs before load, because the getters answer from the record the object read when it was
  // loaded.
  exec(L"UPDATE ppk_Parametry SET ppkp_Uczestnictwo = NULL, ppkp_IdInstytucji = 4 WHERE ppkp_Id = 1");
  auto ppk = load<IParametryPPK>(CLSID_CoParametryPPK);
  ASSERT_TRUE(ppk);
  // Starts at 7 so that the 0 expected for a NULL column can only come from the getter.
  LONG part = 7;
  EXPECT_EQ(ppk->get_Uczestnictwo(&part), S_OK);
  EXPECT_EQ(part, 0);
  com::Variant inst;
  EXPECT_EQ(ppk->get_Instytucja(&inst), S_OK);
  EXPECT_EQ(inst, com::Variant(int32_t{4}));
  EXPECT_EQ(ppk->get_Uczestnictwo(nullptr), E_INVALIDARG);
  EXPECT_EQ(ppk->get_Instytucja(nullptr), E_INVALIDARG);

  exec(L"UPDATE ppk_Parametry SET ppkp_Uczestnictwo = 1 WHERE ppkp_Id = 1");
  // The object loaded above read its record before this UPDATE, so a new one is needed to see the
  // 1.
  ppk = load<IParametryPPK>(CLSID_CoParametryPPK);
  EXPECT_EQ(ppk->get_Uczestnictwo(&part), S_OK);
  EXPECT_EQ(part, 1);
}

TEST_F(ParamsTest, PlanRatesAtADateFromTheRatesService) {
  auto ppk = load<IParametryPPK>(CLSID_CoParametryPPK);
  ASSERT_TRUE(ppk);
  CY cy{-1};
  EXPECT_EQ(ppk->get_WplataPodstawowaPracodawcy(day(2024, 5, 1), &cy), S_OK);
  EXPECT_EQ(cy, zl(1, 50));
  EXPECT_EQ(ppk->get_WplataPodstawowaPracownika(day(2024, 5, 1), &cy), S_OK);
  EXPECT_EQ(cy, zl(2));
  LONG yes = 0;
  EXPECT_EQ(ppk->get_OdprowadzajSkladki(day(2024, 5, 1), &yes), S_OK);
  // The flag comes as VARIANT_TRUE, which is -1, and is handed on as it is; get_Uczestnictwo above
  // gives 1 for its yes.
  EXPECT_EQ(yes, -1);

  // Before the first value there is none: E_FAIL and the output untouched.
  cy = zl(9);
  EXPECT_EQ(ppk->get_WplataDodatkowaPracodawcy(day(2018, 12, 31), &cy), E_FAIL);
  EXPECT_EQ(cy, zl(9));
  // The same date gave E_FAIL with a good pointer, so E_INVALIDARG shows that the pointer is
  // checked before the rate is read.
  EXPECT_EQ(ppk->get_WplataDodatkowaPracodawcy(day(2018, 12, 31), nullptr), E_INVALIDARG);
}

// A rates service that answers one value of whatever type it is given.
class FixedRates final : public com::Object<IStatutoryRates> {
 public:
  // Value and HRESULT are set apart, so a reading can fail while still carrying a good currency,
  // or succeed with nothing in it.
  explicit FixedRates(com::Variant value, HRESULT hr = S_OK) : value_(std::move(value)), hr_(hr) {}
  // The interface has to be overridden whole for the class to be created. GetValueAt is the one
  // method with an answer that matters here; the others return a fixed code.
  HRESULT Slot3Reserved() override { return E_NOTIMPL; }
  HRESULT PutConnection(IUnknown*) override { return S_OK; }
  HRESULT Slot5Reserved() override { return E_NOTIMPL; }
  HRESULT PutName(BSTR) override { return S_OK; }
  HRESULT Slot7Reserved() override { return E_NOTIMPL; }
  HRESULT PutCaption(BSTR) override { return S_OK; }
  HRESULT Slot9Reserved() override { return E_NOTIMPL; }
  HRESULT PutFlag(BYTE) override { return S_OK; }
  HRESULT Slot11Reserved() override { return E_NOTIMPL; }
  HRESULT PutUnit(BSTR) override { return S_OK; }
  HRESULT Slot13Reserved() override { return E_NOTIMPL; }
  HRESULT PutValueType(LONG) override { return S_OK; }
  HRESULT Slot15Reserved() override { return E_NOTIMPL; }
  HRESULT PutChoiceList(VARIANT) override { return S_OK; }
  HRESULT Slot17Reserved() override { return E_NOTIMPL; }
  HRESULT Slot18Reserved() override { return E_NOTIMPL; }
  HRESULT Slot19Reserved() override { return E_NOTIMPL; }
  HRESULT Slot20Reserved() override { return E_NOTIMPL; }
  HRESULT Commit(LONG) override { return S_OK; }
  HRESULT Slot22Reserved() override { return E_NOTIMPL; }
  // Date and the LONG argument are ignored. VariantInit comes first because VariantCopy clears its
  // target, which must then hold a valid VARIANT. The value is copied even when hr_ is a failure,
  // so a getter that looked at the value alone would be caught.
  HRESULT GetValueAt(DATE, LONG, VARIANT* value) override {
    VariantInit(value);
    VariantCopy(value, &value_);
    return hr_;
  }
  HRESULT Slot24Reserved() override { return E_NOTIMPL; }
  HRESULT GetValueList(IUnknown**) override { return E_NOTIMPL; }
  HRESULT PutValueList(IUnknown*) override { return E_NOTIMPL; }
  HRESULT Slot27Reserved() override { return E_NOTIMPL; }
  HRESULT PutDecimals(LONG) override { return S_OK; }
  HRESULT Slot29Reserved() override { return E_NOTIMPL; }
  HRESULT PutPeriodFlag(LONG) override { return S_OK; }

 private:
  com::Variant value_;
  HRESULT hr_;
};

// Each row gives one reading to a percent getter and to the flag getter. A currency of 3 with
// S_FALSE must give S_OK and 3 from the first, and E_FAIL from the second with its output still
// 77.
TEST_F(ParamsTest, PlanGettersFailForAWronglyTypedOrFailingReading) {
  auto ppk = load<IParametryPPK>(CLSID_CoParametryPPK);
  ASSERT_TRUE(ppk);
  struct Case {
    com::Variant value;
    HRESULT hr;
    bool currency_ok, flag_ok;
  } cases[] = {
      {com::Variant(int32_t{2}), S_OK, false, false},       // an integer for a percent or a flag
      {com::Variant(zl(3)), S_OK, true, false},             // a currency: only the percent getters
      {com::Variant(true), S_OK, false, true},              // a flag: only the flag getter
      {com::Variant(zl(3)), S_FALSE, true, false},          // any success counts
      {com::Variant(zl(3)), E_INVALIDARG, false, false},    // a failing reading
      {com::Variant(), S_FALSE, false, false},              // no value
  };
  for (const Case& c : cases) {
    // The getters create the rates service at each call, so a class registered now serves the ppk
    // loaded earlier. The factory holds c by reference, which is good until the revoke at the end
    // of the same pass.
    const DWORD cookie = com::register_class(CLSID_StatutoryRates, {}, {}, [&](REFIID riid, void** ppv) {
      return com::make<FixedRates>(c.value, c.hr)->QueryInterface(riid, ppv);
    });
    CY cy = zl(77);
    EXPECT_EQ(ppk->get_WplataPodstawowaPracodawcy(day(2024, 1, 1), &cy), c.currency_ok ? S_OK : E_FAIL);
    EXPECT_EQ(cy, c.currency_ok ? zl(3) : zl(77));
    LONG flag = 77;
    EXPECT_EQ(ppk->get_OdprowadzajSkladki(day(2024, 1, 1), &flag), c.flag_ok ? S_OK : E_FAIL);
    EXPECT_EQ(flag, c.flag_ok ? -1 : 77);
    // Revoked in each pass, so the next row's registration is the one in force.
    com::revoke_class(cookie);
  }
  EXPECT_EQ(vedor::CCoParametryPPK::ValueTypeToVarType(0), VT_CY);
  EXPECT_EQ(vedor::CCoParametryPPK::ValueTypeToVarType(1), VT_BOOL);
  EXPECT_THROW(vedor::CCoParametryPPK::ValueTypeToVarType(2), com::com_error);
}

// A service that cannot be used at all is told apart from a failing reading: E_POINTER here,
// E_FAIL in the test above.
TEST_F(ParamsTest, PlanGettersGiveThePointerErrorOfAServiceWithoutTheRatesInterface) {
  auto ppk = load<IParametryPPK>(CLSID_CoParametryPPK);
  ASSERT_TRUE(ppk);
  // Implements IPersist alone, so its QueryInterface refuses the rates interface.
  struct Bare final : com::Object<IPersist> {
    HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  };
  const DWORD cookie = com::register_class(CLSID_StatutoryRates, {}, {}, [](REFIID riid, void** ppv) {
    return com::make<Bare>()->QueryInterface(riid, ppv);
  });
  CY cy{};
  EXPECT_EQ(ppk->get_WplataPodstawowaPracownika(day(2024, 1, 1), &cy), E_POINTER);
  com::revoke_class(cookie);
}

}  // namespace
