// pavento sms params: the SMS parameters window opened over the company's
// CoSMSParams, its defaults set as the user sets them (the basic page's
// controls), OK pressed so that the window's checks and save run and the
// SMS timers are switched again; then every column of sms_Params as
// column<TAB>value (NULL empty, flags 1 or 0, dates YYYY-MM-DD HH:MM:SS).
// A control the window does not let the user change (a tariff without
// Polish letters, an inactive service), a category the list does not offer
// and what the window refuses on OK (the interval) end the command with 2,
// the window cancelled: nothing is written.
#include "tools/pavento/sms_params.h"

#include "tools/pavento/database.h"

#include <cstdio>
#include <optional>

#include "nimbex/sms/messages/smsparams.h"
#include "nimbex/sms/params/paramsdlg.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/driver.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"
#include "varimo/dlg_exchange.h"
#include "varimo/rtinstance.h"

namespace pavento {

namespace {

namespace ids = nimbex::sms_params_ids;
using com::ComPtr;
using com::Variant;

constexpr char kParamsUsage[] =
    "(usage: pavento sms params --db FILE [--flash yes|no] [--diacritics yes|no] [--category ID|none] "
    "[--interval MINUTES|off])";

std::string utf8(const std::wstring& text) { return com::to_utf8(text); }

// Only the exact lower-case words count; "Yes" or "1" is a usage error.
bool parse_yes_no(const std::string& value, const char* option) {
  if (value == "yes") return true;
  if (value == "no") return false;
  throw usage_error(std::string(option) + " takes yes or no, not " + shown(value));
}

// An unset member means the option was not given and its control is left alone. That differs from
// a category of PTX_NO_IDENT or an empty interval, which are changes asked for.
struct Wanted {
  std::optional<bool> flash, diacritics;
  std::optional<LONG> category;  // PTX_NO_IDENT: none
  std::optional<std::wstring> interval;  // empty: off
};

// Sets the basic page's controls as the user does and presses OK; what the
// window did not let it do is the refusal.
class ParamsSetter : public ui::Driver {
 public:
  // Keeps a reference, so the Wanted must outlive the setter.
  explicit ParamsSetter(const Wanted& wanted) : wanted_(wanted) {}
  // Called with the open window. Set leaves it open when something is refused, and a control that
  // cannot be operated throws; both ways end in the cancel below, so the window does not stay
  // open. A reason already noted is kept over the exception's.
  void RunDialog(ui::CDialog& dlg) override {
    try {
      Set(dlg);
    } catch (const ui::DriverError& e) {
      if (refusal.empty()) refusal = e.message();
    }
    if (!dlg.IsEnded()) dlg.EndDialog(IDCANCEL);
  }
  // Keeps the text of the first box and answers with the default button so that the window can go
  // on. Any box with text thus makes the command fail, since sms_params takes a filled refusal as
  // failure.
  int AnswerMessageBox(const ui::MessageBoxInfo& box) override {
    if (refusal.empty()) refusal = box.text;
    return box.defaultButton;
  }
  UINT ChooseMenuItem(const ui::CMenu&, ui::CWnd*) override { return 0; }
  // Read by sms_params after the window closes; empty means the window raised no objection.
  std::wstring refusal;

 private:
  void Set(ui::CDialog& dlg) {
    const ui::CWnd* status = dlg.FindDescendant(ids::kStatus);
    // Used only to choose the wording of a refusal: with an inactive service that is given as the
    // reason, whichever control was disabled. A missing status control counts as inactive.
    const bool active = status && status->GetWindowText() != nimbex::kServiceInactiveText;
    ui::user::ChooseIndex(dlg, AFX_IDC_TAB_CONTROL, 1);
    ui::CWnd* page = nullptr;
    for (ui::CWnd* w : dlg.GetChildren())
      if (auto* d = dynamic_cast<ui::CDialog*>(w); d && d->GetTemplateId() == ids::kBasicPage) page = d;
    if (!page) throw ui::DriverError(L"the window has no page of the defaults");
    // Returns true when the control is disabled, with the refusal filled in; the caller must then
    // stop.
    auto refuse_disabled = [&](UINT id, const std::wstring& why) {
      if (page->GetDlgItem(id)->IsWindowEnabled()) return false;
      refusal = active ? why
                       : L"Usługa SMS jest nieaktywna: parametrów nowych wiadomości nie można zmienić, dopóki konto "
                         L"nie zostanie odświeżone.";
      return true;
    };
    auto tick = [&](UINT id, bool on, const std::wstring& why) {
      // Compared before the control's state is asked, so a disabled box that already stands as
      // wanted is no refusal: --diacritics no passes under a tariff without Polish letters if the
      // box is unticked.
      if ((page->IsDlgButtonChecked(id) == BST_CHECKED) == on) return true;
      if (refuse_disabled(id, why)) return false;
      ui::user::Tick(dlg, id, on ? BST_CHECKED : BST_UNCHECKED);
      return true;
    };
    // A false from tick means the refusal is set. Returning here leaves OK unpressed, and
    // RunDialog cancels the window.
    if (wanted_.flash && !tick(ids::kFlash, *wanted_.flash, L"Nie można zmienić rodzaju wiadomości.")) return;
    if (wanted_.diacritics &&
        !tick(ids::kDiacritics, *wanted_.diacritics,
              L"Wysyłanie wiadomości zawierających polskie znaki jest dostępne wyłącznie w ramach taryfy PRO."))
      return;
    if (wanted_.category) {
      auto* list = page->GetDlgItemAs<ui::CItemListWnd>(ids::kCategory);
      // The list is searched by the id stored with each entry. The index stays -1 when the id is
      // not offered or the list is missing, and both are refused.
      int index = -1;
      for (int i = 0; list && i < list->GetCount(); ++i)
        if (static_cast<LONG>(list->GetItemData(i)) == *wanted_.category) index = i;
      if (index < 0) {
        refusal = L"Kategoria SMS " + std::to_wstring(*wanted_.category) + L" jest nieaktywna.";
        return;
      }
      // A category already selected needs no change, so a disabled list does not matter then.
      if (index != list->GetCurSel()) {
        if (refuse_disabled(ids::kCategory, L"Nie można zmienić kategorii.")) return;
        ui::user::ChooseIndex(dlg, ids::kCategory, index);
      }
    }
    if (wanted_.interval) {
      const bool on = !wanted_.interval->empty();
      // The box is ticked before the field is looked at, so the field's state is asked as it
      // stands after the tick. For "15" the box is ticked and 15 typed; for "off" the box is only
      // unticked.
      if (!tick(ids::kIntervalOn, on, L"Nie można zmienić wysyłania automatycznego.")) return;
      if (on) {
        if (refuse_disabled(ids::kInterval, L"Nie można zmienić wysyłania automatycznego.")) return;
        ui::user::Type(dlg, ids::kInterval, *wanted_.interval);
      }
    }
    // Remembers how much the window had shown before OK, so only what the press itself brought up
    // is searched for the reason.
    const size_t shown = dlg.ShownLog().size();
    ui::user::Press(dlg, IDOK);
    if (dlg.IsEnded()) return;
    // Kept open: what it shows says why.
    for (size_t i = shown; i < dlg.ShownLog().size(); ++i)
      if (refusal.empty() && !dlg.ShownLog()[i].text.empty()) refusal = dlg.ShownLog()[i].text;
    // A window that stayed open must leave a reason, even if it showed no text.
    if (refusal.empty()) refusal = L"Okno parametrów SMS nie przyjęło zmian.";
  }
  const Wanted& wanted_;
};

// The session's instance as the running one while the command lives.
struct CurrentInstance {
  explicit CurrentInstance(IUnknown* instance) { CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance)); }
  ~CurrentInstance() { CRtInstance::SetInstance(nullptr); }
  CurrentInstance(const CurrentInstance&) = delete;
  CurrentInstance& operator=(const CurrentInstance&) = delete;
};

// NULL and an empty text both come out as nothing, so the output does not tell them apart.
std::string column_text(const Variant& v) {
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: return "";
    case VT_BOOL: return v.boolVal ? "1" : "0";
    case VT_DATE: return utf8(com::date_to_iso(v.date));
    case VT_BSTR: {
      std::wstring t(v.bstrVal, SysStringLen(v.bstrVal));
      // Tabs and line ends become spaces, because they separate the name, the value and the rows
      // in the output.
      for (wchar_t& c : t)
        if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
      return utf8(t);
    }
    default: return utf8(v.to_wstring());
  }
}

}  // namespace

// Reads the options into a Wanted, lets a ParamsSetter work the window on it, and prints the table
// only if the window ended with S_OK and without a refusal. Otherwise the session is undone and a
// usage error thrown.
int sms_params(const Args& args) {
  auto o = parse_options(args, {"--db", "--flash", "--diacritics", "--category", "--interval"}, {}, kParamsUsage);
  if (!o.count("--db")) throw usage_error(std::string("no --db given ") + kParamsUsage);
  Wanted wanted;
  if (o.count("--flash")) wanted.flash = parse_yes_no(o["--flash"], "--flash");
  if (o.count("--diacritics")) wanted.diacritics = parse_yes_no(o["--diacritics"], "--diacritics");
  if (o.count("--category")) {
    const std::string& c = o["--category"];
    if (c == "none") wanted.category = PTX_NO_IDENT;
    else if (c.empty() || c.size() > 9 || c.find_first_not_of("0123456789") != std::string::npos)
      throw usage_error("the category " + shown(c) + " is neither an id nor none");
    else wanted.category = static_cast<LONG>(std::stol(c));
  }
  if (o.count("--interval")) {
    const std::string& i = o["--interval"];
    // The number is the window's to check, as it checks what a user types.
    wanted.interval = i == "off" ? std::wstring() : parse_text(i, "the interval");
    // An empty value typed for --interval would look like "off"; a space keeps it apart, and the
    // window judges it as typed text.
    if (i != "off" && wanted.interval->empty()) wanted.interval = L" ";
  }

  CompanySession session(o["--db"]);
  CurrentInstance current(session.provider());
  // For refusals once the session is open: clears the running instance, undoes the session and
  // returns the exception for the caller to throw.
  auto refuse = [&](const std::string& why) -> usage_error {
    CRtInstance::SetInstance(nullptr);
    session.undo_user();
    return usage_error(why);
  };
  ComPtr<db::Connection> connection(&session.instance_connection());
  // Tells an id that does not exist from one that exists but is not offered, which the setter
  // refuses later. "none" has no row and skips the check.
  if (wanted.category && *wanted.category != PTX_NO_IDENT &&
      connection->Execute(L"SELECT slks_Id FROM sl_KategorieSMS WHERE slks_Id = ?", {Variant(int32_t{*wanted.category})})
          ->EndOfFile())
    throw refuse("there is no SMS category " + o["--category"]);

  ParamsSetter setter(wanted);
  HRESULT hr = S_OK;
  {
    ComPtr<IPtxItem> item = make_module_item(nimbex::CLSID_CoSMSParams, "the SMS parameters");
    hr = item->Load(session.provider(), Variant(int32_t{1}));
    if (FAILED(hr)) {
      // The reason is read first and the item released before refuse undoes the session it was
      // loaded through.
      const std::string why = failure_text("loading the SMS parameters", hr);
      item = nullptr;
      throw refuse(why);
    }
    auto view = item.query<IPtxItemView>();
    if (!view) throw std::runtime_error("the SMS parameters have no window");
    // The setter drives the windows opened while this scope lives, so OpenView runs through
    // RunDialog without a user. The block's end also releases the view and the item before any
    // undo below.
    ui::DriverScope scope(setter);
    hr = view->OpenView(nullptr, session.provider());
    // The setter's own reason comes first; the error description serves only when it has none.
    if (FAILED(hr) && setter.refusal.empty()) setter.refusal = com::take_error_description();
  }
  // Only S_OK counts as confirmed; another success code such as S_FALSE is refused too. A refusal
  // noted on the way undoes the session even if the window returned S_OK.
  if (hr != S_OK || !setter.refusal.empty()) {
    std::wstring why = setter.refusal;
    if (why.empty()) why = L"the SMS parameters window was not confirmed";
    throw refuse(one_line(why));
  }
  // Read back through the same session after the save, so the output shows what the table holds
  // and not what was asked for.
  auto rs = connection->Execute(L"SELECT * FROM sms_Params");
  std::string out;
  if (!rs->EndOfFile())
    for (LONG i = 0; i < rs->Fields()->Count(); ++i) {
      auto f = rs->Fields()->Item(i);
      out += utf8(f->Name()) + "\t" + column_text(Variant(f->Value())) + "\n";
    }
  // The recordset and the connection are released before the session closes. The text is complete
  // by then and is printed only once the close has succeeded.
  rs = nullptr;
  connection = nullptr;
  CRtInstance::SetInstance(nullptr);
  session.close();
  std::fputs(out.c_str(), stdout);
  return 0;
}

}  // namespace pavento
