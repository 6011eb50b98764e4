// Cost-card automation as a script reaches it: the module registered from
// its file, the manager made by its ProgID under the signed-in instance,
// every call by name.
#include "base/automation/object.h"
#include "payroll/costcards/automation.h"
#include "payroll/costcards/costcards_testing.h"
#include "platform/com/dispatch.h"

namespace payroll::costcards::testing {
namespace {

constexpr WORD GET = DISPATCH_PROPERTYGET, PUT = DISPATCH_PROPERTYPUT, CALL = DISPATCH_METHOD;

// Keeps the description of the latest exception and is not reset by later successful calls, so a
// test that checks the text clears it first.
std::wstring last_error;

// The code of a call (the exception's code when it raised one) and its result.
std::pair<HRESULT, Variant> invoke(IDispatch* d, const wchar_t* name, WORD flags, std::vector<Variant> args = {}) {
  Variant r;
  // Zeroed so that strings the callee never set are null, which SysFreeString accepts.
  EXCEPINFO ex{};
  HRESULT hr = com::invoke_by_name(d, name, flags, std::move(args), &r, &ex);
  // The caller of Invoke owns these strings. On an exception attach takes the description over and
  // the temporary frees it; the else branch frees it otherwise, so it is freed once either way.
  if (hr == DISP_E_EXCEPTION) last_error = com::Bstr::attach(ex.bstrDescription).str();
  else SysFreeString(ex.bstrDescription);
  SysFreeString(ex.bstrSource);
  SysFreeString(ex.bstrHelpFile);
  // DISP_E_EXCEPTION only says that details are in ex; scode holds the code the method reported,
  // which is what the tests compare.
  return {hr == DISP_E_EXCEPTION ? ex.scode : hr, std::move(r)};
}
// For calls that must succeed: even S_FALSE counts as a failure. EXPECT_EQ does not stop the test,
// so the result may be empty when the caller goes on.
Variant call(IDispatch* d, const wchar_t* name, WORD flags, std::vector<Variant> args = {}) {
  auto [hr, r] = invoke(d, name, flags, std::move(args));
  EXPECT_EQ(hr, S_OK) << com::to_utf8(name) << ": " << com::to_utf8(last_error);
  return r;
}
// Gives null when the value holds no object, so a test can stop at ASSERT_TRUE.
ComPtr<IDispatch> disp(const Variant& v) {
  EXPECT_EQ(v.vt, VT_DISPATCH);
  return v.vt == VT_DISPATCH ? ComPtr<IDispatch>(v.pdispVal) : nullptr;
}
Variant i4(LONG v) { return Variant(static_cast<int32_t>(v)); }

// Holds the manager as IDispatch, so the tests go through member names and the dispatch tables and
// not through vtable slots.
class CardAutomation : public RegisteredModule {
 protected:
  void SetUp() override {
    RegisteredModule::SetUp();
    // A fatal failure in the base SetUp leaves only that function; without this check the set-up
    // would go on with no registered module.
    if (HasFatalFailure()) return;
    root = com::make<qva::HostRoot>(nullptr, static_cast<IPtxInstance*>(instance.get()), nullptr);
    CLSID clsid{};
    // COM limits a ProgID to 39 characters, and this one is cut to exactly that: 13 for the
    // prefix, 1 for the dot, 25 for the rest. The collection's name would be cut to the same text,
    // so the first test checks which class it leads to.
    ASSERT_EQ(CLSIDFromProgID(L"Dazirizedaror.QVAKartyKosztowWynagrodze", &clsid), S_OK);
    manager_class = clsid;
    ComPtr<QVE::IObject> engine;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid_of<QVE::IObject>(), engine.put_void()), S_OK);
    // The owner comes before any call by name, because the manager finds the signed-in instance
    // through root.
    ASSERT_EQ(engine->SetOwner(static_cast<QVE::IObject*>(root.get())), S_OK);
    manager = engine.query<IDispatch>();
  }
  void TearDown() override {
    // Released from the inside out: the manager, then its owner, then what the base class set up
    // for both.
    manager.reset();
    root.reset();
    RegisteredModule::TearDown();
  }
  ComPtr<IDispatch> create(LONG employee, LONG month, LONG year) {
    return disp(call(manager.get(), L"Create", CALL, {i4(employee), i4(month), i4(year)}));
  }

  ComPtr<qva::HostRoot> root;
  ComPtr<IDispatch> manager;
  CLSID manager_class{};
};

TEST_F(CardAutomation, CreateTakesMonthsAndYearsInBoundsAndMakesNothingOutside) {
  EXPECT_EQ(manager_class, CLSID_QVAKartyKosztowWynagrodzenManager) << "the shared ProgID gives the manager";
  // December 2100 is the last month allowed and January 1900 below is the first, so both bounds
  // prove to be inclusive.
  auto card = create(1, 12, 2100);
  ASSERT_TRUE(card);
  EXPECT_EQ(call(card.get(), L"MonthNumber", GET).to_long(), 12);
  EXPECT_EQ(call(card.get(), L"YearNumber", GET).to_long(), 2100);
  EXPECT_EQ(call(card.get(), L"EmployeeId", GET).to_long(), 1);
  EXPECT_TRUE(create(2, 1, 1900));

  // Each case steps just past one bound and keeps the other value valid, so that bound alone
  // causes the refusal.
  struct Case { LONG month, year; } refused[] = {{13, 2024}, {0, 2024}, {5, 1899}, {5, 2101}};
  for (auto c : refused) {
    auto [hr, r] = invoke(manager.get(), L"Create", CALL, {i4(1), i4(c.month), i4(c.year)});
    EXPECT_EQ(hr, E_INVALIDARG) << c.month << "/" << c.year;
    EXPECT_NE(r.vt, VT_DISPATCH);
  }
  EXPECT_EQ(cards(), 0) << "Create does not save";
}

TEST_F(CardAutomation, ACreatedCardWithPositionsSavesAndADuplicateOfTheMonthFailsLeavingNoCard) {
  auto card = create(1, 3, 2024);
  auto positions = disp(call(card.get(), L"Positions", GET));
  ASSERT_TRUE(positions);
  auto item = disp(call(positions.get(), L"Dodaj", CALL, {Variant(L"Produkcja")}));
  ASSERT_TRUE(item);
  call(item.get(), L"CostCentre", PUT, {i4(7)});
  // Variant::currency takes the scaled integer: 25000 is 2.5 and 12345 is 1.2345. The second value
  // uses all four decimals, so a rounding on the way would show.
  call(item.get(), L"Factor1", PUT, {Variant::currency(25000)});
  call(item.get(), L"Factor10", PUT, {Variant::currency(12345)});
  EXPECT_EQ(call(item.get(), L"PositionText", GET).to_wstring(), L"Produkcja");
  EXPECT_EQ(call(item.get(), L"Factor10", GET).cyVal.int64, 12345);
  EXPECT_EQ(call(positions.get(), L"Liczba", GET).to_long(), 1);
  call(card.get(), L"Zapisz", CALL);
  EXPECT_EQ(cards(), 1);
  LONG id = scalar(L"SELECT kkw_Id FROM kw__Karta");
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM kw__Karta WHERE kkw_Miesiac = '20240301' AND kkw_IdPracownika = 1"), 1);
  EXPECT_EQ(value(L"SELECT kkwp_Opis FROM kw_Pozycja WHERE kkwp_IdKarty = " + std::to_wstring(id)).to_wstring(),
            L"Produkcja");
  EXPECT_EQ(scalar(L"SELECT kkwp_MPK FROM kw_Pozycja"), 7);
  Variant wsp1;
  // Converted to CY first, so the comparison does not depend on the numeric type the query
  // returns.
  ASSERT_EQ(value(L"SELECT kkwp_Wsp1 FROM kw_Pozycja").change_type(VT_CY, &wsp1), S_OK);
  EXPECT_EQ(wsp1.cyVal.int64, 25000);
  // The item was obtained before the save and must now report the stored keys without being
  // fetched again.
  EXPECT_EQ(call(item.get(), L"CardId", GET).to_long(), id);
  EXPECT_EQ(call(item.get(), L"PositionId", GET).to_long(), scalar(L"SELECT kkwp_Id FROM kw_Pozycja"));

  // Employee and month repeat the saved card while text and cost centre differ, so the clash can
  // only come from the first two.
  auto twin = create(1, 3, 2024);
  auto twin_item = disp(call(disp(call(twin.get(), L"Positions", GET)).get(), L"Dodaj", CALL, {Variant(L"x")}));
  call(twin_item.get(), L"CostCentre", PUT, {i4(8)});
  last_error.clear();
  auto [hr, r] = invoke(twin.get(), L"Zapisz", CALL);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(last_error.find(kCardExistsText), std::wstring::npos) << com::to_utf8(last_error);
  // The refused save must leave nothing of the twin behind, neither the card nor its position.
  EXPECT_EQ(cards(), 1);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM kw_Pozycja"), 1);
}

TEST_F(CardAutomation, MonthYearAndEmployeeOfAStoredCardAndOfACardNotFilled) {
  LONG id = saved(2, day(2024, 3, 1));
  auto card = disp(call(manager.get(), L"Open", CALL, {i4(id)}));
  ASSERT_TRUE(card);
  EXPECT_EQ(call(card.get(), L"MonthNumber", GET).to_long(), 3);
  EXPECT_EQ(call(card.get(), L"YearNumber", GET).to_long(), 2024);
  EXPECT_EQ(call(card.get(), L"EmployeeId", GET).to_long(), 2);
  EXPECT_EQ(call(manager.get(), L"Exists", CALL, {i4(id)}).boolVal, VARIANT_TRUE);
  EXPECT_EQ(call(manager.get(), L"Exists", CALL, {i4(id + 100)}).boolVal, VARIANT_FALSE);
  EXPECT_EQ(invoke(manager.get(), L"Open", CALL, {Variant(L"Kowalski")}).first, E_UNEXPECTED);

  // A card made through the manager's shared creation, neither employee nor month set.
  ComPtr<QVE::IObjectManager> objects = manager.query<QVE::IObjectManager>();
  ASSERT_TRUE(objects);
  ComPtr<IDispatch> empty;
  // Follows the path of Create but skips put_IdPracownika and put_Miesiac. The month is then not a
  // VT_DATE, and date_part answers E_UNEXPECTED for month and year alike.
  ASSERT_EQ(objects->CreateObject(IID_IDispatch, Variant(int32_t{0}), empty.put_void()), S_OK);
  for (const wchar_t* name : {L"MonthNumber", L"YearNumber", L"EmployeeId"})
    EXPECT_EQ(invoke(empty.get(), name, GET).first, E_UNEXPECTED) << com::to_utf8(name);
  // A flag comment needs a saved card.
  EXPECT_EQ(invoke(empty.get(), L"FlagComment", PUT, {Variant(L"uwaga")}).first, PAVENTO_HR(0x80041482));
}

TEST_F(CardAutomation, ACollectionListsTheCardsTheFilterChoosesInTheOrderGiven) {
  // Stored out of calendar order, so the order of saving cannot pass for a sort by month.
  LONG march = saved(1, day(2024, 3, 1));
  LONG may = saved(1, day(2024, 5, 1));
  LONG april = saved(2, day(2024, 4, 1));
  auto all = disp(call(manager.get(), L"Collection", CALL, {Variant(L""), Variant(L"")}));
  ASSERT_TRUE(all);
  EXPECT_EQ(call(all.get(), L"Liczba", GET).to_long(), 3);

  // The filter drops april, which belongs to employee 2, and the descending order puts may before
  // march although march was stored first.
  auto newest = disp(call(manager.get(), L"Collection", CALL,
                          {Variant(L"kkw_IdPracownika = 1"), Variant(L"kkw_Miesiac DESC")}));
  ASSERT_TRUE(newest);
  ASSERT_EQ(call(newest.get(), L"Liczba", GET).to_long(), 2);
  // Positions in a collection count from 1.
  auto first = disp(call(newest.get(), L"ElementNaPozycji", CALL, {i4(1)}));
  auto second = disp(call(newest.get(), L"ElementNaPozycji", CALL, {i4(2)}));
  EXPECT_EQ(call(first.get(), L"MonthNumber", GET).to_long(), 5);
  EXPECT_EQ(call(second.get(), L"MonthNumber", GET).to_long(), 3);
  EXPECT_EQ(call(first.get(), L"Id", GET).to_long(), may);
  EXPECT_EQ(call(second.get(), L"Id", GET).to_long(), march);
  (void)april;

  // The collection is made by its class id, outside the manager too.
  ComPtr<IDispatch> alone;
  EXPECT_EQ(CoCreateInstance(CLSID_QVAKartyKosztowWynagrodzenKolekcja, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             alone.put_void()),
            S_OK);
}

TEST_F(CardAutomation, TheFacesAreRegisteredApartmentThreadedAndProgrammable) {
  // The collection has no ProgID to look up, as its shortened name is the one that leads to the
  // manager.
  struct Case { CLSID clsid; const wchar_t* progid; } classes[] = {
      {CLSID_QVAKartaKosztowWynagrodzen, L"Dazirizedaror.QVAKartaKosztowWynagrod.1"},
      {CLSID_QVAKartyKosztowWynagrodzenKolekcja, nullptr},
      {CLSID_QVAKartyKosztowWynagrodzenManager, L"Dazirizedaror.QVAKartyKosztowWynagrod.1"}};
  for (const auto& c : classes) {
    const std::wstring key = L"CLSID\\" + com::to_wstring(c.clsid);
    // With this model COM creates the object in a single-threaded apartment and marshals calls
    // from other apartments to it.
    EXPECT_EQ(hkcr(key + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_TRUE(settings::store().key_exists(settings::Root::ClassesRoot, key + L"\\Programmable"));
    if (c.progid) {
      CLSID found{};
      ASSERT_EQ(CLSIDFromProgID(c.progid, &found), S_OK);
      EXPECT_EQ(found, c.clsid);
    }
  }
  // The card's business object and its face are one component, either made first.
  ComPtr<QVE::IObject> face;
  ASSERT_EQ(CoCreateInstance(CLSID_QVAKartaKosztowWynagrodzen, nullptr, CLSCTX_INPROC_SERVER, iid_of<QVE::IObject>(),
                             face.put_void()),
            S_OK);
  ComPtr<IUnknown> object;
  // Although the component was made by the CLSID of the face, this yields the business object, the
  // same step Create uses to fill a new card.
  ASSERT_EQ(face->GetObjectUnknown(object.put()), S_OK);
  EXPECT_TRUE(object.query<IKartaKosztowWynagrodzen>());
}

}  // namespace
}  // namespace payroll::costcards::testing
