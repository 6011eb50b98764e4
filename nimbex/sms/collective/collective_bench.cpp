// The collective generation over a company database file: recipients with
// two SMS phones each, one message per phone from a template with a tag,
// each saved as the wizard's worker saves it. Reported: messages per
// second, the recipients' loading, and the generation split into making
// the message from the template and saving it.
#include <benchmark/benchmark.h>

#include <chrono>

#include "nimbex/sms/collective/collective_testing.h"
#include "platform/db/transaction.h"

namespace nimbex {
namespace {

// Measures how long the collective generation takes, from loading the recipients to saving the
// last message. World uses the test fixture outside the test runner: for each iteration it sets up
// the company database, fills it and keeps the address ids. The benchmark loads the source from
// those ids, makes a template and runs the real loop through a direct channel whose generate step
// is replaced by a timed one. Filling, checking and closing the database happen while the timer is
// paused.
class World : public testing::CollectiveTest {
 public:
  // The test base class leaves TestBody pure virtual, so World needs an empty one before it can be
  // created as a plain object.
  void TestBody() override {}
  void Open(int recipients) {
    SetUp();
    auto c = conn();
    db::TransactionScope scope(*c);
    for (int i = 1; i <= recipients; ++i) {
      c->Execute(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ, kh_Imie) VALUES (?, ?, 3, ?)",
                 {com::Variant(int32_t{i}), com::Variant(L"K" + std::to_wstring(i)), com::Variant(L"Imię")});
      c->Execute(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) VALUES "
                 L"(?, ?, 1, 1, ?)",
                 {com::Variant(int32_t{i}), com::Variant(int32_t{i}), com::Variant(L"Odbiorca " + std::to_wstring(i))});
      // The ids 2i and 2i+1 do not collide between recipients: recipient 1 gets phones 2 and 3
      // with the numbers 600110002 and 600110003, recipient 2 gets 4 and 5.
      for (int k = 0; k < 2; ++k)
        c->Execute(L"INSERT INTO tel__Ewid (tel_Id, tel_IdAdresu, tel_Numer, tel_SMS, tel_Faks, tel_Podstawowy) "
                   L"VALUES (?, ?, ?, 1, 0, 0)",
                   {com::Variant(int32_t{2 * i + k}), com::Variant(int32_t{i}),
                    com::Variant(L"6001" + std::to_wstring(10000 + 2 * i + k))});
      ids.push_back(i);
    }
    scope.Commit();
  }
  void Close() { TearDown(); }
  using CollectiveTest::count;
  using CollectiveTest::new_template;
  std::vector<LONG> ids;
};

void BM_CollectiveGeneration(benchmark::State& state) {
  const int recipients = static_cast<int>(state.range(0));
  double load_ms = 0, make_ms = 0, save_ms = 0, total_ms = 0;
  LONG made = 0, errors = 0;
  for (auto _ : state) {
    state.PauseTiming();
    World w;
    w.Open(recipients);
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    CSMSSendCollectivelyData data(w.ids, 1);
    auto t1 = std::chrono::steady_clock::now();
    // Made after t1, so its time falls into total_ms but not into load_ms, make_ms or save_ms.
    data.tmpl = w.new_template(L"Dzień dobry [Adresat::Imie], przypominamy o płatności.");
    data.target = kCollectiveToOutbox;
    std::wstring text;
    CSMSCollectiveReport report;
    CollectiveChannel c = DirectCollectiveChannel(data, &text);
    // The same steps as GenerateCollectiveMessage, timed apart.
    c.generate = [&](const SmsRecipientData& r, const SmsPhoneEntry& p) {
      CollectiveOutcome o;
      const auto a = std::chrono::steady_clock::now();
      VARIANT_BOOL trimmed = VARIANT_FALSE, flattened = VARIANT_FALSE;
      com::ComPtr<ISMS> sms;
      o.hr = data.tmpl->GenerateMessage(MakeTextMessageData(r, p, 0, data.target), &trimmed, &flattened, sms.put());
      const auto b = std::chrono::steady_clock::now();
      if (SUCCEEDED(o.hr)) {
        auto item = sms.query<IPtxItem>();
        o.hr = item->Edit();
        if (SUCCEEDED(o.hr)) o.hr = item->Save();
      }
      const auto e = std::chrono::steady_clock::now();
      make_ms += std::chrono::duration<double, std::milli>(b - a).count();
      save_ms += std::chrono::duration<double, std::milli>(e - b).count();
      // Read after the last time stamp, so fetching the text of a failure is not counted as
      // saving.
      if (FAILED(o.hr)) o.description = com::take_error_description();
      return o;
    };
    RunCollectiveGeneration(data, report, c);
    auto t2 = std::chrono::steady_clock::now();
    load_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    total_ms += std::chrono::duration<double, std::milli>(t2 - t0).count();
    made = report.Messages();
    errors = report.Errors();
    state.PauseTiming();
    const LONG rows = w.count(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 2");
    // Two phones per recipient must give two outbox rows, so 500 recipients need 1000; a run that
    // lost messages reports an error.
    if (rows != 2 * recipients || errors != 0)
      state.SkipWithError(("rows " + std::to_string(rows) + ", errors " + std::to_string(errors)).c_str());
    // The template is released before the fixture takes down its database and registered classes.
    data.tmpl = nullptr;
    w.Close();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["messages"] = static_cast<double>(made);
  // total_ms / n is the mean time of an iteration in milliseconds: 1000 messages in 2000 ms give
  // 500 per second.
  state.counters["msg_per_s"] = made / (total_ms / n / 1000.0);
  state.counters["load_ms"] = load_ms / n;
  state.counters["make_ms"] = make_ms / n;
  state.counters["save_ms"] = save_ms / n;
}
BENCHMARK(BM_CollectiveGeneration)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace nimbex
