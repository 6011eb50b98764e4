#include "host/rights.h"

#include <memory>
#include <utility>

#include "platform/db/stamped_cache.h"

namespace host {

namespace {

// The row of kind and number as read.
struct Row {
  bool exists = false, allowed = false;
  std::wstring text;  // empty also for NULL
};

// The row, kept per connection while host_Uprawnienie is unchanged.
std::shared_ptr<const Row> row_of(db::Connection& c, RightKind kind, LONG number) {
  static db::StampedCache<std::pair<LONG, LONG>, Row> kept({L"host_Uprawnienie"});
  return kept.get(c, {static_cast<LONG>(kind), number}, [&] {
    Row r;
    auto rs = c.Execute(L"SELECT hu_Dozwolone, hu_Komunikat FROM host_Uprawnienie WHERE hu_Rodzaj = ? AND hu_Numer = ?",
                        {com::Variant(static_cast<int32_t>(kind)), com::Variant(number)});
    if (!rs || rs->EndOfFile()) return r;
    auto fields = rs->Fields();
    r.exists = true;
    r.allowed = fields->Item(L"hu_Dozwolone")->Value().to_bool();
    com::Variant text = fields->Item(L"hu_Komunikat")->Value();
    if (!text.is_empty_or_null()) r.text = text.to_wstring();
    return r;
  });
}

}  // namespace

std::wstring default_refusal(RightKind kind, LONG number) {
  const std::wstring n = std::to_wstring(number);
  switch (kind) {
    case RightKind::Operation: return L"Brak uprawnień do wykonania operacji nr " + n + L".";
    case RightKind::Function: return L"Funkcja nr " + n + L" jest niedostępna.";
    case RightKind::Feature: break;
  }
  return L"Funkcja nr " + n + L" nie jest oferowana.";
}

std::optional<std::wstring> refusal(db::Connection& connection, RightKind kind, LONG number) {
  const auto r = row_of(connection, kind, number);
  if (!r->exists || r->allowed) return std::nullopt;
  if (r->text.empty()) return default_refusal(kind, number);
  return r->text;
}

bool feature_offered(db::Connection& connection, LONG feature) {
  const auto r = row_of(connection, RightKind::Feature, feature);
  return r->exists && r->allowed;
}

}  // namespace host
