/*
 * Turns numeric codes of the SMS function into display texts, HRESULTs and other code numbers by
 * scanning small constant tables. Lookups do not fail loudly: an unlisted value gives a fallback,
 * such as 0, an empty text or a bad-status text, so callers must know which one applies. The combo
 * and list fillers build their entries from the same tables that name single values, which keeps
 * labels and identifiers in step. The record functions form a pair: one sets up an account record
 * with strings it owns, and the clearing functions release what a record holds through its type
 * description.
 */
#include "nimbex/sms/messages/codes.h"

#include <cwctype>
#include <span>

#include "varimo/fillers.h"

namespace nimbex {

namespace {

// The status number is the index into this array, so the order is fixed: inserting a name in the
// middle would relabel every later status.
const wchar_t* const kStatusNames[] = {L"Nieznany",
                                       L"Robocza",
                                       L"Oczekuje na wysyłkę",
                                       L"Wysłana",
                                       L"Doręczona",
                                       L"Niedoręczona",
                                       L"Wysłana z nieokreślonym rezultatem",
                                       L"Błąd wysyłki"};
// Shared fallback for an out-of-range message status and for an unlisted service error.
constexpr wchar_t kBadStatus[] = L"Błędny status";

struct ServiceError {
  LONG code;
  const wchar_t* text;
  HRESULT hr;
};
// A code must appear once, since the search stops at the first match. Two different codes may
// share a text and an HRESULT, as the two "not yet active" rows do.
const ServiceError kServiceErrors[] = {
    {sms::NoError, L"", S_OK},
    {sms::NoAccountAtProvider, L"Konto nie jest jeszcze w pełni aktywne. Spróbuj za chwilę.", SMS_E_NOTACTIVE},
    {sms::ActivationAtProviderInProgress, L"Konto nie jest jeszcze w pełni aktywne. Spróbuj za chwilę.",
     SMS_E_NOTACTIVE},
    {sms::UserActivationDenied,
     L"Wystąpił błąd podczas zakładania konta u dostawcy wysyłki wiadomości. Skontaktuj się z pomocą techniczną "
     L"firmy Brontel.",
     SMS_E_DENIED},
    {sms::ServiceBusy,
     L"Z powodu wysokiego obciążenia usługa automatycznej wysyłki została tymczasowo opóźniona. W celu "
     L"natychmiastowej wysyłki wybierz ręcznie operację w serwisie SMS.",
     SMS_E_BUSY},
    {sms::LicExpired,
     L"Wygasła możliwość wysyłki wiadomości. W celu dalszego korzystania z usługi należy dokupić kolejny pakiet.",
     SMS_E_EXPIRED},
};
// The pointer leads into the static table, so it stays valid and must not be freed; null means the
// code is not listed.
const ServiceError* service_error(LONG code) {
  for (const auto& e : kServiceErrors)
    if (e.code == code) return &e;
  return nullptr;
}

// Pairs of one code and the other.
using CodePair = std::pair<LONG, LONG>;
// Read in both directions, so each number may occur only once on either side; otherwise the way
// back would find the wrong row. Kind 5 gives type 12, and type 12 gives kind 5.
constexpr CodePair kKindToAddress[] = {{1, 1}, {2, 3}, {3, 5}, {4, 6}, {5, 12}, {6, 15}};
// Several address types share one result (1, 12 and 15 all give 1), so this table is only read
// forward.
constexpr CodePair kAddressToObject[] = {{1, 1}, {12, 1}, {15, 1}, {3, 2}, {5, 3}, {6, 4}};
constexpr CodePair kDueToKind[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
constexpr CodePair kDueToAddress[] = {{1, 1}, {2, 3}, {3, 5}, {4, 6}};

// The first matching pair wins. The 0 for "not listed" is unambiguous because no table holds 0 on
// either side.
LONG forward(std::span<const CodePair> table, LONG value) {
  for (const auto& [from, to] : table)
    if (from == value) return to;
  return 0;
}
LONG backward(std::span<const CodePair> table, LONG value) {
  for (const auto& [from, to] : table)
    if (to == value) return from;
  return 0;
}

// Template and object kinds 1 to 6.
const LBEntry kTemplateKinds[] = {{1, L"Klient"},   {2, L"Pracownik"}, {3, L"Instytucja"},
                                  {4, L"Wspólnik"}, {5, L"Należność"}, {6, L"Dokument"}};
// Two different meanings of "any": 0 is a real template kind, while -2 is the list entry that
// stands for no filtering at all.
constexpr LONG kAnyKind = 0, kFilterAll = -2;

// RecordClear frees the strings and arrays inside the record, not the record's own memory, which
// stays with the caller. Without a type description nothing is released.
template <class R>
void clear(REFGUID type, R* record) {
  if (!record) return;
  if (auto info = sms::record_info(type)) info->RecordClear(record);
}

}  // namespace

// Both bounds are tested before indexing. With eight names, 7 is the last valid status and 8 or -1
// gives the fallback; the cast keeps the comparison signed.
std::wstring GetSmsStatusName(LONG status) {
  return status >= 0 && status < LONG(std::size(kStatusNames)) ? kStatusNames[status] : kBadStatus;
}

// Several states share a text, so the number cannot be fully recovered from it.
std::wstring GetSenderNameStatusText(LONG status) {
  switch (status) {
    case sms::AcceptationPending:
    case sms::AcceptationInProgess:
      return L"Przesłana do akceptacji";
    case sms::WaitingForAdditionalInfo:
      return L"Oczekiwanie na dodatkowe informacje";
    case sms::Accepted:
      return L"Zaakceptowana";
    case sms::Denied:
    case sms::Abandoned:
      return L"Odrzucona";
    default:
      return L"";
  }
}

std::wstring GetServiceErrorText(LONG code) {
  const ServiceError* e = service_error(code);
  return e ? e->text : kBadStatus;
}

// S_FALSE passes SUCCEEDED, so a caller that must notice an unlisted code has to compare with
// S_OK.
HRESULT ServiceErrorToHResult(LONG code) {
  const ServiceError* e = service_error(code);
  return e ? e->hr : S_FALSE;
}

LONG RecipientKindToAddressType(LONG kind) { return forward(kKindToAddress, kind); }
LONG AddressTypeToRecipientKind(LONG type) { return backward(kKindToAddress, type); }
LONG MapObjectTypeToRecipientType(LONG addressType) { return forward(kAddressToObject, addressType); }
LONG DuePartyTypeToRecipientKind(LONG partyType) { return forward(kDueToKind, partyType); }
LONG DuePartyTypeToAddressType(LONG partyType) { return forward(kDueToAddress, partyType); }

std::wstring GetSmsTemplateTypeName(LONG type) {
  if (type == kAnyKind) return L"Dowolny";
  for (const auto& e : kTemplateKinds)
    if (e.nIdent == type) return e.lpszText;
  return L"";
}

// The entry 0 comes first in every case. Kind 5 gives "Dowolny" and "Należność", kind 0 gives all
// seven entries, and an unlisted kind leaves "Dowolny" alone.
void FillSmsTemplateTypeCombo(CPtxDataExchange& dx, UINT id, LONG kind) {
  std::vector<LBEntry> table{{kAnyKind, L"Dowolny"}};
  for (const auto& e : kTemplateKinds)
    if (kind == kAnyKind || e.nIdent == kind) table.push_back(e);
  CB_Fill(dx, id, std::span<const LBEntry>(table));
}

void FillSmsTemplateTypeFilterList(CPtxDataExchange& dx, UINT id) {
  // The texts and identifiers are parallel vectors matched by position, so each push to one needs
  // a push to the other.
  std::vector<std::wstring> texts{L"(dowolny)", L"Dowolny"};
  std::vector<LONG> idents{kFilterAll, kAnyKind};
  for (const auto& e : kTemplateKinds) {
    texts.emplace_back(e.lpszText);
    idents.push_back(e.nIdent);
  }
  LB_Fill(dx, id, texts, idents);
}

void FillSmsStatusFilterList(CPtxDataExchange& dx, UINT id) {
  std::vector<std::wstring> texts{L"(dowolna)"};
  std::vector<LONG> idents{kFilterAll};
  // Only states reached after sending are offered; drafts, waiting messages and send errors cannot
  // be picked here.
  for (LONG s : {sms::Sent, sms::Delivered, sms::Undelivered, sms::SentWithUnknownResult}) {
    texts.push_back(GetSmsStatusName(s));
    idents.push_back(s);
  }
  LB_Fill(dx, id, texts, idents);
}

std::wstring CombineSqlFilters(const std::wstring& first, const std::wstring& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  // The parentheses keep an OR inside either filter from being split, since AND binds tighter: "a
  // OR b" with "c" must become "(a OR b) AND (c)".
  return L"(" + first + L") AND (" + second + L")";
}

// Only 0 to 9 count as digits; digits of other scripts give true.
bool IsNotDigit(wchar_t c) { return c < L'0' || c > L'9'; }

// The record is overwritten without being released first, so pass a new or already cleared one, or
// its old strings leak.
void InitAccountInfo(sms::AccountInfo* info) {
  if (!info) return;
  *info = {};
  // These strings belong to the record from here on, and ClearAccountInfo releases them.
  info->ActivationDenialReason = SysAllocString(L"");
  info->ActiveCustomSenderName = SysAllocString(L"");
  info->MostRecentCustomSenderName = SysAllocString(L"");
  info->Tariff.TariffName = SysAllocString(L"");
}
void ClearAccountInfo(sms::AccountInfo* info) { clear(sms::GUID_AccountInfo, info); }
void ClearTextMessage(sms::TextMessage* message) { clear(sms::GUID_TextMessage, message); }
void ClearTextMessagesResponse(sms::TextMessagesResponse* r) { clear(sms::GUID_TextMessagesResponse, r); }
void ClearTextMessageStatusResponse(sms::TextMessageStatusResponse* r) {
  clear(sms::GUID_TextMessageStatusResponse, r);
}

}  // namespace nimbex
