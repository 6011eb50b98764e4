/*
 * Copies all cost cards of one month to another and supplies the month boundaries that the card
 * and dialog code also use. MonthCards lists the source cards, then CopyMonth loads each one as a
 * COM object and calls its Powiel for the same employee. Each card's outcome is collected in the
 * result, or the first real failure is thrown if the caller asks for that.
 */
#include "payroll/costcards/copymonth.h"

#include <cwchar>

#include "host/itf/item.h"
#include "payroll/costcards/faces.h"
#include "platform/com/api.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"

namespace payroll::costcards {

using com::ComPtr;
using com::Variant;

// Gives the month as a half-open range. Any date in December 2024 yields 1 December 2024 and 1
// January 2025, the year moving on with the month. An invalid date returns false and leaves both
// outputs unwritten.
bool MonthBounds(DATE date, DATE* first, DATE* next) {
  com::DateParts p;
  if (!com::parts_from_date(date, &p)) return false;
  com::date_from_parts(p.year, p.month, 1, 0, 0, 0, first);
  com::date_from_parts(p.month == 12 ? p.year + 1 : p.year, p.month == 12 ? 1 : p.month + 1, 1, 0, 0, 0, next);
  return true;
}

namespace {

// Same bounds, but an invalid date throws, so the callers below need no check of their own.
std::pair<DATE, DATE> MonthRange(DATE month) {
  DATE first = 0, next = 0;
  if (!MonthBounds(month, &first, &next)) com::throw_error(E_INVALIDARG, L"Wybrano nieprawidłowy miesiąc.");
  return {first, next};
}

}  // namespace

// Returns pairs of card id and employee id in card order. An empty month, or a null recordset,
// gives an empty list.
std::vector<std::pair<LONG, LONG>> MonthCards(db::Connection& connection, DATE month) {
  auto [first, next] = MonthRange(month);
  auto rs = connection.Execute(
      L"SELECT kkw_Id, kkw_IdPracownika FROM kw__Karta WHERE kkw_Miesiac >= ? AND kkw_Miesiac < ? ORDER BY kkw_Id",
      {Variant::from_date(first), Variant::from_date(next)});
  std::vector<std::pair<LONG, LONG>> out;
  for (; rs && !rs->EndOfFile(); rs->MoveNext())
    out.emplace_back(rs->Fields()->Item(LONG{0})->Value().to_long(), rs->Fields()->Item(LONG{1})->Value().to_long());
  return out;
}

std::vector<MonthCopy> CopyMonth(IUnknown* provider, db::Connection& connection, DATE from, DATE to,
                                 bool stopOnFailure) {
  const DATE target = MonthRange(to).first;
  std::vector<MonthCopy> out;
  // The list is complete before the first copy is made, so new cards cannot join the loop.
  for (auto [id, employee] : MonthCards(connection, from)) {
    MonthCopy copy{id, employee, 0, S_OK};
    ComPtr<IPtxItem> item;
    HRESULT hr = ::CoCreateInstance(CLSID_CoKartaKosztowWynagrodzen, nullptr, CLSCTX_ALL, IID_IPtxItem,
                                    item.put_void());
    if (SUCCEEDED(hr)) hr = item->Load(provider, Variant(int32_t{id}));
    if (SUCCEEDED(hr)) {
      item->Edit();
      auto card = item.query<IKartaKosztowWynagrodzen>();
      hr = card ? card->Powiel(employee, target) : E_NOINTERFACE;
    }
    // The error text is taken right away, before CancelEdit and the queries below can replace it.
    std::wstring why = FAILED(hr) ? com::take_error_description() : std::wstring();
    if (item) item->CancelEdit();
    copy.result = hr;
    if (hr == S_OK) {
      // An exact match on the month works because Powiel stores the first day at 00:00, the same
      // value as target.
      auto made = connection.Execute(
          L"SELECT kkw_Id FROM kw__Karta WHERE kkw_IdPracownika = ? AND kkw_Miesiac = ?",
          {Variant(int32_t{employee}), Variant::from_date(target)});
      if (made && !made->EndOfFile()) copy.made = made->Fields()->Item(LONG{0})->Value().to_long();
    } else if (hr != KKW_E_CARDEXISTS && stopOnFailure) {
      // The card named by its employee and month, with the reason.
      std::wstring who = L"pracownika " + std::to_wstring(employee);
      auto name = connection.Execute(L"SELECT pr_Nazwisko, pr_Imie FROM pr_Pracownik WHERE pr_Id = ?",
                                     {Variant(int32_t{employee})});
      // The name replaces the employee number when the employee row is found; otherwise the number
      // stays in the message.
      if (name && !name->EndOfFile())
        who = name->Fields()->Item(LONG{0})->Value().to_wstring() + L" " +
              name->Fields()->Item(LONG{1})->Value().to_wstring();
      com::DateParts month;
      com::parts_from_date(from, &month);
      wchar_t period[16];
      // March 2024 is written as 2024-03.
      swprintf(period, 16, L"%04d-%02d", month.year, month.month);
      com::throw_error(hr, L"Karta kosztów wynagrodzeń " + who + L" za " + period + L" nie została powielona" +
                               (why.empty() ? std::wstring(L".") : L": " + why));
    }
    out.push_back(copy);
  }
  return out;
}

}  // namespace payroll::costcards
