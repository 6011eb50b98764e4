// A company's month of 1,000 employees (--employees=N[,N...] for others, e.g.
// --employees=1000,10000) as its payroll clerk runs it with the
// pavento program, each step one run of its command: the month generated
// with its report, the list approved, the payslips printed as HTML, the bank
// run of the transfers; apart, the payslips printed with their PDFs. Each
// step's milliseconds per employee (elapsed, and the processor time of the
// program and what it ran); the program keeps to one core, the PDF
// converters run side by side. The company is made directly in its file
// before the timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/instance_testdb.h"
#include "host/memory.h"
#include "host/payroll/contractpay.h"
#include "host/payroll/records.h"
#include "platform/com/datetime.h"
#include "tools/pavento/sample_account.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* program() { return PAVENTO_PROGRAM; }

struct Run {
  int code = -1;
  double seconds = 0, cpu = 0;
};

double children_cpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The program with the words, its output to /dev/null; env: NAME=VALUE
// entries set for it, "NAME" entries taken away.
Run pavento(const std::vector<std::string>& words, const std::vector<std::string>& env = {}) {
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& x : env)
      if (entry.rfind(x.substr(0, x.find('=')) + "=", 0) == 0) replaced = true;
    if (!replaced) all.push_back(entry);
  }
  for (const std::string& x : env)
    if (x.find('=') != std::string::npos) all.push_back(x);
  std::vector<char*> envp, argv;
  for (std::string& e : all) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {program()};
  args.insert(args.end(), words.begin(), words.end());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Run r;
  const double cpu = children_cpu();
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.cpu = children_cpu() - cpu;
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// n employees with an address and an account, each a contract from 2025 at
// 5000.00 + (i mod 50) x 100.00 paid by transfer on the lists of template
// 1; the company's address, account and payroll month February 2026.
struct Company {
  host::testing::TestDatabase db;
  fs::path home = db.path().parent_path() / "home";
  std::string file = db.path().string();
  std::string ids;  // the payouts, "1,2,..."
  bool ok = true;

  explicit Company(int n) {
    ::setenv("PAVENTO_HOME", home.c_str(), 1);
    auto c = db.connect();
    c->Execute(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Admin')", nullptr,
               db::adExecuteNoRecords);
    ok = pavento({"company", "set", "--db", file, "--name", "Firma", "--street", "Rynek 1", "--postcode", "31-042",
                  "--town", "Kraków", "--account", pavento::demo::account_number(1), "--payroll-month", "2026-02"})
                 .code == 0 &&
         pavento({"template", "add", "--db", file, "--name", "Etatowi", "--name-format", "6", "--number-format", "5",
                  "--pay-day", "0"})
                 .code == 0;
    c->BeginTrans();
    for (int i = 0; i < n; ++i) {
      host::payroll::EmployeeData e;
      e.first_name = L"Jan";
      e.surname = L"Nowak" + std::to_wstring(i);
      DATE born = 0;
      com::date_from_parts(1960 + i % 40, 1 + i % 12, 1 + i % 28, 0, 0, 0, &born);
      e.born = host::payroll::day_of(born);
      e.street = L"Polna " + std::to_wstring(i);
      e.postcode = L"00-950";
      e.town = L"Warszawa";
      e.account = com::from_utf8(pavento::demo::account_number(100 + i));
      host::payroll::ContractPay k;
      k.contract.employee = host::payroll::add_employee(*c, e);
      DATE from = 0;
      com::date_from_parts(2025, 1, 1, 0, 0, 0, &from);
      k.contract.from = host::payroll::day_of(from);
      k.salary = (5000 + (i % 50) * 100) * int64_t{10000};
      const LONG contract = host::payroll::add_contract_with_pay(*c, k);
      c->Execute(L"UPDATE plb_UmowaZestaw SET upz_IdSzablonuLP = 1 WHERE upz_IdUmowy = " + std::to_wstring(contract),
                 nullptr, db::adExecuteNoRecords);
      c->Execute(L"UPDATE plb_Umowa SET up_PrzelewNaKonto = 1, up_PrzelewProcent = 100 WHERE up_Id = " +
                     std::to_wstring(contract),
                 nullptr, db::adExecuteNoRecords);
    }
    c->CommitTrans();
  }
  void read_payouts() {
    auto rs = db.connect()->Execute(L"SELECT wyp_Id FROM plb_Wyplata ORDER BY wyp_Id");
    for (; !rs->EndOfFile(); rs->MoveNext())
      ids += (ids.empty() ? "" : ",") + std::to_string(rs->Fields()->Item(LONG{0})->Value().to_long());
  }
};

void counters(benchmark::State& state, const char* name, const Run& r, int n) {
  state.counters[std::string(name) + "_ms"] = r.seconds * 1000.0 / n;
  state.counters[std::string(name) + "_cpu_ms"] = r.cpu * 1000.0 / n;
}

// Generation with its report, approval, payslips (HTML and PDF), the bank run.
void Month(benchmark::State& state) {
  host::keep_freed_memory();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Company company(n);
    if (!company.ok) {
      state.SkipWithError("the company could not be set up");
      return;
    }
    const fs::path dir = company.home.parent_path();
    state.ResumeTiming();
    const Run generate = pavento({"payroll", "generate", "--db", company.file, "--month", "2026-02"});
    const Run approve = pavento({"list", "approve", "--db", company.file, "--list", "1"});
    const Run html = pavento({"payslips", "--db", company.file, "--list", "1", "--out", (dir / "html").string()});
    state.PauseTiming();
    company.read_payouts();
    fs::create_directories(dir / "przelewy");
    state.ResumeTiming();
    const Run bank = pavento({"bank", "run", "--db", company.file, "--mode", "transfers", "--payouts", company.ids,
                              "--date", "2026-02-28", "--out", (dir / "przelewy").string()});
    state.PauseTiming();
    for (const auto& [name, r] : {std::pair{"generate", generate}, std::pair{"approve", approve},
                                  std::pair{"payslips", html}, std::pair{"bank_run", bank}}) {
      if (r.code != 0) {
        state.SkipWithError((std::string(name) + " failed").c_str());
        return;
      }
      counters(state, name, r, n);
    }
    Run whole;
    whole.seconds = generate.seconds + approve.seconds + html.seconds + bank.seconds;
    whole.cpu = generate.cpu + approve.cpu + html.cpu + bank.cpu;
    counters(state, "whole", whole, n);
    state.ResumeTiming();
  }
}


// The payslips printed alone: each its HTML and PDF, and the series' one PDF.
void MonthPayslipsPdf(benchmark::State& state) {
  host::keep_freed_memory();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Company company(n);
    const fs::path dir = company.home.parent_path();
    if (!company.ok || pavento({"payroll", "generate", "--db", company.file, "--month", "2026-02"}).code != 0) {
      state.SkipWithError("the company's month could not be made");
      return;
    }
    state.ResumeTiming();
    const Run pdf = pavento({"payslips", "--db", company.file, "--list", "1", "--out", (dir / "pdf").string()});
    state.PauseTiming();
    if (pdf.code != 0 || !fs::exists(dir / "pdf" / "wydruk-515-1.pdf")) {
      state.SkipWithError("the payslips' PDFs were not made");
      return;
    }
    counters(state, "payslips_pdf", pdf, n);
    state.ResumeTiming();
  }
}
}  // namespace

// --employees=N[,N...] (1000 unless given) is taken out of the arguments; the
// rest are the benchmark library's own.
int main(int argc, char** argv) {
  std::vector<long> sizes;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strncmp(argv[i], "--employees=", 12) == 0) {
      for (const char* p = argv[i] + 12; *p;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n <= 0 || (*end != ',' && *end != 0)) {
          std::fprintf(stderr, "--employees takes counts above 0 separated by commas: %s\n", argv[i]);
          return 2;
        }
        sizes.push_back(n);
        p = *end ? end + 1 : end;
      }
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (sizes.empty()) sizes.push_back(1000);
  for (const auto& [name, fn] : {std::pair{"Month", &Month}, std::pair{"MonthPayslipsPdf", &MonthPayslipsPdf}})
    for (const long n : sizes)
      benchmark::RegisterBenchmark(name, fn)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  int count = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
