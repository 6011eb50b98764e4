/*
 * Checks the SMS code tables, text lookups, filter joining, list filling and record clean-up
 * against literal expected values. Most cases are tables run in a loop, with values just outside
 * the valid range added to fix the fallbacks. The list test builds a real dialog and reads its
 * controls back, and the record test allocates nested strings to see that clearing reaches them.
 */
#include "nimbex/sms/messages/codes.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "varimo/fillers.h"

namespace nimbex {
namespace {

TEST(SmsCodes, StatusAndSenderNames) {
  // The last two rows lie just beyond either end of the name table, 8 above and -1 below.
  const std::pair<LONG, const wchar_t*> statuses[] = {
      {0, L"Nieznany"},      {1, L"Robocza"},       {2, L"Oczekuje na wysyłkę"},
      {3, L"Wysłana"},       {4, L"Doręczona"},     {5, L"Niedoręczona"},
      {6, L"Wysłana z nieokreślonym rezultatem"},   {7, L"Błąd wysyłki"},
      {8, L"Błędny status"}, {-1, L"Błędny status"}};
  for (const auto& [s, name] : statuses) EXPECT_EQ(GetSmsStatusName(s), name) << s;
  // 0 and 7 enclose the known states and must give an empty text, not the bad-status text used for
  // messages.
  const std::pair<LONG, const wchar_t*> senders[] = {
      {0, L""}, {1, L"Przesłana do akceptacji"}, {2, L"Przesłana do akceptacji"},
      {3, L"Oczekiwanie na dodatkowe informacje"}, {4, L"Zaakceptowana"}, {5, L"Odrzucona"}, {6, L"Odrzucona"},
      {7, L""}};
  for (const auto& [s, text] : senders) EXPECT_EQ(GetSenderNameStatusText(s), text) << s;
}

TEST(SmsCodes, ServiceErrors) {
  const std::wstring not_active = L"Konto nie jest jeszcze w pełni aktywne. Spróbuj za chwilę.";
  // The HRESULTs are written as numbers rather than through the header's constants, so changing a
  // constant by accident fails here.
  const std::tuple<LONG, std::wstring, HRESULT> cases[] = {
      {0, L"", S_OK},
      {1000, not_active, HRESULT(0x800418D5)},
      {1001, not_active, HRESULT(0x800418D5)},
      {1002, L"Wystąpił błąd podczas zakładania konta u dostawcy wysyłki wiadomości. Skontaktuj się z pomocą "
             L"techniczną firmy Brontel.", HRESULT(0x800418D6)},
      {1003, L"Z powodu wysokiego obciążenia usługa automatycznej wysyłki została tymczasowo opóźniona. W celu "
             L"natychmiastowej wysyłki wybierz ręcznie operację w serwisie SMS.", HRESULT(0x800418D7)},
      {1004, L"Wygasła możliwość wysyłki wiadomości. W celu dalszego korzystania z usługi należy dokupić kolejny "
             L"pakiet.", HRESULT(0x800418D8)},
      {9999, L"Błędny status", S_FALSE},
      {1, L"Błędny status", S_FALSE}};
  for (const auto& [code, text, hr] : cases) {
    EXPECT_EQ(GetServiceErrorText(code), text) << code;
    EXPECT_EQ(ServiceErrorToHResult(code), hr) << code;
  }
}

TEST(SmsCodes, Conversions) {
  // Indexed by recipient kind. The zeros at both ends are for kinds 0 and 7, which the table does
  // not list.
  const LONG types[] = {0, 1, 3, 5, 6, 12, 15, 0};
  for (LONG kind = 0; kind <= 7; ++kind) {
    const LONG type = RecipientKindToAddressType(kind);
    EXPECT_EQ(type, types[kind]) << kind;
    // The way back is checked only for listed kinds: kind 7 gives type 0, from which 7 could not
    // be recovered.
    if (type) EXPECT_EQ(AddressTypeToRecipientKind(type), kind);
  }
  EXPECT_EQ(AddressTypeToRecipientKind(2), 0);
  // Types 1, 12 and 15 all lead to 1, while 2 and 0 are unlisted and give 0.
  const std::pair<LONG, LONG> objects[] = {{1, 1}, {12, 1}, {15, 1}, {3, 2}, {5, 3}, {6, 4}, {2, 0}, {0, 0}};
  for (const auto& [type, kind] : objects) EXPECT_EQ(MapObjectTypeToRecipientType(type), kind) << type;
  // Indexed by party type from 0 to 5; only 1 to 4 are listed, so both ends expect 0.
  const LONG dueTypes[] = {0, 1, 3, 5, 6, 0};
  for (LONG p = 0; p <= 5; ++p) {
    EXPECT_EQ(DuePartyTypeToRecipientKind(p), p >= 1 && p <= 4 ? p : 0);
    EXPECT_EQ(DuePartyTypeToAddressType(p), dueTypes[p]);
  }
}

TEST(SmsCodes, FiltersAndDigits) {
  EXPECT_EQ(CombineSqlFilters(L"", L""), L"");
  EXPECT_EQ(CombineSqlFilters(L"a = 1", L""), L"a = 1");
  EXPECT_EQ(CombineSqlFilters(L"", L"b = 2"), L"b = 2");
  EXPECT_EQ(CombineSqlFilters(L"a = 1", L"b = 2"), L"(a = 1) AND (b = 2)");
  EXPECT_TRUE(IsNotDigit(L'+'));
  // This is an Arabic-Indic three: a digit in Unicode, but not one from 0 to 9.
  EXPECT_TRUE(IsNotDigit(L'٣'));
  EXPECT_FALSE(IsNotDigit(L'7'));
}

TEST(SmsCodes, ChoiceLists) {
  using namespace ui;
  constexpr UINT kCombo = 10, kList = 11;
  DialogTemplate t;
  t.controls = {{Kind::ComboBox, kCombo, L"", CBS_DROPDOWNLIST}, {Kind::ListBox, kList}};
  CDialog dlg(t);
  dlg.Create();
  CPtxDataExchange dx(&dlg, false);
  // Reads a control back as pairs of text and identifier. Going through uint32_t keeps the low 32
  // bits of the item data, so a stored -2 is seen as 4294967294 and then as -2 again, whatever the
  // width of the data.
  auto items = [&](UINT id) {
    std::vector<std::pair<std::wstring, LONG>> out;
    for (const auto& item : dlg.GetDlgItemAs<CItemListWnd>(id)->Items())
      out.emplace_back(item.text, static_cast<LONG>(static_cast<uint32_t>(item.data)));
    return out;
  };
  using List = std::vector<std::pair<std::wstring, LONG>>;
  FillSmsTemplateTypeCombo(dx, kCombo, 5);
  EXPECT_EQ(items(kCombo), (List{{L"Dowolny", 0}, {L"Należność", 5}}));
  // The same combo is filled a second time, so the exact comparison also proves that filling
  // replaces the earlier entries.
  FillSmsTemplateTypeCombo(dx, kCombo, 0);
  EXPECT_EQ(items(kCombo), (List{{L"Dowolny", 0}, {L"Klient", 1}, {L"Pracownik", 2}, {L"Instytucja", 3},
                                 {L"Wspólnik", 4}, {L"Należność", 5}, {L"Dokument", 6}}));
  FillSmsTemplateTypeFilterList(dx, kList);
  // Eight entries are the no-filter entry, "Dowolny" and the six kinds.
  EXPECT_EQ(items(kList).size(), 8u);
  EXPECT_EQ(items(kList)[0], (std::pair<std::wstring, LONG>{L"(dowolny)", -2}));
  // Reuses the list box that still holds the eight template entries; none of them may remain.
  FillSmsStatusFilterList(dx, kList);
  EXPECT_EQ(items(kList), (List{{L"(dowolna)", -2}, {L"Wysłana", 3}, {L"Doręczona", 4}, {L"Niedoręczona", 5},
                                {L"Wysłana z nieokreślonym rezultatem", 6}}));
}

TEST(SmsCodes, RecordSetUpAndFreeing) {
  sms::AccountInfo a;
  InitAccountInfo(&a);
  EXPECT_EQ(a.CurrentBalance, 0);
  // Asserted rather than expected, because a set-up record must hold an allocated string, not a
  // null one, before the clearing below means anything.
  ASSERT_NE(a.Tariff.TariffName, nullptr);
  EXPECT_EQ(SysStringLen(a.ActiveCustomSenderName), 0u);
  ClearAccountInfo(&a);
  EXPECT_EQ(a.Tariff.TariffName, nullptr);
  sms::TextMessagesResponse r{};
  r.UsedSenderName = SysAllocString(L"X");
  r.Messages = SafeArrayCreateVectorEx(VT_RECORD, 0, 2, sms::record_info(sms::GUID_TextMessageHeader).get());
  // The string sits in the second of two array elements, so clearing has to walk the whole array
  // and not just its first record.
  static_cast<sms::TextMessageHeader*>(r.Messages->pvData)[1].MessageUID = SysAllocString(L"{1}");
  ClearTextMessagesResponse(&r);  // the sanitizer sees anything left
  EXPECT_EQ(r.Messages, nullptr);
}

}  // namespace
}  // namespace nimbex
