// The bill's amount exchange: a recalculation that fails after an edited
// amount is told as the payout's is (under the bills' caption), and the bill cannot be saved with the
// figures of before until a recalculation succeeds; a text that is no
// amount is marked at its box and changes nothing.
#include <gtest/gtest.h>

#include "host/accounting/accounting.h"
#include "place/payroll/civil_bill.h"
#include "place/payroll/page_base.h"
#include "place/payroll/payroll_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/driver.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
using testing::Zl;

constexpr UINT kAmountBox = 16751, kPlainBox = 16752, kPage = 16999;

// The button carries IDOK, the id a loaded bill's page must still show, so the read-only test can
// look it up with GetDlgItem.
ui::DialogTemplate BillPageTemplate() {
  ui::DialogTemplate t;
  t.caption = L"Składki";
  t.controls = {{ui::Kind::CurrencyEdit, kAmountBox},
                {ui::Kind::Edit, kPlainBox},
                {ui::Kind::Button, static_cast<UINT>(IDOK), L"Zamknij"}};
  return t;
}

// A page of the bill: its amount box exchanges ru_Kwota from stage 0; the
// plain box (any text) ru_UbezpZdrowotne2 from stage 6.
class BillPage : public CPlaceUtDlg {
 public:
  // RegisteredTemplate makes the template on its first use and finds it under kPage afterwards, so
  // the tests share one. Both handlers hold the bill by reference; the object in the fixture's
  // item therefore has to outlive the page.
  BillPage(CCoRachunekDoUmowyCP& bill, ui::CWnd* parent)
      : CPlaceUtDlg(&bill, RegisteredTemplate(kPage, BillPageTemplate), parent) {
    MapControl(kAmountBox, EN_KILLFOCUS,
               [this, &bill] { ExchangeBillCurrencyField(&bill, this, kAmountBox, L"ru_Kwota", 0, FALSE); });
    MapControl(kPlainBox, EN_KILLFOCUS, [this, &bill] {
      ExchangeBillCurrencyField(&bill, this, kPlainBox, L"ru_UbezpZdrowotne2", 6, FALSE);
    });
  }
};

// Gives each test a new, already calculated and unsaved bill of contract 5, held by item alone.
class BillExchange : public testing::CalculatedPayrollFixture {
 protected:
  static void SetUpTestSuite() {
    CalculatedPayrollFixture::SetUpTestSuite();
    cookie = host::accounting::register_accounting();
  }
  static void TearDownTestSuite() {
    com::revoke_class(cookie);
    CalculatedPayrollFixture::TearDownTestSuite();
  }
  static inline DWORD cookie = 0;
  void SetUp() override {
    CalculatedPayrollFixture::SetUp();
    // The contract names employee 1, so the employee is inserted before it. New below receives 5,
    // the ucp_Id of this contract.
    exec(L"UPDATE pl_ParametrUmowyCP SET pucp_RachKUP=20, pucp_RachPodatek=17");
    employee(1, L"Nowak", L"Jan");
    exec(L"INSERT INTO pl_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer, ucp_Kwota, ucp_Rodzaj, ucp_DataOd, "
         L"ucp_TytulUbezp, ucp_SkladkaUbezpEm, ucp_SkladkaUbezpRe, ucp_SkladkaUbezpChor, ucp_SkladkaUbezpWyp, "
         L"ucp_SkladkaUbezpZdr, ucp_SkladkaFP, ucp_SkladkaFGSP, ucp_ZwolnienieZPodatku, ucp_PrzelewNaKonto) VALUES "
         L"(5, 1, N'UCP/5', 1000, 1, '2019-01-01', N'0411', 1, 1, 0, 1, 1, 1, 1, 0, 1)");
    ASSERT_EQ(CoCreateInstance(CLSID_CoRachunekDoUmowyCP, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    ASSERT_EQ(item->New(provider(), Variant(int32_t{5})), S_OK) << com::take_error_description();
    // The date goes in before Calculate, because the rates depend on it: a 2024 date has them,
    // while the 2015 date used further down makes the same stage 0 fail.
    bill().PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(day(2024, 3, 15)));
    ASSERT_EQ(bill().Calculate(0), S_OK) << com::take_error_description();
    bill().PutFieldString(L"ru_Numer", L"R/1");
  }
  // The bill is released first, while what the base fixture set up is still there.
  void TearDown() override {
    item = nullptr;
    CalculatedPayrollFixture::TearDown();
  }
  // The interface pointer is a temporary that gives up its reference when the statement ends. The
  // returned reference is therefore good only as long as item holds the bill; do not keep it
  // across a reset of item.
  CCoRachunekDoUmowyCP& bill() {
    return *static_cast<CCoRachunekDoUmowyCP*>(ComPtr<IRachunekDoUmowyCP>(item.query<IRachunekDoUmowyCP>()).get());
  }
  // Returns the raw CY integer, counted in ten-thousandths: 2000 zł is 20000000. A failed read is
  // reported with the column's name and yields 0.
  int64_t amount(const wchar_t* column) {
    CY v{};
    EXPECT_EQ(bill().GetFieldCurrency(column, &v), S_OK) << column;
    return v.int64;
  }
  // Sends EN_KILLFOCUS by hand after typing, since that notification is what the page's handlers
  // are mapped to; typing alone starts no exchange.
  static void leave(ui::CDialog& dlg, UINT id, const wchar_t* text) {
    ui::user::Type(dlg, id, text);
    dlg.GetDlgItem(id)->NotifyParent(EN_KILLFOCUS);
  }
  ComPtr<IPtxItem> item;
};

TEST_F(BillExchange, AFailedRecalculationIsToldAndTheBillIsNotSavedUntilOneSucceeds) {
  BillPage page(bill(), nullptr);
  page.Create();
  // No rates before 2019: the calculation from stage 0 fails.
  bill().PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(day(2015, 3, 15)));
  // Emptied so that the single message counted below can come only from this exchange.
  instance->sink().clear();
  leave(page, kAmountBox, L"2000");
  EXPECT_EQ(amount(L"ru_Kwota"), Zl("2000")) << "the typed amount stays";
  ASSERT_EQ(instance->sink().messages().size(), 1u);
  const auto& told = instance->sink().messages()[0];
  EXPECT_EQ(told.title, kBillCalcErrorCaption);
  EXPECT_EQ(told.text.substr(0, 2), L".\n");
  // The prefix takes two characters, so a longer text proves that a description follows it.
  EXPECT_GT(told.text.size(), 2u) << "with the failure's description";
  // The page has no owner, so the mark lands on the page itself.
  EXPECT_TRUE(page.IsModified());
  EXPECT_TRUE(FAILED(item->Save())) << "not saved with the figures of before";
  // The bill was never saved, so a refused save must leave the table without rows.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_RachunekDoUmowyCP"), 0);

  bill().PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(day(2024, 3, 15)));
  instance->sink().clear();
  // The amount must differ from the 2000 already in the record, because an unchanged value would
  // start no recalculation and the bill would stay blocked.
  leave(page, kAmountBox, L"2500");
  EXPECT_TRUE(instance->sink().messages().empty());
  EXPECT_EQ(amount(L"ru_Kwota"), Zl("2500"));
  EXPECT_EQ(item->Save(), S_OK) << com::take_error_description();
  page.DestroyWindow();
}

TEST_F(BillExchange, TextThatIsNoAmountIsMarkedAndChangesNothing) {
  BillPage page(bill(), nullptr);
  page.Create();
  const int64_t before = amount(L"ru_UbezpZdrowotne2");
  leave(page, kPlainBox, L"dwa złote");
  EXPECT_TRUE(page.HasErrorMark(kPlainBox));
  EXPECT_EQ(amount(L"ru_UbezpZdrowotne2"), before);
  EXPECT_FALSE(page.IsModified());
  // The box is mapped with negativeAllowed FALSE, so -3 is a valid amount that is stored as 0.
  leave(page, kPlainBox, L"-3");
  EXPECT_FALSE(page.HasErrorMark(kPlainBox)) << "a good amount clears the mark";
  EXPECT_EQ(amount(L"ru_UbezpZdrowotne2"), 0) << "no negative";
  page.DestroyWindow();
}

TEST_F(BillExchange, ALoadedBillOpensReadOnlyWithItsClosingButton) {
  ASSERT_EQ(item->Save(), S_OK) << com::take_error_description();
  LONG id = 0;
  // The id is read before the object is let go; the second object then loads the same row and is
  // in the loaded state instead of the new one.
  ASSERT_EQ(bill().GetFieldLong(L"ru_Id", &id), S_OK);
  item = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_CoRachunekDoUmowyCP, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
  ASSERT_EQ(item->Load(provider(), Variant(int32_t{id})), S_OK);
  BillPage page(bill(), nullptr);
  page.Create();
  EXPECT_TRUE(page.GetReadOnly());
  EXPECT_TRUE(page.GetDlgItem(IDOK)->IsShown());
  const int64_t before = amount(L"ru_Kwota");
  page.GetDlgItem(kAmountBox)->SetWindowText(L"5");
  page.GetDlgItem(kAmountBox)->NotifyParent(EN_KILLFOCUS);
  EXPECT_EQ(amount(L"ru_Kwota"), before);
  EXPECT_FALSE(page.IsModified());
  page.DestroyWindow();
}

}  // namespace
}  // namespace vedor::payroll
