/*
 * Prints one stored payroll object to a file through the object's own view. The caller supplies
 * the class, the id option and the query that proves the row exists, so one function serves
 * several kinds of object. The print component is installed first, then the row is checked, the
 * object loaded and its view asked to print. Success commits the session; an exception after it is
 * open undoes it.
 */
#include "tools/pavento/basic_print.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "payroll/print/hostprint.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace pavento {

using com::ComPtr;
using com::Variant;

int print_basic_object(const Args& args, const char* idOption, REFCLSID clsid, const wchar_t* existsSql,
                       const char* what, const char* usage) {
  auto o = parse_options(args, {"--db", idOption, "--out"}, {}, usage);
  for (const char* required : {"--db", idOption})
    if (!o.count(required)) throw usage_error(std::string("missing ") + required + " " + usage);
  const LONG id = parse_whole(o[idOption], what);
  const std::filesystem::path out = o.count("--out") ? out_file(std::filesystem::absolute(o["--out"])) : std::filesystem::path();
  CompanySession session(o["--db"], CompanySession::Whole);
  ComPtr<payroll::print::CHostPrintStandIn> made;
  // Must be in place before Print runs, as `made` is how the written path gets back here.
  com::ClassRevoker installed{payroll::print::InstallHostPrintTo(out, std::addressof(made))};
  try {
    auto found = session.connection().Execute(existsSql, {Variant(int32_t{id})});
    if (!found || found->EndOfFile())
      throw usage_error(std::string("no basic-payroll ") + what + " " + o[idOption]);
    ComPtr<IPtxItem> item = make_module_item(clsid, "creating the object");
    com::take_error_description();
    HRESULT hr = item->Load(session.provider(), Variant(int32_t{id}));
    if (FAILED(hr)) throw std::runtime_error(failure_text("loading the object", hr));
    ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
    if (!view) throw std::runtime_error("the object has no IPtxItemView");
    hr = view->Print(nullptr, session.provider());
    // S_OK without a written file counts as a failure and is reported as E_FAIL.
    if (hr != S_OK || !made || made->Written().empty())
      throw std::runtime_error(failure_text("printing", FAILED(hr) ? hr : E_FAIL));
    item.reset();
    session.commit_without_user();
    std::printf("print %s\n", made->Written().string().c_str());
    return 0;
  } catch (...) {
    session.undo_user();
    throw;
  }
}

}  // namespace pavento
