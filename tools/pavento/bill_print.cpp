#include "tools/pavento/bill_print.h"

#include <cstdio>
#include <filesystem>

#include "host/payroll/sql.h"
#include "payroll/bills/bill.h"
#include "payroll/print/hostprint.h"
#include "platform/com/classtable.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace pavento {

namespace {

using com::ComPtr;

constexpr const char* kUsage = "(usage: bill print --db FILE --bill ID [--out FILE])";

}  // namespace

int bill_print(const Args& args) {
  auto o = parse_options(args, {"--db", "--bill", "--out"}, {}, kUsage);
  for (const char* required : {"--db", "--bill"})
    if (!o.count(required)) throw usage_error(std::string("no ") + required + " given " + kUsage);
  const LONG id = parse_whole(o["--bill"], "the bill");
  const std::filesystem::path out = o.count("--out") ? out_file(std::filesystem::absolute(o["--out"])) : std::filesystem::path();
  CompanySession session(o["--db"], CompanySession::Whole);
  ComPtr<payroll::print::CHostPrintStandIn> made;
  // The revoker holds the registration until the function ends, so it covers the whole of Print.
  com::ClassRevoker installed{payroll::print::InstallHostPrintTo(out, std::addressof(made))};
  try {
    if (host::payroll::open_rows(session.connection(),
                                 L"SELECT ru_Id FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(id))
            ->EndOfFile())
      throw usage_error("no bill " + o["--bill"]);
    make_module_item(payroll::bills::CLSID_CoRachunekDoUmowyCPPQV, "creating a bill");
    ComPtr<payroll::bills::CCoRachunekDoUmowyCPPQV> b(new CPtxComObject<payroll::bills::CCoRachunekDoUmowyCPPQV>());
    HRESULT hr = b->GetItem()->Load(session.provider(), com::Variant(int32_t{id}));
    if (FAILED(hr)) throw std::runtime_error(failure_text("loading the bill", hr));
    b->put_PokazUIDrukowania(VARIANT_FALSE);
    LONG text = 0;
    // Checked before printing, so a bill without a text gets its own message.
    if (b->get_TrescRachunku(&text) != S_OK)
      throw std::runtime_error("the bill has no text to print (its contract names none)");
    if (b->Print(nullptr) != 1 || !made || made->Written().empty())
      throw std::runtime_error("printing the bill failed");
    // The bill is released before the session is committed.
    b.reset();
    session.commit_without_user();
    std::printf("file %s\n", made->Written().string().c_str());
    return 0;
  } catch (...) {
    session.undo_user();
    throw;
  }
}

}  // namespace pavento
