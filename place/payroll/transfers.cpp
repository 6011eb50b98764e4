/*
 * Turns a transfer order into one call of the host's bank transfer component. The reads go in a
 * fixed order, payee's address, payee's account, payer's address, payer's account, and the first
 * that fails decides the result; the component is created only after all four. The helpers report
 * database errors and missing addresses by throwing, so they must run inside the com::guard of
 * PrintTransfer, while a wrong number of accounts comes back as false and gets its own code.
 */
#include "place/payroll/transfers.h"

#include <array>
#include <cwctype>

#include "base/object/errorlist.h"
#include "host/itf/transfer.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"
#include "varimo/text.h"

namespace vedor::payroll {

using com::ComPtr;

namespace {

template <class... Args>
std::wstring Sql(std::wstring_view format, const Args&... args) {
  const std::array<varimo::MessageArg, sizeof...(Args)> list{varimo::MessageArg(args)...};
  return pavento::format_printf(format, list);
}

// A failed query throws, so callers get an open recordset and need to check only whether it has
// rows.
ComPtr<db::Recordset> Open(db::Connection* c, const std::wstring& sql) {
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  com::throw_if_failed(OpenRS(c, rs.get(), sql));
  return rs;
}

// Reads the current row, so the caller must know there is one. NULL becomes empty text.
std::wstring Field(db::Recordset* rs, const wchar_t* column) {
  const com::Variant v = rs->Fields()->Item(column)->Value();
  return v.is_empty_or_null() ? std::wstring() : v.to_wstring();
}

// The name and address of an address row; a missing row is an error.
std::wstring NameAndAddress(db::Connection* c, const std::wstring& sql, const wchar_t* name, const wchar_t* whose) {
  // name is the column to take the name from, as employee and company use different ones. whose
  // completes the message: "Brak adresu pracownika."
  ComPtr<db::Recordset> rs = Open(c, sql);
  if (rs->EndOfFile()) com::throw_error(E_FAIL, std::wstring(L"Brak adresu ") + whose + L".");
  return hbapiNazwaAdres(Field(rs.get(), name), Field(rs.get(), L"adr_Kod"), Field(rs.get(), L"adr_Miejscowosc"),
                         Field(rs.get(), L"adr_Adres"));
}

// The one primary account in use; empty when there is none or several.
bool OnePrimaryAccount(db::Connection* c, LONG kind, const std::wstring& owner, std::wstring* number) {
  // owner is a piece of SQL glued straight after the kind, so it must start with a space: kind 1
  // and employee 7 give "rb_TypObiektu=1 AND rb_IdObiektu=7". The company passes an empty one.
  ComPtr<db::Recordset> rs = Open(c, L"SELECT * from rb__RachBankowy WHERE rb_Status<>'U' AND rb_Podstawowy=1 AND "
                                     L"rb_TypObiektu=" + std::to_wstring(kind) + owner);
  if (rs->RecordCount() != 1) return false;
  rs->MoveFirst();
  *number = Field(rs.get(), L"rb_Numer");
  return true;
}

}  // namespace

std::wstring PayoutTransferTitle(DATE listMonth) {
  const CBroOleDateTime d(listMonth);
  std::wstring month = NazwaMiesiaca(d.GetMonth());
  // The name stands in mid-sentence; the check keeps month[0] off an empty string.
  if (!month.empty()) month[0] = static_cast<wchar_t>(std::towlower(month[0]));
  return Sql(L"Wynagrodzenie za %ls %d.", month, d.GetYear());
}

HRESULT PrintTransfer(db::Connection* c, IUnknown* provider, const TransferOrder& order, bool silent) {
  // Stands before the guard and the connection check, so an order without an amount gets this code
  // even with a null connection.
  if (order.amount.int64 <= 0) return com::set_error_info(WYP_E_NO_TRANSFER, kNoTransferAmount);
  return com::guard([&]() -> HRESULT {
    if (!c) return E_POINTER;
    const std::wstring payee =
        NameAndAddress(c, Sql(L"SELECT adr_Nazwa, adr_Kod, adr_Miejscowosc, adr_Adres FROM adr__Ewid WHERE "
                              L"adr_TypAdresu=3 AND adr_IdObiektu=%ld", order.employee),
                       L"adr_Nazwa", L"pracownika");
    std::wstring payeeAccount, payerAccount;
    if (!OnePrimaryAccount(c, kAccountOfEmployee, L" AND rb_IdObiektu=" + std::to_wstring(order.employee),
                           &payeeAccount))
      return com::set_error_info(WYP_E_PAYEE_ACCOUNT, kPayeeAccount);
    const std::wstring payer =
        NameAndAddress(c, L"SELECT adr_NazwaPelna, adr_Kod, adr_Miejscowosc, adr_Adres FROM adr__Ewid WHERE "
                          L"adr_TypAdresu=8",
                       L"adr_NazwaPelna", L"firmy");
    if (!OnePrimaryAccount(c, kAccountOfCompany, L"", &payerAccount))
      return com::set_error_info(WYP_E_COMPANY_ACCOUNT, kCompanyAccount);

    ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(CLSID_HostBankTransfer, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void());
    if (FAILED(hr)) return hr;
    OleRun(unknown.get());
    ComPtr<IHostBankTransfer> transfer = unknown.query<IHostBankTransfer>();
    if (!transfer) return E_POINTER;
    transfer->PutDataProvider(provider);
    hr = transfer->AddTransfer(com::Bstr(payee), com::Bstr(payeeAccount), L"P", L"PLN", order.amount,
                               com::Bstr(payerAccount), com::Bstr(payer), com::Bstr(order.title), order.date, 0);
    // A refused transfer ends here, before anything is printed.
    if (FAILED(hr)) return hr;
    return silent ? transfer->Print() : transfer->PrintWithWindow();
  }, IID_IUnknown);
}

}  // namespace vedor::payroll
