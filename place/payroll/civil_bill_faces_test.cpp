// What the host reads of a bill besides its own data: its amounts, its
// employee, its booking data, its text from a bill template, its transfer
// and its display text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/transfer/transfer.h"
#include "place/payroll/civil_bill.h"
#include "place/payroll/payroll_testing.h"
#include "place/payroll/transfer_testing.h"
#include "place/payroll/transfers.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
using testing::Zl;

// Each test starts from one company, one employee, one contract and one bill, and changes the rows
// by SQL to reach its edge case.
class BillFaces : public testing::TransferFixture {
 protected:
  BillFaces() : TransferFixture("billfaces") {}

  void SetUp() override {
    TransferFixture::SetUp();
    // The bill text is expected to say "Firma Łąka", which matches this name and neither name of
    // the address row below, so the test tells the two sources apart.
    exec(L"UPDATE pd__Podmiot SET pd_Nazwa = N'Firma Łąka' WHERE pd_Typ = 0");
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_NazwaPelna, "
         L"adr_Kod, adr_Miejscowosc, adr_Adres, adr_Ulica, adr_NrDomu) VALUES (900, 0, 0, 8, N'Firma', N'Firma Łąka "
         L"Sp. z o.o.', N'30-001', N'Kraków', N'Rynek 1', N'Rynek', N'1')");
    account(900, kAccountOfCompany, 0, L"25101000000000000000000000");
    employee(1, L"Żak", L"Jan");
    exec(L"UPDATE pr_Pracownik SET pr_PESEL = N'90010112345' WHERE pr_Id = 1");
    // The one-line address has "ul." and the separate street does not. The expected text "Prosta
    // 1" therefore shows that street and house number were used.
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_Kod, "
         L"adr_Miejscowosc, adr_Adres, adr_Ulica, adr_NrDomu) VALUES (1, 1, 1, 3, N'Jan Żak', N'00-001', N'Łódź', "
         L"N'ul. Prosta 1', N'Prosta', N'1')");
    // A removed primary account and the one in use.
    account(1, kAccountOfEmployee, 1, L"11111111111111111111111111", L"U");
    account(2, kAccountOfEmployee, 1, L"45222222222222222222222222");
    exec(L"INSERT INTO pl_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer, ucp_Kwota, ucp_Rodzaj, ucp_DataOd) VALUES "
         L"(1, 1, N'UCP/7/2024', 1000, 1, '2024-01-01')");
    // The amounts are stored ready-made and not calculated. The employer's parts add up to 204.80
    // while ru_ZUSFirma holds 204.90, so an expected 204.90 proves that the column was read and
    // not summed again.
    connection->Execute(
        L"INSERT INTO pl_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia, ru_DataZUS, "
        L"ru_IdKategorii, ru_Kwota, ru_KwotaBrutto, ru_ZaliczkaNaPodatek, ru_KwotaNetto, ru_PracownikOtrzymuje, "
        L"ru_Przelew, ru_ZUSEmer1Prac, ru_ZUSEmer2Prac, ru_ZUSRentPrac, ru_ZUSChorPrac, ru_ZUSEmer1Firma, "
        L"ru_ZUSRentFirma, ru_ZUSWypFirma, ru_FP, ru_FGSP, ru_ZUSRazem, ru_ZUSFirma, ru_UbezpZdrowotne, "
        L"ru_UbezpZdrowotne2, ru_KosztUzysk, ru_ZUSPrac) VALUES (1, 1, N'R/1/2024', '2024-03-15', '2024-04-15', 7, "
        L"1000, 1000, 53, 745.96, 745.96, 700, 97.60, 15, 15, 24.50, 97.60, 65, 16.70, 24.50, 1, 152.10, 204.90, "
        L"69.26, 0, 169.58, 152.10)",
        nullptr, db::adExecuteNoRecords);
  }
  // Makes a new object on each call and reads the row as it is then, so changes made by exec
  // before the call are seen. The checks do not stop the test, and the item is returned even after
  // a failed load.
  ComPtr<IPtxItem> loaded(LONG id) {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_CoRachunekDoUmowyCP, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    EXPECT_EQ(item->Load(provider(), Variant(int32_t{id})), S_OK) << com::take_error_description();
    return item;
  }
  // Asks the same object for another of its interfaces; a missing one is reported here, and the
  // caller gets an empty pointer.
  template <class Itf>
  static ComPtr<Itf> face(const ComPtr<IPtxItem>& item) {
    ComPtr<Itf> f = item.query<Itf>();
    EXPECT_TRUE(f);
    return f;
  }
  // The text of template id of bill 1, as CP-1250 bytes.
  std::string text(LONG templateId, HRESULT* result = nullptr) {
    // A caller that passes result checks the code itself; without it anything but S_OK fails the
    // test. No recordset gives an empty string.
    ComPtr<IUnknown> rs;
    const HRESULT hr = face<IRachunekDoUmowyCP>(loaded(1))->PodajTekstRachunku(templateId, rs.put());
    if (result) *result = hr;
    else EXPECT_EQ(hr, S_OK) << com::take_error_description();
    ComPtr<db::Recordset> r = rs ? rs.query<db::Recordset>() : nullptr;
    if (!r) return {};
    return com::to_cp1250(r->Fields()->Item(L"tresc")->Value().to_wstring());
  }
};

TEST_F(BillFaces, TheAmountsAreOneRowWithTheBillsColumnsAndMoneyZeros) {
  ComPtr<IUnknown> out;
  ASSERT_EQ(face<IRachunekDoUmowyCPKwota>(loaded(1))->PodajWartosc(out.put()), S_OK);
  ComPtr<db::Recordset> rs = out.query<db::Recordset>();
  ASSERT_TRUE(rs);
  EXPECT_FALSE(rs->ActiveConnection()) << "detached";
  ASSERT_EQ(rs->RecordCount(), 1);
  // The list is in the order of the recordset's fields, since the loop compares them by index.
  // Names, order and amounts are all part of what the host relies on.
  struct Column {
    const wchar_t* name;
    const char* value;
  } expected[] = {
      {L"WartKwotaRachunku", "1000"}, {L"WartBruttoDuze", "1000"}, {L"WartDodatkiOpodatkowane", "0"},
      {L"WartBruttoMale", "1000"}, {L"WartZaliczkiNaPodatek", "53"}, {L"WartNetto", "745.96"},
      {L"WartWyplataDlaPrac", "745.96"}, {L"WartKwotaPrzelNaRachunek", "700"}, {L"WartKwotaGotowka", "45.96"},
      {L"WartZUSPracownikaFundEmI", "97.60"}, {L"WartZUSPracownikaFundEmII", "15"},
      {L"WartZUSPracownikaFundRentowy", "15"}, {L"WartZUSPracownikaFundChorobowy", "24.50"},
      {L"WartZUSPracownika", "152.10"}, {L"WartZUSPracodawcyFundEmI", "97.60"},
      {L"WartZUSPracodawcyFundRentowy", "65"}, {L"WartZUSPracodawcyFundWypadkowy", "16.70"},
      {L"WartFunduszEmeryturPomostowych", "0"}, {L"WartZUSPracodawcy", "179.30"}, {L"WartFundPracowniczy", "24.50"},
      {L"WartFundGSP", "1"}, {L"WartRazemSkladkiZUS", "152.10"}, {L"WartZUSKosztaPracodawcyRazem", "204.90"},
      {L"WartZasilkiZUS", "0"}, {L"WartZasilkiZUSOpodatkowane", "0"}, {L"WartZasilkiZUSNieopodatkowane", "0"},
      {L"WartPotracenia", "0"}, {L"WartZUSPoOdliczeniuZasilkow", "152.10"}, {L"WartZdrowotneOdlicz", "69.26"},
      {L"WartZdrowotneNieodlicz", "0"}, {L"WartZdrowotneRazem", "69.26"}, {L"WartZdrowotneZUSRazem", "221.36"},
      {L"WartPPKPracodawcaPodstawowa", "0"}, {L"WartPPKPracodawcaDodatkowa", "0"}, {L"WartPPKPracodawcaRazem", "0"},
      {L"WartPPKPracPodstawowa", "0"}, {L"WartPPKPracDodatkowa", "0"}, {L"WartPPKPracRazem", "0"},
      {L"WartPPKRazem", "0"},
  };
  auto fields = rs->Fields();
  // Must stop the test on a mismatch, because the loop indexes expected by the number of fields
  // and would run past its end.
  ASSERT_EQ(fields->Count(), static_cast<LONG>(std::size(expected)));
  rs->MoveFirst();
  for (LONG i = 0; i < fields->Count(); ++i) {
    const Column& c = expected[i];
    EXPECT_EQ(fields->Item(i)->Name(), c.name);
    const Variant v = fields->Item(i)->Value();
    // Amounts the bill does not have must be currency zeros too; Null or an integer 0 would fail
    // here.
    EXPECT_EQ(v.vt, VT_CY) << fields->Item(i)->Name();
    EXPECT_EQ(v.to_cy().int64, Zl(c.value)) << fields->Item(i)->Name();
  }

  // A bill that was neither made nor read has no id.
  ComPtr<IRachunekDoUmowyCPKwota> fresh;
  ASSERT_EQ(CoCreateInstance(CLSID_CoRachunekDoUmowyCP, nullptr, CLSCTX_ALL, iid_of<IRachunekDoUmowyCPKwota>(),
                             fresh.put_void()),
            S_OK);
  ComPtr<IUnknown> none;
  // The call must fail and also leave the output pointer empty, so the host cannot take it for a
  // bill with zero amounts.
  EXPECT_EQ(fresh->PodajWartosc(none.put()), E_FAIL);
  EXPECT_FALSE(none);
}

TEST_F(BillFaces, TheEmployeeIsTheContractsOrMinusOne) {
  ComPtr<IPtxItem> item = loaded(1);
  LONG employee = 0;
  EXPECT_EQ(face<IRachunekDoUmowyCPKwota>(item)->PodajIdPracownika(&employee), S_OK);
  EXPECT_EQ(employee, 1);
  EXPECT_EQ(face<IRachunekDoUmowyCPKwota>(item)->PodajIdPracownika(nullptr), E_INVALIDARG);
  // The contract's row gone meanwhile.
  exec(L"DELETE FROM pl_UmowaCP");
  // Set back to 0 so that the -1 below can only come from the failing call. The item was loaded
  // while the contract existed, which shows that the employee is looked up at the time of the
  // call.
  employee = 0;
  EXPECT_EQ(face<IRachunekDoUmowyCPKwota>(item)->PodajIdPracownika(&employee), E_FAIL);
  EXPECT_EQ(employee, -1);
  // A bill without a contract.
  ComPtr<IRachunekDoUmowyCPKwota> fresh;
  ASSERT_EQ(CoCreateInstance(CLSID_CoRachunekDoUmowyCP, nullptr, CLSCTX_ALL, iid_of<IRachunekDoUmowyCPKwota>(),
                             fresh.put_void()),
            S_OK);
  employee = 0;
  // A bill that never had a contract gives E_INVALIDARG, and one whose contract row is gone gives
  // E_FAIL. Both write -1.
  EXPECT_EQ(fresh->PodajIdPracownika(&employee), E_INVALIDARG);
  EXPECT_EQ(employee, -1);
}

TEST_F(BillFaces, BookingDataNameTheNewestAddressOfTheEmployee) {
  ComPtr<IRachunek_DaneKastela> bookings = face<IRachunek_DaneKastela>(loaded(1));
  DATE issued = 0, zus = 0;
  CY amount{};
  Variant category, address;
  // No address history yet.
  ASSERT_EQ(bookings->GetBookingGross(provider(), 1, &issued, &amount, &category, nullptr, &address), S_OK);
  EXPECT_EQ(issued, day(2024, 3, 15));
  EXPECT_EQ(amount.int64, Zl("1000"));
  EXPECT_EQ(category.to_long(), 7);
  // A missing address history is no error: the address comes back as Null and the other values are
  // still filled.
  EXPECT_EQ(address.vt, VT_NULL);

  // Row 12 has the highest id but belongs to the company's address 900. The expected 9 shows that
  // the search stays with the employee's address and takes the newer of its two rows.
  exec(L"INSERT INTO adr_Historia (adrh_Id, adrh_IdAdresu, adrh_DataOd, adrh_Nazwa) VALUES (5, 1, '2020-01-01', "
       L"N'Jan Żak'), (9, 1, '2023-01-01', N'Jan Żak'), (12, 900, '2023-01-01', N'Firma')");
  ASSERT_EQ(bookings->GetBookingGross(provider(), 1, &issued, &amount, &category, nullptr, &address), S_OK);
  EXPECT_EQ(address.to_long(), 9);
  // The employer's contributions carry a second date, taken from ru_DataZUS, and the stored total
  // of 204.90 instead of the bill's amount.
  ASSERT_EQ(bookings->GetBookingEmployerZus(provider(), 1, &issued, &zus, &amount, &category, nullptr, &address), S_OK);
  EXPECT_EQ(zus, day(2024, 4, 15));
  EXPECT_EQ(amount.int64, Zl("204.90"));
  EXPECT_EQ(address.to_long(), 9);

  // No such bill, or its contract gone: nothing is written.
  issued = -1;
  EXPECT_EQ(bookings->GetBookingGross(provider(), 99, &issued, &amount, &category, nullptr, &address),
            db::ADO_E_BOFEOF);
  EXPECT_EQ(issued, -1);
  // The bill's row stays and points to a contract that does not exist, so the lookup finds no row
  // although the bill itself is there.
  exec(L"UPDATE pl_RachunekDoUmowyCP SET ru_IdUmowy = 42");
  EXPECT_EQ(bookings->GetBookingEmployerZus(provider(), 1, &issued, &zus, &amount, &category, nullptr, &address),
            db::ADO_E_BOFEOF);
  EXPECT_EQ(issued, -1);
  EXPECT_EQ(bookings->GetBookingTaxAdvances(provider(), 1, &issued, &zus, &amount, &category, nullptr, &address),
            E_NOTIMPL);
}

TEST_F(BillFaces, TheTextIsAOneRowRecordsetFilledFromTheBillsRecords) {
  ComPtr<IUnknown> out;
  ASSERT_EQ(face<IRachunekDoUmowyCP>(loaded(1))->PodajTekstRachunku(1, out.put()), S_OK)
      << com::take_error_description();
  ComPtr<db::Recordset> rs = out.query<db::Recordset>();
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->RecordCount(), 1);
  ASSERT_EQ(rs->Fields()->Count(), 1);
  db::Field* field = rs->Fields()->Item(LONG{0});
  EXPECT_EQ(field->Name(), L"tresc");
  EXPECT_EQ(field->Type(), db::adLongVarChar);

  // The seeded template: company, employee, contract and bill.
  const std::string t = com::to_cp1250(field->Value().to_wstring());
  // The parts come from all four sources of the template, including amounts in words, the transfer
  // amount and both bank accounts. The employee's account must be the second one, since the first
  // is marked as removed.
  for (const wchar_t* part : {L"RACHUNEK nr R/1/2024", L"Zleceniodawca: Firma Łąka, Rynek 1, 30-001 Kraków",
                              L"Zleceniobiorca: Jan Żak, PESEL 90010112345, Prosta 1, 00-001 Łódź",
                              L"Rachunek do umowy nr UCP/7/2024",
                              L"na kwotę 1 000,00 PLN\\par\r\n(słownie: tysiąc złotych zero groszy)",
                              L"Do wypłaty: 745,96 PLN\\par\r\n(słownie: siedemset czterdzieści pięć złotych "
                              L"dziewięćdziesiąt sześć groszy)",
                              L"Przelewem na rachunek 45222222222222222222222222: 700,00 PLN",
                              L"Płatne z rachunku 25101000000000000000000000"})
    EXPECT_NE(t.find(com::to_cp1250(part)), std::string::npos) << com::to_utf8(part);
  // No opening tag mark may remain, so every tag of the seeded template was either filled or taken
  // out.
  EXPECT_EQ(t.find("<<"), std::string::npos) << t;

  // Employment-contract tags are gone from a bill text.
  exec(L"INSERT INTO sl_SzablonRachunku (sr_Id, sr_Nazwa, sr_Tekst) VALUES (2, N'Krótki', N'{\\rtf1 "
       L"[<<numer umowy o prace>>][<<skladnik dazirizedaror>>] <<numer rachunku>> <<imie>> <<nazwa firmy>> "
       L"<<numer umowy>>}')");
  // The two employment-contract tags leave empty brackets behind, while the bill's own tags around
  // them are filled as usual.
  EXPECT_EQ(text(2), com::to_cp1250(L"{\\rtf1 [][] R/1/2024 Jan Firma Łąka UCP/7/2024}"));
}

TEST_F(BillFaces, ATextWithoutItsTemplateOrContractIsNotMade) {
  HRESULT hr = S_OK;
  // The helper returns an empty string because no recordset came back, and the code is checked
  // separately on the next line.
  EXPECT_EQ(text(99, &hr), "");
  EXPECT_EQ(hr, db::ADO_E_BOFEOF);
  EXPECT_EQ(com::take_error_description(), L"Nie ma szablonu rachunku o numerze 99.");
  EXPECT_EQ(face<IRachunekDoUmowyCP>(loaded(1))->PodajTekstRachunku(1, nullptr), E_INVALIDARG);
  ComPtr<IPtxItem> item = loaded(1);
  // The item is loaded before the contract disappears, so the failure comes from making the text
  // and not from Load. The test asks only for some failure and an empty output.
  exec(L"DELETE FROM pl_UmowaCP");
  ComPtr<IUnknown> rs;
  EXPECT_TRUE(FAILED(face<IRachunekDoUmowyCP>(item)->PodajTekstRachunku(1, rs.put())));
  EXPECT_FALSE(rs);
}

TEST_F(BillFaces, TheTransferPaysTheBankPartToTheAccountTheTextNames) {
  ASSERT_EQ(face<IRachunekDoUmowyCP>(loaded(1))->DrukujPrzelew(VARIANT_TRUE), S_OK) << com::take_error_description();
  const host::transfer::Record r = host::transfer::recorded();
  ASSERT_EQ(r.given.size(), 1u);
  const host::transfer::Transfer& t = r.given[0];
  EXPECT_EQ(t.title, L"Rachunek do umowy nr UCP/7/2024.");
  // The transfer carries ru_Przelew, 700, and not the 745.96 due to the employee; the remaining
  // 45.96 is the cash part in the amounts test.
  EXPECT_EQ(t.amount.int64, Zl("700"));
  EXPECT_EQ(t.date, day(2024, 3, 15));
  EXPECT_EQ(t.payeeAccount, L"45222222222222222222222222");
  EXPECT_EQ(t.payerAccount, L"25101000000000000000000000");
  EXPECT_EQ(r.prints, std::vector<LONG>{3});
  ASSERT_EQ(r.files.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(r.files[0]));
  // The bill text must name the same account as the transfer, so the two cannot disagree about
  // where the money goes.
  EXPECT_NE(text(1).find(com::to_cp1250(t.payeeAccount)), std::string::npos);

  // Through the component's window.
  ASSERT_EQ(face<IRachunekDoUmowyCP>(loaded(1))->DrukujPrzelew(0), S_OK);
  // The record adds up over calls until it is cleared, so the first print is still listed before
  // the second.
  EXPECT_EQ(host::transfer::recorded().prints, (std::vector<LONG>{3, 4}));

  // Nothing to transfer: nothing is handed over.
  exec(L"UPDATE pl_RachunekDoUmowyCP SET ru_Przelew = 0");
  // Without clearing, the two transfers above would still be in the record and the check for an
  // empty one below could not hold.
  host::transfer::clear_record();
  EXPECT_EQ(face<IRachunekDoUmowyCP>(loaded(1))->DrukujPrzelew(VARIANT_TRUE), WYP_E_NO_TRANSFER);
  EXPECT_EQ(com::take_error_description(), kNoTransferAmount);
  EXPECT_TRUE(host::transfer::recorded().given.empty());
  // Without the employee's account.
  exec(L"UPDATE pl_RachunekDoUmowyCP SET ru_Przelew = 700");
  // Account 2 gets the same removed status as account 1, which leaves the employee with no usable
  // account although both rows exist.
  exec(L"UPDATE rb__RachBankowy SET rb_Status = 'U' WHERE rb_Id = 2");
  EXPECT_EQ(face<IRachunekDoUmowyCP>(loaded(1))->DrukujPrzelew(VARIANT_TRUE), WYP_E_PAYEE_ACCOUNT);
  EXPECT_TRUE(host::transfer::recorded().given.empty());
}

TEST_F(BillFaces, TheDisplayTextIsTheNumber) {
  ComPtr<IPtxText> text = face<IPtxText>(loaded(1));
  com::Bstr number;
  ASSERT_EQ(text->GetText(0, number.put()), S_OK);
  EXPECT_EQ(std::wstring(number.get()), L"R/1/2024");
  EXPECT_EQ(text->GetText(0, nullptr), E_INVALIDARG);
  ComPtr<IPtxText> fresh;
  ASSERT_EQ(CoCreateInstance(CLSID_CoRachunekDoUmowyCP, nullptr, CLSCTX_ALL, IID_IPtxText, fresh.put_void()), S_OK);
  com::Bstr empty;
  // A bill that was neither made nor read still has a display text, an empty one with S_OK,
  // whereas asking such a bill for its amounts fails.
  EXPECT_EQ(fresh->GetText(0, empty.put()), S_OK);
  EXPECT_EQ(SysStringLen(empty.get()), 0u);
}

}  // namespace
}  // namespace vedor::payroll
