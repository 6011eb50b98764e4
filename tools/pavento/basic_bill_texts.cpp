/*
 * Turns a stored bill into output outside the database: either its text as an RTF file, or the
 * forms of its bank transfer. Both commands check their options first, then open a reading session
 * and share one loader that refuses an unknown id before the bill object is made. The text path
 * has the bill fill the lowest-numbered template and moves the finished file into place; the
 * transfer path compares the transfer component's list of files before and after the call. Once
 * the bill work has begun, the session is undone at the end on success and on failure alike.
 */
#include "tools/pavento/basic_bill_texts.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "host/transfer/transfer.h"
#include "place/payroll/civil_bill.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace pavento {

using com::ComPtr;
using com::Variant;

namespace {

constexpr wchar_t kBillExists[] = L"SELECT ru_Id FROM pl_RachunekDoUmowyCP WHERE ru_Id = ?";

// The stored bill of --bill, loaded through the module's class.
ComPtr<IRachunekDoUmowyCP> load_bill(CompanySession& session, const std::string& option, LONG id) {
  // Asking the table first makes an unknown id bad input, reported with the option as typed; a
  // failing Load below is a runtime error instead.
  if (!row_exists(session.connection(), kBillExists, id)) throw usage_error("no basic-payroll bill " + option);
  ComPtr<IPtxItem> item = make_module_item(CLSID_CoRachunekDoUmowyCP, "creating the bill");
  com::take_error_description();
  const HRESULT hr = item->Load(session.provider(), Variant(int32_t{id}));
  if (FAILED(hr)) throw std::runtime_error(failure_text("loading the bill", hr));
  ComPtr<IRachunekDoUmowyCP> bill = item.query<IRachunekDoUmowyCP>();
  if (!bill) throw std::runtime_error("the bill gives no IRachunekDoUmowyCP");
  return bill;
}

}  // namespace

int basic_bill_text(const Args& args, const char* usage) {
  auto o = parse_options(args, {"--db", "--bill", "--out"}, {}, usage);
  require_options(o, {"--db", "--bill"}, usage);
  const LONG id = parse_whole(o["--bill"], "the bill");
  const std::filesystem::path out = out_file(
      std::filesystem::absolute(o.count("--out") ? std::filesystem::path(o["--out"])
                                                 : std::filesystem::path("rachunek-" + std::to_string(id) + ".rtf")));
  CompanySession session(o["--db"], CompanySession::Reading);
  try {
    ComPtr<IRachunekDoUmowyCP> bill = load_bill(session, o["--bill"], id);
    auto templ = session.connection().Execute(L"SELECT MIN(sr_Id) AS sr_Id FROM sl_SzablonRachunku");
    // MIN over an empty table still gives one row, holding NULL, so the end-of-file test is not
    // enough and the value itself is checked next.
    const Variant first = templ && !templ->EndOfFile() ? templ->Fields()->Item(LONG{0})->Value() : Variant();
    if (first.is_empty_or_null()) throw std::runtime_error("no bill template (sl_SzablonRachunku is empty)");
    ComPtr<IUnknown> result;
    const HRESULT hr = bill->PodajTekstRachunku(first.to_long(), result.put());
    if (FAILED(hr)) throw std::runtime_error(failure_text("making the bill's text", hr));
    ComPtr<db::Recordset> rs = result ? result.query<db::Recordset>() : nullptr;
    if (!rs || rs->EndOfFile()) throw std::runtime_error("the bill's text has no row");
    const std::string bytes = com::to_cp1250(rs->Fields()->Item(L"tresc")->Value().to_wstring());
    // Into a file beside it first, so a failure leaves nothing half written.
    const std::filesystem::path temp = out.string() + ".~new";
    {
      // Binary mode keeps the converted bytes as they are, with no newline translation, and the
      // inner block closes the file before it is renamed.
      std::ofstream file(temp, std::ios::binary | std::ios::trunc);
      file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!file) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw std::runtime_error("cannot write " + out.string());
      }
    }
    std::error_code renamed;
    // The error_code form does not throw, which leaves room to remove the temporary file before
    // the failure is reported.
    std::filesystem::rename(temp, out, renamed);
    if (renamed) {
      std::filesystem::remove(temp, renamed);
      throw std::runtime_error("cannot write " + out.string());
    }
    session.undo_user();
    std::printf("text %s\n", out.string().c_str());
    return 0;
  } catch (...) {
    session.undo_user();
    throw;
  }
}

int basic_bill_transfer(const Args& args, const char* usage) {
  auto o = parse_options(args, {"--db", "--bill", "--out"}, {}, usage);
  require_options(o, {"--db", "--bill"}, usage);
  const LONG id = parse_whole(o["--bill"], "the bill");
  CompanySession session(o["--db"], CompanySession::Reading);
  // The folder is host state that outlasts this call, so the destructor resets it however the
  // function is left.
  struct Folder {
    explicit Folder(const std::map<std::string, std::string>& o) {
      if (o.count("--out")) host::transfer::set_folder(out_folder(o.at("--out")));
    }
    ~Folder() { host::transfer::set_folder({}); }
  } folder(o);
  try {
    ComPtr<IRachunekDoUmowyCP> bill = load_bill(session, o["--bill"], id);
    // The list may already hold earlier files, so its length marks where this call's forms start:
    // with 2 before and 3 after, only index 2 is told.
    const size_t before = host::transfer::recorded().files.size();
    const HRESULT hr = bill->DrukujPrzelew(VARIANT_TRUE);
    if (FAILED(hr)) throw std::runtime_error(failure_text("the transfer", hr));
    const auto files = host::transfer::recorded().files;
    if (files.size() == before) throw std::runtime_error("the transfer component wrote no form");
    session.undo_user();
    for (size_t i = before; i < files.size(); ++i) std::printf("transfer %s\n", files[i].string().c_str());
    return 0;
  } catch (...) {
    session.undo_user();
    throw;
  }
}

}  // namespace pavento
