// Bank transfers of payouts and payroll lists: the record handed to the
// host's component, the system's three codes, the list's counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/object/answers.h"
#include "host/payroll/components.h"
#include "host/transfer/transfer.h"
#include "place/payroll/calculation.h"
#include "place/payroll/list.h"
#include "place/payroll/payout.h"
#include "place/payroll/payroll_testing.h"
#include "place/payroll/transfer_testing.h"
#include "place/payroll/transfers.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "varimo/rtinstance.h"

namespace {

using namespace vedor::payroll;
using namespace vedor::payroll::testing;
using com::ComPtr;
using com::Variant;

// Starts each test with a company that has an address and an account, list 1 for December 2023 and
// employee 1 with 1 234,56 to transfer. person() adds further payouts to that list; payout_of()
// and print_list() load the objects anew from the database, so they see whatever SQL a test has
// run before.
class Transfers : public TransferFixture {
 protected:
  Transfers() : TransferFixture("transfers") {}

  void SetUp() override {
    TransferFixture::SetUp();
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_NazwaPelna, "
         L"adr_Kod, adr_Miejscowosc, adr_Adres) VALUES (900, 0, 0, 8, N'Firma', N'Firma Sp. z o.o.', N'30-001', "
         L"N'Kraków', N'Rynek 1')");
    account(900, kAccountOfCompany, 0, L"44 1000 0000 0000 0000 0000 0000");
    list(1, day(2023, 12, 1), true, false, day(2023, 12, 28));
    person(1, L"Nowak", 123456);
  }

  // An account of the employee with valid check digits: 2000 0000 ... id.
  static std::wstring Nrb(LONG id) {
    // The body is "2000" and the id padded to 20 digits. The remainder is built digit by digit
    // because the 30-digit number fits no integer type. For id 1 the remainder is 41 and the check
    // digits are 98 - 41 = 57. The check runs from 2 to 98, hence the leading zero below 10.
    std::string body = std::to_string(id);
    body = "2000" + std::string(20 - body.size(), '0') + body;
    int rest = 0;
    for (char d : body + "252100") rest = (rest * 10 + (d - '0')) % 97;
    const int check = 98 - rest;
    const std::string all = (check < 10 ? "0" : "") + std::to_string(check) + body;
    return std::wstring(all.begin(), all.end());
  }
  // An employee with an address, an account, a contract and a payout on
  // list 1 transferring the amount (in grosze).
  void person(LONG id, const wchar_t* surname, int64_t grosze, bool withAccount = true) {
    // One id serves the employee, address, account, contract and payout, so a test that adds an
    // account by hand must pick an id no person() of that test uses.
    employee(id, surname, L"Jan");
    connection->Execute(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, "
                        L"adr_Kod, adr_Miejscowosc, adr_Adres) VALUES (?, ?, 1, 3, ?, N'00-001', N'Warszawa', "
                        L"N'ul. Prosta 1')",
                        {Variant(int32_t{id}), Variant(int32_t{id}), Variant(std::wstring(L"Jan ") + surname)});
    if (withAccount) account(id, kAccountOfEmployee, id, Nrb(id).c_str());
    contract(id, id, day(2019, 1, 1));
    payout(id, 1, id);
    // A grosz is 100 units of the currency type: 123456 becomes 12345600, which is 1 234,56. An
    // amount of 0 makes a payout without a transfer.
    connection->Execute(L"UPDATE pl_Wyplata SET wyp_Przelew=? WHERE wyp_Id=?",
                        {Variant(CY{grosze * 100}), Variant(int32_t{id})});
  }
  ComPtr<IWyplata> payout_of(LONG id) {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CreateWyplata(nullptr, IID_IPtxItem, item.put_void()), S_OK);
    EXPECT_EQ(item->Load(provider(), Variant(int32_t{id})), S_OK) << com::take_error_description();
    return item.query<IWyplata>();
  }
  std::pair<LONG, LONG> print_list(LONG id, HRESULT expected = S_OK) {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_CoListaPlac, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    EXPECT_EQ(item->Load(provider(), Variant(int32_t{id})), S_OK);
    // Starting at -1 makes an expected 0 prove that the method wrote the count.
    LONG ok = -1, failed = -1;
    EXPECT_EQ(item.query<IListaPlac>()->DrukujPrzelewy(&ok, &failed), expected);
    return {ok, failed};
  }
};

TEST_F(Transfers, APayoutHandsTheTenValuesAndPrintsTheForm) {
  ASSERT_EQ(payout_of(1)->DrukujPrzelew(1), S_OK) << com::take_error_description();
  const auto r = host::transfer::recorded();
  ASSERT_EQ(r.given.size(), 1u);
  const host::transfer::Transfer& t = r.given[0];
  // Name, street and the line of code and town are joined by line breaks; the payer below has the
  // same form, but with the company's full name.
  EXPECT_EQ(t.payee, L"Jan Nowak\nul. Prosta 1\n00-001 Warszawa");
  EXPECT_EQ(t.payeeAccount, Nrb(1));
  EXPECT_EQ(t.kind, L"P");
  EXPECT_EQ(t.currency, L"PLN");
  EXPECT_EQ(t.amount.int64, 123456 * 100);
  EXPECT_EQ(t.payerAccount, L"44 1000 0000 0000 0000 0000 0000");
  EXPECT_EQ(t.payer, L"Firma Sp. z o.o.\nRynek 1\n30-001 Kraków");
  EXPECT_EQ(t.title, L"Wynagrodzenie za grudzień 2023.");
  EXPECT_EQ(t.date, day(2023, 12, 28));
  EXPECT_EQ(t.flag, 0);
  // prints holds the slot used: 3 for the silent print, 4 for the one through the window.
  EXPECT_EQ(r.prints, std::vector<LONG>{3});
  ASSERT_EQ(r.files.size(), 1u);
  std::ifstream in(r.files[0]);
  std::stringstream html;
  html << in.rdbuf();
  EXPECT_NE(html.str().find("Wynagrodzenie za grudzień 2023."), std::string::npos);
  EXPECT_NE(html.str().find("1 234,56"), std::string::npos);

  // Not silent: through the component's window.
  ASSERT_EQ(payout_of(1)->DrukujPrzelew(0), S_OK);
  // The record grows over the whole test, so the first print is still in it.
  EXPECT_EQ(host::transfer::recorded().prints, (std::vector<LONG>{3, 4}));
}

TEST_F(Transfers, TheSystemsCodesEndThePrintBeforeTheComponent) {
  exec(L"UPDATE pl_Wyplata SET wyp_Przelew=0 WHERE wyp_Id=1");
  EXPECT_EQ(payout_of(1)->DrukujPrzelew(1), WYP_E_NO_TRANSFER);
  EXPECT_EQ(com::take_error_description(), kNoTransferAmount);
  // The amount is tested first of all, so it has to be above 0 again before the account cases can
  // be reached.
  exec(L"UPDATE pl_Wyplata SET wyp_Przelew=10 WHERE wyp_Id=1");

  // Two primary accounts in use; a removed one does not count.
  account(2, kAccountOfEmployee, 1, L"30 3000");
  EXPECT_EQ(payout_of(1)->DrukujPrzelew(1), WYP_E_PAYEE_ACCOUNT);
  exec(L"UPDATE rb__RachBankowy SET rb_Status='U' WHERE rb_Id=2");
  EXPECT_EQ(payout_of(1)->DrukujPrzelew(1), S_OK);
  // With account 2 already removed this leaves none in use, and none gives the same code as two.
  exec(L"UPDATE rb__RachBankowy SET rb_Status='U' WHERE rb_Id=1");
  EXPECT_EQ(payout_of(1)->DrukujPrzelew(1), WYP_E_PAYEE_ACCOUNT);
  exec(L"UPDATE rb__RachBankowy SET rb_Status='N' WHERE rb_Id=1");

  // Comes last, with the employee's account restored, because the payee's account is checked
  // before the company's.
  exec(L"DELETE FROM rb__RachBankowy WHERE rb_TypObiektu=0");
  EXPECT_EQ(payout_of(1)->DrukujPrzelew(1), WYP_E_COMPANY_ACCOUNT);
  // Of the five prints only the one that returned S_OK reached the component.
  EXPECT_EQ(host::transfer::recorded().given.size(), 1u);
}

TEST_F(Transfers, AFailingSlotOfTheComponentIsTheResult) {
  // Slot 5 fails before the print and slot 3 is the silent print itself; each code must come
  // through unchanged, and neither run may leave a file.
  host::transfer::fail_slot(5, E_ACCESSDENIED);
  EXPECT_EQ(payout_of(1)->DrukujPrzelew(1), E_ACCESSDENIED);
  host::transfer::clear_failures();
  host::transfer::fail_slot(3, E_FAIL);
  EXPECT_EQ(payout_of(1)->DrukujPrzelew(1), E_FAIL);
  EXPECT_TRUE(host::transfer::recorded().files.empty());
}

TEST_F(Transfers, AListCountsPrintedAndFailedButNotCashPayouts) {
  person(2, L"Kowal", 0);              // paid in cash
  person(3, L"Lis", 50000, false);      // no account
  person(4, L"Wróbel", 70000);
  // Payouts 1 and 4 print, 3 fails for want of an account, and 2 is in neither count as its amount
  // is 0. The failure does not stop the list: 4 comes after it, and the call still returns S_OK.
  EXPECT_EQ(print_list(1), (std::pair<LONG, LONG>{2, 1}));
  const auto r = host::transfer::recorded();
  EXPECT_EQ(r.prints, (std::vector<LONG>{3, 3}));
  EXPECT_EQ(r.files.size(), 2u);

  // A list of cash payouts only, and an empty list.
  list(2, day(2023, 12, 1), false, false, day(2023, 12, 28));
  // The payout is numbered 20 because person(2) has already taken 2.
  payout(20, 2, 2);
  EXPECT_EQ(print_list(2), (std::pair<LONG, LONG>{0, 0}));
  list(3, day(2023, 12, 1), false, false, day(2023, 12, 28));
  EXPECT_EQ(print_list(3), (std::pair<LONG, LONG>{0, 0}));
}

}  // namespace
