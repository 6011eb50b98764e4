/*
 * Exercises the payout object against a real test database: each test gets freshly inserted
 * payroll rows, opens a host instance on them, loads or creates a payout through its item
 * interface and checks return codes, fields and stored columns. Work the payout hands to other
 * code, such as calculation stages, generation and the edit window, comes from process-wide hooks
 * that a test sets and the fixture clears afterwards. Later suites reuse the same fixture, with a
 * recording employee object or with registered payroll classes. Values written through a payout
 * are checked in the tables only after Save.
 */
#include "payroll/payout/wyplata.h"

#include <gtest/gtest.h>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/components.h"
#include "payroll/lists/register.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"

namespace payout {
namespace {

using com::ComPtr;
using com::Variant;

// CY counts ten-thousandths, so Zl(850, 25) is 8500000 + 2500 = 8502500. The hundredths take the
// sign of the units: Zl(-5, 50) gives -55000, not -45000. With units of 0 they count as positive.
CY Zl(int64_t units, int64_t hundredths = 0) { return CY{units * 10000 + (units < 0 ? -hundredths : hundredths) * 100}; }
// Gives a whole day with no time part, so dates can be compared with EXPECT_EQ without a
// tolerance.
DATE Day(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}

// A company with employee 7 (contract 70) and employee 8 (contract 80), the
// payroll lists of April and May 2024 and December 2023, and payouts on them.
class Payout : public ::testing::Test {
 protected:
  // Runs once per suite, before the first instance is opened; the tear-down takes the provider
  // maker away again, so a suite that replaces this function must still call it.
  static void SetUpTestSuite() { host::data::install(); }
  static void TearDownTestSuite() { host::set_data_provider_maker({}); }

  void SetUp() override {
    // Payouts 11 and 13 put contract 70 twice into May, on lists paid on the 31st and the 10th, so
    // id order and pay date order differ. Rows 100, 101 and 102 of payout 10 are one taxable, one
    // non-taxable and one type 2 component; several tests rely on exactly this mix.
    for (const wchar_t* sql : {
             L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')",
             L"INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB) "
             L"VALUES (1, 2024, 5, 0, 0)",
             L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES "
             L"(70, 7, 'U/70', '2020-01-01 00:00:00'), (80, 8, 'U/80', '2020-01-01 00:00:00')",
             L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_DataWyplaty) VALUES "
             L"(1, '2024-04-01 00:00:00', '2024-04-30 00:00:00'), (2, '2024-05-01 00:00:00', '2024-05-31 00:00:00'), "
             L"(3, '2023-12-01 00:00:00', '2023-12-29 00:00:00'), (4, '2024-05-01 00:00:00', '2024-05-10 00:00:00')",
             L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES "
             L"(10, 1, 70), (11, 2, 70), (12, 3, 70), (13, 4, 70), (14, 2, 80), (15, 4, 80)",
             L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_Typ, wyps_Opodatkowany, "
             L"wyps_WartoscFin, wyps_BylKWPrzelewWydruk) VALUES "
             L"(100, 10, 1, 0, 1, 1000, 0), (101, 10, 2, 0, 0, 50, 4), (102, 10, 3, 2, 0, 0, 0), (103, 11, 1, 0, 1, 9, 0)",
         })
      connection->Execute(sql, nullptr, db::adExecuteNoRecords);
    instance = host::HostInstance::Open(db.path(), 1);
  }
  void TearDown() override {
    // The hooks outlive a test, and some capture its local variables by reference. Without this
    // reset the next test could call into variables that no longer exist.
    SetPayoutHooks({});
    instance.reset();
  }

  // The cast through IPtxInstance settles which interface's IUnknown is handed out.
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }
  // Makes a new object on every call, so two loads of one id share no field values. The check is
  // EXPECT because ASSERT cannot be used in a function that returns a value; after a failed load
  // the object is still returned.
  ComPtr<CCoWyplataPQV> load(LONG id) {
    ComPtr<CCoWyplataPQV> p(new CPtxComObject<CCoWyplataPQV>());
    EXPECT_EQ(p->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
    return p;
  }
  ComPtr<CCoWyplataPQV> edit(LONG id) {
    auto p = load(id);
    EXPECT_EQ(p->GetItem()->Edit(), S_OK);
    return p;
  }
  // Reads the first column of the first row through the test's own connection, not through the
  // payout. The query must yield a row, as the end of the recordset is not tested.
  Variant scalar(const std::wstring& sql) {
    auto rs = connection->Execute(sql);
    return rs->Fields()->Item(LONG{0})->Value();
  }

  // The order of these three matters: the connection is made from db, and destruction runs
  // backwards, so the database goes last.
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
};

TEST_F(Payout, StatusBitTable) {
  struct Case {
    const wchar_t* column;
    HRESULT hr;
    LONG bit, mask;
  };
  // Each column has its own bit and a mask of the bits that count as preceding it. For wyp_Netto
  // the bit is 128 and the mask 0x7E, that is 2 to 64, without 1 and without 128 itself. Lookup is
  // case-sensitive: wyp_netto is not found.
  const Case cases[] = {
      {L"wyp_BruttoDuze", S_OK, 2, LONG(0xFFFFFFFF)}, {L"wyp_PodstUbEmerRentOryg", S_OK, 4, 2},
      {L"wyp_PodstUbEmerRent", S_OK, 4, 2},           {L"wyp_Netto", S_OK, 128, 0x7E},
      {L"wyp_PracownikOtrzymuje", S_OK, 1, 0xFE},     {L"wyp_KwotaUrlopowegoZmienne", S_OK, 1024, 0x3FF},
      {L"wyp_netto", E_FAIL, 0, 0},                   {L"wyp_Podatek", E_FAIL, 0, 0},
  };
  for (const Case& c : cases) {
    // The 99s show that a failed lookup still overwrites both outputs with 0.
    LONG bit = 99, mask = 99;
    EXPECT_EQ(CCoWyplataPQV::FindStatusBit(c.column, &bit, &mask), c.hr);
    EXPECT_EQ(bit, c.bit);
    EXPECT_EQ(mask, c.mask);
  }
}

TEST_F(Payout, AmountFieldsReadAndCheckAgainstTheStatusBits) {
  auto p = edit(10);
  ASSERT_EQ(p->PutFieldCurrency(L"wyp_Netto", Zl(321), kSetWyplata), S_OK);
  ASSERT_EQ(p->PutFieldCurrency(L"wyp_Podatek", Zl(12), kSetWyplata), S_OK);
  struct Read {
    LONG status;
    const wchar_t* column;
    CY want;
  };
  // A column reads as 0 while its own bit is set: status 128 hides the 321 of wyp_Netto, while
  // status 2 does not. wyp_Podatek has no bit, so even status -1, with every bit set, leaves its
  // 12 visible. Unknown and non-currency columns give 0 rather than an error.
  const Read reads[] = {
      {128, L"wyp_Netto", Zl(0)},  {0, L"wyp_Netto", Zl(321)},   {2, L"wyp_Netto", Zl(321)},
      {128, L"wyp_Podatek", Zl(12)}, {-1, L"wyp_Podatek", Zl(12)}, {0, L"wyp_Nieznana", Zl(0)},
      {0, L"wyp_Opis", Zl(0)},  // not a currency
  };
  for (const Read& r : reads) {
    p->PutFieldLong(L"wyp_Status", r.status, kSetWyplata);
    EXPECT_EQ(p->GetAmountField(r.column).int64, r.want.int64) << r.status;
  }

  struct Check {
    LONG status;
    CY stored;
    BOOL force;
    HRESULT result;
    LONG statusAfter;
    CY storedAfter;
  };
  // The result is 1 when the column's bit ends up set and 0 when it ends up cleared. Forcing
  // writes the value only if the status meets the column's mask: 2 & 0x7E is 2, so even a positive
  // 7 becomes 0, but 128 & 0x7E is 0, so the -1 in the last row stays.
  const Check checks[] = {
      // Gross pay negative and forced: 0 is written, the net bit set.
      {2, Zl(-5), TRUE, 1, 2 | 128, Zl(0)},
      {2, Zl(7), TRUE, 1, 2 | 128, Zl(0)},
      // Not forced: only a test.
      {2, Zl(-5), FALSE, 1, 2 | 128, Zl(-5)},
      {0, Zl(-5), FALSE, 1, 128, Zl(-5)},
      {128, Zl(5), FALSE, 0, 0, Zl(5)},
      // The column's own bit alone is no preceding negative amount.
      {128, Zl(-1), TRUE, 1, 128, Zl(-1)},
  };
  for (const Check& c : checks) {
    // Status and amount are both written anew for each case, because the call under test can
    // change either one.
    p->PutFieldLong(L"wyp_Status", c.status, kSetWyplata);
    p->PutFieldCurrency(L"wyp_Netto", c.stored, kSetWyplata);
    EXPECT_EQ(p->SetAmountFieldUnlessFixed(L"wyp_Netto", Zl(0), c.force), c.result) << c.status << " " << c.stored.int64;
    LONG status = 0;
    CY stored{};
    p->GetFieldLong(L"wyp_Status", &status, kSetWyplata);
    p->GetFieldCurrency(L"wyp_Netto", &stored, kSetWyplata);
    EXPECT_EQ(status, c.statusAfter) << c.status << " " << c.stored.int64;
    EXPECT_EQ(stored.int64, c.storedAfter.int64) << c.status << " " << c.stored.int64;
  }
  // A column without a bit is raised to the value when lower.
  p->PutFieldCurrency(L"wyp_Podatek", Zl(-3), kSetWyplata);
  // Here the amount is written although force is FALSE: -3 becomes 0 and the result is 1. The
  // second call finds 0 already there, changes nothing and returns 0.
  EXPECT_EQ(p->SetAmountFieldUnlessFixed(L"wyp_Podatek", Zl(0), FALSE), 1);
  EXPECT_EQ(p->GetAmountField(L"wyp_Podatek").int64, 0);
  EXPECT_EQ(p->SetAmountFieldUnlessFixed(L"wyp_Podatek", Zl(0), FALSE), 0);
}

TEST_F(Payout, CommentsAndDocumentKindBits) {
  auto p = edit(10);
  // Starting from 5 shows that the flags are replaced, not combined: 5 | 2 would be 7, but 2 is
  // expected after the appends and 0 after the comment is removed.
  p->PutFieldLong(L"wyp_Flagi", 5, kSetWyplata);
  com::Bstr b(L"B");
  // Appending to an empty comment adds no line break; the separator appears only from the second
  // piece on.
  ASSERT_EQ(p->DopiszKomentarz(b.get()), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(p->get_Komentarz(&text), S_OK);
  EXPECT_STREQ(text, L"B");
  // The getter hands over a string that the caller must free, also when the text is empty.
  SysFreeString(text);
  com::Bstr c(L"C");
  ASSERT_EQ(p->DopiszKomentarz(c.get()), S_OK);
  ASSERT_EQ(p->get_Komentarz(&text), S_OK);
  EXPECT_STREQ(text, L"B\r\nC");
  SysFreeString(text);
  LONG flags = 0;
  p->GetFieldLong(L"wyp_Flagi", &flags, kSetWyplata);
  EXPECT_EQ(flags, 2);
  ASSERT_EQ(p->UsunKomentarz(), S_OK);
  ASSERT_EQ(p->get_Komentarz(&text), S_OK);
  EXPECT_STREQ(text, L"");
  SysFreeString(text);
  p->GetFieldLong(L"wyp_Flagi", &flags, kSetWyplata);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(p->get_Komentarz(nullptr), E_INVALIDARG);

  struct Kind {
    LONG kind, data;
    HRESULT hr;
    VARIANT_BOOL want;
  };
  // The second number is a component row id, and -1 means the payout itself. Row 101 holds 4, so
  // kind 4 is found and kind 2 is not, since 4 & 2 is 0. Kind 3, which joins two bits, is refused.
  const Kind kinds[] = {
      {3, -1, E_FAIL, VARIANT_FALSE},       {4, 101, S_OK, VARIANT_TRUE},  // non-taxable row
      {2, 101, S_OK, VARIANT_FALSE},        {4, 100, S_OK, VARIANT_FALSE},  // taxable row
      {1, 102, E_FAIL, VARIANT_FALSE},      // type 2 rows are not searched
      {1, 999, E_FAIL, VARIANT_FALSE},      {1, -1, S_OK, VARIANT_FALSE},
  };
  for (const Kind& k : kinds) {
    // Preset to TRUE so that the cases which fail also prove that the output is reset to FALSE.
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_EQ(p->get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(&has, k.kind, k.data), k.hr) << k.kind << " " << k.data;
    EXPECT_EQ(has, k.want) << k.kind << " " << k.data;
  }
  // Kind 5 is 4 | 1 and is refused like 3 above.
  EXPECT_EQ(p->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(5, -1), E_FAIL);
  EXPECT_EQ(p->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(2, -1), S_OK);
  EXPECT_EQ(p->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(1, 100), S_OK);
  // The bit is added to what the row holds: 4 | 2 gives the 6 read back below, so an earlier
  // document mark is not lost.
  EXPECT_EQ(p->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(2, 101), S_OK);
  ASSERT_EQ(p->GetItem()->Save(), S_OK) << p->Errors().Text();
  EXPECT_EQ(scalar(L"SELECT wyp_BylKWPrzelewWydruk FROM plb_Wyplata WHERE wyp_Id = 10").to_long(), 2);
  EXPECT_EQ(scalar(L"SELECT wyps_BylKWPrzelewWydruk FROM plb_WyplataSkladnik WHERE wyps_Id = 100").to_long(), 1);
  EXPECT_EQ(scalar(L"SELECT wyps_BylKWPrzelewWydruk FROM plb_WyplataSkladnik WHERE wyps_Id = 101").to_long(), 6);
  EXPECT_EQ(scalar(L"SELECT wyp_Flagi FROM plb_Wyplata WHERE wyp_Id = 10").to_long(), 0);
}

TEST_F(Payout, EditModeHintsAndSwitch) {
  auto p = load(10);
  EXPECT_EQ(p->get_EditMode(nullptr), E_INVALIDARG);
  // Collecting survives the change to the sickness and holiday mode but ends on the change to the
  // calculator mode, so the order of the two put_EditMode calls matters.
  ASSERT_EQ(p->Trace().Begin(), S_OK);
  p->put_EditMode(wemEdycjaKwotDoChorUrl);
  EXPECT_TRUE(p->Trace().collecting());
  p->put_EditMode(wemKalkulatorPlacowy);
  EXPECT_FALSE(p->Trace().collecting());
  WyplataEditMode m{};
  EXPECT_EQ(p->get_EditMode(&m), S_OK);
  EXPECT_EQ(m, wemKalkulatorPlacowy);

  // Hints are single bits: from 5, clearing whNieKontrolujZdr2 leaves 4. Clearing whNone removes
  // nothing; it does not mean "clear all".
  p->SetHint(static_cast<WyplataHint>(1 | 4));
  p->ClearHint(whNieKontrolujZdr2);
  EXPECT_EQ(p->Hints(), 4);
  p->ClearHint(whNone);
  EXPECT_EQ(p->Hints(), 4);

  VARIANT_BOOL v = VARIANT_TRUE;
  EXPECT_EQ(p->get_NieZmieniajStatusuKsiegowego(&v), S_OK);
  EXPECT_EQ(v, VARIANT_FALSE);
  // A non-zero input that is not VARIANT_TRUE is read back as VARIANT_TRUE, so callers can compare
  // with that constant.
  p->put_NieZmieniajStatusuKsiegowego(2);
  EXPECT_EQ(p->get_NieZmieniajStatusuKsiegowego(&v), S_OK);
  EXPECT_EQ(v, VARIANT_TRUE);
}

TEST_F(Payout, ClosedMonthAndLastPayoutOfTheMonth) {
  struct Case {
    LONG id;
    VARIANT_BOOL closed, last;
  };
  // A month is closed when it lies before the open period, May 2024, with the year counted first:
  // December 2023 is closed although 12 is greater than 5. The last payout is decided per employee
  // by id, not pay date: 13 beats 11 although its list is paid earlier, and employee 8's higher id
  // 15 does not take that from 13.
  const Case cases[] = {
      {10, VARIANT_TRUE, VARIANT_TRUE},    // April 2024, before the open May
      {11, VARIANT_FALSE, VARIANT_FALSE},  // May 2024; 13 is the employee's later id in May
      {13, VARIANT_FALSE, VARIANT_TRUE},
      {12, VARIANT_TRUE, VARIANT_TRUE},  // December 2023
      {15, VARIANT_FALSE, VARIANT_TRUE},  // employee 8
  };
  for (const Case& c : cases) {
    auto p = load(c.id);
    // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so the first getter passes only if it really
    // writes its output.
    VARIANT_BOOL v = 7;
    EXPECT_EQ(p->get_WyplataZMiesiacaZamknietego(&v), S_OK) << c.id;
    EXPECT_EQ(v, c.closed) << c.id;
    EXPECT_EQ(p->get_OstatniaWyplataPracownikaWMiesiacu(&v), S_OK) << c.id;
    EXPECT_EQ(v, c.last) << c.id;
  }
  auto p = load(10);
  EXPECT_EQ(p->get_WyplataZMiesiacaZamknietego(nullptr), E_INVALIDARG);
  EXPECT_EQ(p->get_OstatniaWyplataPracownikaWMiesiacu(nullptr), E_INVALIDARG);
}

TEST_F(Payout, RecalculateRefreshesTheExemptIncomeAlsoOnAnInvalidStage) {
  // Runs before the load, so payouts 10, 11 and 12 each carry 100 when the year's sum is formed.
  connection->Execute(L"UPDATE plb_Wyplata SET wyp_PrzychodObjetyZwolnieniemZPIT = 100 WHERE wyp_Id IN (10, 11, 12)",
                      nullptr, db::adExecuteNoRecords);
  std::vector<std::string> log;
  PayoutHooks h;
  // The hook receives the payout and builds a set of stages bound to it. Each stage logs its name
  // with the pass number at the time it runs, so one log shows both order and pass.
  h.stages = [&log](CCoWyplataPQV& w) {
    CalcStages s;
    auto note = [&log, &w](const char* name) {
      return [&log, &w, name]() -> HRESULT {
        log.push_back(std::string(name) + "@" + std::to_string(w.Pass()));
        return S_OK;
      };
    };
    s.CalcTotals = note("Totals");
    s.CalcEmployerCost = note("EmployerCost");
    s.CalcSickPayAmount = note("SickPay");
    s.CalcHolidayPayAmounts = note("HolidayPay");
    return s;
  };
  SetPayoutHooks(h);
  auto p = load(10);
  // The payout's own share comes from this register, not from its stored 100: 100 of payout 11
  // plus 3 makes 103. Counting the stored amount of payout 10 as well would give 203.
  p->SetRegister(slot::kObPitExemptIncome, Zl(3), kGenRegister);
  // Stage 4 is rejected, yet the exempt income is refreshed first, so a failure code here does not
  // mean that nothing changed. No stage has run.
  EXPECT_EQ(p->Recalculate(4, TRUE), E_FAIL);
  // 2024: payout 11 counts, 12 is of 2023, 10 is the payout itself.
  EXPECT_EQ(p->PitExemptIncomeOfYear().int64, Zl(103).int64);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(p->Recalculate(13, FALSE), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"Totals@0", "EmployerCost@0", "SickPay@0", "HolidayPay@0"}));
  EXPECT_EQ(p->Pass(), 0);
  // The stages no later code supplies yet fail instead of passing.
  EXPECT_EQ(p->Recalculate(12, FALSE), E_NOTIMPL);
}

TEST_F(Payout, SavedWithItsComponentRowsAndLoadedBack) {
  {
    // The inner block releases the edited payout before the check, so what is compared below comes
    // from a second, newly loaded object.
    auto p = edit(10);
    com::Bstr note(L"Premia");
    ASSERT_EQ(p->put_Komentarz(note.get()), S_OK);
    ASSERT_EQ(p->PutFieldCurrency(L"wyp_Netto", Zl(850, 25), kSetWyplata), S_OK);
    // The sickness base of the month and its window.
    ASSERT_EQ(p->PutFieldCurrency(L"wyp_PodstChorob30", Zl(4300), kSetWyplata), S_OK);
    // This is 143.3333, with all four decimals in use. Rounding to hundredths anywhere on the way
    // to the table and back would show up.
    ASSERT_EQ(p->PutFieldCurrency(L"wyp_PodstChorob", CY{1433333}, kSetWyplata), S_OK);
    ASSERT_EQ(p->PutFieldVariant(L"wyp_McPodstChorOd", Variant::from_date(Day(2023, 5, 1)), kSetWyplata), S_OK);
    ASSERT_EQ(p->PutFieldVariant(L"wyp_McPodstChorDo", Variant::from_date(Day(2024, 4, 1)), kSetWyplata), S_OK);
    ComPtr<db::Recordset> taxable = p->GetRecordset(kSetSkladnikiOpodatkowane);
    ASSERT_FALSE(taxable->EndOfFile());
    // The value is set directly in the payout's recordset, without a Put method; Save must pick up
    // such changes to component rows too.
    taxable->Fields()->Item(L"wyps_WartoscFin")->Value(Variant::currency(Zl(1200).int64));
    ASSERT_EQ(p->GetItem()->Save(), S_OK) << p->Errors().Text();
  }
  auto p = load(10);
  BSTR text = nullptr;
  ASSERT_EQ(p->get_Komentarz(&text), S_OK);
  EXPECT_STREQ(text, L"Premia");
  SysFreeString(text);
  EXPECT_EQ(p->GetAmountField(L"wyp_Netto").int64, Zl(850, 25).int64);
  EXPECT_EQ(p->GetAmountField(L"wyp_PodstChorob30").int64, Zl(4300).int64);
  EXPECT_EQ(p->GetAmountField(L"wyp_PodstChorob").int64, CY{1433333}.int64);
  for (auto [column, month] : {std::pair{L"wyp_McPodstChorOd", Day(2023, 5, 1)},
                               std::pair{L"wyp_McPodstChorDo", Day(2024, 4, 1)}}) {
    Variant v;
    ASSERT_EQ(p->GetFieldVariant(column, &v, kSetWyplata), S_OK);
    EXPECT_EQ(v.vt, VT_DATE);
    EXPECT_EQ(v.date, month);
  }
  struct Set {
    LONG n;
    LONG rows;
  };
  // One row per set, matching the three components of payout 10: 100 taxable, 101 non-taxable and
  // 102 of type 2. A wrong split would change these counts.
  for (const Set& s : {Set{kSetSkladnikiOpodatkowane, 1}, Set{kSetSkladnikiNieopodatkowane, 1}, Set{kSetSkladnikiTyp2, 1}}) {
    ComPtr<db::Recordset> rs = p->GetRecordset(s.n);
    EXPECT_EQ(rs->RecordCount(), s.rows) << s.n;
  }
  CY fin{};
  ASSERT_EQ(p->GetFieldCurrency(L"wyps_WartoscFin", &fin, kSetSkladnikiOpodatkowane), S_OK);
  EXPECT_EQ(fin.int64, Zl(1200).int64);
  // The employee is not stored in the payout row; it follows from contract 70, while the list id
  // is a column of the row.
  EXPECT_EQ(p->PayoutKeys().employeeId, 7);
  EXPECT_EQ(p->PayoutKeys().listId, 1);
}

TEST_F(Payout, NewRefusesAnythingButAGenerator) {
  ComPtr<CCoWyplataPQV> p(new CPtxComObject<CCoWyplataPQV>());
  EXPECT_EQ(p->GetItem()->New(provider(), Variant()), E_FAIL);
  // A second object is used so that the first refused New cannot influence this result.
  ComPtr<CCoWyplataPQV> q(new CPtxComObject<CCoWyplataPQV>());
  Variant text(L"generator");
  EXPECT_EQ(q->GetItem()->New(provider(), text), E_FAIL);
}

}  // namespace
}  // namespace payout

namespace payout {
namespace {

// The employee object: records Edit, CancelEdit and the follow-up switch;
// fails Edit or CancelEdit when told.
class FakeEmployee final : public com::Object<IPtxItem> {
 public:
  std::vector<std::string> calls;
  HRESULT editFailure = S_OK;
  HRESULT cancelFailure = S_OK;
  HRESULT New(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Load(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  // The comma expression logs the call before giving the result, so failed attempts are in the
  // list as well.
  HRESULT Edit() override { return calls.push_back("Edit"), editFailure; }
  HRESULT CancelEdit() override { return calls.push_back("CancelEdit"), cancelFailure; }
  HRESULT Save() override { return E_NOTIMPL; }
  HRESULT Validate() override { return E_NOTIMPL; }
  HRESULT Delete(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CanEdit() override { return S_OK; }
  HRESULT CanDelete() override { return S_OK; }
  HRESULT SetOwnTransaction(LONG) override { return S_OK; }
  HRESULT SetFollowUpUpdates(LONG on) override { return calls.push_back("FollowUp" + std::to_string(on)), S_OK; }
  HRESULT SetLoadOption(LONG) override { return S_OK; }
  HRESULT GetState(LONG*) override { return E_NOTIMPL; }
  HRESULT GetKeptText(BSTR*) override { return E_NOTIMPL; }
};

using EmployeeEdit = Payout;

TEST_F(EmployeeEdit, FollowsThePayoutsEditAndEndsOnCancelWriteAndDestruction) {
  // Declared outside the block so that it outlives the payout and can record the CancelEdit made
  // by the payout's destruction.
  auto employee = com::make<FakeEmployee>();
  {
    auto p = load(10);
    p->SetEmployeeObject(static_cast<IPtxItem*>(employee.get()));
    ASSERT_EQ(p->GetItem()->Edit(), S_OK);
    EXPECT_TRUE(p->HoldsEmployeeInEdit());
    EXPECT_EQ(p->BeginEmployeeEdit(), S_OK);  // held: no second Edit
    ASSERT_EQ(p->GetItem()->CancelEdit(), S_OK);
    EXPECT_FALSE(p->HoldsEmployeeInEdit());
    ASSERT_EQ(p->GetItem()->Edit(), S_OK);
    ASSERT_EQ(p->GetItem()->Save(), S_OK) << p->Errors().Text();
    EXPECT_FALSE(p->HoldsEmployeeInEdit());
    ASSERT_EQ(p->GetItem()->Edit(), S_OK);
  }
  // Three equal rounds, ended by cancel, save and destruction. Follow-up updates are switched off
  // before each Edit, and even a successful Save releases the employee with CancelEdit, never with
  // the employee's own Save.
  EXPECT_EQ(employee->calls, (std::vector<std::string>{"FollowUp0", "Edit", "CancelEdit", "FollowUp0", "Edit",
                                                       "CancelEdit", "FollowUp0", "Edit", "CancelEdit"}));
}

TEST_F(EmployeeEdit, FailuresKeepTheFlagAsItWas) {
  auto employee = com::make<FakeEmployee>();
  auto p = load(10);
  p->SetEmployeeObject(static_cast<IPtxItem*>(employee.get()));
  // The employee's error code reaches the caller unchanged, and the payout does not count the
  // employee as held.
  employee->editFailure = static_cast<HRESULT>(0x80040F19);
  EXPECT_EQ(p->BeginEmployeeEdit(), static_cast<HRESULT>(0x80040F19));
  EXPECT_FALSE(p->HoldsEmployeeInEdit());
  employee->editFailure = S_OK;
  ASSERT_EQ(p->BeginEmployeeEdit(), S_OK);
  // A failed cancel leaves the employee held, so EndEmployeeEdit can be called again and then
  // succeeds.
  employee->cancelFailure = E_UNEXPECTED;
  EXPECT_EQ(p->EndEmployeeEdit(), E_UNEXPECTED);
  EXPECT_TRUE(p->HoldsEmployeeInEdit());
  employee->cancelFailure = S_OK;
  EXPECT_EQ(p->EndEmployeeEdit(), S_OK);
  EXPECT_FALSE(p->HoldsEmployeeInEdit());
}

}  // namespace
}  // namespace payout

namespace payout {
namespace {

using NewPayout = Payout;

TEST_F(NewPayout, AGeneratorMakesItAndOnlyOneSettlesTheTimeRecordsOfAMonth) {
  // Payout 10 thus already settles the time records of contract 70 for April 2024, which is the
  // clash looked for below.
  connection->Execute(L"UPDATE plb_Wyplata SET wyp_RozliczaECP = 1 WHERE wyp_Id = 10", nullptr, db::adExecuteNoRecords);
  std::vector<IUnknown*> generators;
  PayoutHooks h;
  h.generate = [&generators](CCoWyplataPQV& w, IUnknown* g) -> HRESULT {
    generators.push_back(g);
    // The hook fills the keys in place of real generation; the uniqueness check then works from
    // this contract and month.
    w.PayoutKeys().contractId = 70;
    w.PayoutKeys().payoutMonth = 45383;  // 2024-04-01
    w.PayoutKeys().payoutMonthValid = true;
    return S_OK;
  };
  SetPayoutHooks(h);
  auto generator = com::make<FakeEmployee>();
  // Creation data must carry an object. The fake employee serves here because the hook only notes
  // the pointer and calls nothing on it.
  Variant creation(static_cast<IUnknown*>(static_cast<IPtxItem*>(generator.get())));
  ComPtr<CCoWyplataPQV> p(new CPtxComObject<CCoWyplataPQV>());
  ASSERT_EQ(p->GetItem()->New(provider(), creation), S_OK);
  ASSERT_EQ(generators.size(), 1u);
  EXPECT_EQ(p->CheckTimeRecordPayoutUnique(), S_OK);  // slot 3 off
  p->SetRegisterBool(slot::kSettleTimeRecords, 1, kGenRegister);
  // The check refuses only when register slot 3 is on and another payout of the same contract and
  // month has the mark. Moving to May or to contract 80 removes the clash, as the following calls
  // show.
  EXPECT_EQ(p->CheckTimeRecordPayoutUnique(), static_cast<HRESULT>(0x80041048));
  p->PayoutKeys().payoutMonth = 45413;  // 2024-05-01
  EXPECT_EQ(p->CheckTimeRecordPayoutUnique(), S_OK);
  p->PayoutKeys().contractId = 80;
  p->PayoutKeys().payoutMonth = 45383;
  EXPECT_EQ(p->CheckTimeRecordPayoutUnique(), S_OK);

  auto stored = load(10);
  stored->SetRegisterBool(slot::kSettleTimeRecords, 1, kGenRegister);
  // A stored payout does not clash with itself: row 10 is marked but is the one being checked.
  EXPECT_EQ(stored->CheckTimeRecordPayoutUnique(), S_OK);
}

}  // namespace
}  // namespace payout

namespace payout {
namespace {

class PayoutMembers : public Payout {
 protected:
  static void SetUpTestSuite() {
    // Static functions are hidden here, not overridden, so the base set-up has to be called by
    // name or no data provider would be installed.
    Payout::SetUpTestSuite();
    cookies = host::payroll::register_payroll_classes();
    for (DWORD c : ::payroll::lists::register_list_classes()) cookies.push_back(c);
  }
  static void TearDownTestSuite() {
    // Undoes the set-up in reverse: the classes are revoked first, then the base takes the
    // provider maker away.
    for (DWORD c : cookies) com::revoke_class(c);
    Payout::TearDownTestSuite();
  }
  // Static because the suite functions run without a fixture object; the list has to last from the
  // first test to the last.
  static inline std::vector<DWORD> cookies;
};


TEST_F(PayoutMembers, HoldsItsCachesAndTheSettlementRecordsFromConstruction) {
  ComPtr<CCoWyplataPQV> p(new CPtxComObject<CCoWyplataPQV>());
  // The caches exist before New or Load, but they are still closed, so callers get a valid pointer
  // and must not expect rows yet.
  for (db::Recordset* rs : {p->ComponentCache(), p->AbsenceCache(), p->DefinitionCache(), p->BlockCache()}) {
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->State(), db::adStateClosed);
  }
  EXPECT_NE(p->ComponentCache(), p->DefinitionCache());
  EXPECT_EQ(p->SettlementRecordsResult(), S_OK);
  ASSERT_NE(p->SettlementRecords(), nullptr);
  EXPECT_EQ(p->SettlementRecords()->AfterAdd(10), S_OK);  // nothing prepared
}

TEST_F(PayoutMembers, TheEditWindowFollowsTheEditMode) {
  struct Case {
    WyplataEditMode mode;
    PayoutWindow window;
  };
  // The normal and the correction mode share one window; the other two modes each have their own.
  const Case cases[] = {{wemNormalnie, kWindowPayout},
                        {wemKorektaStarej, kWindowPayout},
                        {wemEdycjaKwotDoChorUrl, kWindowSickHolidayBases},
                        {wemKalkulatorPlacowy, kWindowPayrollCalculator}};
  auto p = load(10);
  // Without a hook the call returns 2. The same object returns the hook's 1 further down, so the
  // hook is looked up at each call and not kept from loading.
  EXPECT_EQ(p->ShowDialog(nullptr), 2);  // no window attached
  std::vector<LONG> shown;
  PayoutHooks h;
  h.edit_window = [&shown](CCoWyplataPQV&, LONG window, HWND) -> LONG {
    shown.push_back(window);
    return 1;
  };
  SetPayoutHooks(h);
  for (const Case& c : cases) {
    p->put_EditMode(c.mode);
    EXPECT_EQ(p->ShowDialog(nullptr), 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), c.window) << c.mode;
  }
}

TEST_F(PayoutMembers, TheSettlementPeriodIsTheMonthClippedToTheContract) {
  struct Case {
    // These are SQL literals with their quotes included, so that NULL can be put into the
    // statement unquoted.
    const wchar_t* from;
    const wchar_t* to;
    const wchar_t* ended;
    DATE start, end;
  };
  // The start is the later of the month's first day and the contract's start; the end is the
  // earliest of the month's last day, the contract's end and its termination. In the last case
  // April 30, December 31 and April 15 give April 15.
  const Case cases[] = {
      {L"'2020-01-01'", L"NULL", L"NULL", Day(2024, 4, 1), Day(2024, 4, 30)},
      {L"'2024-04-10'", L"NULL", L"NULL", Day(2024, 4, 10), Day(2024, 4, 30)},
      {L"'2020-01-01'", L"'2024-04-20'", L"NULL", Day(2024, 4, 1), Day(2024, 4, 20)},
      {L"'2024-04-03'", L"'2024-12-31'", L"'2024-04-15'", Day(2024, 4, 3), Day(2024, 4, 15)},
  };
  for (const Case& c : cases) {
    // The contract is changed before the load, because the period is already in the keys once the
    // payout is loaded.
    connection->Execute(std::wstring(L"UPDATE plb_Umowa SET up_DataOd = ") + c.from + L", up_DataDo = " + c.to +
                            L", up_DataRozwiazania = " + c.ended + L" WHERE up_Id = 70",
                        nullptr, db::adExecuteNoRecords);
    auto p = load(10);
    const auto& k = p->PayoutKeys();
    EXPECT_EQ(k.employeeId, 7);
    ASSERT_TRUE(k.periodStartValid && k.periodEndValid);
    EXPECT_EQ(k.periodStart, c.start) << c.from;
    EXPECT_EQ(k.periodEnd, c.end) << c.to;
    // The full month is kept next to the clipped period and stays April 1 to 30 in all the cases.
    EXPECT_EQ(k.monthFirst, Day(2024, 4, 1));
    EXPECT_EQ(k.monthLast, Day(2024, 4, 30));
  }
}

}  // namespace
}  // namespace payout
