// Bill automation as a script reaches it: the manager under the signed-in
// instance, its bills through their faces, early-bound and by name.
#include <cstdlib>
#include <filesystem>
#include <map>

#include "base/automation/calls_testing.h"
#include "base/automation/object.h"
#include "base/customtabs/dataset.h"
#include "base/customtabs/field.h"
#include "host/customtabs/definition.h"
#include "host/payroll/objectlink.h"
#include "payroll/bills/billdlg.h"
#include "payroll/bills/bills_testing.h"
#include "payroll/bills/qvabill.h"
#include "platform/settings/settings.h"
#include "platform/ui/testing.h"
#include "varimo/rtinstance.h"

namespace payroll::bills::testing {
namespace {

using qva::testing::CALL;
using qva::testing::GET;
using qva::testing::PUT;
using qva::testing::call;
using qva::testing::failure;
using ::ui::testing::ScriptedUser;

// The cast settles the Variant constructor on the 32-bit integer one, whatever type the platform
// defines LONG as.
Variant i4(LONG v) { return Variant(static_cast<int32_t>(v)); }
// VT_ERROR carrying DISP_E_PARAMNOTFOUND is how Automation marks an optional argument the caller
// left out; the tests use it to tell "omitted" from NULL and from an empty text.
Variant omitted() {
  Variant v;
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}
// A CY counts ten-thousandths, so dividing by 100 gives hundredths: 1000.00 is held as 10000000
// and comes out as 100000. A value of another type gives -999999, which matches no expected
// amount, so a wrong type shows up as a failed comparison.
int64_t grosze(const Variant& v) { return v.vt == VT_CY ? v.cyVal.int64 / 100 : -999999; }

// Fixture for the early-bound and by-name tests. The bill's classes are registered in this
// process, a host root owns the manager, and the helpers create, store and reopen bills of
// contract 3. Amounts are compared in hundredths throughout.
class BillAutomation : public BillFixture {
 protected:
  // The first registration assigns the cookie list and the later ones append to it. An assignment
  // further down would drop the cookies gathered before it.
  static void SetUpTestSuite() {
    host::data::install();
    cookies = hp::register_payroll_classes();
    for (DWORD c : register_creation_classes()) cookies.push_back(c);
    for (DWORD c : register_bill_automation_classes()) cookies.push_back(c);
    cookies.push_back(host::numbering::register_numbering());
    cookies.push_back(host::accounting::register_accounting());
    cookies.push_back(host::register_rates_service());
  }

  // The base comes first because the root is built from its provider(). The root must exist before
  // make_manager(), which hands it to the manager as owner.
  void SetUp() override {
    BillFixture::SetUp();
    plain_mandate();
    root = com::make<qva::HostRoot>(nullptr, provider(), nullptr);
    manager = make_manager();
  }
  // The reverse of SetUp: the manager goes before the root that owns it, and both go before the
  // base takes its own state down.
  void TearDown() override {
    manager.reset();
    root.reset();
    BillFixture::TearDown();
  }
  // Each call gives a separate manager under the same root. Managers do not share opened bills, so
  // a test that wants a bill loaded anew, not the face already held, opens it through a second
  // manager.
  ComPtr<CQVARachunkiUCPManager> make_manager() {
    auto m = com::make<CQVARachunkiUCPManager>();
    EXPECT_EQ(m->SetOwner(static_cast<QVE::IObject*>(root.get())), S_OK);
    return m;
  }
  // Going through the automation interface names the IDispatch meant: the one whose members a
  // script calls.
  IDispatch* mgr() { return static_cast<QVA::RachunkiUCPManager*>(manager.get()); }

  // A new bill of contract 3 through the manager (time-record mode 3).
  ComPtr<QVA::RachunekUCP> create(DATE d, LONG mode = 3) {
    // A failed creation is recorded as a test failure and the empty pointer is still returned, so
    // a caller that would otherwise crash asserts the face first.
    ComPtr<QVA::RachunekUCP> face;
    EXPECT_EQ(manager->Create(3, d, VARIANT_FALSE, VARIANT_FALSE, mode, face.put()), S_OK)
        << com::to_utf8(com::take_error_description());
    return face;
  }
  // A stored bill of 1000.00 dated d; its id.
  LONG saved(DATE d) {
    // The id is read only after Save, since a new bill reports 0. The Close matters as well:
    // opening a bill the manager still holds gives the same face back, while tests that change the
    // row by SQL afterwards need one loaded from the changed row.
    auto face = create(d);
    EXPECT_EQ(face->put_KwotaRachunku(zl(100000)), S_OK);
    EXPECT_EQ(face->Save(), S_OK) << com::to_utf8(com::take_error_description());
    LONG id = 0;
    face->get_Id(&id);
    face->Close();
    return id;
  }
  // While the bill stays open this gives the same face on repeated calls; after a Close the row is
  // loaded again.
  ComPtr<QVA::RachunekUCP> open(LONG id) {
    ComPtr<QVA::RachunekUCP> face;
    EXPECT_EQ(manager->Open(i4(id), face.put()), S_OK);
    return face;
  }
  // Goes from the face to the engine interface, from there to the unknown of the bill behind it,
  // and casts that to the implementation class. The references taken here are released on return,
  // so the raw pointer is usable only while the caller holds the face.
  static CCoRachunekDoUmowyCPPQV* bill_of(QVA::RachunekUCP* face) {
    ComPtr<QVE::IObject> engine;
    face->QueryInterface(iid_of<QVE::IObject>(), engine.put_void());
    ComPtr<IUnknown> unknown;
    engine->GetObjectUnknown(unknown.put());
    return dynamic_cast<CCoRachunekDoUmowyCPPQV*>(unknown.get());
  }
  // Asked of the bill itself. PTX_STATE_LOADED after a refused write shows that no edit was begun;
  // PTX_STATE_EDIT shows that one was.
  static LONG state(QVA::RachunekUCP* face) { return bill_of(face)->GetState(); }
  // Takes the getter as a member pointer, so one helper serves the currency slots. Percents use
  // the same scale as money: 12 % comes out as 1200, just as 12.00 would.
  static int64_t amount(QVA::RachunekUCP* face, HRESULT (QVA::RachunekUCP::*get)(CY*)) {
    CY v{-1};
    EXPECT_EQ((face->*get)(&v), S_OK);
    return v.int64 / 100;
  }

  // Declared before the manager, so that plain member destruction, which runs in reverse, would
  // also release the manager before its owner.
  ComPtr<qva::HostRoot> root;
  ComPtr<CQVARachunkiUCPManager> manager;
};

using R = QVA::RachunekUCP;

// Takes one property of each kind (currency, LONG, nullable VARIANT, date, flag) through an
// unsaved bill, partly through the vtable and partly by name, because the two ways convert
// arguments differently.
TEST_F(BillAutomation, GetsAndPutsOfEverySlotKind) {
  auto face = create(day(2025, 3, 31));
  ASSERT_TRUE(face);
  IDispatch* d = face.get();

  // Typed gets hand out only their type: NULL and another type are
  // E_UNEXPECTED and leave the out value; a VARIANT get gives the NULL.
  bill_of(face.get())->PutFieldVariant(L"ru_FEP", Variant::null());
  // A marker no calculation would give: if it is still there after the call, the failing get wrote
  // nothing to its out argument.
  CY untouched{777};
  EXPECT_EQ(face->get_FEP(&untouched), E_UNEXPECTED);
  EXPECT_EQ(untouched.int64, 777);
  EXPECT_EQ(face->get_FEP(nullptr), E_INVALIDARG);
  EXPECT_EQ(call(d, L"IdKategorii", GET).to_long(), 4) << "the contract's category";
  EXPECT_EQ(call(d, L"IdUmowy", GET).to_long(), 3);
  EXPECT_EQ(call(d, L"RodzajPrzychodu", GET).to_long(), 8);
  // The property is a LONG, so the text "9" has to be converted on the way through Invoke before
  // the put runs.
  call(d, L"RodzajPrzychodu", PUT, {Variant(L"9")});
  EXPECT_EQ(call(d, L"RodzajPrzychodu", GET).to_long(), 9);

  // The null rule of the VARIANT columns.
  struct Case {
    Variant value;
    HRESULT code;
    const wchar_t* stored;  // as text; "(null)" for NULL
  };
  Variant empty;
  // The rows run in order on one bill. A row that expects NULL follows one that stored a number
  // (12, 5, 7), so the NULL read back proves the column was cleared and was not empty from the
  // start. The last row is refused and must leave the 8 stored before it.
  const Case cases[] = {
      {Variant(L"12"), S_OK, L"12"},        {empty, S_OK, L"(null)"},
      {i4(5), S_OK, L"5"},                  {Variant::null(), S_OK, L"(null)"},
      {i4(7), S_OK, L"7"},                  {i4(LONG(0x80000000)), S_OK, L"(null)"},
      {i4(8), S_OK, L"8"},                  {Variant(L"x"), DISP_E_TYPEMISMATCH, L"8"},
  };
  // Both columns are written through the same nullable put, so one table of cases holds for the
  // two.
  for (const wchar_t* column : {L"IdKategorii", L"IdTresciRachunku"}) {
    for (const Case& c : cases) {
      // A shallow copy for the by-value parameter. The case keeps ownership of any string in it,
      // so raw must not be cleared.
      VARIANT raw = c.value;
      HRESULT hr = std::wstring(column) == L"IdKategorii" ? face->put_IdKategorii(raw) : face->put_IdTresciRachunku(raw);
      EXPECT_EQ(hr, c.code) << com::to_utf8(column) << " " << com::to_utf8(c.stored);
      Variant back = call(d, column, GET);
      EXPECT_EQ(back.is_empty_or_null() ? std::wstring(L"(null)") : back.to_wstring(), c.stored)
          << com::to_utf8(column);
      // is_empty_or_null() would also accept VT_EMPTY; a script has to see a database NULL as
      // VT_NULL, so the type is checked on its own.
      if (std::wstring(c.stored) == L"(null)") EXPECT_EQ(back.vt, VT_NULL);
    }
  }
  // A text that is no currency never reaches the bill.
  EXPECT_EQ(failure(d, L"KwotaRachunku", PUT, {Variant(L"x")}).first, DISP_E_TYPEMISMATCH);
  // The text is converted to currency by the dispatch call: "1000" becomes 1000.00, which is
  // 100000 in hundredths.
  call(d, L"KwotaRachunku", PUT, {Variant(L"1000")});
  EXPECT_EQ(grosze(call(d, L"KwotaRachunku", GET)), 100000);

  // Dates go in as their number and come back as dates.
  call(d, L"DataZaliczek", PUT, {Variant::from_date(day(2025, 4, 22))});
  Variant back = call(d, L"DataZaliczek", GET);
  // The type is checked along with the value, because a date handed out as a plain number would
  // compare equal and still reach the script as a number.
  EXPECT_EQ(back.vt, VT_DATE);
  EXPECT_EQ(back.date, day(2025, 4, 22));
  DATE dd = 0;
  EXPECT_EQ(face->put_DataSkladek(day(2025, 4, 15)), S_OK);
  EXPECT_EQ(face->get_DataSkladek(&dd), S_OK);
  EXPECT_EQ(dd, day(2025, 4, 15));

  // The author-costs switch is a 16-bit flag and changes no amount.
  const int64_t costs = amount(face.get(), &R::get_KosztUzysk);
  EXPECT_EQ(face->put_KosztyAutorskie(VARIANT_TRUE), S_OK);
  VARIANT_BOOL on = VARIANT_FALSE;
  EXPECT_EQ(face->get_KosztyAutorskie(&on), S_OK);
  EXPECT_EQ(on, VARIANT_TRUE);
  Variant raw;
  // Read past the typed getter to see the stored type: VT_I2 and VT_BOOL are both 16 bits wide, so
  // either will do.
  bill_of(face.get())->GetFieldVariant(L"ru_KosztyAutorskie", &raw);
  EXPECT_TRUE(raw.vt == VT_I2 || raw.vt == VT_BOOL) << raw.vt;
  EXPECT_EQ(amount(face.get(), &R::get_KosztUzysk), costs);

  // Slots 73 and 123 read one column; 94 is the whole health contribution.
  EXPECT_EQ(amount(face.get(), &R::get_PodstUbChorWyp), amount(face.get(), &R::get_PodstawaChorobowa));
  EXPECT_EQ(amount(face.get(), &R::get_UbezpZdrowotneRazem),
            amount(face.get(), &R::get_UbezpZdrowotne) + amount(face.get(), &R::get_UbezpZdrowotne2));
}


// The description of the thread's error information.
std::wstring error_text() {
  // GetErrorInfo takes the information off the thread, so a second call returns an empty text
  // until another call fails. Read it once, directly after the call whose message is wanted.
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return L"";
  com::Bstr text;
  info->GetDescription(text.put());
  return text.str();
}

// Goes through the refusals that come before the edit: flat-rate costs, a number that is too long,
// a locked column. After the first two the bill must still be in the loaded state, because a
// refusal that came after the edit began would leave it in edit with nothing changed.
TEST_F(BillAutomation, RefusedWritesLeaveTheBillOutOfEdit) {
  const LONG id = saved(day(2025, 3, 31));
  const std::wstring row = L" FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(id);
  const std::wstring number = text(L"SELECT ru_Numer" + row);

  // Costs of a flat-rate bill, checked before the edit.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_Ryczalt = 1 WHERE ru_Id = " + std::to_wstring(id));
  // Opened after the UPDATE, so the loaded bill already carries the flat-rate flag that the costs
  // guard looks at.
  auto face = open(id);
  ASSERT_TRUE(face);
  // Amount and percent share the costs guard, so both must give the same code. The text read
  // afterwards belongs to the second refusal, the latest one on the thread.
  EXPECT_EQ(face->put_KosztUzysk(zl(100)), RU_E_FLATRATECOSTS);
  EXPECT_EQ(face->put_KosztUzyskProcent(zl(5000)), RU_E_FLATRATECOSTS);
  EXPECT_EQ(error_text(), L"Rachunek jest ryczałtowy, nie można zmienić kosztów uzyskania przychodu.");
  EXPECT_EQ(state(face.get()), PTX_STATE_LOADED);

  // A number longer than its column is refused whole; one that fits is kept.
  EXPECT_EQ(face->put_Numer(com::Bstr(std::wstring(31, L'N'))), E_INVALIDARG);
  EXPECT_EQ(error_text(), L"Numer rachunku może mieć najwyżej 30 znaków.");
  EXPECT_EQ(state(face.get()), PTX_STATE_LOADED);
  com::Bstr kept;
  EXPECT_EQ(face->get_Numer(kept.put()), S_OK);
  EXPECT_EQ(kept.str(), number);
  EXPECT_EQ(face->put_Numer(com::Bstr(std::wstring(30, L'N'))), S_OK);
  EXPECT_EQ(state(face.get()), PTX_STATE_EDIT) << "a write enters the edit";
  EXPECT_EQ(face->get_Numer(kept.put()), S_OK);
  EXPECT_EQ(kept.str(), std::wstring(30, L'N'));
  EXPECT_EQ(face->Close(), S_OK);
  // Read from the table, not through a face: Close gives the edit up, and the row must still hold
  // the number it was saved with.
  EXPECT_EQ(text(L"SELECT ru_Numer" + row), number) << "closed without saving";

  // A locked column: nothing written, also for the gross-up.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_Ryczalt = 0 WHERE ru_Id = " + std::to_wstring(id));
  auto again = open(id);
  ASSERT_TRUE(again);
  // An entry of 1 makes the column refuse a write and an entry of 0 lets it through, as the puts
  // below show. Being static, the array stays valid for as long as the bill may refer to it.
  static const PTX_PROPERTY_ENTRY table[] = {{L"ru_KwotaRachunku", 1}, {L"ru_Akord", 0}};
  bill_of(again.get())->SetPropertyTable(table, 2, 1);
  EXPECT_EQ(again->put_KwotaRachunku(zl(50000)), qva::QVA_E_FIELDLOCKED);
  // The gross-up has no column of its own: it works by changing ru_KwotaRachunku, so the lock on
  // that column has to stop it too.
  EXPECT_EQ(again->put_DoWyplaty(zl(50000)), qva::QVA_E_FIELDLOCKED);
  EXPECT_EQ(amount(again.get(), &R::get_KwotaRachunku), 100000);
  EXPECT_EQ(again->put_Akord(zl(1000)), S_OK);
  bill_of(again.get())->SetPropertyTable(nullptr, 0, 0);
  EXPECT_EQ(again->Close(), S_OK);

  // The gross-up of a loaded bill goes through the edit like every write.
  auto third = open(id);
  // What the employee receives from the stored 1000.00 is 702.24, so the target is half of it,
  // 351.12. The gross-up must hit that to the grosz and arrive at a gross below 1000.00.
  const int64_t receives = amount(third.get(), &R::get_PracownikOtrzymuje);
  EXPECT_EQ(third->put_DoWyplaty(zl(receives / 2)), S_OK) << com::to_utf8(error_text());
  EXPECT_EQ(state(third.get()), PTX_STATE_EDIT);
  EXPECT_EQ(amount(third.get(), &R::get_PracownikOtrzymuje), receives / 2);
  EXPECT_LT(amount(third.get(), &R::get_KwotaRachunku), 100000);
  third->Close();
}

// Cash and transfer are written by hand only while the transfer goes to one account. With several
// account rows on the contract, both puts are refused before the edit.
TEST_F(BillAutomation, CashAndTransferAreRefusedWhileTheTransferIsSplit) {
  const LONG id = saved(day(2025, 3, 31));
  auto face = open(id);
  ASSERT_TRUE(face);
  // One account row: the parts are written and change nothing else.
  const int64_t receives = amount(face.get(), &R::get_PracownikOtrzymuje);
  // The two parts add up to the amount received: 200.00 in cash and 502.24 by transfer make
  // 702.24. They are written with stage -1, so no recalculation follows and the amount received
  // stays as it was.
  EXPECT_EQ(face->put_DoReki(zl(20000)), S_OK);
  EXPECT_EQ(face->put_Przelew(zl(receives - 20000)), S_OK);
  EXPECT_EQ(amount(face.get(), &R::get_DoReki), 20000);
  EXPECT_EQ(amount(face.get(), &R::get_PracownikOtrzymuje), receives);
  face->Close();

  exec(L"INSERT INTO plb_UmowaCPPrzelewy (ucpp_Id, ucpp_IdUmowy, ucpp_Procent, ucpp_Priorytet) VALUES (1, 3, 60, 1), "
       L"(2, 3, 40, 2)");
  // A fresh open, so that the two account rows (60 % and 40 %) count. The earlier face was closed
  // unsaved, which is why the cash part is expected to be 0 at the end and not 200.00.
  auto split = open(id);
  EXPECT_EQ(split->put_Przelew(zl(100)), RU_E_SPLITACCOUNTS);
  EXPECT_EQ(split->put_DoReki(zl(100)), RU_E_SPLITACCOUNTS);
  EXPECT_EQ(state(split.get()), PTX_STATE_LOADED);
  EXPECT_EQ(amount(split.get(), &R::get_DoReki), 0);
}

// A bill that may not be edited must answer a script with its own code and message, not with the
// general QVA_E_LOCKED, so that the script's user learns the reason.
TEST_F(BillAutomation, AnApprovedOrPostedBillTellsItsOwnRefusal) {
  const LONG id = saved(day(2025, 3, 31));
  struct Case {
    const wchar_t* update;
    HRESULT code;
    const wchar_t* text;
  };
  // The first UPDATE stays in the table, so the second row clears the approval again. Otherwise
  // the approval could answer in place of the posting that is being tested.
  const Case cases[] = {
      {L"ru_Zatwierdzony = 1", RU_E_APPROVED, L"Uwaga! Rachunek został zatwierdzony."},
      {L"ru_Zatwierdzony = 0, ru_StatusImportuSkladek = 3", PTX_E_CANEDITFAILED,
       L"Uwaga! Rachunek został zaksięgowany, nie można go edytować."},
  };
  for (const Case& c : cases) {
    // The row is changed before the bill is opened and the face is closed at the end of the round,
    // so the next round loads the new state and does not get the face held from this one.
    exec(std::wstring(L"UPDATE plb_RachunekDoUmowyCP SET ") + c.update + L" WHERE ru_Id = " + std::to_wstring(id));
    auto face = open(id);
    ASSERT_TRUE(face);
    // Called by name, so that code and message arrive the way a script receives them, through the
    // exception information of Invoke.
    auto [code, why] = failure(face.get(), L"KwotaRachunku", PUT, {Variant(zl(5000))});
    EXPECT_EQ(code, c.code);
    EXPECT_NE(code, qva::QVA_E_LOCKED);
    EXPECT_EQ(why, c.text);
    // The refusal has to come before the edit: the bill stays loaded and keeps its 1000.00.
    EXPECT_EQ(state(face.get()), PTX_STATE_LOADED);
    EXPECT_EQ(amount(face.get(), &R::get_KwotaRachunku), 100000);
    face->Close();
  }
}

// Follows one bill through writes at different stages. A write recalculates from its own stage on,
// so values of earlier stages stay as they are, while a typed tax or typed costs stay through
// later recalculations because the put also turns a switch of the calculator.
TEST_F(BillAutomation, EachWriteRecalculatesFromItsStage) {
  // The hand-checked mandate of 1000.00 in March 2025 (as pavento bill add
  // gives it): contributions 137.10, advance 83, received 702.24.
  auto face = create(day(2025, 3, 31));
  ASSERT_EQ(face->put_KwotaRachunku(zl(100000)), S_OK);
  // Worked through: 1000 - 137.10 = 862.90; costs of 20 % are 172.58; the base 690.32 is rounded
  // to 690; 12 % of it is 82.80, an advance of 83; the health contribution is 77.66; received 1000
  // - 137.10 - 77.66 - 83 = 702.24.
  EXPECT_EQ(amount(face.get(), &R::get_ZUSPrac), 13710);
  EXPECT_EQ(amount(face.get(), &R::get_ZaliczkaNaPodatek), 8300);
  EXPECT_EQ(amount(face.get(), &R::get_PracownikOtrzymuje), 70224);

  // From stage 7 the typed advance stays and what follows it moves.
  ASSERT_EQ(face->put_ZaliczkaNaPodatek(zl(5000)), S_OK);
  // The advance drops from 83 to 50, so the amount received rises by exactly 33.00, to 735.24.
  EXPECT_EQ(amount(face.get(), &R::get_ZaliczkaNaPodatek), 5000);
  EXPECT_EQ(amount(face.get(), &R::get_PracownikOtrzymuje), 70224 + 3300);

  // A typed tax stays through a recalculation from the start until the
  // percent is written again; the same for the costs.
  ASSERT_EQ(face->put_Podatek(zl(10000)), S_OK);
  // Writing the piecework amount as 0 changes no figure, but it is a stage 0 write and so forces a
  // full recalculation, through which the typed tax of 100.00 must survive.
  ASSERT_EQ(face->put_Akord(zl(0)), S_OK);
  EXPECT_EQ(amount(face.get(), &R::get_Podatek), 10000);
  // Writing the percent turns the switch back to calculating the tax: 12 % of the base of 690 is
  // 82.80.
  ASSERT_EQ(face->put_PodatekProcent(zl(1200)), S_OK);
  EXPECT_EQ(amount(face.get(), &R::get_Podatek), 8280);
  // Typed costs of 0 are a value, not "no costs given". After the full recalculation they are
  // still 0 and the base is the whole 862.90, rounded to 863.
  ASSERT_EQ(face->put_KosztUzysk(zl(0)), S_OK);
  ASSERT_EQ(face->put_Akord(zl(0)), S_OK);
  EXPECT_EQ(amount(face.get(), &R::get_KosztUzysk), 0);
  EXPECT_EQ(amount(face.get(), &R::get_PodstawaOpodatkowania), 86300);
  // The percent brings calculated costs back: 20 % of 862.90 is 172.58. The advance returns to 83
  // as well, because a typed advance has no switch and does not outlive a recalculation from an
  // earlier stage.
  ASSERT_EQ(face->put_KosztUzyskProcent(zl(2000)), S_OK);
  EXPECT_EQ(amount(face.get(), &R::get_KosztUzysk), 17258);
  EXPECT_EQ(amount(face.get(), &R::get_ZaliczkaNaPodatek), 8300);

  // From stage 3 a typed FP reaches the employer's cost.
  const int64_t cost = amount(face.get(), &R::get_ObciazeniePracodawcy);
  // The cost rises by the full 10.00, which holds because the bill had no FP before this write.
  ASSERT_EQ(face->put_FP(zl(1000)), S_OK);
  EXPECT_EQ(amount(face.get(), &R::get_FP), 1000);
  EXPECT_EQ(amount(face.get(), &R::get_ObciazeniePracodawcy), cost + 1000);
}

// A new issue date is more than a stored field: rates, amounts and the income year must become
// those of a bill created on that date.
TEST_F(BillAutomation, ARedatedBillIsABillOfItsNewDate) {
  // June 2021: 17 %, part of the health deducted: advance 50, received 735.24.
  auto face = create(day(2021, 6, 30));
  ASSERT_EQ(face->put_KwotaRachunku(zl(100000)), S_OK);
  // The contributions are the 137.10 and 77.66 of the 2025 bill, so only the advance makes the
  // difference: 1000 - 137.10 - 77.66 - 50 = 735.24.
  EXPECT_EQ(amount(face.get(), &R::get_ZaliczkaNaPodatek), 5000);
  EXPECT_EQ(amount(face.get(), &R::get_PracownikOtrzymuje), 73524);
  ASSERT_EQ(face->put_DataWystawienia(day(2025, 3, 31)), S_OK);
  DATE d = 0;
  EXPECT_EQ(face->get_DataWystawienia(&d), S_OK);
  EXPECT_EQ(d, day(2025, 3, 31));
  // These must equal the figures of a bill created in March 2025, with nothing left of the 17 % it
  // began with.
  EXPECT_EQ(amount(face.get(), &R::get_PodatekProcent), 1200);
  EXPECT_EQ(amount(face.get(), &R::get_ZaliczkaNaPodatek), 8300);
  EXPECT_EQ(amount(face.get(), &R::get_PracownikOtrzymuje), 70224);
  Variant year;
  // The face has no property for the income year, so the column is read from the bill behind it.
  bill_of(face.get())->GetFieldVariant(L"ru_RokPrzychodu", &year);
  EXPECT_EQ(year.to_long(), 2025);
}


// What a script typed in this edit stays through a re-dating; what follows
// the contract moves with the date.
TEST_F(BillAutomation, ARedatedBillKeepsWhatTheScriptTyped) {
  // 1000.00 in March 2025 with 15 % and 100.00 of costs typed: contributions
  // 137.10, base 1000 - 137.10 - 100 = 762.90 -> 763, 15 % = 114.45 -> 114.
  auto face = create(day(2025, 3, 31));
  ASSERT_EQ(face->put_KwotaRachunku(zl(100000)), S_OK);
  ASSERT_EQ(face->put_PodatekProcent(zl(1500)), S_OK);
  ASSERT_EQ(face->put_KosztUzysk(zl(10000)), S_OK);
  // With the typed 15 % and 100.00 the advance is 114. The figures after the new date must repeat
  // it, since April 2025 has the same rates and the typed values stay.
  EXPECT_EQ(amount(face.get(), &R::get_ZaliczkaNaPodatek), 11400);
  ASSERT_EQ(face->put_DataWystawienia(day(2025, 4, 15)), S_OK) << com::to_utf8(error_text());
  EXPECT_EQ(amount(face.get(), &R::get_PodatekProcent), 1500);
  EXPECT_EQ(amount(face.get(), &R::get_KosztUzysk), 10000);
  EXPECT_EQ(amount(face.get(), &R::get_PodstawaOpodatkowania), 76300);
  EXPECT_EQ(amount(face.get(), &R::get_ZaliczkaNaPodatek), 11400);
  face->Close();

  // Across 1 July 2022 a percent nobody typed takes the new rate: 17 % -> 12 %;
  // costs 20 % of 862.90 = 172.58, base 690.32 -> 690, 12 % = 82.80 -> 83.
  auto plain = create(day(2022, 6, 30));
  ASSERT_EQ(plain->put_KwotaRachunku(zl(100000)), S_OK);
  EXPECT_EQ(amount(plain.get(), &R::get_PodatekProcent), 1700);
  // Only one day later, but on the other side of the change of rate, so a percent left over from
  // the old date would show as 1700.
  ASSERT_EQ(plain->put_DataWystawienia(day(2022, 7, 1)), S_OK) << com::to_utf8(error_text());
  EXPECT_EQ(amount(plain.get(), &R::get_PodatekProcent), 1200);
  EXPECT_EQ(amount(plain.get(), &R::get_KosztUzysk), 17258);
  EXPECT_EQ(amount(plain.get(), &R::get_ZaliczkaNaPodatek), 8300);
  // ... and a typed one stays across it.
  ASSERT_EQ(plain->put_PodatekProcent(zl(1500)), S_OK);
  // Back over the same border: a percent that followed the date would be 17 % again here, so
  // reading 15 % shows that the typed value was kept.
  ASSERT_EQ(plain->put_DataWystawienia(day(2022, 6, 30)), S_OK);
  EXPECT_EQ(amount(plain.get(), &R::get_PodatekProcent), 1500);
  plain->Close();
}

// A value the bill refuses comes back with the bill's text and changes
// nothing of it.
TEST_F(BillAutomation, RefusedValuesChangeNothing) {
  // Covers two kinds of refusal: values turned away before anything is written, and a date that
  // passes that check but fails in the calculation, after which the bill must be put back as it
  // was.
  auto face = create(day(2025, 3, 31));
  ASSERT_EQ(face->put_KwotaRachunku(zl(100000)), S_OK);
  const int64_t advance = amount(face.get(), &R::get_ZaliczkaNaPodatek);
  EXPECT_TRUE(FAILED(face->put_KwotaRachunku(zl(-100))));
  // Reading the text also takes it off the thread, so the refusals that follow must each supply a
  // text of their own to pass this check.
  EXPECT_FALSE(error_text().empty());
  EXPECT_EQ(amount(face.get(), &R::get_KwotaRachunku), 100000);
  // The nearest dates outside the accepted range of 1900-2100, one at either end.
  for (DATE outside : {day(1899, 12, 31), day(2101, 1, 1)}) {
    EXPECT_TRUE(FAILED(face->put_DataWystawienia(outside)));
    EXPECT_FALSE(error_text().empty());
    DATE d = 0;
    EXPECT_EQ(face->get_DataWystawienia(&d), S_OK);
    EXPECT_EQ(d, day(2025, 3, 31));
  }
  // A date without the law's rates cannot be calculated: the bill goes back.
  EXPECT_TRUE(FAILED(face->put_DataWystawienia(day(1950, 1, 31))));
  // 1950 lies inside the accepted range, so the refusal comes from the calculation, and its text
  // has to name the date that has no rates. The checks below show that date, percent and advance
  // are back at their earlier values.
  EXPECT_NE(error_text().find(L"1950-01-31"), std::wstring::npos) << com::to_utf8(error_text());
  DATE d = 0;
  EXPECT_EQ(face->get_DataWystawienia(&d), S_OK);
  EXPECT_EQ(d, day(2025, 3, 31));
  EXPECT_EQ(amount(face.get(), &R::get_PodatekProcent), 1200);
  EXPECT_EQ(amount(face.get(), &R::get_ZaliczkaNaPodatek), advance);
  face->Close();
}

// Modes 0 to 2 count months back from the bill's date, so for 15 March 2024 they name March,
// February and January. A locked month does not fail the creation; the bill is made without
// settling the records.
TEST_F(BillAutomation, CreateSettlesTheTimeRecordsOfTheMonthItsModeNames) {
  // February 2024 is locked: a bill of 15 March 2024 that settles it is made
  // without the records; an open month is settled.
  exec(L"INSERT INTO ecp_Blokada (ecpb_Id, ecpb_IdPrac, ecpb_IdObiektu, ecpb_RodzajObiektu, ecpb_Od, ecpb_Do) "
       L"VALUES (1, 7, 1, 1, '2024-02-01', '2024-02-29')");
  struct Case {
    LONG mode;
    HRESULT code;
    VARIANT_BOOL settled;
  };
  // Mode 1 meets the locked February and so gives an unsettled bill with S_OK. Mode 7 is outside
  // the known modes and keeps the creation parameters' defaults, which do not settle either.
  const Case cases[] = {{0, S_OK, VARIANT_TRUE}, {1, S_OK, VARIANT_FALSE}, {2, S_OK, VARIANT_TRUE},
                        {3, S_OK, VARIANT_FALSE}, {7, S_OK, VARIANT_FALSE}};
  for (const Case& c : cases) {
    // The manager keeps hold of the bills it hands out, so a successful creation must raise the
    // count by exactly one.
    const size_t held = manager->held_count();
    ComPtr<QVA::RachunekUCP> face;
    EXPECT_EQ(manager->Create(3, day(2024, 3, 15), VARIANT_FALSE, VARIANT_FALSE, c.mode, face.put()), c.code)
        << c.mode;
    EXPECT_EQ(manager->held_count(), held + (c.code == S_OK ? 1 : 0)) << c.mode;
    if (!face) continue;
    EXPECT_EQ(state(face.get()), PTX_STATE_NEW);
    DATE d = 0;
    face->get_DataWystawienia(&d);
    EXPECT_EQ(d, day(2024, 3, 15));
    // Preset to true, so the rows expecting false pass only if the getter really wrote its answer.
    VARIANT_BOOL settles = VARIANT_TRUE;
    EXPECT_EQ(face->get_RozliczaECP(&settles), S_OK);
    EXPECT_EQ(settles, c.settled) << c.mode;
    // The face's parent is the manager.
    Variant parent = call(face.get(), L"Rodzic", GET);
    EXPECT_TRUE(com::same_object(parent.pdispVal, mgr()));
  }
  // Five bills were created and none saved, so the table must still be empty.
  EXPECT_EQ(text(L"SELECT COUNT(*) FROM plb_RachunekDoUmowyCP"), L"0") << "nothing saved";

  // Bad input: no contract, no out-pointer.
  ComPtr<QVA::RachunekUCP> none;
  // Contract 0 and a contract that does not exist both fail and leave the out pointer empty, so a
  // script never receives half a bill.
  EXPECT_TRUE(FAILED(manager->Create(0, day(2024, 3, 15), VARIANT_FALSE, VARIANT_FALSE, 3, none.put())));
  EXPECT_FALSE(none);
  EXPECT_TRUE(FAILED(manager->Create(99, day(2024, 3, 15), VARIANT_FALSE, VARIANT_FALSE, 3, none.put())));
  EXPECT_FALSE(none);
  EXPECT_EQ(manager->Create(3, day(2024, 3, 15), VARIANT_FALSE, VARIANT_FALSE, 3, nullptr), E_POINTER);
}

// Covers a manager's view of stored bills: asking whether one exists, opening one, and which face
// an open gives. A manager has one face for an open bill, and two managers have different ones.
TEST_F(BillAutomation, ExistsOpenAndTheFacesOfAManager) {
  const LONG id = saved(day(2025, 3, 31));
  // Preset to the opposite of the expected answer, so the check fails if the call reports S_OK
  // without writing.
  VARIANT_BOOL exists = VARIANT_TRUE;
  EXPECT_EQ(manager->BillExists(i4(id + 100), &exists), S_OK);
  EXPECT_EQ(exists, VARIANT_FALSE);
  // Taken before the question, so that the comparison shows BillExists looked the id up without
  // opening the bill.
  const size_t held = manager->held_count();
  EXPECT_EQ(manager->BillExists(i4(id), &exists), S_OK);
  EXPECT_EQ(exists, VARIANT_TRUE);
  EXPECT_EQ(manager->held_count(), held) << "asked without opening";
  EXPECT_EQ(manager->BillExists(omitted(), &exists), E_INVALIDARG);
  EXPECT_EQ(manager->BillExists(i4(id), nullptr), E_POINTER);
  EXPECT_EQ(manager->BillExists(Variant(L"R/1"), &exists), E_UNEXPECTED) << "bills have no text ids";

  auto first = open(id), second = open(id);
  EXPECT_TRUE(com::same_object(first.get(), second.get()));
  // A second manager under the same root does not see the bills of the first; it loads the same
  // row into a face of its own.
  auto other = make_manager();
  ComPtr<QVA::RachunekUCP> third;
  ASSERT_EQ(other->Open(i4(id), third.put()), S_OK);
  EXPECT_FALSE(com::same_object(first.get(), third.get()));
  LONG got = 0;
  EXPECT_EQ(third->get_Id(&got), S_OK);
  EXPECT_EQ(got, id);

  ComPtr<QVA::RachunekUCP> none;
  EXPECT_EQ(manager->Open(omitted(), none.put()), E_INVALIDARG);
  EXPECT_EQ(manager->Open(i4(id), nullptr), E_POINTER);
  // 0 is the id an unsaved bill reports, so there is no stored bill to open under it.
  EXPECT_TRUE(FAILED(manager->Open(i4(0), none.put())));
  EXPECT_FALSE(none);
}

// The collection is a query put together from the caller's condition and order. The test checks
// the text of that query, access by position and by key, and that a condition able to break out of
// its clause is refused.
TEST_F(BillAutomation, TheCollectionSelectsByTheCallersConditionAndOrder) {
  // Saved in this order, so the ids grow from a to c; the checks on a descending order rely on it.
  const LONG a = saved(day(2025, 3, 31)), b = saved(day(2025, 4, 30)), c = saved(day(2025, 5, 31));
  // Creating a collection runs no query and does not look at the condition, so S_OK is expected
  // here even for the conditions refused further down; the refusal comes with the first use.
  auto collection = [&](Variant filter, Variant order) {
    ComPtr<QVA::RachunkiUCPKolekcja> k;
    EXPECT_EQ(manager->Kolekcja(filter, order, k.put()), S_OK);
    return k;
  };
  auto sql = [](QVA::RachunkiUCPKolekcja* k) { return dynamic_cast<CQVARachunkiUCPKolekcja*>(k)->BuildSql(); };
  // The two spaces at the end are those that precede the two placeholders of kQuery, both of which
  // are filled with nothing.
  EXPECT_EQ(sql(collection(Variant(L""), Variant(L"")).get()), L"SELECT ru_Id AS [#id] FROM plb_RachunekDoUmowyCP  ");
  // The manager turns a NULL filter into an omitted one, so NULL and omitted give the same query
  // as empty texts.
  EXPECT_EQ(sql(collection(Variant::null(), omitted()).get()), L"SELECT ru_Id AS [#id] FROM plb_RachunekDoUmowyCP  ");
  // The condition is put in brackets, so an OR inside it stays within the clause.
  EXPECT_EQ(sql(collection(Variant(L"ru_IdUmowy = 5"), Variant(L"ru_Numer")).get()),
            L"SELECT ru_Id AS [#id] FROM plb_RachunekDoUmowyCP WHERE (ru_IdUmowy = 5) ORDER BY ru_Numer");

  auto all = collection(Variant(L"ru_IdUmowy = 3"), Variant(L"ru_Id DESC"));
  LONG count = 0;
  EXPECT_EQ(all->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  ComPtr<IDispatch> item;
  // Positions start at 1; with the descending order, the first item is the bill saved last.
  ASSERT_EQ(all->ItemAt(1, item.put()), S_OK);
  EXPECT_EQ(call(item.get(), L"Id", GET).to_long(), c);
  // The nearest positions outside 1 to 3. By position a missing item is an error, unlike by key,
  // where it is S_OK with no item.
  for (LONG outside : {0L, 4L}) {
    ComPtr<IDispatch> none;
    EXPECT_TRUE(FAILED(all->ItemAt(outside, none.put()))) << outside;
    EXPECT_FALSE(none);
  }
  // Membership and item by key; a key outside the query is no item.
  auto some = collection(Variant(L"ru_Id <> " + std::to_wstring(b)), Variant(L""));
  // Contains comes after the interface's own slots, so calling it early-bound needs the class
  // itself.
  auto* set = dynamic_cast<CQVARachunkiUCPKolekcja*>(some.get());
  VARIANT_BOOL in = VARIANT_FALSE;
  // Three answers with S_OK: a bill inside the query, a bill that exists but is left out by the
  // condition, and an id of no bill. Only an omitted key is an error.
  EXPECT_EQ(set->Contains(i4(a), &in), S_OK);
  EXPECT_EQ(in, VARIANT_TRUE);
  EXPECT_EQ(set->Contains(i4(b), &in), S_OK);
  EXPECT_EQ(in, VARIANT_FALSE);
  EXPECT_EQ(set->Contains(i4(c + 10), &in), S_OK);
  EXPECT_EQ(in, VARIANT_FALSE);
  EXPECT_EQ(set->Contains(omitted(), &in), E_INVALIDARG);
  // The same question by its script name, to show that the member is in the dispatch table.
  EXPECT_EQ(call(some.get(), L"Zawiera", CALL, {i4(c)}).boolVal, VARIANT_TRUE);
  ComPtr<IDispatch> by_key;
  EXPECT_EQ(some->Item(i4(b), by_key.put()), S_OK);
  EXPECT_FALSE(by_key);
  EXPECT_EQ(some->Item(i4(a), by_key.put()), S_OK);
  ASSERT_TRUE(by_key);
  EXPECT_TRUE(com::same_object(by_key.get(), open(a).get())) << "opened through the manager";

  // A condition or order that would end its clause is refused; nothing runs.
  const std::pair<const wchar_t*, const wchar_t*> refused[] = {
      {L"1=1; DELETE FROM plb_RachunekDoUmowyCP", L""},
      {L"ru_Id > 0 -- ", L""},
      {L"ru_Numer = 'abc", L""},
      {L"ru_Id > 0) OR (1=1", L""},
      {L"", L"ru_Numer; DELETE FROM plb_RachunekDoUmowyCP"},
  };
  // The list holds a second statement, a comment mark that would swallow the closing bracket, a
  // quote left open, a bracket that closes the clause early, and a second statement in the order.
  // get_Count must refuse them before a query runs, and the row count below shows that nothing was
  // deleted.
  for (auto [filter, order] : refused) {
    auto k = collection(Variant(filter), Variant(order));
    LONG n = -1;
    EXPECT_EQ(k->get_Count(&n), E_INVALIDARG) << com::to_utf8(filter) << com::to_utf8(order);
  }
  EXPECT_EQ(text(L"SELECT COUNT(*) FROM plb_RachunekDoUmowyCP"), L"3");
}

// The members that follow the interfaces' own slots are reached here by their script names, with
// early-bound calls beside them where the two ways must answer differently.
TEST_F(BillAutomation, TheOperationsAfterTheInterfacesReachScriptsByName) {
  const LONG a = saved(day(2025, 3, 31)), b = saved(day(2025, 4, 30));
  IDispatch* m = mgr();
  // The selector is ignored: a number and an omitted argument give the same class.
  EXPECT_EQ(call(m, L"KlasaObiektow", CALL, {i4(7)}).to_wstring(), L"{389B48B9-F533-44D8-B921-4BDEF7CE75C4}");
  EXPECT_EQ(call(m, L"KlasaObiektow", CALL).to_wstring(), L"{389B48B9-F533-44D8-B921-4BDEF7CE75C4}");
  EXPECT_EQ(call(m, L"ProceduraWyszukiwania", GET).to_wstring(), L"");
  EXPECT_EQ(call(m, L"KolumnaKlucza", GET).to_wstring(), L"ru_Id");
  EXPECT_EQ(call(m, L"Tabela", GET).to_wstring(), L"plb_RachunekDoUmowyCP");
  // Ids: a bill's id, its face; none for an id of no bill; bills have no text ids.
  EXPECT_TRUE(FAILED(failure(m, L"UstalId", CALL, {Variant(L"R/1")}).first)) << "no text ids";
  EXPECT_EQ(call(m, L"UstalId", CALL, {i4(a)}).to_long(), a);
  // An id that names no bill is an empty answer, not an error, so a script can test for it.
  EXPECT_EQ(call(m, L"UstalId", CALL, {i4(b + 100)}).vt, VT_EMPTY);
  auto face = open(b);
  Variant by_face;
  by_face.vt = VT_DISPATCH;
  by_face.pdispVal = face.get();
  // The Variant releases the pointer it carries when it is destroyed, so it needs a reference of
  // its own beside the one held by face.
  face->AddRef();
  EXPECT_EQ(call(m, L"UstalId", CALL, {by_face}).to_long(), b);
  VARIANT none_out;
  VariantInit(&none_out);
  // Early-bound, the omitted key reaches the method, which refuses it with E_INVALIDARG. By name
  // the dispatch layer refuses a missing required argument first, as the OtworzObiekt check below
  // shows.
  EXPECT_EQ(manager->ResolveId(omitted(), &none_out), E_INVALIDARG);
  // Open as the face and as IDispatch give the one face of the manager.
  Variant opened = call(m, L"OtworzRachunek", CALL, {i4(b)});
  ASSERT_EQ(opened.vt, VT_DISPATCH);
  EXPECT_TRUE(com::same_object(opened.pdispVal, face.get()));
  EXPECT_TRUE(com::same_object(call(m, L"OtworzObiekt", CALL, {i4(b)}).pdispVal, face.get()));
  ComPtr<IDispatch> unopened;
  EXPECT_EQ(manager->OpenAsDispatch(omitted(), unopened.put()), E_INVALIDARG);
  EXPECT_EQ(failure(m, L"OtworzObiekt", CALL, {omitted()}).first, DISP_E_PARAMNOTOPTIONAL) << "the argument is required";
  // A new bill of a contract id, not saved.
  const size_t held = manager->held_count();
  // A contract id is enough as the creation argument. The new bill is held by the manager and has
  // id 0; the table still counts only the two saved bills.
  Variant made = call(m, L"NowyRachunek", CALL, {i4(3)});
  ASSERT_EQ(made.vt, VT_DISPATCH);
  EXPECT_EQ(call(made.pdispVal, L"IdUmowy", GET).to_long(), 3);
  EXPECT_EQ(call(made.pdispVal, L"Id", GET).to_long(), 0);
  EXPECT_EQ(manager->held_count(), held + 1);
  EXPECT_EQ(text(L"SELECT COUNT(*) FROM plb_RachunekDoUmowyCP"), L"2");

  ComPtr<QVA::RachunkiUCPKolekcja> k;
  ASSERT_EQ(manager->Kolekcja(Variant(L"ru_Id <> " + std::to_wstring(b)), Variant(L"ru_Id"), k.put()), S_OK);
  IDispatch* kd = k.get();
  EXPECT_EQ(call(kd, L"Zapytanie", GET).to_wstring(),
            L"SELECT ru_Id AS [#id] FROM plb_RachunekDoUmowyCP WHERE (ru_Id <> " + std::to_wstring(b) +
                L") ORDER BY ru_Id");
  EXPECT_EQ(call(kd, L"KlasaObiektu", GET).to_wstring(), L"{00000000-0000-0000-0000-000000000000}");
  // The ids come as a recordset inside an IUnknown, so the script's value has to be queried for
  // the recordset interface.
  Variant ids = call(kd, L"Identyfikatory", GET);
  ASSERT_EQ(ids.vt, VT_UNKNOWN);
  ComPtr<db::Recordset> rs;
  ASSERT_EQ(ids.punkVal->QueryInterface(iid_of<db::Recordset>(), rs.put_void()), S_OK);
  EXPECT_EQ(rs->RecordCount(), 1);
  // The column goes by the alias that kQuery gives it, not by ru_Id.
  EXPECT_EQ(rs->Fields()->Item(L"#id")->Value().to_long(), a);
  // Resolving goes through the manager and ignores the condition. Fetching a bill by key respects
  // it, so the same b gives no bill below.
  EXPECT_EQ(call(kd, L"UstalId", CALL, {i4(b)}).to_long(), b) << "resolved, whether in the query or not";
  Variant bill = call(kd, L"Rachunek", CALL, {i4(a)});
  ASSERT_EQ(bill.vt, VT_DISPATCH);
  EXPECT_TRUE(com::same_object(bill.pdispVal, open(a).get()));
  ComPtr<QVA::RachunekUCP> outside;
  auto* set = dynamic_cast<CQVARachunkiUCPKolekcja*>(k.get());
  EXPECT_EQ(set->BillByKey(i4(b), outside.put()), S_OK);
  EXPECT_FALSE(outside) << "a bill outside the query is no item";
  EXPECT_EQ(set->BillByKey(omitted(), outside.put()), E_INVALIDARG);
  // A refused condition is refused here too.
  ComPtr<QVA::RachunkiUCPKolekcja> bad;
  // The condition is stored unchecked when the collection is made; building the query text is what
  // refuses it.
  ASSERT_EQ(manager->Kolekcja(Variant(L"1=1; DELETE FROM plb_RachunekDoUmowyCP"), Variant(L""), bad.put()), S_OK);
  EXPECT_EQ(failure(bad.get(), L"Zapytanie", GET).first, E_INVALIDARG);
}

// A script's For Each runs on this enumerator. Bills are asked for one at a time and then in
// blocks, including a block larger than what is left.
TEST_F(BillAutomation, TheEnumeratorGivesAsManyBillsAsAsked) {
  const LONG ids[] = {saved(day(2025, 3, 31)), saved(day(2025, 4, 30)), saved(day(2025, 5, 31))};
  ComPtr<QVA::RachunkiUCPKolekcja> k;
  ASSERT_EQ(manager->Kolekcja(Variant(L""), Variant(L"ru_Id"), k.put()), S_OK);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(k->get__NewEnum(unknown.put()), S_OK);
  auto e = unknown.query<IEnumVARIANT>();
  ASSERT_TRUE(e);
  // The ids were collected in the order they were saved, which the collection's ORDER BY ru_Id
  // must repeat.
  for (LONG id : ids) {
    Variant v;
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(1, &v, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
    ASSERT_EQ(v.vt, VT_DISPATCH);
    EXPECT_EQ(call(v.pdispVal, L"Id", GET).to_long(), id);
  }
  Variant end;
  // Preset to a number that cannot be right, so the 0 expected at the end proves that Next writes
  // the count on S_FALSE too.
  ULONG fetched = 9;
  EXPECT_EQ(e->Next(1, &end, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);

  ASSERT_EQ(e->Reset(), S_OK);
  Variant three[3];
  EXPECT_EQ(e->Next(3, three, &fetched), S_OK);
  EXPECT_EQ(fetched, 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(call(three[i].pdispVal, L"Id", GET).to_long(), ids[i]);
  ASSERT_EQ(e->Reset(), S_OK);
  Variant five[5];
  // Five asked for and three left: S_FALSE, a count of 3, and the elements beyond the third still
  // empty.
  EXPECT_EQ(e->Next(5, five, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 3u);
  EXPECT_EQ(five[3].vt, VT_EMPTY);
  ComPtr<IEnumVARIANT> clone;
  EXPECT_EQ(e->Clone(clone.put()), E_NOTIMPL);
}

TEST_F(BillAutomation, TabsControlsAndTheLinkedHostObject) {
  auto face = create(day(2025, 3, 31));
  auto second = face.query<QVA::Obiekt2>();
  ASSERT_TRUE(second);
  ComPtr<QVA::Zakladki> tabs;
  ASSERT_EQ(second->get_Tabs(tabs.put()), S_OK);
  Variant none;
  EXPECT_EQ(tabs->Operation2(Variant(L"Zakładka"), none, none, none, i4(-1)), E_UNEXPECTED) << "no window";
  EXPECT_EQ(tabs->Operation4(none), E_UNEXPECTED);
  ComPtr<QVA::Kontrolki> controls;
  ASSERT_EQ(second->get_Controls(controls.put()), S_OK);
  EXPECT_EQ(controls->Slot7(), E_NOTIMPL);

  // Forgets calls recorded so far, so the count of one below belongs to this request alone.
  hp::clear_calls();
  ComPtr<IUnknown> linked;
  ASSERT_EQ(face->ObiektPowiazany(linked.put()), S_OK);
  auto object = linked.query<IHostLinkedObject>();
  ASSERT_TRUE(object);
  LONG kind = 0;
  ComPtr<IUnknown> given;
  EXPECT_EQ(object->GetLinked(&kind, given.put()), S_OK);
  EXPECT_EQ(kind, 19);
  ASSERT_EQ(hp::calls(host::payroll::CLSID_HostObjectLink).size(), 1u);
  // Makes the host's link fail; its code must reach the caller unchanged, with no object handed
  // out.
  hp::fail_call(host::payroll::CLSID_HostObjectLink, iid_of<IHostObjectLink>(), 3, E_ACCESSDENIED);
  ComPtr<IUnknown> refused;
  EXPECT_EQ(face->ObiektPowiazany(refused.put()), E_ACCESSDENIED);
  EXPECT_FALSE(refused);
  EXPECT_EQ(face->ObiektPowiazany(nullptr), E_POINTER);
}

// A flag belongs to a group and is stored in its own table under the id of the flagged object.
// Setting one is part of the bill's edit and reaches the table only with the save.
TEST_F(BillAutomation, FlagsOfABillAreSetThroughItsFace) {
  exec(L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (1, 3, 1, N'Do sprawdzenia')");
  exec(L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (2, 40, 1, N'Składnikowa')");
  // A bill never saved has no flag to set.
  auto fresh = create(day(2025, 3, 31));
  // The stored flag refers to the bill's id, which a new bill does not have yet.
  EXPECT_EQ(fresh->put_FlagName(com::Bstr(L"Do sprawdzenia")), PTX_E_NOTSAVED);
  fresh->Close();

  const LONG id = saved(day(2025, 3, 31));
  auto face = open(id);
  IDispatch* d = face.get();
  EXPECT_EQ(call(d, L"FlagName", GET).to_wstring(), L"");
  // Reading the flag name must not begin an edit.
  EXPECT_EQ(state(face.get()), PTX_STATE_LOADED);
  // A flag of another group is no flag of bills; nothing changes.
  EXPECT_EQ(face->put_FlagName(com::Bstr(L"Składnikowa")), PTX_E_FLAGEXCHANGE);
  EXPECT_NE(error_text().find(L"Składnikowa"), std::wstring::npos);
  EXPECT_EQ(face->put_FlagComment(com::Bstr(L"bez flagi")), PTX_E_NOFLAG) << "no flag to comment";
  call(d, L"FlagName", PUT, {Variant(L"Do sprawdzenia")});
  EXPECT_EQ(state(face.get()), PTX_STATE_EDIT) << "a flag is a write";
  EXPECT_EQ(face->put_FlagComment(com::Bstr(L"kwota do wyjaśnienia")), S_OK);
  com::Bstr text;
  EXPECT_EQ(face->get_FlagName(text.put()), S_OK);
  EXPECT_EQ(text.str(), L"Do sprawdzenia") << "pending until the save";
  // The flag is already visible through the face, while the table stays empty until Save.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM fl_Wartosc").to_long(), 0);
  ASSERT_EQ(face->Save(), S_OK) << com::to_utf8(com::take_error_description());
  // Group and object type checked in one number: 3 * 1000 + 509 = 3509.
  EXPECT_EQ(scalar(L"SELECT flw_IdGrupyFlag * 1000 + flw_TypObiektu FROM fl_Wartosc WHERE flw_IdObiektu = " +
                   std::to_wstring(id))
                .to_long(),
            3509);
  face->Close();

  // Another manager has no face of this bill, so the flag and its comment are read back from the
  // database.
  auto other = make_manager();
  ComPtr<QVA::RachunekUCP> again;
  ASSERT_EQ(other->Open(i4(id), again.put()), S_OK);
  EXPECT_EQ(call(again.get(), L"FlagName", GET).to_wstring(), L"Do sprawdzenia");
  EXPECT_EQ(call(again.get(), L"FlagComment", GET).to_wstring(), L"kwota do wyjaśnienia");
  // An empty text takes the flag off.
  EXPECT_EQ(again->put_FlagName(com::Bstr(L"")), S_OK);
  ASSERT_EQ(again->Save(), S_OK);
  // Taking the flag off deletes its row; a row with an empty flag would still be counted here.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM fl_Wartosc").to_long(), 0);
}

// The window handle and the tab operations work only while the bill's window is open, so the main
// part runs as a script inside Show. The same calls are made before and after it to show the
// refusals without a window.
TEST_F(BillAutomation, TheOpenWindowGivesScriptsItsHandleTabsAndReloads) {
  auto face = create(day(2025, 3, 31));
  EXPECT_EQ(face->put_KwotaRachunku(zl(100000)), S_OK);
  auto handle = face.query<System_Windows_Forms::IWin32Window>();
  ASSERT_TRUE(handle);
  ComPtr<QVA::Zakladki> tabs;
  ASSERT_EQ(face.query<QVA::Obiekt2>()->get_Tabs(tabs.put()), S_OK);
  // Operation6 returns the page count through a by-reference VARIANT that points at n. On a
  // failure n keeps its -1, and a caller interested in the code passes hr.
  auto count = [&](HRESULT* hr = nullptr) {
    LONG n = -1;
    Variant out;
    out.vt = VT_BYREF | VT_I4;
    out.plVal = &n;
    HRESULT r = tabs->Operation6(out);
    if (hr) *hr = r;
    return n;
  };
  // A by-reference VARIANT only points at the caller's LONG and owns nothing, so the LONG must
  // outlive the call.
  auto long_out = [](LONG* at) {
    Variant v;
    v.vt = VT_BYREF | VT_I4;
    v.plVal = at;
    return v;
  };
  // Preset to a value that is not the expected 0, so the check proves that the getter answers S_OK
  // and writes "no handle" when there is no window.
  intptr_t h = -1;
  EXPECT_EQ(handle->get_Handle(&h), S_OK);
  EXPECT_EQ(h, 0) << "no window";
  HRESULT hr = S_OK;
  count(&hr);
  EXPECT_EQ(hr, E_UNEXPECTED);

  CCoRachunekDoUmowyCPPQV* b = bill_of(face.get());
  // The checks inside the lambda count only if the window really opened, which this flag confirms
  // after Show.
  bool ran = false;
  ScriptedUser user;
  // Only set up here; it runs when Show opens the window further down. It captures the locals by
  // reference, which works because Show does not return before the window is closed.
  user.Do(L"the script", [&](::ui::CDialog& dlg) {
        ran = true;
        auto& window = dynamic_cast<CRachunekDlg&>(dlg);
        EXPECT_EQ(handle->get_Handle(&h), S_OK);
        EXPECT_EQ(reinterpret_cast<HWND>(h), window.GetSafeHwnd());
        EXPECT_NE(h, 0);

        // The number of pages before any change; the later checks are made against it.
        const LONG pages = count();
        EXPECT_EQ(pages, window.GetPropertyTab().GetPageCount());
        EXPECT_GT(pages, 1);
        EXPECT_EQ(tabs->Operation6(Variant()), E_POINTER) << "the count needs an out argument";
        Variant none;
        // A caption over 50 characters is refused, with the tabs' error information.
        SetErrorInfo(0, nullptr);
        // 51 characters, one over the limit. The refusal must add no page, and the thread's error
        // information, cleared just before, must hold a new text.
        EXPECT_EQ(tabs->Operation2(Variant(std::wstring(51, L'z')), i4(-1), Variant(L"Dazirizedaror.QVARachunkiUCPKolekcja.1"),
                                   none, none),
                  PTX_E_TAB_CAPTION_TOO_LONG);
        EXPECT_FALSE(error_text().empty());
        EXPECT_EQ(count(), pages);
        // No control of that ProgID: no page.
        EXPECT_EQ(tabs->Operation1(i4(0), Variant(L"Nie.Ma.Takiej.1"), Variant(L"Skrypt"), none, none, i4(-1)), E_FAIL);
        EXPECT_EQ(count(), pages);
        // A page hosting a control of 50 characters' caption, at the end; the control handed out.
        IDispatch* control = nullptr;
        // The control comes back through a pointer to a local variable. A by-reference VARIANT
        // releases nothing, so the test releases the reference it was given itself, once it has
        // queried for the collection.
        Variant control_out;
        control_out.vt = VT_BYREF | VT_DISPATCH;
        control_out.ppdispVal = &control;
        EXPECT_EQ(tabs->Operation2(Variant(std::wstring(50, L'z')), i4(-1),
                                   Variant(L"Dazirizedaror.QVARachunkiUCPKolekcja.1"), none, control_out),
                  S_OK);
        ASSERT_NE(control, nullptr);
        ComPtr<QVA::RachunkiUCPKolekcja> hosted;
        EXPECT_EQ(control->QueryInterface(iid_of<QVA::RachunkiUCPKolekcja>(), hosted.put_void()), S_OK);
        control->Release();
        EXPECT_EQ(count(), pages + 1);
        // Page indexes start at 0, so the page added at the end has the former count as its index.
        EXPECT_EQ(window.GetPropertyTab().GetPage(pages)->GetTabCaption(), std::wstring(50, L'z'));
        EXPECT_EQ(tabs->Operation5(i4(pages)), S_OK);
        LONG active = -1;
        EXPECT_EQ(tabs->Operation4(long_out(&active)), S_OK);
        EXPECT_EQ(active, pages);
        // An index that does not exist is an error when activating a page but is quietly ignored
        // when removing one.
        EXPECT_EQ(tabs->Operation5(i4(pages + 5)), E_INVALIDARG);
        EXPECT_EQ(tabs->Operation5(i4(0)), S_OK);
        EXPECT_EQ(tabs->Operation3(i4(pages + 5)), S_OK) << "out of range: nothing";
        EXPECT_EQ(tabs->Operation3(i4(pages)), S_OK);
        EXPECT_EQ(count(), pages);
        // A page at a position (the last argument); object type 714 puts it at the end.
        const Variant progid(L"Dazirizedaror.QVARachunkiUCPKolekcja.1");
        EXPECT_EQ(tabs->Operation1(i4(0), progid, Variant(L"Pierwsza"), none, none, i4(0)), S_OK);
        EXPECT_EQ(window.GetPropertyTab().GetPage(0)->GetTabCaption(), L"Pierwsza");
        // Asked for position 0 as well, but this object type goes to the end. Two pages were
        // added, so the last index is pages + 1.
        EXPECT_EQ(tabs->Operation1(i4(714), progid, Variant(L"Ostatnia"), none, none, i4(0)), S_OK);
        EXPECT_EQ(window.GetPropertyTab().GetPage(pages + 1)->GetTabCaption(), L"Ostatnia");
        // The last page is removed first, so that the index of the other added page does not shift
        // before its turn.
        EXPECT_EQ(tabs->Operation3(i4(pages + 1)), S_OK);
        EXPECT_EQ(tabs->Operation3(i4(0)), S_OK);
        EXPECT_EQ(count(), pages);

        // A write reloads the open pages of its stage; the author-costs switch none.
        auto reloads = [&] {
          // Adds up the reloads done, and a pending reload weighs 1000, so a page that has only
          // been marked for reloading raises the sum too.
          int n = 0;
          for (const auto& e : b->GetReloadRegistry().Entries()) n += e.target->Reloads() + (e.target->reloadPending ? 1000 : 0);
          return n;
        };
        const int before = reloads();
        // A write that recalculates nothing and asks for no refresh must leave the open pages
        // alone; the advance below recalculates from stage 7 and must reload some.
        EXPECT_EQ(face->put_KosztyAutorskie(VARIANT_TRUE), S_OK);
        EXPECT_EQ(reloads(), before);
        EXPECT_EQ(face->put_ZaliczkaNaPodatek(zl(8000)), S_OK);
        EXPECT_GT(reloads(), before);
      })
      .Cancel();
  // Show returns only after the script has run and the window was cancelled; S_FALSE stands for
  // that cancel.
  EXPECT_EQ(face->Show(VARIANT_TRUE), S_FALSE) << com::to_utf8(com::take_error_description());
  EXPECT_TRUE(ran);
  EXPECT_EQ(handle->get_Handle(&h), S_OK);
  // The face outlives the window, so the handle must fall back to 0 and not keep the old one.
  EXPECT_EQ(h, 0) << "the window is gone";
  count(&hr);
  EXPECT_EQ(hr, E_UNEXPECTED);
}

// Builds a custom tab by SQL (data table, definition, tab, fields, link to the bill's object type)
// and then works with its fields by name through the bill's face.
TEST_F(BillAutomation, ScriptsReadAndWriteTheFieldsOfTheBillsCustomTabs) {
  exec(L"CREATE TABLE fo_Dane1 (d_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int,"
       L" d_Opis nvarchar(100), d_Kwota money)");
  // The definition names the table that holds the values and its key column; the tab and the
  // fields below hang on it by id.
  exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId)"
       L" VALUES (1, N'RACH', N'fo_Dane1', N'd_Id')");
  exec(L"INSERT INTO fo_Zakladka VALUES (10, 1, N'Zlecenie', 1)");
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna,"
       L" fop_WidocznoscZakladka) VALUES (1, 10, 1, 0, N'Opis', N'd_Opis', 1)");
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna,"
       L" fop_WidocznoscZakladka) VALUES (2, 10, 2, 2, N'Kwota', N'd_Kwota', 1)");
  // Links definition 1 to object type -23. The data row inserted later carries the same type
  // beside the bill's id, which is how it is found for this bill.
  exec(L"INSERT INTO fo_ZakladkaWlasnaPowiazanie VALUES (1, -23, 0)");
  exec(L"INSERT INTO pd_ProduktProfil (ppr_Skladnik) VALUES (N'Konfiguracja.CoFactoryObject.1')");
  std::vector<DWORD> classes = host::customtabs::register_customtab_classes();
  InstallCustomTabs();
  CRtInstance::SetInstance(instance.get());
  // The instance, the factory, the checks and the classes would otherwise stay set for the tests
  // that follow, so a destructor takes them back however the test ends. Declared before the faces,
  // it runs after they have been released.
  struct Undo {
    std::vector<DWORD>& classes;
    ~Undo() {
      CRtInstance::SetInstance(nullptr);
      CComPtxObjectFO::SetTabDataFactory({});
      SetFieldChecks({});
      for (DWORD c : classes) com::revoke_class(c);
    }
  } undo{classes};

  const LONG id = saved(day(2025, 3, 31));
  exec(L"INSERT INTO fo_Dane1 VALUES (1, ?, -23, N'Zlecenie marcowe', 250)", {i4(id)});
  auto face = open(id);
  IDispatch* d = face.get();
  EXPECT_EQ(call(d, L"PoleZakladki", GET, {Variant(L"Opis")}).to_wstring(), L"Zlecenie marcowe");
  // 250 in the money column is 2500000 as CY, which counts ten-thousandths.
  EXPECT_EQ(call(d, L"PoleZakladki", GET, {Variant(L"Kwota")}).to_cy().int64, 2500000);
  // The message has to name the missing field, so that a script's author can tell which name was
  // wrong.
  auto [code, message] = failure(d, L"PoleZakladki", GET, {Variant(L"Termin")});
  EXPECT_EQ(code, RU_E_NOTABFIELD);
  EXPECT_NE(message.find(L"Termin"), std::wstring::npos) << com::to_utf8(message);
  EXPECT_EQ(face->get_PoleZakladki(com::Bstr(L"Opis"), nullptr), E_POINTER);
  // A bill whose tab has no row yet: the field is empty.
  auto fresh = create(day(2025, 4, 30));
  EXPECT_EQ(call(fresh.get(), L"PoleZakladki", GET, {Variant(L"Opis")}).vt, VT_NULL);
  fresh->Close();

  // Written by name, saved with the bill.
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna,"
       L" fop_WidocznoscZakladka, fop_TylkoDoOdczytu) VALUES (3, 10, 3, 0, N'Stały', N'd_Opis', 1, 1)");
  // The read-only field was added after this face had been loaded; closing it makes the next open
  // load the bill again, together with that field.
  face->Close();
  auto edited = open(id);
  d = edited.get();
  // A property put with an index: the field's name comes first and the new value last.
  call(d, L"PoleZakladki", PUT, {Variant(L"Opis"), Variant(L"Zlecenie kwietniowe")});
  call(d, L"PoleZakladki", PUT, {Variant(L"Kwota"), Variant(CY{3000000})});
  EXPECT_EQ(call(d, L"PoleZakladki", GET, {Variant(L"Opis")}).to_wstring(), L"Zlecenie kwietniowe");
  // Refused: an unknown field, a read-only one, a value its column cannot hold.
  struct Refusal {
    const wchar_t* field;
    Variant value;
    HRESULT code;
  };
  // E_FAIL stands here for "any failure": the loop compares the code only in the other rows, but
  // it asks for a failure and for the field's name in the text in all three.
  const Refusal refusals[] = {{L"Termin", Variant(L"x"), RU_E_NOTABFIELD},
                              {L"Stały", Variant(L"x"), qva::QVA_E_FIELDLOCKED},
                              {L"Kwota", Variant(L"nie kwota"), E_FAIL}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(com::to_utf8(r.field));
    auto [refused, text] = failure(d, L"PoleZakladki", PUT, {Variant(r.field), r.value});
    if (r.code != E_FAIL) EXPECT_EQ(refused, r.code);
    EXPECT_TRUE(FAILED(refused));
    EXPECT_NE(text.find(r.field), std::wstring::npos) << com::to_utf8(text);
  }
  // The refused text must not have disturbed the 300.00 written just before it.
  EXPECT_EQ(call(d, L"PoleZakladki", GET, {Variant(L"Kwota")}).to_cy().int64, 3000000);
  EXPECT_EQ(edited->Save(), S_OK) << com::to_utf8(error_text());
  // The tab's values are saved together with the bill: its one Save updates the row of the tab's
  // own table.
  EXPECT_EQ(text(L"SELECT d_Opis FROM fo_Dane1 WHERE d_Id = 1"), L"Zlecenie kwietniowe");
  EXPECT_EQ(text(L"SELECT d_Kwota FROM fo_Dane1 WHERE d_Id = 1"), L"300");
}


// The module registered from its file in a registry of the test's own, no
// class of the bill registered by the test: the module's serve.
class BillAutomationModule : public BillFixture {
 protected:
  static void SetUpTestSuite() {
    host::data::install();
    cookies = hp::register_payroll_classes();
    cookies.push_back(host::numbering::register_numbering());
    cookies.push_back(host::accounting::register_accounting());
    cookies.push_back(host::register_rates_service());
  }
  // The order counts: the home directory is switched and the settings store reset before anything
  // uses them, so the module's registration goes to the temporary directory and not to the user's
  // own.
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "billauto-module-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer; the
    // finished path is copied to dir afterwards.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir = templ;
    ::setenv("PAVENTO_HOME", dir.c_str(), 1);
    settings::reset_store();
    BillFixture::SetUp();
    plain_mandate();
    ASSERT_EQ(com::register_server(DAZIRIZEDAROR_MODULE_FILE), S_OK);
  }
  // The fixture lets go of its objects first, then the unused module is freed. The store is reset
  // and the variable cleared before the directory goes, so that nothing still points into it.
  void TearDown() override {
    BillFixture::TearDown();
    CoFreeUnusedLibraries();
    settings::reset_store();
    ::unsetenv("PAVENTO_HOME");
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

// A call through GetIDsOfNames and Invoke; args in the caller's order.
HRESULT dispatch(IDispatch* d, const wchar_t* name, WORD flags, std::vector<Variant> args, Variant* result) {
  // Written out with plain GetIDsOfNames and Invoke, so that the module is called the way a script
  // host calls it. An unknown name returns its code at once, without an Invoke.
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // DISPPARAMS expects the last argument first. The copies are shallow; args keeps ownership and
  // outlives the call.
  std::vector<VARIANTARG> reversed(args.rbegin(), args.rend());
  // A property put must mark its new value as the named argument DISPID_PROPERTYPUT. After the
  // reversal that value is the first element, where named arguments are expected.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                    static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  EXCEPINFO ex{};
  hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &ex, nullptr);
  // The strings of the exception information belong to the caller once Invoke returns;
  // SysFreeString accepts the null ones.
  SysFreeString(ex.bstrDescription);
  SysFreeString(ex.bstrSource);
  SysFreeString(ex.bstrHelpFile);
  // The method's own code lies inside the exception information; it is unwrapped so that callers
  // can compare it directly.
  return hr == DISP_E_EXCEPTION ? ex.scode : hr;
}

// The whole path of a script against the registered module: ProgID, class, manager, a new bill, a
// write and a save. The stored row is then compared with that of a bill made without automation.
TEST_F(BillAutomationModule, AScriptMakesChangesAndSavesABill) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"Dazirizedaror.QVARachunkiUCPManager.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_QVARachunkiUCPManager);
  CLSID other{};
  EXPECT_EQ(CLSIDFromProgID(L"Dazirizedaror.QVARachunekUCP.1", &other), S_OK);
  EXPECT_EQ(other, CLSID_QVARachunekUCP);
  EXPECT_EQ(CLSIDFromProgID(L"Dazirizedaror.QVARachunkiUCPKolekcja.1", &other), S_OK);
  EXPECT_EQ(other, CLSID_QVARachunkiUCPKolekcja);
  for (const CLSID& c : {CLSID_QVARachunkiUCPManager, CLSID_QVARachunekUCP, CLSID_QVARachunkiUCPKolekcja}) {
    ComPtr<IUnknown> aggregated;
    // IID_IUnknown is the one interface aggregation may ask for, so the refusal is about the outer
    // object and not about the interface requested.
    EXPECT_EQ(CoCreateInstance(c, provider(), CLSCTX_INPROC_SERVER, IID_IUnknown, aggregated.put_void()),
              CLASS_E_NOAGGREGATION);
  }

  // The face by its own class: the outer half of a bill's component.
  ComPtr<QVA::RachunekUCP> alone;
  ASSERT_EQ(CoCreateInstance(CLSID_QVARachunekUCP, nullptr, CLSCTX_INPROC_SERVER, iid_of<QVA::RachunekUCP>(),
                             alone.put_void()),
            S_OK);
  ComPtr<IDispatch> parent;
  // Created directly and not by a manager, the face has nobody to name as its parent.
  EXPECT_EQ(alone->get_Parent(parent.put()), E_UNEXPECTED) << "no owner";
  EXPECT_TRUE(alone.query<QVA::Obiekt2>());
  auto errors = alone.query<ISupportErrorInfo>();
  ASSERT_TRUE(errors);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(iid_of<QVA::RachunekUCP>()), S_OK);
  auto alone_engine = alone.query<QVE::IObject>();
  ASSERT_TRUE(alone_engine);
  ComPtr<IUnknown> inner;
  ASSERT_EQ(alone_engine->GetObjectUnknown(inner.put()), S_OK);
  EXPECT_TRUE(inner.query<IRachunekDoUmowyCPPQV>()) << "the bill of the same component";
  alone.reset();

  ComPtr<QVE::IObject> engine;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid_of<QVE::IObject>(), engine.put_void()), S_OK);
  auto root = com::make<qva::HostRoot>(nullptr, provider(), nullptr);
  // The manager needs its owner before it is used; the root passes the signed-in provider on to
  // it.
  ASSERT_EQ(engine->SetOwner(static_cast<QVE::IObject*>(root.get())), S_OK);
  auto manager = engine.query<IDispatch>();
  ASSERT_TRUE(manager);

  Variant created;
  // The arguments stand in the order of Create: contract, date, piecework, commission and the
  // time-record mode, where 3 settles no records.
  ASSERT_EQ(dispatch(manager.get(), L"Utworz", CALL,
                     {i4(3), Variant::from_date(day(2025, 3, 31)), Variant(false), Variant(false), i4(3)}, &created),
            S_OK);
  ASSERT_EQ(created.vt, VT_DISPATCH);
  ComPtr<IDispatch> face(created.pdispVal);
  Variant none;
  ASSERT_EQ(dispatch(face.get(), L"KwotaRachunku", PUT, {Variant(L"1000")}, &none), S_OK);
  ASSERT_EQ(dispatch(face.get(), L"Zapisz", CALL, {}, &none), S_OK);

  // The figures pavento bill add gives for this mandate.
  const std::pair<const wchar_t*, int64_t> expected[] = {
      {L"ru_KwotaRachunku", 100000},   {L"ru_ZUSPrac", 13710},           {L"ru_UbezpZdrowotne2", 7766},
      {L"ru_ZaliczkaNaPodatek", 8300}, {L"ru_PracownikOtrzymuje", 70224},
  };
  // The SELECT has no condition because the scripted bill is the only row so far, so these checks
  // must come before the second bill is saved.
  for (auto [column, value] : expected)
    EXPECT_EQ(scalar(std::wstring(L"SELECT ") + column + L" FROM plb_RachunekDoUmowyCP").to_cy().int64 / 100, value)
        << com::to_utf8(column);
  Variant got;
  ASSERT_EQ(dispatch(face.get(), L"PracownikOtrzymuje", GET, {}, &got), S_OK);
  EXPECT_EQ(grosze(got), 70224);
  Variant scripted;
  ASSERT_EQ(dispatch(face.get(), L"Id", GET, {}, &scripted), S_OK);

  // The bill made as the command makes it, for the same input: every money
  // column of the two rows the same.
  auto b = new_bill(day(2025, 3, 31));
  // Putting the field straight into the bill does not recalculate, so Recalculate(0) follows; the
  // face's put does both in one call.
  ASSERT_EQ(b->PutFieldCurrency(L"ru_KwotaRachunku", zl(100000)), S_OK);
  ASSERT_EQ(b->Recalculate(0), S_OK);
  ASSERT_EQ(b->GetItem()->Save(), S_OK) << b->Errors().Text();
  // Collects the row's currency columns by name. Ids and numbers are left out because they differ
  // between the two bills; a column that is NULL in one row only would make the maps differ.
  auto row = [&](LONG id) {
    std::map<std::wstring, int64_t> money;
    auto rs = connection->Execute(L"SELECT * FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(id));
    for (LONG i = 0; i < rs->Fields()->Count(); ++i) {
      const Variant v = rs->Fields()->Item(i)->Value();
      if (v.vt == VT_CY) money[rs->Fields()->Item(i)->Name()] = v.cyVal.int64;
    }
    return money;
  };
  const auto by_script = row(scripted.to_long()), by_command = row(b->GetObjectIdLong());
  // Two empty maps would compare equal, so the number of columns collected is checked first.
  EXPECT_GT(by_script.size(), 30u);
  EXPECT_EQ(by_script, by_command);
  face.reset();
  manager.reset();
  engine.reset();
}
}  // namespace
}  // namespace payroll::bills::testing
