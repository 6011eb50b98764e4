/*
 * Serves scripts a salary cost card, its positions, lists of cards and a manager that makes cards,
 * by mapping member names to typed COM methods in one table per class. A call finds its method
 * through dispatch_table, and the method then reads or writes the card's fields or goes to the
 * business object behind it. The card hands out its positions and at that moment gives their
 * dataset the business object, which it needs to describe a new row. Create on the manager fills a
 * card in memory only; storing it is a separate call.
 */
#include "payroll/costcards/automation.h"

#include "platform/com/datetime.h"
#include "platform/com/error.h"

namespace payroll::costcards {

using com::ComPtr;
using com::Variant;

// The std::type_identity argument carries no data and only selects the overload for one interface.
// Each number is the vtable slot of the member, and a put and get pair shares the slot of its
// first accessor: PositionText is 14 for slots 14 and 15.
const qva::Table<CQVAKKWPozycja>& CQVAKKWPozycja::dispatch_table(std::type_identity<QVA::KKWPozycja>) {
  using T = CQVAKKWPozycja;
  using I = QVA::KKWPozycja;
// Adds the put and the get of factor n under one number: 20 for Factor1, 38 for Factor10. Order
// holds slots 18 and 19, so the factors begin right after it.
#define KKW_FACTOR_MEMBERS(n)                                                 \
  qva::member<T>(L"Factor" #n, 18 + 2 * n, qva::put, &I::put_Factor##n), \
      qva::member<T>(L"Factor" #n, 18 + 2 * n, qva::get, &I::get_Factor##n)
  static const qva::Table<T> table{
      qva::QVAMembers<T>(),
      {qva::member<T>(L"PositionId", 12, qva::get, &I::get_PositionId),
       qva::member<T>(L"CardId", 13, qva::get, &I::get_CardId),
       qva::member<T>(L"PositionText", 14, qva::put, &I::put_PositionText),
       qva::member<T>(L"PositionText", 14, qva::get, &I::get_PositionText),
       qva::member<T>(L"CostCentre", 16, qva::put, &I::put_CostCentre),
       qva::member<T>(L"CostCentre", 16, qva::get, &I::get_CostCentre),
       qva::member<T>(L"Order", 18, qva::put, &I::put_Order), qva::member<T>(L"Order", 18, qva::get, &I::get_Order),
       KKW_FACTOR_MEMBERS(1), KKW_FACTOR_MEMBERS(2), KKW_FACTOR_MEMBERS(3), KKW_FACTOR_MEMBERS(4),
       KKW_FACTOR_MEMBERS(5), KKW_FACTOR_MEMBERS(6), KKW_FACTOR_MEMBERS(7), KKW_FACTOR_MEMBERS(8),
       KKW_FACTOR_MEMBERS(9), KKW_FACTOR_MEMBERS(10)}};
#undef KKW_FACTOR_MEMBERS
  return table;
}

// card_ stays null until get_Positions sets it, so a dataset obtained another way answers
// E_UNEXPECTED here. The text goes first and the row id second in the call below.
HRESULT CQVAKKWPozycje::WriteNewRow(const VARIANT& id, const std::wstring& text) {
  if (!card_) return E_UNEXPECTED;
  return card_->SetPositionDescription(Variant(text), id);
}

const qva::Table<CQVAKKWPozycje>& CQVAKKWPozycje::dispatch_table(std::type_identity<QVA::KKWPozycje>) {
  static const qva::Table<CQVAKKWPozycje> table{qva::KolekcjaMembers<CQVAKKWPozycje>()};
  return table;
}

HRESULT CQVAKartaKosztowWynagrodzen::get_Positions(QVA::KKWPozycje** out) {
  if (!out) return E_POINTER;
  return qva::entry(*this, [&]() -> HRESULT {
    HRESULT hr = CQVAKKWPozycje::Get(positions_, this, qva_object(), out);
    // This has to follow Get, which puts the dataset into positions_. The cast holds because the
    // slot is private to the card and filled here by CQVAKKWPozycje::Get.
    if (SUCCEEDED(hr)) static_cast<CQVAKKWPozycje*>(positions_.dataset)->card_ = partner();
    return hr;
  });
}

HRESULT CQVAKartaKosztowWynagrodzen::get_EmployeeId(LONG* out) {
  return GetPropertyAsLong(0, L"kkw_IdPracownika", out);
}

// For a kkw_Miesiac of 1 March 2024, true gives 3 and false gives 2024. A date that cannot be
// split gives -1 with S_OK, so a caller has to look at the value as well as the code.
HRESULT CQVAKartaKosztowWynagrodzen::date_part(bool month, LONG* out) {
  if (!out) return E_INVALIDARG;
  return qva::entry(*this, [&]() -> HRESULT {
    Variant v;
    HRESULT hr = GetFieldValue(0, L"kkw_Miesiac", &v);
    if (FAILED(hr)) return hr;
    // A card without a month has no month or year to give.
    if (v.vt != VT_DATE) return E_UNEXPECTED;
    com::DateParts parts;
    if (!com::parts_from_date(v.date, &parts)) {
      *out = -1;
      return S_OK;
    }
    *out = month ? parts.month : parts.year;
    return S_OK;
  });
}

HRESULT CQVAKartaKosztowWynagrodzen::get_MonthNumber(LONG* out) { return date_part(true, out); }
HRESULT CQVAKartaKosztowWynagrodzen::get_YearNumber(LONG* out) { return date_part(false, out); }

namespace {

// A flag call of the object's support; the system's own codes reported with the card's interface.
template <class F>
HRESULT flag_call(CQVAKartaKosztowWynagrodzen& face, bool edit, F&& call) {
  // A put enters edit mode first, and a failed BeginEdit ends the call with no flag written. The
  // getters pass false, so reading a flag does not start an edit.
  return qva::entry(face, [&]() -> HRESULT {
    if (edit) {
      HRESULT hr = face.BeginEdit();
      if (FAILED(hr)) return hr;
    }
    // The lambda gets a bare pointer borrowed from obj, so obj must live until the call has
    // returned.
    qva::ObjectRef obj(face.qva_object());
    if (!obj.support) return E_NOINTERFACE;
    HRESULT hr = call(obj.support.get());
    // Only failures go through ReportError; a success code other than S_OK reaches the caller
    // unchanged.
    return FAILED(hr) ? face.ReportError(nullptr, hr) : hr;
  });
}

}  // namespace

// The result is cleared first, so a call that stops before GetFlagName leaves null and not an
// unset pointer that the caller would free.
HRESULT CQVAKartaKosztowWynagrodzen::get_FlagName(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return flag_call(*this, false, [&](IQVAObjectSupport* s) { return s->GetFlagName(out); });
}
HRESULT CQVAKartaKosztowWynagrodzen::put_FlagName(BSTR v) {
  return flag_call(*this, true, [&](IQVAObjectSupport* s) { return s->SetFlagByName(v); });
}
HRESULT CQVAKartaKosztowWynagrodzen::get_FlagComment(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return flag_call(*this, false, [&](IQVAObjectSupport* s) { return s->GetFlagComment(out); });
}
HRESULT CQVAKartaKosztowWynagrodzen::put_FlagComment(BSTR v) {
  return flag_call(*this, true, [&](IQVAObjectSupport* s) { return s->SetFlagComment(v); });
}

const qva::Table<CQVAKartaKosztowWynagrodzen>& CQVAKartaKosztowWynagrodzen::dispatch_table(
    std::type_identity<QVA::KartaKosztowWynagrodzen>) {
  using T = CQVAKartaKosztowWynagrodzen;
  using I = QVA::KartaKosztowWynagrodzen;
  // The card's own members begin at 22, after those of ObiektMembers. Here the get precedes the
  // put, so FlagName is 26 for slots 26 and 27.
  static const qva::Table<T> table{qva::ObiektMembers<T>(),
                                   {qva::member<T>(L"Positions", 22, qva::get, &I::get_Positions),
                                    qva::member<T>(L"EmployeeId", 23, qva::get, &I::get_EmployeeId),
                                    qva::member<T>(L"MonthNumber", 24, qva::get, &I::get_MonthNumber),
                                    qva::member<T>(L"YearNumber", 25, qva::get, &I::get_YearNumber),
                                    qva::member<T>(L"FlagName", 26, qva::get, &I::get_FlagName),
                                    qva::member<T>(L"FlagName", 26, qva::put, &I::put_FlagName),
                                    qva::member<T>(L"FlagComment", 28, qva::get, &I::get_FlagComment),
                                    qva::member<T>(L"FlagComment", 28, qva::put, &I::put_FlagComment)}};
  return table;
}

const qva::Table<CQVAKartyKosztowWynagrodzenKolekcja>& CQVAKartyKosztowWynagrodzenKolekcja::dispatch_table(
    std::type_identity<QVA::KartyKosztowWynagrodzenKolekcja>) {
  static const qva::Table<CQVAKartyKosztowWynagrodzenKolekcja> table{
      qva::KolekcjaMembers<CQVAKartyKosztowWynagrodzenKolekcja>()};
  return table;
}

// Checks the date, makes an empty card, then fills it through the business object. Month 3 of 2024
// is stored as 1 March 2024; month 13 or year 1899 gives E_INVALIDARG before any card exists.
HRESULT CQVAKartyKosztowWynagrodzenManager::Create(LONG employee, LONG month, LONG year,
                                                   QVA::KartaKosztowWynagrodzen** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return qva::entry(*this, [&]() -> HRESULT {
    const std::optional<DATE> chosen = com::first_of_month(year, month, 1900, 2100);
    if (!chosen) return E_INVALIDARG;
    const DATE first = *chosen;
    // A creation value that is not NULL: the new-card dialog is not shown.
    ComPtr<QVE::IObject> face;
    // A failure here throws and skips the Disconnect below, as there is no card yet to take back.
    com::throw_if_failed(CreateObject(iid_of<QVE::IObject>(), Variant(static_cast<int32_t>(0)), face.put_void()));
    // The inner lambda gathers the failures of all later steps into one hr, so the clean-up stands
    // in one place. The typed interface is asked for last, so the caller gets a card only once
    // employee and month are set.
    HRESULT hr = [&]() -> HRESULT {
      ComPtr<IUnknown> unknown;
      HRESULT r = face->GetObjectUnknown(unknown.put());
      if (FAILED(r)) return r;
      auto card = unknown.query<IKartaKosztowWynagrodzen>();
      if (!card) return E_NOINTERFACE;
      if (FAILED(r = card->put_IdPracownika(employee))) return r;
      if (FAILED(r = card->put_Miesiac(first))) return r;
      return face->QueryInterface(iid_of<QVA::KartaKosztowWynagrodzen>(), reinterpret_cast<void**>(out));
    }();
    // The half-made card leaves the manager.
    if (FAILED(hr)) face->Disconnect();
    return hr;
  });
}

const qva::Table<CQVAKartyKosztowWynagrodzenManager>& CQVAKartyKosztowWynagrodzenManager::dispatch_table(
    std::type_identity<QVA::KartyKosztowWynagrodzenManager>) {
  using T = CQVAKartyKosztowWynagrodzenManager;
  using I = QVA::KartyKosztowWynagrodzenManager;
  // The trailing out parameter of each method becomes the return value that a script sees.
  static const qva::Table<T> table{qva::QVAMembers<T>(),
                                   {qva::member<T>(L"Collection", 12, qva::method, &I::Collection, 2),
                                    qva::member<T>(L"Exists", 13, qva::method, &I::Exists),
                                    qva::member<T>(L"Open", 14, qva::method, &I::Open),
                                    qva::member<T>(L"Create", 15, qva::method, &I::Create)}};
  return table;
}

// A card is a business object and an automation face in one component, so its factory knows both
// types. The collection and the manager are single objects and use com::create_instance.
HRESULT CreateKartaKosztowWynagrodzen(IUnknown* outer, REFIID riid, void** ppv) {
  return KartaKosztowWynagrodzenFactory::create(outer, riid, ppv);
}

HRESULT CreateQVAKartyKosztowWynagrodzenKolekcja(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CQVAKartyKosztowWynagrodzenKolekcja>(outer, riid, ppv);
}

HRESULT CreateQVAKartyKosztowWynagrodzenManager(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CQVAKartyKosztowWynagrodzenManager>(outer, riid, ppv);
}

}  // namespace payroll::costcards
