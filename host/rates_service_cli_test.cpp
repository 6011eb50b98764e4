// pavento rates, run as the program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/instance_testdb.h"

#ifdef PAVENTO_PROGRAM

namespace {

struct Outcome {
  int code;
  std::string out, err;
};

// Runs the program through the shell. popen hands back standard output only, so standard error
// goes to a file beside the database. args is pasted into the command as it stands, so a caller
// puts its own quotes round paths and names with spaces.
Outcome run_rates(const host::testing::TestDatabase& db, const std::string& args) {
  const std::string err = (db.path().parent_path() / "stderr.txt").string();
  const std::string cmd = "PAVENTO_HOME='" + db.path().parent_path().string() + "' '" PAVENTO_PROGRAM "' rates " + args +
                          " 2>'" + err + "'";
  Outcome r{-1, {}, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // pclose waits for the program to end, so the error file is complete before it is opened below.
  // An end by a signal gives -1, as does a pipe that cannot be opened; no test expects that code.
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err);
  std::stringstream s;
  s << in.rdbuf();
  r.err = s.str();
  return r;
}

}  // namespace

TEST(PaventoRates, MinimumWageAtThreeDatesAcrossAChange) {
  host::testing::TestDatabase db;
  const std::string file = "--db '" + db.path().string() + "'";
  struct Case {
    const char* date;
    const char* printed;
  } cases[] = {
      {"2023-06-30", "3490.00\n"},
      {"2023-07-01", "3600.00\n"},
      {"2024-01-01", "4242.00\n"},
  };
  // 30 June 2023 still has the older value and 1 July the new one, so a slip of one day in either
  // direction fails.
  for (const Case& k : cases) {
    Outcome r = run_rates(db, file + " --date " + k.date + " 'Płaca minimalna'");
    EXPECT_EQ(r.code, 0) << k.date << ": " << r.err;
    EXPECT_EQ(r.out, k.printed) << k.date;
  }
  // A known name without a value yet exits with 1 and prints nothing, which a script can tell from
  // bad input, tested below with 2.
  Outcome before = run_rates(db, file + " --date 2018-12-31 'Płaca minimalna'");
  EXPECT_EQ(before.code, 1);
  EXPECT_EQ(before.out, "");
  EXPECT_NE(before.err.find("no value on 2018-12-31"), std::string::npos) << before.err;
}

TEST(PaventoRates, EveryNameWithItsValue) {
  host::testing::TestDatabase db;
  Outcome r = run_rates(db, "--db '" + db.path().string() + "' --date 2024-07-01");
  ASSERT_EQ(r.code, 0) << r.err;
  // A line is the name, a tab and the value. A name without a value prints a hyphen, and 19.52 and
  // 9 come without trailing zeros.
  for (const char* line : {"Płaca minimalna\t4300.00\n", "Składka na ubezpieczenie emerytalne\t19.52\n",
                           "Składka na ubezpieczenie zdrowotne 2\t9\n", "Odprowadzaj składki na PPK\ttak\n",
                           "Liczba stopni skali podatkowej\t2\n", "Zaokrąglenie dochodu\t0\n",
                           "Wynagrodzenie uczniów w drugim roku nauki\t-\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  // One line for each name, those without a value included; the number moves with the catalogue.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 88);
}

TEST(PaventoRates, BadInputExitsTwoWithAMessage) {
  host::testing::TestDatabase db;
  const std::string file = "--db '" + db.path().string() + "'";
  struct Case {
    std::string args;
    const char* message;
  } cases[] = {
      {file + " --date 2024-01-01 'płaca minimalna'", "unknown rate name \"płaca minimalna\""},
      {file + " --date 2024-02-30 'Płaca minimalna'", "\"2024-02-30\" is not a day"},
      {file + " 'Płaca minimalna'", "no date given"},
      {"--date 2024-01-01", "no database file given"},
      {"--db /nonexistent/firma.db --date 2024-01-01", "no database file"},
  };
  for (const Case& k : cases) {
    Outcome r = run_rates(db, k.args);
    EXPECT_EQ(r.code, 2) << k.args;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << k.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(PaventoRates, UpdateAddsWhatTheCompanyLacksAndSaysWhat) {
  host::testing::TestDatabase db;
  // Taking away one seeded row leaves the update exactly one value to add.
  db.connect()->Execute(
      L"DELETE FROM host_Stawka WHERE hs_Nazwa = N'Płaca minimalna' AND hs_DataOd = '2024-07-01 00:00:00'", nullptr,
      db::adExecuteNoRecords);
  const std::string file = "--db '" + db.path().string() + "'";
  Outcome added = run_rates(db, "update " + file);
  EXPECT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(added.out, "Dodane wartości stawek ustawowych (1):\nPłaca minimalna od 2024-07-01: 4300.00\n");
  Outcome read = run_rates(db, file + " --date 2024-07-01 'Płaca minimalna'");
  EXPECT_EQ(read.out, "4300.00\n");

  // A second run finds the row in place and says so, still with 0.
  Outcome current = run_rates(db, "update " + file);
  EXPECT_EQ(current.code, 0) << current.err;
  EXPECT_EQ(current.out, "Stawki ustawowe są aktualne: nie było czego dodać.\n");

  // update needs a database and takes no date.
  for (const std::string& bad : {std::string("update"), "update " + file + " --date 2024-01-01"}) {
    Outcome r = run_rates(db, bad);
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

#endif
