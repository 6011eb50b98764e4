// pavento sync-account: the Sync account id of a company's customer-account
// session, as the customer-account window leaves it after signing in; a
// branch's synchronisation sends and reads under it.
#include <cstdio>
#include <filesystem>

#include "nimbex/account/session.h"
#include "platform/com/error.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

// Stores an account id in the customer-account session of a company database. The arguments are
// checked in full before the database is opened; the session object is then locked, changed, saved
// and unlocked on that connection. One HRESULT carries the first failure through to the messages
// at the end, where a failure exits with 1.
PAVENTO_HELP(cmd_sync_account, {.name = "sync-account",
                     .group = ::pavento::Group::Sync,
                     .line = "sets the company's Sync account id",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--account\tthe account id a branch sends and reads under\n",
                     .example =
                     "pavento sync-account --db firma.db --account 7\n"});

PAVENTO_COMMAND(cmd_sync_account, "sync-account", "--db FILE --account N",
                "sets the Sync account id of the company's customer-account session") {
  std::filesystem::path file;
  std::string account;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option is accepted while its value is still empty, so giving it twice is reported as an
    // unexpected argument.
    if (args[i] == "--db" && i + 1 < args.size() && file.empty()) file = args[++i];
    else if (args[i] == "--account" && i + 1 < args.size() && account.empty()) account = args[++i];
    else throw pavento::usage_error(pavento::unexpected_text(args[i], {"--db", "--account"}));
  }
  if (file.empty()) throw pavento::usage_error("--db FILE is required");
  // Zero lies outside the accepted range and so marks a missing or invalid account.
  LONG id = 0;
  size_t used = 0;
  try {
    long long n = std::stoll(account, &used);
    // Comparing the characters consumed with the length refuses "7x", where 1 of 2 was read. The
    // wider type lets 3000000000 parse and fail the range test; empty or still larger input throws
    // and leaves id at 0.
    if (used == account.size() && n >= 1 && n <= 0x7FFFFFFF) id = static_cast<LONG>(n);
  } catch (const std::exception&) {
  }
  if (id == 0) throw pavento::usage_error("--account takes a whole number from 1 to 2147483647");
  pavento::check_settings();
  auto connection = pavento::open_database(file);
  HRESULT hr = S_OK;
  {
    // The inner block releases the session object before the connection it uses is closed.
    com::ComPtr<IClientAccountSession> session(new nimbex::CCoClientAccountSession(connection));
    hr = session->Lock();
    if (SUCCEEDED(hr)) {
      hr = session->put_AccountId(nimbex::skSync, id);
      if (SUCCEEDED(hr)) hr = session->Save();
      // Reached whenever the lock was obtained, even if setting or saving failed, and hr keeps the
      // earlier result.
      session->Unlock();
    }
  }
  connection->Close();
  if (hr == nimbex::NTE_NO_KEY) {
    std::fprintf(stderr, "pavento: the installation's store key ClientAccountStore is not configured (machine "
                         "settings SOFTWARE\\Nimbex\\Keys)\n");
    return 1;
  }
  if (FAILED(hr)) {
    std::string why = com::to_utf8(com::take_error_description());
    std::fprintf(stderr, "pavento: the session cannot be saved: %s%s%s\n", pavento::hr_text(hr).c_str(),
                 why.empty() ? "" : ": ", why.c_str());
    return 1;
  }
  std::printf("the Sync account id is %ld\n", static_cast<long>(id));
  return 0;
}
