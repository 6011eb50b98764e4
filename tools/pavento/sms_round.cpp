// pavento sms round send|status: one unattended send or status round of the
// SMS manager, in place of the host's SMS timers, then a row per message it
// handled. pavento sms status: checks the named sent messages (one through
// the message object, several through the manager), then a row each.
#include "tools/pavento/sms_round.h"

#include <cstdio>
#include <string>
#include <vector>

#include "nimbex/sms/manager/manager.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/sms.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"
#include "varimo/messages.h"
#include "varimo/rtinstance.h"

namespace pavento {

namespace {

using com::ComPtr;
using com::Variant;

// Drives the SMS manager from the command line and reports what the database holds afterwards.
// Both commands open a company session, publish its provider as the process-wide current instance,
// and run the manager or message object against it. They keep the HRESULT and its error text, read
// the affected messages back from sms_Messages through message_rows and print them as
// tab-separated lines. A failed call therefore still prints its rows; the instance is then
// cleared, the session closed, and the failure turned into exit code 1 last.
std::string utf8(const std::wstring& text) { return com::to_utf8(text); }

// Scope guard for the global instance pointer. The commands also clear the pointer by hand before
// closing the session; the destructor covers the paths that leave by an exception. Declare it
// after the session, so that unwinding clears the pointer before the session it came from is
// destroyed.
struct CurrentInstance {
  explicit CurrentInstance(IUnknown* instance) { CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance)); }
  ~CurrentInstance() { CRtInstance::SetInstance(nullptr); }
  CurrentInstance(const CurrentInstance&) = delete;
  CurrentInstance& operator=(const CurrentInstance&) = delete;
};

// Makes one value fit one output column: empty and null give an empty field, and dates take the
// ISO form.
std::string cell(const Variant& v) {
  if (v.is_empty_or_null()) return "";
  if (v.vt == VT_DATE) return utf8(com::date_to_iso(v.date));
  std::wstring text = v.to_wstring();
  // Tabs and line breaks become spaces, since either would split the row for whoever parses the
  // output.
  for (wchar_t& c : text)
    if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
  return utf8(text);
}

// Gives exactly one entry per id, in the order of ids and with duplicates kept. An id that finds
// no row yields an empty vector, so callers test the size before indexing. The columns text is
// pasted into the statement and must come from the code; the id is bound as a parameter.
std::vector<std::vector<Variant>> message_rows(db::Connection& connection, const std::vector<LONG>& ids,
                                               const wchar_t* columns) {
  std::vector<std::vector<Variant>> rows;
  for (LONG id : ids) {
    auto rs = connection.Execute(std::wstring(L"SELECT ") + columns + L" FROM sms_Messages WHERE smsm_Id = ?",
                                 {Variant(int32_t{id})});
    std::vector<Variant> row;
    if (rs && !rs->EndOfFile())
      for (LONG i = 0; i < rs->Fields()->Count(); ++i) row.push_back(Variant(rs->Fields()->Item(i)->Value()));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The chosen messages that are sent but were sent or checked less than five
// minutes ago, with the time their status may be checked.
std::vector<std::pair<LONG, DATE>> too_recent(db::Connection& connection, const std::vector<LONG>& ids) {
  // A DATE counts days, so five minutes is 5 of the 1440 minutes in a day.
  constexpr double kFiveMinutes = 5.0 / 1440.0;
  const DATE now = nimbex::SmsNow();
  std::vector<std::pair<LONG, DATE>> out;
  for (const auto& row : message_rows(connection, ids, L"smsm_Id, smsm_CurrentStatus, smsm_LastCheckStatus, smsm_Sent")) {
    if (row.size() < 4 || row[1].to_long() != sms::Sent) continue;
    // A message whose status was not checked yet has no date there, so the wait is counted from
    // its sending.
    const Variant& last = row[2].vt == VT_DATE ? row[2] : row[3];
    // The limit itself still counts as too recent: a message checked at 10:00:00 is listed at
    // 10:05:00 and no longer at 10:05:01. One with neither date is left out.
    if (last.vt == VT_DATE && !(last.date + kFiveMinutes < now)) out.emplace_back(row[0].to_long(), last.date + kFiveMinutes);
  }
  return out;
}

// A failed round or check: exit code 1 with its message.
int failed(HRESULT hr, const std::wstring& description) {
  std::fprintf(stderr, "pavento: %s\n",
               reason_text(description, hr).c_str());
  return 1;
}

ComPtr<ISMSManager> make_manager() {
  // The object is created as a module object and then asked for ISMSManager, so a missing
  // interface ends in an exception here and callers can use the result without a test.
  auto manager = make_module_object(nimbex::CLSID_CoSMSManager, iid_of<ISMSManager>(), "the SMS manager")
                     .query<ISMSManager>();
  if (!manager) throw std::runtime_error("the SMS manager has no ISMSManager");
  return manager;
}

}  // namespace

int sms_round(const Args& args) {
  constexpr char kRoundUsage[] = "(usage: pavento sms round send|status --db FILE)";
  if (args.empty() || (args[0] != "send" && args[0] != "status"))
    throw usage_error(std::string(args.empty() ? "no round given " : "unknown round " + shown(args[0]) + " ") +
                      kRoundUsage);
  const bool send = args[0] == "send";
  auto o = parse_options(Args(args.begin() + 1, args.end()), {"--db"}, {}, kRoundUsage);
  if (!o.count("--db")) throw usage_error(std::string("no --db given ") + kRoundUsage);
  CompanySession session(o["--db"]);
  CurrentInstance current(session.provider());
  auto manager = make_manager();
  HRESULT hr = send ? manager->SendAllMessages() : manager->SyncAllMessages();
  // Taken straight after the failing call, before the later COM and database calls can replace the
  // error text.
  const std::wstring description = FAILED(hr) ? com::take_error_description() : L"";
  std::vector<LONG> handled;
  // The list of handled ids is an optional interface: without it, or when it gives no array, the
  // round prints no rows but its result still counts.
  if (auto log = manager.query<ISMSManagerHandled>()) {
    SAFEARRAY* ids = nullptr;
    if (SUCCEEDED(log->GetHandledIds(&ids)) && ids) {
      // Reads the array's storage directly, which relies on a one-dimensional array of LONG
      // elements.
      for (ULONG i = 0; i < ids->rgsabound[0].cElements; ++i) handled.push_back(static_cast<LONG*>(ids->pvData)[i]);
      SafeArrayDestroy(ids);
    }
  }
  // Releases the manager before its results are read back and well before the session closes.
  manager = nullptr;
  for (const auto& row :
       message_rows(session.instance_connection(), handled, L"smsm_Id, smsm_CurrentStatus, smsm_LastError")) {
    if (row.size() < 3) continue;
    std::printf("%s\t%s\t%s\t%s\n", cell(row[0]).c_str(), cell(row[1]).c_str(),
                utf8(nimbex::GetSmsStatusName(row[1].to_long())).c_str(), cell(row[2]).c_str());
  }
  // The guard's destructor would run only after close, so the pointer is cleared by hand first.
  CRtInstance::SetInstance(nullptr);
  session.close();
  if (FAILED(hr)) return failed(hr, description);
  return 0;
}

// Checks the arguments in full before opening the session, and every id's existence before
// checking any status, so one wrong id stops the command before a message is touched.
int sms_status(const Args& args) {
  constexpr char kStatusUsage[] = "(usage: pavento sms status --db FILE ID...)";
  std::string file;
  std::vector<LONG> ids;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--db") {
      if (i + 1 >= args.size()) throw usage_error(std::string("--db needs a value ") + kStatusUsage);
      file = args[++i];
      continue;
    }
    const std::string& a = args[i];
    // Nine digits at most keeps the value within 999999999, which fits a 32-bit LONG, so stol
    // cannot overflow. Signs and spaces are refused as well.
    if (a.empty() || a.size() > 9 || a.find_first_not_of("0123456789") != std::string::npos)
      throw usage_error("the message id " + shown(a) + " is not a whole number " + kStatusUsage);
    ids.push_back(std::stol(a));
  }
  if (file.empty()) throw usage_error(std::string("no --db given ") + kStatusUsage);
  if (ids.empty()) throw usage_error(std::string("no message id given ") + kStatusUsage);
  CompanySession session(file);
  CurrentInstance current(session.provider());
  for (LONG id : ids)
    if (session.instance_connection()
            .Execute(L"SELECT smsm_Id FROM sms_Messages WHERE smsm_Id = ?", {Variant(int32_t{id})})
            ->EndOfFile()) {
      CRtInstance::SetInstance(nullptr);
      session.undo_user();
      throw usage_error("there is no SMS message " + std::to_string(id));
    }
  // Read before the check, which stamps the ones it checks.
  const auto early = too_recent(session.instance_connection(), ids);
  HRESULT hr = S_OK;
  std::wstring description;
  // A single id goes through the message object, which has to be loaded from the provider before
  // SyncMessage can act on it.
  if (ids.size() == 1) {
    ComPtr<IPtxItem> item = make_module_item(nimbex::CLSID_CoSMS, "the SMS message");
    auto sms = item.query<ISMS>();
    if (!sms) throw std::runtime_error("the SMS message has no ISMS");
    hr = item->Load(session.provider(), Variant(int32_t{ids[0]}));
    if (SUCCEEDED(hr)) hr = sms->SyncMessage();
    if (FAILED(hr)) description = com::take_error_description();
  } else {
    auto manager = make_manager();
    SAFEARRAY* chosen = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(ids.size()));
    // SafeArrayPutElement copies each value in, so the array is independent of ids and is
    // destroyed here once the call returns.
    for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i) SafeArrayPutElement(chosen, &i, &ids[i]);
    hr = manager->SyncSpecificMessages(chosen);
    SafeArrayDestroy(chosen);
    if (FAILED(hr)) description = com::take_error_description();
    com::Bstr message;
    if (hr != nimbex::SMS_E_NOACCOUNT_STATUS && SUCCEEDED(manager->get_LastCollectiveActionResultMessage(message.put())) &&
        !message.empty()) {
      std::wstring text = message.str();
      // Every chosen message waits for its status: the ones skipped were too recent, not unsent.
      const std::wstring unsent = L"\nOdświeżanie statusu jest dostępne tylko dla wiadomości wysłanych.";
      bool allSent = true;
      for (const auto& row : message_rows(session.instance_connection(), ids, L"smsm_CurrentStatus"))
        if (row.empty() || row[0].to_long() != sms::Sent) allSent = false;
      if (allSent)
        if (size_t at = text.find(unsent); at != std::wstring::npos) text.erase(at, unsent.size());
      std::printf("%s\n", utf8(text).c_str());
    }
  }
  // The waiting notices use the times collected before the check and are left out when the check
  // stopped for want of an account.
  if (hr != nimbex::SMS_E_NOACCOUNT_STATUS)
    for (const auto& [id, from] : early)
      std::printf("%s\n", utf8(L"Wiadomość " + std::to_wstring(id) +
                                L" wysłano lub sprawdzono mniej niż 5 minut temu; jej status można sprawdzić od " +
                                com::date_to_iso(from) + L".")
                               .c_str());
  for (const auto& row : message_rows(session.instance_connection(), ids,
                                      L"smsm_Id, smsm_CurrentStatus, smsm_ClientPhoneNo, smsm_Sent, smsm_Delivered, "
                                      L"smsm_CheckStatusCount, smsm_LastError")) {
    if (row.size() < 7) continue;
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", cell(row[0]).c_str(), cell(row[1]).c_str(),
                utf8(nimbex::GetSmsStatusName(row[1].to_long())).c_str(), cell(row[2]).c_str(), cell(row[3]).c_str(),
                cell(row[4]).c_str(), cell(row[5]).c_str(), cell(row[6]).c_str());
  }
  CRtInstance::SetInstance(nullptr);
  session.close();
  if (FAILED(hr)) return failed(hr, description);
  return 0;
}

}  // namespace pavento
