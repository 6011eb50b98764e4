// pavento payslips --db FILE --list ID --out DIR [--email]: the detailed
// payslips of the list's payouts, as the payouts window prints them (one
// series, the host's print stand-in writing to DIR), printing
// "PAYOUT_ID<TAB>FILE" per payout. With --email each payslip is e-mailed to
// its employee instead (an .eml in DIR/outbox), printing
// "PAYOUT_ID<TAB>ADDRESS", or "PAYOUT_ID<TAB>-" for an employee without one.
// Exit 1 when a print or send fails or nobody has an address, 2 for an
// unknown list, a list without payouts or a DIR that cannot be written;
// either way nothing stays in DIR.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "host/htmlfile.h"
#include "host/payroll/sql.h"
#include "payroll/print/hostprint.h"
#include "payroll/print/payslips.h"
#include "platform/com/api.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;
namespace pp = payroll::print;

#define PAVENTO_PAYSLIPS_ARGS "--db FILE --list ID --out DIR [--email]"
constexpr const char* kUsage = "(usage: payslips " PAVENTO_PAYSLIPS_ARGS ")";

std::string u8(const std::wstring& t) { return com::to_utf8(t); }

// A folder of its own inside DIR, where the documents wait until all went well.
class Staging {
 public:
  explicit Staging(const fs::path& dir) : dir_(dir) {
    pavento::out_folder(dir);
    std::string t = (dir / ".payslips-XXXXXX").string();
    if (!::mkdtemp(t.data()))
      throw pavento::usage_error("the folder " + dir.string() + " cannot be written");
    path_ = t;
  }
  ~Staging() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Where a staged file ends up.
  fs::path Final(const fs::path& staged) const { return dir_ / fs::relative(staged, path_); }
  // Moves everything staged into DIR.
  void Keep() {
    for (auto it = fs::recursive_directory_iterator(path_); it != fs::recursive_directory_iterator(); ++it) {
      const fs::path to = Final(it->path());
      if (it->is_directory()) fs::create_directories(to);
      else fs::rename(it->path(), to);
    }
  }

 private:
  fs::path dir_, path_;
};

}  // namespace

PAVENTO_HELP(cmd_payslips, {.name = "payslips",
                     .group = ::pavento::Group::Month,
                     .line = "prints or e-mails a payroll list's payslips",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--list\tthe payroll list's id\n"
                     "--out\tthe folder the payslips go to (made when missing)\n"
                     "--email\te-mails each payslip to its employee (an .eml in DIR/outbox)\n",
                     .example =
                     "pavento payslips --db firma.db --list 1 --out odcinki\n"});

PAVENTO_COMMAND(cmd_payslips, "payslips", PAVENTO_PAYSLIPS_ARGS,
                "prints the detailed payslips of a payroll list's payouts into DIR (\"PAYOUT_ID<TAB>FILE\"), or "
                "e-mails them (\"PAYOUT_ID<TAB>ADDRESS\")") {
  auto o = pavento::parse_options(args, {"--db", "--list", "--out"}, {"--email"}, kUsage);
  for (const char* required : {"--db", "--list", "--out"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);
  const LONG listId = pavento::parse_whole(o["--list"], "the list");
  const bool mail = o.count("--email") > 0;

  pavento::CompanySession session(o["--db"], pavento::CompanySession::Reading);
  db::Connection& c = session.connection();
  auto lists = host::payroll::open_rows(c, L"SELECT lp_Id FROM plb_ListaPlac WHERE lp_Id = ?", {Variant(int32_t{listId})});
  if (lists->EndOfFile()) throw pavento::usage_error("no payroll list " + o["--list"]);
  std::vector<LONG> ids;
  for (auto rs = host::payroll::open_rows(c, L"SELECT wyp_Id FROM plb_Wyplata WHERE wyp_IdListyPlac = ? ORDER BY wyp_Id",
                                          {Variant(int32_t{listId})});
       !rs->EndOfFile(); rs->MoveNext())
    ids.push_back(rs->Fields()->Item(LONG{0})->Value().to_long());
  if (ids.empty()) throw pavento::usage_error("the payroll list " + o["--list"] + " has no payouts");

  Staging staging(o["--out"]);
  std::vector<ComPtr<pp::CHostPrintStandIn>> made;
  const DWORD cookie = pp::InstallHostPrintWith({staging.path(), false, 0}, &made);
  com::ClassRevoker revoke{cookie};
  ComPtr<IUnknown> factory;
  session.provider()->QueryInterface(IID_IPtxDataFactory, factory.put_void());

  pp::SeriesOutcome outcome;
  std::vector<std::wstring> addresses;
  HRESULT hr = S_OK;
  if (mail) {
    if (FAILED(hr = pp::ReadPayslipAddresses(&c, ids, &addresses)))
      throw std::runtime_error(pavento::failure_text("reading the addresses", hr));
    std::vector<LONG> withAddress;
    for (size_t i = 0; i < ids.size(); ++i)
      if (!addresses[i].empty()) withAddress.push_back(ids[i]);
    if (withAddress.empty()) {
      std::fprintf(stderr, "pavento payslips: %s\n", u8(pp::kNoAddressWarning).c_str());
      return 1;
    }
    hr = pp::EmailPayslips(factory.get(), &c, withAddress, pp::PayslipMail{}, &outcome);
  } else {
    hr = pp::PrintPayslips(factory.get(), &c, ids, &outcome);
  }
  if (hr != S_OK) {
    const std::wstring text = outcome.Message(mail);
    std::fprintf(stderr, "pavento payslips: %s\n",
                 text.empty() ? pavento::failure_text("printing the payslips", hr).c_str() : u8(text).c_str());
    return 1;
  }
  std::vector<pp::PrintedDocument> journal;
  for (const auto& p : made) journal.insert(journal.end(), p->Journal().begin(), p->Journal().end());
  // The series' one PDF is whole before the files move in.
  for (const auto& p : made) {
    try {
      p->FinishSeries();
    } catch (const com::com_error& e) {
      std::fprintf(stderr, "pavento payslips: %s\n", u8(e.description()).c_str());
      return 1;
    }
  }
  staging.Keep();
  if (mail) {
    for (size_t i = 0; i < ids.size(); ++i)
      std::printf("%d\t%s\n", static_cast<int>(ids[i]), addresses[i].empty() ? "-" : u8(addresses[i]).c_str());
  } else {
    for (const auto& d : journal)
      std::printf("%d\t%s\n", static_cast<int>(d.document.value_or(0)), staging.Final(d.file).string().c_str());
  }
  return 0;
}
