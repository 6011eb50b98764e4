/*
 * Runs approval, its cancellation and printing for one stored payroll list by calling the payouts
 * window's own handlers. Each command reads its options, opens a session, checks that the list's
 * row exists, opens the window with that list picked and calls the matching handler. S_OK leads to
 * a result line and 0; a refusal puts the window's messages on stderr, undoes the session and
 * returns 1. An exception after the session is open undoes it and goes on to the caller.
 */
#include "tools/pavento/basic_list_window.h"

#include <cstdio>
#include <filesystem>

#include "host/instance.h"
#include "host/window.h"
#include "payroll/print/hostprint.h"
#include "place/payroll/payouts_svc.h"
#include "place/vedor_ids.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "platform/ui/driver.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace pavento {

namespace {

using com::ComPtr;
using com::Variant;
namespace vp = vedor::payroll;

constexpr const char* kUsage =
    "(usage: basic-list approve|unapprove --db FILE --list ID | basic-list print --db FILE --list ID "
    "--kind full|cash [--out FILE])";

// The payouts window of the session, open over every list with the list
// made current.
class PayoutsWindow {
 public:
  // Throws unless every step succeeds, so a constructed object has a window with the wanted list
  // picked and operator* can dereference without a check.
  PayoutsWindow(CompanySession& session, LONG list) {
    ComPtr<IUnknown> made = make_module_object(CLSID_CoWyplatySvc, IID_IErpService, "opening the payouts window");
    erp_ = made.query<IErpService>();
    ComPtr<IPtxService> service = made.query<IPtxService>();
    view_ = made.query<IPtxServiceView>();
    if (!erp_ || !service || !view_) throw std::runtime_error("the payouts window gives no service faces");
    HRESULT hr = service->Init(session.provider(), Variant());
    if (SUCCEEDED(hr))
      hr = view_->CreateView(static_cast<IPtxWnd*>(&session.instance().window()), session.provider());
    if (FAILED(hr)) throw std::runtime_error(failure_text("opening the payouts window", hr));
    // The filter and the grid are members of the C++ view class, so the casts go behind the
    // interfaces. window_ holds no reference; erp_ and view_ are kept as members beside it.
    auto* svc = dynamic_cast<vp::CCoWyplatySvc*>(erp_.get());
    window_ = svc ? dynamic_cast<vp::CWyplatySvcView*>(svc->GetView()) : nullptr;
    if (!window_ || !window_->Filter()) throw std::runtime_error("the payouts window has no lists");
    // Every list, whatever its month or category.
    window_->Filter()->kind = vp::wyplaty_period::kNone;
    window_->Filter()->category = vp::kAnyCategory;
    // The refresh has to follow the filter change and precede the grid lookup, since the row is
    // sought among the lists just read.
    if (FAILED(hr = window_->RefreshView())) throw std::runtime_error(failure_text("reading the lists", hr));
    CBaseGrid* lists = window_->GetList1().GetGrid();
    const int row = lists ? lists->FindRow(Variant(int32_t{list})) : -1;
    // A negative row means that no row has the id, and a text returned by UserPickRow counts as a
    // refusal; either way no handler runs on another list.
    if (row < 0 || !lists->UserPickRow(row).empty()) throw std::runtime_error("the list is not in the payouts window");
  }
  // The view is not closed: it keeps no filter state of the command's.
  ~PayoutsWindow() = default;
  vp::CWyplatySvcView& operator*() const { return *window_; }

 private:
  ComPtr<IErpService> erp_;
  ComPtr<IPtxServiceView> view_;
  vp::CWyplatySvcView* window_ = nullptr;
};

// The window's messages since `from`, one a line: each one's texts but the
// window's own caption.
std::string messages_since(host::HostInstance& instance, size_t from) {
  // The caller takes `from` as the sink's size before its action; when nothing was added since,
  // the result is empty and the caller falls back on failure_text.
  std::string out;
  const auto& all = instance.sink().messages();
  for (size_t i = from; i < all.size(); ++i) {
    std::wstring line;
    for (const std::wstring& part : {all[i].title, all[i].text}) {
      if (part.empty() || part == L"Wypłaty.") continue;
      line += (line.empty() ? L"" : L" ") + part;
    }
    std::string text = com::to_utf8(line);
    // Line breaks inside a message become spaces, so a text "A\nB" under the window's own caption
    // comes out as the one line "A B".
    for (char& c : text)
      if (c == '\n') c = ' ';
    out += (out.empty() ? "" : "\n") + text;
  }
  return out;
}

int approval(const Args& args, bool approve) {
  auto o = parse_options(args, {"--db", "--list"}, {}, kUsage);
  require_options(o, {"--db", "--list"}, kUsage);
  const LONG id = parse_whole(o["--list"], "the list");
  CompanySession session(o["--db"], CompanySession::Whole);
  try {
    if (!row_exists(session.connection(), L"SELECT lp_Id FROM pl_ListaPlac WHERE lp_Id = ?", id))
      throw usage_error("no basic payroll list " + o["--list"]);
    ui::DefaultDriver quiet([](const std::wstring&) {});
    ui::DriverScope scope(quiet);
    const size_t before = session.instance().sink().messages().size();
    HRESULT hr;
    {
      // The inner block destroys the window before the session is committed or undone.
      PayoutsWindow window(session, id);
      hr = approve ? (*window).OnApprove() : (*window).OnCancelApproval();
    }
    // The test is against S_OK, not SUCCEEDED, so S_FALSE from the handler also ends as a refusal.
    if (hr != S_OK) {
      std::string told = messages_since(session.instance(), before);
      if (told.empty()) told = failure_text(approve ? "approving the list" : "cancelling the approval", hr);
      std::fprintf(stderr, "pavento basic-list: %s\n", told.c_str());
      session.undo_user();
      return 1;
    }
    session.commit_without_user();
    std::printf("basic-list %d %s\n", static_cast<int>(id), approve ? "approved" : "not approved");
    return 0;
  } catch (...) {
    session.undo_user();
    throw;
  }
}

int print(const Args& args) {
  auto o = parse_options(args, {"--db", "--list", "--kind", "--out"}, {}, kUsage);
  require_options(o, {"--db", "--list", "--kind"}, kUsage);
  const LONG id = parse_whole(o["--list"], "the list");
  const std::string kind = o["--kind"];
  if (kind != "full" && kind != "cash") throw usage_error("the kind " + shown(kind) + " is neither full nor cash");
  const std::filesystem::path out = o.count("--out") ? out_file(std::filesystem::absolute(o["--out"])) : std::filesystem::path();
  CompanySession session(o["--db"], CompanySession::Reading);
  ComPtr<payroll::print::CHostPrintStandIn> made;
  // The component is installed before the window opens. `made` is declared ahead of the guard and
  // so outlives it.
  com::ClassRevoker installed{payroll::print::InstallHostPrintTo(out, std::addressof(made))};
  try {
    if (!row_exists(session.connection(), L"SELECT lp_Id FROM pl_ListaPlac WHERE lp_Id = ?", id))
      throw usage_error("no basic payroll list " + o["--list"]);
    ui::DefaultDriver quiet([](const std::wstring&) {});
    ui::DriverScope scope(quiet);
    const size_t before = session.instance().sink().messages().size();
    HRESULT hr;
    {
      PayoutsWindow window(session, id);
      com::take_error_description();
      hr = (*window).OnPrintList(kind == "cash");
    }
    // S_OK without a written file is a failure too; E_FAIL then stands in for the success code in
    // the text.
    if (hr != S_OK || !made || made->Written().empty()) {
      std::string told = messages_since(session.instance(), before);
      if (told.empty()) told = failure_text("printing the list", FAILED(hr) ? hr : E_FAIL);
      std::fprintf(stderr, "pavento basic-list: %s\n", told.c_str());
      session.undo_user();
      return 1;
    }
    // The path is copied out because `made` is released before the line is printed.
    const std::filesystem::path written = made->Written();
    made.reset();
    // Undone on success as well: the printout is the command's only result.
    session.undo_user();
    std::printf("print %s\n", written.string().c_str());
    return 0;
  } catch (...) {
    session.undo_user();
    throw;
  }
}

}  // namespace

bool is_basic_list_window_action(const Args& args) {
  return !args.empty() && (args[0] == "approve" || args[0] == "unapprove" || args[0] == "print");
}

int basic_list_window(const Args& args) {
  // Needs at least one argument, which is_basic_list_window_action has established. Whatever is
  // neither print nor approve is run as the cancellation.
  const Args rest(args.begin() + 1, args.end());
  if (args[0] == "print") return print(rest);
  return approval(rest, args[0] == "approve");
}

}  // namespace pavento
