// The automation faces of the parameters and opening balances: their slots,
// aggregation and interface maps, the record loaded through the face's
// object, plain and guarded puts of the parameter faces, the salary
// constants stored with their record or not at all, the typed access of the
// opening-balance face.
#include <gtest/gtest.h>

#include <cstring>

#include "base/object/lock.h"
#include "host/rates_service.h"
#include "payroll/params/faces.h"
#include "payroll/params/params_testing.h"
#include "varimo/messages.h"

namespace payroll::params::testing {
namespace {

// The vtable slot of a virtual member function (the Itanium form of a
// pointer to one: the byte offset in the vtable plus one).
template <class M>
size_t slot_of(M m) {
  struct {
    uintptr_t ptr;
    ptrdiff_t adj;
  } raw;
  static_assert(sizeof(m) == sizeof(raw));
  std::memcpy(&raw, &m, sizeof raw);
  return (raw.ptr - 1) / sizeof(void*);
}

CY money(int64_t units) { return CY{units * CY_SCALE}; }

class FacesFixture : public OpeningFixture {
 protected:
  static void SetUpTestSuite() {
    OpeningFixture::SetUpTestSuite();
    rates_cookie = host::register_rates_service();
  }
  static void TearDownTestSuite() {
    com::revoke_class(rates_cookie);
    OpeningFixture::TearDownTestSuite();
  }
  static inline DWORD rates_cookie = 0;

  // A face made by its creator, its object loaded through it with id.
  template <class Itf>
  ComPtr<Itf> face(com::CreateFn create, LONG id = 1) {
    ComPtr<Itf> f;
    EXPECT_EQ(create(nullptr, iid_of<Itf>(), f.put_void()), S_OK);
    if (!f) return f;
    ComPtr<IUnknown> object;
    EXPECT_EQ(f.template query<QVE::IObject>()->GetObjectUnknown(object.put()), S_OK);
    EXPECT_EQ(object.query<IPtxItem>()->Load(provider(), Variant(int32_t{id})), S_OK);
    return f;
  }
  std::wstring error_text() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.put()) != S_OK || !info) return {};
    BSTR d = nullptr;
    info->GetDescription(&d);
    std::wstring out = d ? d : L"";
    SysFreeString(d);
    return out;
  }
};

TEST(FaceSlots, MembersAndSharedEntriesStandWhereTheInterfacesPutThem) {
  struct Case {
    const char* what;
    size_t got, want;
  };
  const Case cases[] = {
      {"ECP first get", slot_of(&QVA::ParametryECP::get_NocneProcent), 22},
      {"ECP last put", slot_of(&QVA::ParametryECP::put_UzupPrzeprDzien), 63},
      {"ECP tail", slot_of(&CQVAParametryECP::OnConstruct), 64},
      {"ECP flag comment put", slot_of(&CQVAParametryECP::put_FlagComment), 70},
      {"company first get", slot_of(&QVA::ParametryPavento::get_RokStartu), 22},
      {"company inert", slot_of(&QVA::ParametryPavento::get_Rezerwa1), 30},
      {"company inert put", slot_of(&QVA::ParametryPavento::put_Rezerwa2), 33},
      {"company guarded 181", slot_of(&QVA::ParametryPavento::put_OgraniczenieSklZdrOdZalNaPodatek), 65},
      {"company tail", slot_of(&CQVAParametryPavento::OnConstruct), 66},
      {"constants first", slot_of(&QVA::StalePlacowe::get_PlacaMinimalna), 22},
      {"constants switch get", slot_of(&QVA::StalePlacowe::get_NieUzupPodstChorUcznia), 46},
      {"constants switch put", slot_of(&QVA::StalePlacowe::put_NieUzupPodstChorUcznia), 47},
      {"constants hourly", slot_of(&QVA::StalePlacowe::get_MinimalnaStawkaGodzinowa), 50},
      {"constants last pair", slot_of(&QVA::StalePlacowe::put_KwotaWolnaInne), 57},
      {"constants tail", slot_of(&QVA::StalePlacowe::TailHook), 58},
      {"constants tail end", slot_of(&QVA::StalePlacowe::TailPutFlagComment), 64},
      {"constants hourly again", slot_of(&QVA::StalePlacowe::get_MinimalnaStawkaGodzinowa2), 65},
      {"constants hourly again put", slot_of(&QVA::StalePlacowe::put_MinimalnaStawkaGodzinowa2), 66},
      {"opening method", slot_of(&QVA::DaneWdrozeniowe::UstawChorobeWOstatnich3Miesiacach), 22},
      {"opening total", slot_of(&QVA::DaneWdrozeniowe::get_Przychod), 27},
      {"ChorPodst5 put", slot_of(&QVA::DaneWdrozeniowe::put_ChorPodst5), 67},
      {"ChorPodst5 get", slot_of(&QVA::DaneWdrozeniowe::get_ChorPodst5), 68},
      {"ChorPodst12 put", slot_of(&QVA::DaneWdrozeniowe::put_ChorPodst12), 81},
      {"ChorPodst12 get", slot_of(&QVA::DaneWdrozeniowe::get_ChorPodst12), 82},
      {"UrGodz12 put", slot_of(&QVA::DaneWdrozeniowe::put_UrGodz12), 177},
      {"UrGodz12 get", slot_of(&QVA::DaneWdrozeniowe::get_UrGodz12), 178},
      {"illness base", slot_of(&QVA::DaneWdrozeniowe::get_ChorobaPodstawa), 185},
      {"daily norm get", slot_of(&QVA::DaneWdrozeniowe::get_UrlopDobowyWymiar), 187},
      {"opening tail", slot_of(&CQVADaneWdrozeniowe::OnConstruct), 188},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(FacesFixture, ParameterFacesAggregateAndTheOpeningFaceRefusesAnOuterObject) {
  struct Outer final : com::Object<IPersist> {
    HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  };
  auto outer = com::make<Outer>();
  for (com::CreateFn create : {&CreateQVAParametryECP, &CreateQVAParametryPavento, &CreateQVAStalePlacowe}) {
    ComPtr<IUnknown> inner;
    ASSERT_EQ(create(outer->unknown(), IID_IUnknown, inner.put_void()), S_OK);
    ComPtr<IUnknown> self;
    ASSERT_EQ(inner->QueryInterface(IID_IUnknown, self.put_void()), S_OK);
    EXPECT_EQ(self.get(), inner.get());
    ComPtr<IDispatch> disp;
    ASSERT_EQ(inner->QueryInterface(IID_IDispatch, disp.put_void()), S_OK);
    ComPtr<IUnknown> through;
    ASSERT_EQ(disp->QueryInterface(IID_IUnknown, through.put_void()), S_OK);
    EXPECT_EQ(through.get(), outer->unknown());
  }
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateQVADaneWdrozeniowe(outer->unknown(), IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);

  struct Map {
    com::CreateFn create;
    bool obiekt;
  };
  for (const Map& m : {Map{&CreateQVAParametryECP, false}, Map{&CreateQVAParametryPavento, false},
                       Map{&CreateQVAStalePlacowe, false}, Map{&CreateQVADaneWdrozeniowe, true}}) {
    ComPtr<IUnknown> f;
    ASSERT_EQ(m.create(nullptr, IID_IUnknown, f.put_void()), S_OK);
    ComPtr<IUnknown> q;
    EXPECT_EQ(f->QueryInterface(iid_of<QVA::Obiekt2>(), q.put_void()), E_NOINTERFACE);
    EXPECT_EQ(f->QueryInterface(iid_of<QVA::_Obiekt>(), q.put_void()), m.obiekt ? S_OK : E_NOINTERFACE);
    EXPECT_EQ(f->QueryInterface(iid_of<QVA::_QVA>(), q.put_void()), S_OK);
    EXPECT_EQ(f->QueryInterface(iid_of<QVE::IObject>(), q.put_void()), S_OK);
  }
}

TEST_F(FacesFixture, WorkingTimeColumnsAreVariantsConvertedOrRefusedByTheDataLayerAndStoredAtSave) {
  exec(L"UPDATE plb_EcpParametr SET ecpp_NadliczboweSkladnik = NULL");
  auto ecp = face<QVA::ParametryECP>(&CreateQVAParametryECP);
  ASSERT_TRUE(ecp);
  Variant v;
  ASSERT_EQ(ecp->get_NadliczboweSkladnik(&v), S_OK);
  EXPECT_EQ(v.vt, VT_NULL);
  ASSERT_EQ(ecp->get_NocneProcent(&v), S_OK);
  EXPECT_EQ(v.vt, VT_CY);

  // Text that is a number becomes the column's integer; text that is none is refused.
  ASSERT_EQ(ecp->put_LiczbaDniWynChor(Variant(L"14")), S_OK);
  ASSERT_EQ(ecp->get_LiczbaDniWynChor(&v), S_OK);
  EXPECT_EQ(v, Variant(int32_t{14}));
  EXPECT_TRUE(FAILED(ecp->put_ZaokrZasilkow(Variant(L"abc"))));
  ASSERT_EQ(ecp->get_ZaokrZasilkow(&v), S_OK);
  EXPECT_EQ(v, Variant(int32_t{2}));
  ASSERT_EQ(ecp->put_NocneJak(Variant(int32_t{0})), S_OK);

  // Nothing reaches the database before Save; Save writes every put at once.
  EXPECT_EQ(scalar(L"SELECT ecpp_LiczbaDniWynChor FROM plb_EcpParametr"), 33);
  ASSERT_EQ(ecp->Save(), S_OK);
  EXPECT_EQ(scalar(L"SELECT ecpp_LiczbaDniWynChor FROM plb_EcpParametr"), 14);
  EXPECT_EQ(scalar(L"SELECT ecpp_NocneJak FROM plb_EcpParametr"), 0);
  EXPECT_EQ(scalar(L"SELECT ecpp_ZaokrZasilkow FROM plb_EcpParametr"), 2);

  // A face let go without saving writes nothing.
  ASSERT_EQ(ecp->put_LiczbaDniWynChor(Variant(int32_t{20})), S_OK);
  ecp.reset();
  EXPECT_EQ(scalar(L"SELECT ecpp_LiczbaDniWynChor FROM plb_EcpParametr"), 14);
}

TEST_F(FacesFixture, GuardedPutsAskTheDatabaseAtThePutAndFailWithErrorInformation) {
  struct Case {
    const wchar_t* before;  // rows made before the load
    const wchar_t* after;   // rows made between the load and the puts
    bool year, month;
  };
  const wchar_t* bill = L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy) VALUES (1, 1)";
  const wchar_t* payout = L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (1, 1, 1)";
  const Case cases[] = {
      {nullptr, nullptr, true, true},
      {bill, nullptr, false, true},
      {payout, nullptr, false, false},
      {nullptr, payout, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before ? "before" : c.after ? "after" : "none");
    exec(L"DELETE FROM plb_Wyplata");
    exec(L"DELETE FROM plb_RachunekDoUmowyCP");
    exec(L"UPDATE plb_Parametr SET gp_RokStartu = 2024, gp_McPierwszejWyplaty = '2024-03-01 00:00:00'");
    if (c.before) exec(c.before);
    auto p = face<QVA::ParametryPavento>(&CreateQVAParametryPavento);
    ASSERT_TRUE(p);
    if (c.after) exec(c.after);
    const HRESULT year = p->put_RokStartu(Variant(int32_t{2025}));
    EXPECT_EQ(year, c.year ? S_OK : PQV_E_PUTREFUSED);
    if (!c.year) EXPECT_NE(error_text().find(L"roku rozpoczęcia"), std::wstring::npos);
    const HRESULT month = p->put_McPierwszejWyplaty(Variant::from_date(day(2024, 5, 17) + 0.5));
    EXPECT_EQ(month, c.month ? S_OK : PQV_E_PUTREFUSED);
    Variant v;
    ASSERT_EQ(p->get_RokStartu(&v), S_OK);
    EXPECT_EQ(v.to_long(), c.year ? 2025 : 2024);
    ASSERT_EQ(p->get_McPierwszejWyplaty(&v), S_OK);
    // The first of the month at 00:00, as the object's own setter writes it.
    EXPECT_EQ(v.to_date(), c.month ? day(2024, 5) : day(2024, 3));
  }
}

TEST_F(FacesFixture, TheFirstPayoutMonthTakesOnlyADateOfTheYear1900OrLater) {
  exec(L"UPDATE plb_Parametr SET gp_McPierwszejWyplaty = '2024-03-01 00:00:00'");
  auto p = face<QVA::ParametryPavento>(&CreateQVAParametryPavento);
  ASSERT_TRUE(p);
  for (const Variant& bad : {Variant::null(), Variant(), Variant(L"abc"), Variant::from_date(day(1899, 12, 31))})
    EXPECT_EQ(p->put_McPierwszejWyplaty(bad), E_INVALIDARG);
  ASSERT_EQ(p->put_McPierwszejWyplaty(Variant(L"2025-01-20")), S_OK);
  Variant v;
  ASSERT_EQ(p->get_McPierwszejWyplaty(&v), S_OK);
  EXPECT_EQ(v.to_date(), day(2025, 1));
}

TEST_F(FacesFixture, TheHealthLimitPutFollowsOperation181AndInertPairsDoNothing) {
  auto p = face<QVA::ParametryPavento>(&CreateQVAParametryPavento);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->put_OgraniczenieSklZdrOdZalNaPodatek(Variant(true)), S_OK);
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) "
       L"VALUES (1, 181, 0, N'Funkcja niedostępna.')");
  EXPECT_EQ(p->put_OgraniczenieSklZdrOdZalNaPodatek(Variant(false)), PQV_E_PUTREFUSED);
  EXPECT_FALSE(error_text().empty());
  Variant v;
  ASSERT_EQ(p->get_OgraniczenieSklZdrOdZalNaPodatek(&v), S_OK);
  EXPECT_EQ(v, Variant(true));

  // A face whose object has no host instance (never loaded) has none to ask.
  ComPtr<QVA::ParametryPavento> lone;
  ASSERT_EQ(CreateQVAParametryPavento(nullptr, iid_of<QVA::ParametryPavento>(), lone.put_void()), S_OK);
  EXPECT_EQ(lone->put_OgraniczenieSklZdrOdZalNaPodatek(Variant(true)), E_POINTER);

  Variant untouched(int32_t{7});
  EXPECT_EQ(p->get_Rezerwa1(&untouched), S_FALSE);
  EXPECT_EQ(untouched, Variant(int32_t{7}));
  EXPECT_EQ(p->put_Rezerwa2(Variant(int32_t{1})), S_FALSE);
}

TEST_F(FacesFixture, TwoSavesThroughTheCompanyFaceShiftTheOpeningDataOnceAndRunTheAbsenceBatch) {
  exec(L"UPDATE plb_Parametr SET gp_McPierwszejWyplaty = '2024-03-01 00:00:00', gp_RokStartu = 2024, "
       L"gp_NaliczajNieobecnosciPlatne = 0");
  exec(L"UPDATE plb_SkladnikAbsencja SET spa_Pomniejszaj = 1");
  auto p = face<QVA::ParametryPavento>(&CreateQVAParametryPavento);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->put_McPierwszejWyplaty(Variant::from_date(day(2024, 5))), S_OK);
  ASSERT_EQ(p->Save(), S_OK);
  expect_shifted(2);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_SkladnikAbsencja WHERE spa_Pomniejszaj <> 0 AND "
                   L"spa_TypAbsencji IN (5,6,7,10,11)"),
            0);
  ASSERT_EQ(p->put_LiczbaUbezpieczonych(Variant(int32_t{12})), S_OK);
  ASSERT_EQ(p->Save(), S_OK);
  expect_shifted(2);
  EXPECT_EQ(scalar(L"SELECT gp_LiczbaUbezpieczonych FROM plb_Parametr"), 12);
}

class ConstantsFace : public FacesFixture {
 protected:
  ComPtr<QVA::StalePlacowe> constants() { return face<QVA::StalePlacowe>(&CreateQVAStalePlacowe); }
  // The minimum wage's list with a value of 2030 added.
  ComPtr<IDispatch> with_2030(QVA::StalePlacowe* f) {
    ComPtr<IDispatch> list;
    EXPECT_EQ(f->get_PlacaMinimalna(list.put()), S_OK);
    if (!list) return list;
    EXPECT_EQ(list.query<IRateValueList>()->Add(day(2030, 1, 1), Variant(money(9999))), S_OK);
    return list;
  }
  LONG stored_2030() {
    return scalar(L"SELECT COUNT(*) FROM host_Stawka WHERE hs_Nazwa = N'Płaca minimalna' AND hs_DataOd >= '20300101'");
  }
};

TEST_F(ConstantsFace, TheHourlyRateAnswersAtBothItsPlaces) {
  auto f = constants();
  ASSERT_TRUE(f);
  ComPtr<IDispatch> a, b;
  ASSERT_EQ(f->get_MinimalnaStawkaGodzinowa(a.put()), S_OK);
  ASSERT_EQ(f->get_MinimalnaStawkaGodzinowa2(b.put()), S_OK);
  LONG na = 0, nb = 0;
  ASSERT_EQ(a.query<IRateValueList>()->GetCount(&na), S_OK);
  ASSERT_EQ(b.query<IRateValueList>()->GetCount(&nb), S_OK);
  EXPECT_GT(na, 0);
  ASSERT_EQ(na, nb);
  for (LONG i = 0; i < na; ++i) {
    DATE da = 0, db = 0;
    Variant va, vb;
    ASSERT_EQ(a.query<IRateValueList>()->GetItem(i, &da, &va), S_OK);
    ASSERT_EQ(b.query<IRateValueList>()->GetItem(i, &db, &vb), S_OK);
    EXPECT_EQ(da, db);
    EXPECT_EQ(va, vb);
  }
  // Late bound, the two names reach the same rate.
  ComPtr<IDispatch> disp = f.query<IDispatch>();
  Variant byName;
  ASSERT_EQ(com::invoke_by_name(disp.get(), L"MinimalnaStawkaGodzinowa2", DISPATCH_PROPERTYGET, {}, &byName), S_OK);
  EXPECT_EQ(byName.vt, VT_DISPATCH);
}

TEST_F(ConstantsFace, ARateReplacedIsStoredWithTheRecordAtSaveAndNotAtRelease) {
  {
    auto f = constants();
    ASSERT_TRUE(f);
    auto list = with_2030(f.get());
    ASSERT_EQ(f->put_PlacaMinimalna(list.get()), S_OK);
  }
  EXPECT_EQ(stored_2030(), 0);

  auto f = constants();
  ASSERT_TRUE(f);
  auto list = with_2030(f.get());
  ASSERT_EQ(f->put_PlacaMinimalna(list.get()), S_OK);
  Variant yes;
  yes.vt = VT_BOOL;
  yes.boolVal = VARIANT_TRUE;
  ASSERT_EQ(f->put_NieUzupPodstChorUcznia(yes), S_OK);
  ASSERT_EQ(f->Save(), S_OK);
  EXPECT_EQ(stored_2030(), 1);
  EXPECT_EQ(value(L"SELECT gp_NieUzupPodstChorUcznia FROM plb_Parametr"), Variant(true));
}

TEST_F(ConstantsFace, ARatePutTellsTheServicesRefusal) {
  auto f = constants();
  ASSERT_TRUE(f);
  // A list of a rate of another value type.
  ComPtr<IStatutoryRates> other;
  ASSERT_EQ(host::create_rates_service(IID_IStatutoryRates, other.put_void()), S_OK);
  ASSERT_EQ(other->PutConnection(connection.get()), S_OK);
  ASSERT_EQ(other->PutName(com::Bstr(L"Liczba stopni skali podatkowej")), S_OK);
  ComPtr<IUnknown> scale;
  ASSERT_EQ(other->GetValueList(scale.put()), S_OK);
  EXPECT_EQ(f->put_PlacaMinimalna(scale.query<IDispatch>().get()), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(f->put_PlacaMinimalna(nullptr), E_INVALIDARG);
  EXPECT_EQ(f->get_PlacaMinimalna(nullptr), E_POINTER);
}

TEST_F(ConstantsFace, ARecordSaveThatFailsStoresNoRateAndASecondSaveStoresThem) {
  auto f = constants();
  ASSERT_TRUE(f);
  auto list = with_2030(f.get());
  ASSERT_EQ(f->put_PlacaMinimalna(list.get()), S_OK);
  ASSERT_EQ(f->put_NieUzupPodstChorUcznia(Variant(true)), S_OK);
  sqlite("CREATE TRIGGER refuse_update BEFORE UPDATE ON plb_Parametr BEGIN SELECT RAISE(ABORT, 'test'); END");
  EXPECT_TRUE(FAILED(f->Save()));
  EXPECT_EQ(stored_2030(), 0);
  EXPECT_EQ(value(L"SELECT gp_NieUzupPodstChorUcznia FROM plb_Parametr"), Variant(false));
  // The replaced list is still the service's.
  ComPtr<IDispatch> again;
  ASSERT_EQ(f->get_PlacaMinimalna(again.put()), S_OK);
  LONG before = 0, now = 0;
  list.query<IRateValueList>()->GetCount(&before);
  again.query<IRateValueList>()->GetCount(&now);
  EXPECT_EQ(now, before);

  sqlite("DROP TRIGGER refuse_update");
  ASSERT_EQ(f->Save(), S_OK);
  EXPECT_EQ(stored_2030(), 1);
  EXPECT_EQ(value(L"SELECT gp_NieUzupPodstChorUcznia FROM plb_Parametr"), Variant(true));
}

class OpeningFace : public FacesFixture {
 protected:
  ComPtr<QVA::DaneWdrozeniowe> opening(LONG id = 1) { return face<QVA::DaneWdrozeniowe>(&CreateQVADaneWdrozeniowe, id); }
};

TEST_F(OpeningFace, TypedPutsTakeTheLockAndReachTheDatabaseAtSaveWithTheirTotals) {
  auto f = opening();
  ASSERT_TRUE(f);
  CY cy{};
  ASSERT_EQ(f->get_PrzychodW(&cy), S_OK);
  EXPECT_EQ(cy.int64, 1001 * CY_SCALE);
  ASSERT_EQ(f->put_PrzychodW(money(5000)), S_OK);
  ASSERT_EQ(f->put_ChorWPodst3(VARIANT_TRUE), S_OK);
  ASSERT_EQ(f->put_UrGodz12(LONG{160}), S_OK);
  ASSERT_EQ(f->put_OkresyNieskladkowe(com::Bstr(L"2024-01")), S_OK);
  // The first put took the employee's lock.
  {
    CObjectLock other;
    EXPECT_NE(other.Lock(provider(), kEmployeeLockType, 1), S_OK);
  }
  EXPECT_EQ(column(1, L"pbo_PrzychodW"), 1001);
  ASSERT_EQ(f->Save(), S_OK);
  EXPECT_EQ(column(1, L"pbo_PrzychodW"), 5000);
  EXPECT_NE(column(1, L"pbo_ChorWPodst3"), 0);
  EXPECT_EQ(column(1, L"pbo_UrGodz12"), 160);
  // The income total follows its payout and bill figures.
  EXPECT_EQ(column(1, L"pbo_Przychod"), 5000 + column(1, L"pbo_PrzychodR"));
  VARIANT_BOOL b = VARIANT_FALSE;
  ASSERT_EQ(f->get_ChorWPodst3(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
}

TEST_F(OpeningFace, StrictGettersAndTheLockOfAnotherHolder) {
  exec(L"UPDATE pr_BO SET pbo_OkresyNieskladkowe = NULL");
  auto f = opening();
  ASSERT_TRUE(f);
  BSTR text = reinterpret_cast<BSTR>(0x1);
  EXPECT_EQ(f->get_OkresyNieskladkowe(&text), E_UNEXPECTED);
  EXPECT_EQ(text, reinterpret_cast<BSTR>(0x1));
  EXPECT_EQ(f->get_PrzychodW(nullptr), E_INVALIDARG);
  // The method of slot 22 is the object's: a month outside 1..12 is its refusal.
  EXPECT_TRUE(FAILED(f->UstawChorobeWOstatnich3Miesiacach(VARIANT_TRUE, 0, money(100))));

  CObjectLock held;
  ASSERT_EQ(held.Lock(provider(), kEmployeeLockType, 2), S_OK);
  auto second = opening(2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->put_PrzychodW(money(1)), varimo::BRO_E_LOCKED);
  EXPECT_EQ(column(2, L"pbo_PrzychodW"), 2001);
}

TEST_F(OpeningFace, AFaceLetGoInEditReleasesTheLockAndWritesNothing) {
  {
    auto f = opening();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->put_KUPW(money(77)), S_OK);
  }
  CObjectLock other;
  EXPECT_EQ(other.Lock(provider(), kEmployeeLockType, 1), S_OK);
  EXPECT_EQ(column(1, L"pbo_KUPW"), 1003);
}

}  // namespace
}  // namespace payroll::params::testing
