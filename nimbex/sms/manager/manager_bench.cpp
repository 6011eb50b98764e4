// The SMS manager's rounds over 10,000 outbox messages against the gateway
// stand-in without latency: the send round, then three status rounds (the
// clock moved past each check's wait), per message; beside it a floor that
// makes the same two row updates per message, one transaction per package.
// The round lock and the messages' edit locks must be gone after each run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "nimbex/sms/manager/manager.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/sms_testing.h"
#include "nimbex/sync/classes.h"
#include "platform/db/transaction.h"

namespace nimbex {
namespace {


class World : public testing::SmsGatewayTest {
 public:
  void TestBody() override {}
  void Open(LONG packageSize, int messages) {
    UseSmsMessages();
    UseSmsManager();
    SetUp();
    // The stand-in rewrites its whole state file on every call: with thousands of messages
    // a call takes longer than the tests' two seconds.
    sms::WriteSmsServiceSettings(gateway->url(), testing::kSmsTestNamespace, 120000);
    classes = register_classes_in_process();
    DATE d = 0;
    com::date_from_parts(2026, 12, 18, 10, 0, 0, &d);
    now = d;
    SetSmsClock([this] { return now; });
    gateway->SetClock(now);
    auto a = gateway->Account();
    a.balance = 10 * messages;
    gateway->SetAccount(a);
    exec(L"UPDATE sms_Params SET sms_PackageSize = " + std::to_wstring(packageSize));
    auto c = conn();
    db::TransactionScope scope(*c);
    for (int i = 1; i <= messages; ++i)
      c->Execute(L"INSERT INTO sms_Messages (smsm_Id, smsm_CurrentStatus, smsm_Content, smsm_ClientPhoneNo, "
                 L"smsm_CreatorId, smsm_Created, smsm_TariffId, smsm_Characters, smsm_Parts) VALUES (?, 2, ?, ?, 1, "
                 L"'2026-12-18 09:00:00', 1, 10, 1)",
                 {com::Variant(int32_t{i}), com::Variant(L"Wiadomosc " + std::to_wstring(i)),
                  com::Variant(L"600100200")});
    // The stand-in keeps the messages sent, so that each status round checks every one.
    gateway->SetPhoneRule(L"600100200", {sms::Delivered, 1000000, L""});
    scope.Commit();
  }
  void Close() {
    for (DWORD c : classes) com::revoke_class(c);
    SetSmsClock({});
    TearDown();
  }
  HRESULT Round(bool send) {
    com::ComPtr<ISMSManager> m;
    CoCreateInstance(CLSID_CoSMSManager, nullptr, CLSCTX_ALL, iid_of<ISMSManager>(), m.put_void());
    return send ? m->SendAllMessages() : m->SyncAllMessages();
  }
  LONG Count(const wchar_t* sql) { return scalar(sql); }
  void SetGatewayClock(DATE d) { gateway->SetClock(d); }
  com::ComPtr<db::Connection> Connection() { return conn(); }

  DATE now = 0;
  std::vector<DWORD> classes;
};

void BM_SendThenThreeStatusRounds(benchmark::State& state) {
  const LONG packageSize = static_cast<LONG>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  double send_ms = 0, status_ms = 0;
  std::string fault;
  for (auto _ : state) {
    state.PauseTiming();
    World w;
    w.Open(packageSize, n);
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    HRESULT hr = w.Round(true);
    auto t1 = std::chrono::steady_clock::now();
    state.PauseTiming();
    if (hr != S_OK || w.Count(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 3") != n)
      fault = "the send round did not send every message: " + std::to_string(hr) + " " +
              std::to_string(w.Count(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 3"));
    // The checks fall due at 5, 25 and 60 minutes after sending.
    const DATE sent = w.now;
    double checking = 0;
    for (int minutes : {6, 27, 63}) {
      w.now = sent + minutes / 1440.0;
      w.SetGatewayClock(w.now);
      state.ResumeTiming();
      auto s0 = std::chrono::steady_clock::now();
      hr = w.Round(false);
      checking += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count();
      state.PauseTiming();
      if (hr != S_OK && fault.empty()) fault = "a status round failed";
    }
    if (fault.empty() && w.Count(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_CheckStatusCount = 3") != n)
      fault = "the status rounds did not check every message three times";
    if (fault.empty() && w.Count(L"SELECT COUNT(*) FROM bro_blokada") != 0) fault = "lock rows were left";
    send_ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    status_ms = checking;
    w.Close();
    state.ResumeTiming();
  }
  if (!fault.empty()) state.SkipWithError(fault.c_str());
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["send_ms_per_msg"] = send_ms / n;
  state.counters["status_ms_per_msg"] = status_ms / (3.0 * n);
}
BENCHMARK(BM_SendThenThreeStatusRounds)
    ->Args({50, 1000})
    ->Args({100, 1000})
    ->Args({50, 10000})
    ->Args({100, 10000})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The floor: the two row updates a send makes per message, one transaction per package.
void BM_FloorTwoUpdatesPerMessage(benchmark::State& state) {
  const LONG packageSize = static_cast<LONG>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const int n = static_cast<int>(state.range(1));
    World w;
    w.Open(packageSize, n);
    auto c = w.Connection();
    state.ResumeTiming();
    for (int first = 1; first <= n; first += packageSize) {
      db::TransactionScope scope(*c);
      for (int i = first; i < first + packageSize && i <= n; ++i)
        c->Execute(L"UPDATE sms_Messages SET smsm_Resend = 1, smsm_Guid = ?, smsm_Sent = ? WHERE smsm_Id = ?",
                   {com::Variant(L"G" + std::to_wstring(i)), com::Variant::from_date(w.now), com::Variant(int32_t{i})});
      for (int i = first; i < first + packageSize && i <= n; ++i)
        c->Execute(L"UPDATE sms_Messages SET smsm_CurrentStatus = 3, smsm_LastError = NULL WHERE smsm_Id = ?",
                   {com::Variant(int32_t{i})});
      scope.Commit();
    }
    state.PauseTiming();
    w.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_FloorTwoUpdatesPerMessage)
    ->Args({50, 1000})
    ->Args({100, 1000})
    ->Args({50, 10000})
    ->Args({100, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace nimbex
