// A clerk's paths through the program's windows in headless chromium, on a
// company made through the program's commands and served by pavento ui:
// each suite one path, each step a screenshot.
#include <algorithm>
#include <fstream>

#include "tools/browser/clerk_page.h"

namespace browser {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Requests that lack the session's token, or come from elsewhere, are refused and change nothing.
using RefusedRequests = ClerkPage;
TEST_F(RefusedRequests, WithoutTheTokenOrFromElsewhereNothingChanges) {
  make_company(false);
  serve();
  shot("main-window");
  const std::string clerk = "clerk=" + state()["clerk"].text();
  const Json seq = state()["seq"];
  const std::string port = origin.substr(origin.rfind(':') + 1);
  const std::string open = R"({"do":"open","window":"0","name":"Pavento.Wyplaty.1"})";
  struct Case {
    const char* what;
    std::string method, target, body;
    std::vector<std::pair<std::string, std::string>> headers;
  } cases[] = {
      {"the page without the token", "GET", "/", "", {}},
      {"the page with another token", "GET", "/?token=" + std::string(1, token[0] == '0' ? '1' : '0') + token.substr(1), "", {}},
      {"an asset without the token", "GET", "/assets/page.js", "", {}},
      {"the state without the token", "GET", "/state?" + clerk, "", {}},
      {"an event without the token", "POST", "/event?" + clerk, open, {}},
      {"an event with a token cut short", "POST", "/event?" + clerk + "&token=" + token.substr(0, 8), open, {}},
      {"a new clerk without the token", "POST", "/clerk", "", {}},
      {"the clerk's end without the token", "POST", "/end?" + clerk, "", {}},
      {"an event from another origin", "POST", "/event?" + clerk + "&token=" + token, open,
       {{"Origin", "http://example.com"}}},
      {"an event naming another host", "POST", "/event?" + clerk + "&token=" + token, open,
       {{"Host", "example.com:" + port}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpReply r = http_request(c.method, origin + c.target, c.body, c.headers);
    EXPECT_EQ(r.status, 403) << r.body;
  }
  // Nothing was opened, ended or made: the page's state is the one before, its windows none.
  idle();
  EXPECT_EQ(state()["seq"], seq);
  EXPECT_EQ(top(), 0);
  EXPECT_EQ(b->evaluate("document.querySelectorAll('div.window').length"), Json(0));
  // The same event with the token opens the window.
  HttpReply ok = http_request("POST", origin + "/event?" + clerk + "&token=" + token, open);
  EXPECT_EQ(ok.status, 200) << ok.body;
  ASSERT_TRUE(b->wait_until("document.querySelector('div.window')", 5s));
  idle();
  shot("opened-with-the-token");
  EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
}

// The faults of a window's layout as the user sees it: visible controls (frames aside: blank
// statics, group boxes, tab controls, pages) that overlap or stand out of the window's width.
// Returns {checked, faults}.
constexpr const char* kLayoutFaults = R"JS(((key) => {
  const win = document.querySelector('div.window[data-window="' + key + '"]');
  const body = win.querySelector(':scope > .body');
  const frame = ['group', 'tab', 'page', 'dialog', 'window'];
  const name = (e) => e.dataset.ctl + ' ' + e.dataset.kind + ' "' + (e.value || e.textContent).trim().slice(0, 24) + '"';
  const boxes = [...body.querySelectorAll('[data-ctl]')]
    .filter((e) => e.getClientRects().length && !frame.includes(e.dataset.kind) &&
      !(e.dataset.kind === 'static' && !e.textContent.trim()))
    .map((e) => ({ name: name(e), r: (e.closest('label') || e).getBoundingClientRect() }));
  const faults = [];
  const out = body.getBoundingClientRect();
  boxes.forEach((a, i) => {
    if (a.r.left < out.left - 1 || a.r.right > out.left + body.scrollWidth + 1) faults.push(a.name + ' out of the window');
    boxes.slice(i + 1).forEach((b) => {
      if (a.r.left < b.r.right - 1 && b.r.left < a.r.right - 1 && a.r.top < b.r.bottom - 1 && b.r.top < a.r.bottom - 1)
        faults.push(a.name + ' overlaps ' + b.name);
    });
  });
  return { checked: boxes.length, faults: faults };
}))JS";

// How far a placed window's controls stand from their rects: per window and page, the fit of
// pixels to dialog units (x = a + u * left, y = b + v * top) over its visible controls.
// Returns {checked, units: [[u, v]...], faults}: a control more than 2 px from its fitted place.
constexpr const char* kPlacementFaults = R"JS(((key) => {
  const w = window.pavento.state().windows.find((x) => String(x.window) === String(key));
  const win = document.querySelector('div.window[data-window="' + key + '"]');
  const out = { checked: 0, units: [], faults: [] };
  const fit = (pts) => {
    const n = pts.length, mx = pts.reduce((s, p) => s + p[0], 0) / n, my = pts.reduce((s, p) => s + p[1], 0) / n;
    const sxx = pts.reduce((s, p) => s + (p[0] - mx) ** 2, 0), sxy = pts.reduce((s, p) => s + (p[0] - mx) * (p[1] - my), 0);
    const u = sxx ? sxy / sxx : 0;
    return { u: u, at: (l) => my + u * (l - mx) };
  };
  const walk = (controls, box) => {
    const wraps = [...box.children], pts = [];
    controls.forEach((c, i) => {
      const wrap = wraps[i];
      if (!c.visible || !wrap || !wrap.getClientRects().length) return;
      const e = wrap.querySelector('[data-ctl]');
      if (c.kind === 'page' || c.kind === 'dialog') walk(c.controls || [], e);
      if (c.kind === 'page' || c.kind === 'dialog' || !c.rect) return;
      const r = (e.closest('label') || e).getBoundingClientRect();
      pts.push({ name: c.ctl + ' ' + c.kind + ' "' + c.text + '"', l: c.rect[0], t: c.rect[1], x: r.left, y: r.top });
    });
    if (pts.length < 2) return;
    const fx = fit(pts.map((p) => [p.l, p.x])), fy = fit(pts.map((p) => [p.t, p.y]));
    out.units.push([fx.u, fy.u]);
    pts.forEach((p) => {
      out.checked++;
      if (Math.abs(p.x - fx.at(p.l)) > 2 || Math.abs(p.y - fy.at(p.t)) > 2)
        out.faults.push(p.name + ' at ' + Math.round(p.x) + ',' + Math.round(p.y) + ' not at its rect ' + p.l + ',' + p.t);
    });
  };
  walk(w.controls || [], win.querySelector(':scope > .body'));
  return out;
}))JS";

// A window's visible controls, none over another nor out of the window's width.
void expect_no_overlap(Browser& b, int key) {
  Json r = b.evaluate(std::string(kLayoutFaults) + "(" + std::to_string(key) + ")");
  EXPECT_GE(r["checked"].number(), 5) << r.dump();
  EXPECT_EQ(r["faults"], Json(Json::Array{})) << r.dump();
}

// A placed window's controls at their rects, one scale for the window and its pages, more than
// a pixel a unit.
void expect_placed(Browser& b, int key) {
  EXPECT_EQ(b.evaluate("document.querySelector('div.window[data-window=\"" + std::to_string(key) + "\"]').dataset.layout"),
            Json("placed"));
  Json r = b.evaluate(std::string(kPlacementFaults) + "(" + std::to_string(key) + ")");
  EXPECT_GE(r["checked"].number(), 8) << r.dump();
  EXPECT_EQ(r["faults"], Json(Json::Array{})) << r.dump();
  for (const Json& u : r["units"].array()) {
    EXPECT_NEAR(u[0].number(), r["units"][0][0].number(), 0.05) << r.dump();
    EXPECT_NEAR(u[1].number(), r["units"][0][1].number(), 0.05) << r.dump();
    EXPECT_GT(u[0].number(), 1) << r.dump();
    EXPECT_GT(u[1].number(), 1) << r.dump();
  }
}

constexpr const char* kPayouts = "Pavento.Wyplaty.1";
// The payouts window's grid and its commands.
constexpr int kPayoutGrid = 59648, kEmployeeColumn = 6, kNetColumn = 8;
constexpr int kApproveList = 16697, kListsOfTheMonth = 13321;
// The payout window: its gross components, the net it pays out, the value dialog of a component.
constexpr int kGrossGrid = 2027, kPaysOut = 2018, kBigGross = 2019, kChangeComponent = 13328, kComponentValue = 2136;
constexpr int kOk = 1, kFinish = 12325;

// The payouts window of a month, a payout opened from it, a component's value changed there and the net after it, saved.
using PayoutPath = ClerkPage;
TEST_F(PayoutPath, AComponentChangedChangesTheNetAndIsSaved) {
  make_company();
  pv({"payroll", "generate", "--month", "2026-01"});
  serve();
  EXPECT_EQ(text("header#main .company"), "Firma Sp. z o.o.");
  EXPECT_EQ(text("header#main .period"), "Styczeń 2026");
  shot("main-window");
  int list = open(kPayouts);
  EXPECT_EQ(title(list), "Wypłaty");
  const int anna = row_of(list, kPayoutGrid, kEmployeeColumn, "Anna Nowak");
  ASSERT_GE(anna, 0);
  EXPECT_GE(row_of(list, kPayoutGrid, kEmployeeColumn, "Jan Kowalski"), 0);
  EXPECT_EQ(text(cell(list, kPayoutGrid, anna, kNetColumn)), "4 761,05");
  shot("payouts-window");

  click(cell(list, kPayoutGrid, anna, kEmployeeColumn), 2);
  int payout = top();
  ASSERT_NE(payout, list) << "the payout opened no window";
  EXPECT_EQ(title(payout), "Wypłata");
  EXPECT_EQ(text(ctl(payout, 2264)), "Nowak Anna (U/1)");
  EXPECT_EQ(text(ctl(payout, kPaysOut)), "4761,05");
  shot("payout-editor");

  // The base salary changed through its row's context menu, as a user would.
  b->right_click(cell(payout, kGrossGrid, 0, 0));
  idle();
  shot("component-menu");
  click("#overlay .popup [data-cmd=\"" + std::to_string(kChangeComponent) + "\"]");
  int value = top();
  ASSERT_NE(value, payout) << "no value dialog";
  EXPECT_EQ(title(value), "Wynagrodzenie zasadnicze");
  // It stands below the editor's title, which stays in sight.
  EXPECT_EQ(b->evaluate("(() => { const t = document.querySelector(" + js_string(win(payout) + " > .bar") +
                        ").getBoundingClientRect(), v = document.querySelector(" + js_string(win(value)) +
                        ").getBoundingClientRect(); return v.top >= t.bottom && v.left > t.left; })()"),
            Json(true));
  EXPECT_EQ(text(ctl(value, kComponentValue)), "6500,00");
  fill(ctl(value, kComponentValue), "7000");
  shot("component-value");
  click(ctl(value, kOk));
  EXPECT_EQ(top(), payout);
  EXPECT_EQ(text(ctl(payout, kBigGross)), "7000,00");
  EXPECT_EQ(text(ctl(payout, kPaysOut)), "5101,67");
  EXPECT_EQ(text(cell(payout, kGrossGrid, 0, 2)), "7 000,00");
  shot("net-changed");
  // Nothing is stored before OK.
  const std::string payout_of_anna =
      "SELECT wyp_PracownikOtrzymuje FROM plb_Wyplata JOIN plb_Umowa ON up_Id = wyp_IdUmowy WHERE up_IdPracownika = 1";
  EXPECT_EQ(sql(payout_of_anna), "4761.0500");

  click(ctl(payout, kOk));
  EXPECT_EQ(top(), list);
  EXPECT_EQ(sql(payout_of_anna), "5101.6700");
  EXPECT_EQ(text(cell(list, kPayoutGrid, anna, kNetColumn)), "5 101,67");
  shot("saved");
  EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
}

// A month's list approved from the payouts window's menu, the list chosen in its dialog.
using ApprovalPath = ClerkPage;
TEST_F(ApprovalPath, TheChosenListIsApproved) {
  make_company();
  pv({"payroll", "generate", "--month", "2026-01"});
  serve();
  int list = open(kPayouts);
  click(win(list) + " [data-cmd=\"" + std::to_string(kApproveList) + "\"]");
  int pick = top();
  ASSERT_NE(pick, list) << "no dialog of the list to approve";
  EXPECT_EQ(title(pick), "Zatwierdź listę płac - wybór listy płac");
  choose(ctl(pick, 2015), "Lista płac za styczeń 2026 (LP/1/01/2026)");
  shot("list-to-approve");
  EXPECT_EQ(sql("SELECT lp_Zatwierdzona FROM plb_ListaPlac"), "0");
  click(ctl(pick, kOk));
  EXPECT_EQ(top(), list);
  EXPECT_EQ(sql("SELECT lp_Zatwierdzona FROM plb_ListaPlac"), "1");
  // The payouts window is told of the change and shows its payouts approved.
  const int anna = row_of(list, kPayoutGrid, kEmployeeColumn, "Anna Nowak");
  ASSERT_GE(anna, 0);
  EXPECT_EQ(text(cell(list, kPayoutGrid, anna, 0)), "zatwierdzona");
  shot("approved");
  EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
}

// The generation wizard run for the month from the payouts window: the month's lists of the marked templates.
using WizardPath = ClerkPage;
TEST_F(WizardPath, FinishGeneratesTheMonthsList) {
  make_company();
  serve();
  int list = open(kPayouts);
  click(win(list) + " [data-cmd=\"" + std::to_string(kListsOfTheMonth) + "\"]");
  int wizard = top();
  ASSERT_NE(wizard, list) << "no wizard";
  EXPECT_EQ(b->evaluate("document.querySelector('" + win(wizard) + "').dataset.kind"), "wizard");
  EXPECT_EQ(title(wizard), "Generator wypłat");
  EXPECT_EQ(text(ctl(wizard, 2045)), "styczeń 2026");
  EXPECT_EQ(text(cell(wizard, 2027, 0, 1)), "Etatowi");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM plb_ListaPlac"), "0");
  shot("wizard");
  click(ctl(wizard, kFinish));
  ASSERT_EQ(message(), "") << "the wizard refused";
  shot("after-finish");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM plb_ListaPlac"), "1");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM plb_Wyplata"), "2");
  // The payouts window is told of the new list and shows its payouts.
  EXPECT_EQ(top(), list);
  EXPECT_GE(row_of(list, kPayoutGrid, kEmployeeColumn, "Anna Nowak"), 0);
  EXPECT_GE(row_of(list, kPayoutGrid, kEmployeeColumn, "Jan Kowalski"), 0);
  EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
}

// The payouts window sorted by a click on the employee's column head, then the other way round; the current
// payout stays current, and the window opened again keeps the clerk's sort.
using SortPath = ClerkPage;
TEST_F(SortPath, TheEmployeeHeadSortsByNameBothWaysAndTheWindowKeepsIt) {
  make_company();
  pv({"employee", "add", "--name", "Bożena Zielińska", "--born", "1992-03-03", "--woman", "--account",
      "10105000997603123456789123"});
  pv({"contract", "add", "--employee", "3", "--from", "2025-01-01", "--salary", "5200.00", "--template", "1",
      "--transfer", "100"});
  pv({"payroll", "generate", "--month", "2026-01"});
  serve();
  int list = open(kPayouts);
  auto head = [&] {
    return win(list) + " table[data-ctl=\"" + std::to_string(kPayoutGrid) + "\"] th[data-col=\"" +
           std::to_string(kEmployeeColumn) + "\"]";
  };
  // The employees' names in the rows' order, and the head's mark of the sort.
  auto names = [&] {
    return b->evaluate("[...document.querySelectorAll(" +
                       js_string(win(list) + " table[data-ctl=\"" + std::to_string(kPayoutGrid) + "\"] td[data-col=\"" +
                                 std::to_string(kEmployeeColumn) + "\"]") +
                       ")].map(td => td.textContent).join('|')")
        .text();
  };
  auto mark = [&] {
    return b->evaluate("(() => { const th = document.querySelector(" + js_string(head()) +
                       "); return th ? (th.dataset.sort || '') + ' ' + th.textContent : 'no head'; })()")
        .text();
  };
  ASSERT_EQ(text(head()), "Pracownik");
  EXPECT_EQ(mark(), " Pracownik");
  const int jan = row_of(list, kPayoutGrid, kEmployeeColumn, "Jan Kowalski");
  ASSERT_GE(jan, 0);
  click(cell(list, kPayoutGrid, jan, kEmployeeColumn));
  shot("payouts-unsorted");

  click(head());
  EXPECT_EQ(names(), "Anna Nowak|Bożena Zielińska|Jan Kowalski");
  EXPECT_EQ(mark(), "asc Pracownik ▲");
  EXPECT_EQ(text(win(list) + " tr.current td[data-col=\"" + std::to_string(kEmployeeColumn) + "\"]"), "Jan Kowalski");
  shot("sorted-by-employee");

  click(head());
  EXPECT_EQ(names(), "Jan Kowalski|Bożena Zielińska|Anna Nowak");
  EXPECT_EQ(mark(), "desc Pracownik ▼");
  EXPECT_EQ(text(win(list) + " tr.current td[data-col=\"" + std::to_string(kEmployeeColumn) + "\"]"), "Jan Kowalski");
  // The other columns still show their payouts' amounts.
  EXPECT_EQ(text(cell(list, kPayoutGrid, 2, kNetColumn)), "4 761,05");
  shot("sorted-back");

  // Closed and opened again: the clerk's sort stays.
  click(win(list) + " [data-close]");
  EXPECT_EQ(top(), 0);
  list = open(kPayouts);
  EXPECT_EQ(names(), "Jan Kowalski|Bożena Zielińska|Anna Nowak");
  EXPECT_EQ(mark(), "desc Pracownik ▼");
  shot("opened-again");
  EXPECT_EQ(text("#error"), "");
  EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
}

// A Vedor parameter changed in its dialog: an empty value refused at its field, the new one stored on OK.
using VedorParameterPath = ClerkPage;
TEST_F(VedorParameterPath, TheAgeLimitIsRefusedEmptyAndStored) {
  make_company(false);
  serve();
  constexpr int kWomensAgeLimit = 16812;
  int dlg = open("Vedor.ParametrySkladkiZus.1#1");
  EXPECT_EQ(b->evaluate("document.querySelector('" + win(dlg) + "').dataset.modal"), "1");
  EXPECT_EQ(text(ctl(dlg, kWomensAgeLimit)), "55");
  shot("contributions-dialog");
  fill(ctl(dlg, kWomensAgeLimit), "");
  click(ctl(dlg, kOk));
  EXPECT_EQ(top(), dlg) << "the dialog closed with an empty age limit";
  shot("empty-refused");
  EXPECT_EQ(sql("SELECT gp_LimitWiekuFPFGSPKobiet FROM plb_Parametr WHERE gp_Id = 1"), "55");
  fill(ctl(dlg, kWomensAgeLimit), "57");
  click(ctl(dlg, kOk));
  EXPECT_EQ(top(), 0);
  EXPECT_EQ(sql("SELECT gp_LimitWiekuFPFGSPKobiet FROM plb_Parametr WHERE gp_Id = 1"), "57");
  shot("stored");
  EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
}

// A contractor's bill opened from the bills window and its amount typed: the net follows, OK stores both.
using BillPath = ClerkPage;
TEST_F(BillPath, TheTypedAmountIsCalculatedAndStored) {
  make_company();
  pv({"civil-contract", "add", "--employee", "1", "--kind", "mandate", "--from", "2026-01-01", "--to", "2026-12-31"});
  pv({"bill", "add", "--contract", "1", "--date", "2026-01-31", "--amount", "3000.00"});
  serve();
  constexpr int kBillGrid = 59648, kBillAmount = 2236, kBillPaysOut = 2018;
  int list = open("Dazirizedaror.Rachunki.1");
  EXPECT_EQ(title(list), "Rachunki");
  const int bill = row_of(list, kBillGrid, 1, "Nowak Anna");
  ASSERT_GE(bill, 0);
  EXPECT_EQ(text(cell(list, kBillGrid, bill, 4)), "3 000,00");
  shot("bills-window");
  click(cell(list, kBillGrid, bill, 1), 2);
  int dlg = top();
  ASSERT_NE(dlg, list) << "the bill opened no window";
  EXPECT_EQ(title(dlg), "Rachunek");
  EXPECT_EQ(text(ctl(dlg, kBillAmount)), "3000,00");
  EXPECT_EQ(text(ctl(dlg, kBillPaysOut)), "2166,60");
  shot("bill");
  fill(ctl(dlg, kBillAmount), "4000");
  // Left, the amount is calculated at once: its net and its gross in the summary.
  EXPECT_EQ(text(ctl(dlg, kBillPaysOut)), "2889,14");
  EXPECT_EQ(text(ctl(dlg, 2019)), "4000,00");
  shot("amount-typed");
  EXPECT_EQ(sql("SELECT ru_KwotaRachunku FROM plb_RachunekDoUmowyCP"), "3000.0000");
  click(ctl(dlg, kOk));
  EXPECT_EQ(top(), list);
  EXPECT_EQ(sql("SELECT ru_KwotaRachunku, ru_PracownikOtrzymuje FROM plb_RachunekDoUmowyCP"), "4000.0000\t2889.1400");
  EXPECT_EQ(text(cell(list, kBillGrid, bill, 4)), "4 000,00");
  shot("saved");
  EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
}

// A text message written in the SMS editor to an employee and handed over with "Wyślij": the
// program's send round delivers it to the SMS gateway stand-in on the loopback.
class SmsPath : public ClerkPage {
 protected:
  // The installation's SMS keys and namespace in the settings store (key N: 32 bytes from N, in hexadecimal).
  static void sms_settings() {
    auto key = [](int from) {
      std::string hex;
      char b[3];
      for (int i = from; i < from + 32; ++i) {
        std::snprintf(b, sizeof b, "%02x", i);
        hex += b;
      }
      return hex;
    };
    const char* home = std::getenv("PAVENTO_HOME");
    ASSERT_TRUE(home && *home);
    fs::create_directories(home);
    const fs::path file = fs::path(home) / "machine.settings";
    const bool fresh = !fs::exists(file) || fs::file_size(file) == 0;
    std::ofstream out(file, std::ios::app);
    if (fresh) out << "pavento-settings 1\n";
    // the signing key's name: sha256 of the namespace "urn:test:sms"
    out << "key \"SOFTWARE\" \"Nimbex\" \"Keys\"\nvalue \"ClientAccountStore\" binary " << key(16)
        << "\nvalue \"ExchangeDataStore\" binary " << key(64) << "\n"
        << "key \"SOFTWARE\" \"Nimbex\" \"SMS\"\nvalue \"Namespace\" string \"urn:test:sms\"\n"
        << "key \"SOFTWARE\" \"Nimbex\" \"SigningKeys\"\n"
        << "value \"20f13539616ae88a7f9019d498cb89adeb26c3fc92b99f64ae730594a92e95d4\" binary " << key(48) << "\n";
  }
  void TearDown() override {
    ClerkPage::TearDown();
    if (gateway) gateway->stop(3000ms);
  }
  std::unique_ptr<Process> gateway;
};

TEST_F(SmsPath, AMessageWrittenInTheEditorReachesTheGateway) {
  make_company();
  sms_settings();
  std::ofstream(here / "account.xml") << R"(<Account balance="100000"><Tariff name="STANDARD"/></Account>)";
  gateway = std::make_unique<Process>(std::vector<std::string>{PAVENTO_PROGRAM, "sms-gateway", "--dir",
                                                               (here / "gw").string(), "--account",
                                                               (here / "account.xml").string(), "--port", "0"},
                                      here / "gw.out", here / "gw.err");
  std::string line = wait_for_line(*gateway, here / "gw.out", "sms-gateway http://127.0.0.1:", 10s);
  ASSERT_FALSE(line.empty()) << "the gateway printed no address";
  pv({"sms", "connect", "--gateway", line.substr(line.find("http://"))});
  serve();
  constexpr int kNewMessage = 13312;
  int drafts = open("Nimbex.CoSMSDraftsSvc.1");
  EXPECT_EQ(title(drafts), "SMS - wiadomości robocze");
  click(win(drafts) + " [data-cmd=\"" + std::to_string(kNewMessage) + "\"]");
  int editor = top();
  ASSERT_NE(editor, drafts) << "no SMS editor";
  EXPECT_EQ(title(editor), "Wiadomość SMS");
  constexpr int kKind = 6104, kRecipient = 3041, kPhone = 228, kText = 3009, kCounter = 3047, kSend = 3;
  choose(ctl(editor, kKind), "Pracownik");
  fill(ctl(editor, kRecipient), "Nowak");
  EXPECT_EQ(text(ctl(editor, kRecipient)), "Nowak Anna");
  EXPECT_EQ(text(ctl(editor, kPhone)), "600100200");
  fill(ctl(editor, kText), "Wyplata za styczen jest na koncie.");
  EXPECT_EQ(text(ctl(editor, kCounter)), "34/160 [1/6]");
  shot("sms-editor");
  // Its controls at their template's places.
  expect_placed(*b, editor);
  expect_no_overlap(*b, editor);
  click(ctl(editor, kSend));
  ASSERT_EQ(message(), "");
  EXPECT_EQ(top(), drafts);
  EXPECT_EQ(sql("SELECT smsm_CurrentStatus, smsm_ClientPhoneNo, smsm_Content FROM sms_Messages"),
            "2\t600100200\tWyplata za styczen jest na koncie.");
  // The outbox window shows it waiting; its "Wyślij teraz" (the title link) hands the chosen message to the gateway.
  click(win(drafts) + " [data-close]");
  constexpr int kSendNow = 16576;
  int outbox = open("Nimbex.CoSMSOutboxSvc.1");
  const int row = row_of(outbox, 59648, 1, "Anna Nowak");
  ASSERT_GE(row, 0) << "the outbox does not show the message";
  EXPECT_EQ(text(cell(outbox, 59648, row, 2)), "Oczekuje na wysyłkę");
  click(cell(outbox, 59648, row, 1));
  shot("outbox");
  click(win(outbox) + " a[data-ctl=\"" + std::to_string(kSendNow) + "\"]");
  for (int i = 0; i < 3 && !message().empty(); ++i) {
    shot("send-now-answer");
    click("#overlay .messagebox [data-answer=\"1\"]");
  }
  shot("sent");
  std::ifstream state(here / "gw" / "state.xml");
  std::string gw((std::istreambuf_iterator<char>(state)), {});
  EXPECT_NE(gw.find("600100200"), std::string::npos) << gw;
  EXPECT_NE(gw.find("Wyplata za styczen jest na koncie."), std::string::npos) << gw;
  EXPECT_EQ(sql("SELECT smsm_CurrentStatus FROM sms_Messages"), "3");
  EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
}

// The layout of a window's controls, as a clerk sees them (a suite a company).
class DialogLayout : public ClerkPage {
 protected:
  std::string layout(int key) { return b->evaluate("document.querySelector('" + win(key) + "').dataset.layout").text(); }
  struct Box {
    double left, top, right, bottom;
    double middle() const { return (top + bottom) / 2; }
  };
  Box box(const std::string& expression) {
    Json r = b->evaluate("(() => { const e = " + expression +
                         "; if (!e) return null; const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })()");
    if (!r.is_array()) {
      ADD_FAILURE() << "no element " << expression;
      return {};
    }
    return {r[0].number(), r[1].number(), r[2].number(), r[3].number()};
  }
  Box control(int key, int id) { return box("document.querySelector(" + js_string(ctl(key, id)) + ")"); }
  // The visible label of a window whose text is the text.
  Box label(int key, const std::string& text) {
    return box("[...document.querySelectorAll(" + js_string(win(key) + " [data-kind=static]") +
               ")].find((e) => e.getClientRects().length && e.textContent.trim() === " + js_string(text) + ")");
  }
};

// A dialog without places: its labels and fields in rows, the page under its tabs, the closing
// buttons in a footer at the bottom right; a long parameters window likewise.
using FormLayout = DialogLayout;
TEST_F(FormLayout, ThePayoutEditorAndAParametersWindowAreInRows) {
  make_company();
  pv({"payroll", "generate", "--month", "2026-01"});
  serve();
  int list = open(kPayouts);
  const int anna = row_of(list, kPayoutGrid, kEmployeeColumn, "Anna Nowak");
  ASSERT_GE(anna, 0);
  click(cell(list, kPayoutGrid, anna, kEmployeeColumn), 2);
  int payout = top();
  ASSERT_NE(payout, list) << "the payout opened no window";
  shot("payout-editor");
  EXPECT_EQ(layout(payout), "form");
  // Each label on its field's row, left of it: in the header, on the page, in the summary.
  const std::pair<const char*, int> rows[] = {{"Zatrudnienie:", 2264}, {"Miesiąc:", 2045},
                                              {"Kwota zwolniona z podatku (do 26 lat):", 2020},
                                              {"= Pracownik otrzymuje:", kPaysOut}, {"Obciążenie pracodawcy:", 2215}};
  for (const auto& [text, id] : rows) {
    SCOPED_TRACE(text);
    const Box l = label(payout, text), f = control(payout, id);
    EXPECT_NEAR(l.middle(), f.middle(), 4);
    EXPECT_LE(l.right, f.left);
  }
  // The page under the tab control; OK, Anuluj, Pomoc in one row below both, at the right.
  const Box tabs = control(payout, 12320), grid = control(payout, kGrossGrid);
  const Box page = box("document.querySelector(" + js_string(win(payout) + " .tabpage:not(.hidden)") + ")");
  const Box body = box("document.querySelector(" + js_string(win(payout) + " > .body") + ")");
  EXPECT_LE(tabs.bottom, page.top + 1);
  EXPECT_LE(page.top, grid.top);
  const Box ok = control(payout, kOk), cancel = control(payout, 2), help = control(payout, 57670);
  for (const Box& b : {ok, cancel, help}) {
    EXPECT_GE(b.top, page.bottom);
    EXPECT_GE(b.top, control(payout, 2215).bottom) << "a button above the last field";
    EXPECT_NEAR(b.middle(), ok.middle(), 1);
  }
  EXPECT_LT(ok.right, cancel.left);
  EXPECT_LT(cancel.right, help.left);
  EXPECT_GT(help.right, body.right - 30) << "the buttons are not at the right";
  expect_no_overlap(*b, payout);
  click(win(payout) + " [data-cancel]");
  ASSERT_EQ(top(), list);
  click(win(list) + " [data-close]");

  // A long parameters window in rows too, none over another.
  int zus = open("Vedor.ParametrySkladkiZus.1#1");
  shot("contributions-dialog");
  EXPECT_EQ(layout(zus), "form");
  for (const auto& [text, id] : {std::pair<const char*, int>{"Emerytalne:", 16746}, {"Płaca minimalna:", 16765},
                                 {"Dzień przekazania składek ZUS:", 2213}}) {
    SCOPED_TRACE(text);
    const Box l = label(zus, text), f = control(zus, id);
    EXPECT_NEAR(l.middle(), f.middle(), 4);
    EXPECT_LE(l.right, f.left);
  }
  expect_no_overlap(*b, zus);
  EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
}

// Dialogs whose templates place their controls, opened with "Dodaj" of their list windows: each
// control at its place relative to the others, as its rect says, none over another; the pay-set
// template's pages inside its tab control, under its tabs.
using PlacedLayout = DialogLayout;
TEST_F(PlacedLayout, TemplatesShowTheirControlsAtTheirPlaces) {
  make_company(false);
  serve();
  struct Case {
    const char* list;
    const char* title;
    int label, field;  // a label and the field to its right
    std::vector<int> tabs;  // the tabs to visit
    int add;                // an add button beside a combo box, drawn as a plus; 0 none
  } cases[] = {
      {"Pavento.SzablonyLP.1", "Definicja listy płac", 2192, 2043, {}, 2128},
      {"Pavento.ZestawyPlacowe.1", "Definicja zestawu płacowego", 2128, 2028, {1, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    int list = open(c.list);
    click(win(list) + " a[data-ctl=\"13312\"]");
    int dlg = top();
    ASSERT_NE(dlg, list) << "Dodaj opened no window";
    EXPECT_EQ(title(dlg), c.title);
    if (c.add) {
      EXPECT_EQ(text(ctl(dlg, c.add)), "+");
      EXPECT_EQ(b->evaluate("document.querySelector(" + js_string(ctl(dlg, c.add)) + ").title").text(), "Dodaj");
    }
    const Box l = control(dlg, c.label), f = control(dlg, c.field);
    EXPECT_LT(l.right, f.left);
    EXPECT_NEAR(l.middle(), f.middle(), 6);
    auto placed = [&](const std::string& step) {
      shot(step);
      expect_placed(*b, dlg);
      expect_no_overlap(*b, dlg);
    };
    placed(std::string(c.list) + "-added");
    for (int tab : c.tabs) {
      click(ctl(dlg, 12320) + " button[data-index=\"" + std::to_string(tab) + "\"]");
      placed(std::string(c.list) + "-tab-" + std::to_string(tab));
      // The page shown inside the tab control, under its tabs.
      const Box tabs = control(dlg, 12320);
      const Box strip = box("document.querySelector(" + js_string(ctl(dlg, 12320) + " button") + ")");
      const Box page = box("document.querySelector(" + js_string(win(dlg) + " .tabpage:not(.hidden)") + ")");
      EXPECT_GE(page.top, strip.bottom);
      EXPECT_GE(page.left, tabs.left);
      EXPECT_LE(page.right, tabs.right);
      EXPECT_LE(page.bottom, tabs.bottom);
    }
    click(win(dlg) + " [data-cancel]");
    ASSERT_EQ(message(), "");
    EXPECT_EQ(top(), list);
    click(win(list) + " [data-close]");
  }
  EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
}

// Every list service and parameter entry the main window offers opens its window in the page,
// its title read from the page: the table is what the program registers, the entries of the
// page's menu are exactly the table's. A message box an entry shows first is answered with its
// default button; the window is then closed by its close box (a modal one as Cancel).
using Titles = std::vector<std::pair<std::string, std::string>>;
class RegisteredWindows : public ClerkPage {
 protected:
  enum Kind { kLists, kModuleParameters, kHostParameters };
  // Opens each entry of the menu of the kind: a parameter entry's name has a '#', the host's
  // windows are named by the host's classes ("Pavento.Host...", or a class id).
  Titles open_each(Kind kind) {
    make_company(false);
    serve();
    Titles seen;
    Json entries = b->evaluate("[...document.querySelectorAll('header#main [data-open]')].map(e => e.dataset.open)");
    for (const Json& e : entries.array()) {
      const std::string& name = e.string();
      const bool host = name[0] == '{' || name.rfind("Pavento.Host", 0) == 0;
      const Kind of = name.find('#') == std::string::npos ? kLists : host ? kHostParameters : kModuleParameters;
      if (of != kind) continue;
      SCOPED_TRACE(name);
      click("[data-open=" + js_string(name) + "]");
      std::string box;
      for (int i = 0; i < 3 && !message().empty(); ++i) {
        const std::string m = message();
        box += " [" + m.substr(0, m.find_first_of("\r\n")) + "]";
        click("#overlay .messagebox [data-answer=" +
              js_string(b->evaluate("String(window.pavento.state().messageBox.default)").text()) + "]");
      }
      const int key = top();
      seen.emplace_back(name, key ? title(key) + box : "(no window)" + box);
      if (!key) continue;
      if (seen.size() % 6 == 1) {
        std::string step = name;
        for (char& c : step)
          if (!isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
        shot(step);
      }
      const bool modal = b->evaluate("document.querySelector('" + win(key) + "').dataset.modal") == Json("1");
      click(win(key) + (modal ? " [data-cancel]" : " [data-close]"));
      EXPECT_EQ(top(), 0) << "the window stayed open";
      EXPECT_EQ(message(), "") << "closing asked";
    }
    EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
    // The menu's order is its groups'; what is offered is compared.
    std::sort(seen.begin(), seen.end());
    return seen;
  }
  static Titles sorted(Titles t) {
    std::sort(t.begin(), t.end());
    return t;
  }
};

// Two suites, each a test of its own within the time limit.
using RegisteredLists = RegisteredWindows;
using RegisteredParameters = RegisteredWindows;
using RegisteredHostParameters = RegisteredWindows;

TEST_F(RegisteredLists, EachOpensItsWindow) {
  const Titles want = {
      {"Dazirizedaror.KartyKosztowWynagrodzen.1", "Karty kosztów wynagrodzeń"},
      {"Dazirizedaror.Rachunki.1", "Rachunki"},
      {"Pavento.SkladnikiPlacowe.1", "Składniki płacowe"},
      {"Pavento.SzablonyLP.1", "Szablony list płac"},
      {"Pavento.ZestawyPlacowe.1", "Szablony zestawów płacowych"},
      {"Pavento.Wyplaty.1", "Wypłaty"},
      {"Nimbex.CoSMSOutboxSvc.1", "SMS - skrzynka nadawcza [Brak podłączonego Konta Brontel.]"},
      {"Nimbex.CoSMSTemplatesSvc.1", "SMS - szablony wiadomości"},
      {"Nimbex.CoSMSDraftsSvc.1", "SMS - wiadomości robocze [Brak podłączonego Konta Brontel.]"},
      {"Nimbex.CoSMSSentSvc.1", "SMS - wiadomości wysłane [Brak podłączonego Konta Brontel.]"},
      {"Nimbex.CoReceivedSvc.1", "Synchronizacja oddział-centrala - dane przychodzące [Brak ważnej sesji umożliwiającej "
                                 "komunikację i przekazywanie dokumentów między centralą a oddziałem.]"},
      {"Nimbex.CoSendSvc.1", "Synchronizacja oddział-centrala - dane wychodzące [Brak ważnej sesji umożliwiającej "
                             "komunikację i przekazywanie dokumentów między centralą a oddziałem.]"},
      {"Lomeo.RachunkiDoUmow.1", "Rachunki do umów cywilnoprawnych"},
      {"Lomeo.UmowyCywilnoPrawne.1", "Umowy cywilnoprawne"},
      {"Lomeo.UmowyOPrace.1", "Umowy o pracę"},
      {"Lomeo.Wyplaty.1", "Wypłaty"},
  };
  EXPECT_EQ(open_each(kLists), sorted(want));
}

TEST_F(RegisteredParameters, EachOpensItsWindow) {
  const Titles want = {
      {"Pavento.Parametry.1#1", "Parametry Pavento"},
      {"Pavento.ParametryCzasuPracy.1#1", "Parametry czasu pracy"},
      {"Pavento.ParametryNaliczaniaWyplat.1#1", "Parametry naliczania wynagrodzeń"},
      {"Vedor.ParametryPodatekDochodowy.1#1", "Podatki i koszty"},
      {"Pavento.SkryptyParametry.1#1", "Parametry skryptów składników płacowych"},
      {"Pavento.ParametryStalePlacowe.1#1", "Stałe płacowe"},
      {"Vedor.ParametrySkladkiZus.1#1", "Parametry ubezpieczeń i funduszy ZUS"},
      {"Nimbex.ClientAccountParams.1#1", "Konto Brontel [Brak podłączonego Konta Brontel.]"},
      {"Nimbex.SMSParams.1#1", "Wiadomości SMS [Brak podłączonego Konta Brontel.]"},
      {"Nimbex.SyncParams.1#1", "Synchronizacja on-line"},
      {"Vedor.ParametryPPK.1#1", "Pracownicze Plany Kapitałowe"},
      {"Pavento.DaneWdrozeniowe.1#Show", "Dane wdrożeniowe"},
      {"Vedor.DaneWdrozeniowe.1#Show", "Dane wdrożeniowe"},
      {"Vedor.ParametryPodatekDochodowy.1#0", "Podatki i koszty"},
      {"Vedor.ParametryUmowyCP.1#1", "Parametry umów cywilnoprawnych"},
      {"Vedor.ParametryUmowyOPrace.1#1", "Parametry umów o pracę"},
  };
  EXPECT_EQ(open_each(kModuleParameters), sorted(want));
}

TEST_F(RegisteredHostParameters, EachOpensItsWindow) {
  // The host's two stand-ins of the contract parameter windows have none of their own.
  const Titles want = {
      {"Pavento.HostParametryUmowCP.1#1", "(no window)"},
      {"Pavento.HostParametryUmowOPrace.1#1", "(no window)"},
      {"{26DE5043-4284-43D7-A846-36E0858B49E6}#1053", "Formaty numeracji"},
      {"{F0E26E7F-2D3D-4710-885A-755658EFDD2F}#1053", "Formaty numeracji"},
      {"Pavento.HostDictionaryObject.1#1003", "Kategorie"},
      {"{26DE5043-4284-43D7-A846-36E0858B49E6}#1003", "Kategorie"},
      {"{26DE5043-4284-43D7-A846-36E0858B49E6}#1051", "Treści dokumentów"},
      {"{26DE5043-4284-43D7-A846-36E0858B49E6}#1094", "Kategorie SMS [Brak podłączonego Konta Brontel.]"},
      {"{FD63F49B-5356-428F-A371-BD90B1999B70}#1003", "Kategorie"},
      {"{0BE1F7FF-65B0-4A54-B78C-7394BA4272E2}#1038", "Treści rachunków"},
      {"{E4EE112D-DE31-4EF0-920B-9F03CDBE5400}#1036", "Treści umów cywilnoprawnych"},
      {"{899C1A32-54F5-41A8-A404-6A97E0EDB1C8}#1037", "Treści umów o pracę"},
      {"Pavento.HostWzorzecSkladnika.1#1029", "Wzorce składników płacowych"},
  };
  EXPECT_EQ(open_each(kHostParameters), sorted(want));
}


// An employee's unpaid-leave periods reached from the extended payroll's implementation data:
// the employee's opening balances, their "Inne" page, the periods window. A period added there,
// its "Od" column shown as a time through the column window, the time typed into the cell in
// place (a refused text said and the cell kept), and the windows' OK store it.
using LeavePeriodTimePath = ClerkPage;
TEST_F(LeavePeriodTimePath, ATimeTypedIntoTheCellIsStoredWithTheOpeningBalances) {
  make_company();
  serve();
  // The implementation-data window, its grid, links and the employee's window with its pages.
  constexpr int kDataGrid = 2027, kEdit = 2256, kPages = 12320, kOtherPage = 3, kLeaveLink = 1008, kLeaveDays = 2460;
  // The periods window, the period dialog and the column window.
  constexpr int kAdd = 1007, kPeriods = 2027, kCount = 2459, kFrom = 2031, kTo = 2032, kColumns = 32905,
                kColumn = 2601, kShownAs = 2602;
  const int data = open("Pavento.DaneWdrozeniowe.1#Show");
  EXPECT_EQ(title(data), "Dane wdrożeniowe");
  const int anna = row_of(data, kDataGrid, 0, "Nowak Anna");
  ASSERT_GE(anna, 0) << "the implementation data shows no Anna Nowak";
  click(cell(data, kDataGrid, anna, 0));
  shot("implementation-data");
  click(ctl(data, kEdit));
  const int bo = top();
  ASSERT_NE(bo, data) << "Popraw opened no window: " << message() << text("#error");
  EXPECT_EQ(title(bo), "Dane wdrożeniowe - Nowak Anna");
  // Its closing buttons, which stand before the tab control, in the footer.
  EXPECT_EQ(b->evaluate("document.querySelectorAll(" + js_string(win(bo) + " .footer [data-ctl]") +
                        ").length + ':' + [...document.querySelectorAll(" + js_string(win(bo) + " .footer [data-ctl]") +
                        ")].map((e) => e.dataset.ctl).join(',')")
                .text(),
            "3:1,2,57670");
  click(ctl(bo, kPages) + " button[data-index=\"" + std::to_string(kOtherPage) + "\"]");
  EXPECT_EQ(text(ctl(bo, kPages) + " button.active"), "Inne");
  EXPECT_EQ(text(ctl(bo, kLeaveDays)), "(0 dni)");
  shot("other-page");

  click(ctl(bo, kLeaveLink));
  const int leave = top();
  ASSERT_NE(leave, bo) << "the periods button opened no window: " << message() << text("#error");
  EXPECT_EQ(title(leave), "Okresy urlopów bezpłatnych");
  click(ctl(leave, kAdd));
  const int period = top();
  ASSERT_NE(period, leave) << "Dodaj opened no period dialog";
  fill(ctl(period, kFrom), "2024-03-10");
  fill(ctl(period, kTo), "2024-03-20");
  shot("period");
  click(ctl(period, kOk));
  ASSERT_EQ(top(), leave) << message() << text("#error");
  EXPECT_EQ(text(cell(leave, kPeriods, 0, 0)), "2024-03-10");
  EXPECT_EQ(text(cell(leave, kPeriods, 0, 1)), "2024-03-20");
  EXPECT_EQ(text(ctl(leave, kCount)), "Liczba dni urlopu: 11");
  // A date shows no cell editor.
  EXPECT_EQ(b->evaluate("document.querySelector('" + win(leave) + " table[data-editable]') === null"), Json(true));
  shot("period-added");

  // The grid's context menu, its column window: "Od" shown as a time.
  b->right_click(cell(leave, kPeriods, 0, 0));
  idle();
  shot("context-menu");
  click("#overlay .popup [data-cmd=\"" + std::to_string(kColumns) + "\"]");
  const int cfg = top();
  ASSERT_NE(cfg, leave) << "the context menu opened no column window";
  EXPECT_EQ(title(cfg), "Dostosuj kolumny");
  choose(ctl(cfg, kColumn), "Od");
  choose(ctl(cfg, kShownAs), "Czas (gg:mm)");
  shot("column-window");
  click(ctl(cfg, kOk));
  ASSERT_EQ(top(), leave) << message() << text("#error");
  EXPECT_EQ(text(cell(leave, kPeriods, 0, 0)), "00:00");
  EXPECT_EQ(sql("SELECT vwck_Section, vwck_IdKolumny, vwck_Klasa FROM vwcg_Kolumna"),
            "Pavento.DaneWdrozenioweUrlopyBezplatne\t3\tCBroGXTimeStatic");
  EXPECT_EQ(b->evaluate("document.querySelector('" + win(leave) + " table[data-editable]') !== null"), Json(true));
  EXPECT_EQ(b->evaluate("document.querySelector('" + cell(leave, kPeriods, 0, 1) + "').classList.contains('readonly')"),
            Json(true));
  shot("time-cell");

  // The cell typed into in place as a user does: a click opens its editor, the text is typed, Enter.
  const std::string from = cell(leave, kPeriods, 0, 0), editor = from + " input.cell-edit";
  auto type_into_cell = [&](const std::string& typed, const std::string& step) {
    click(from);
    ASSERT_EQ(b->evaluate("document.activeElement === document.querySelector('" + editor + "')"), Json(true))
        << "the cell opened no editor";
    b->click(editor, 3);
    b->type(typed);
    shot(step);
    b->press("Enter");
    idle();
  };
  type_into_cell("14:45", "typing-in-the-cell");
  EXPECT_EQ(message(), "");
  EXPECT_EQ(text(from), "14:45");
  EXPECT_EQ(text(cell(leave, kPeriods, 0, 1)), "2024-03-20");
  // The window is told at once: the first day, begun at 14:45, no longer counts whole.
  EXPECT_EQ(text(ctl(leave, kCount)), "Liczba dni urlopu: 10");
  shot("time-typed");
  type_into_cell("14.45", "typing-a-refused-text");
  EXPECT_NE(message().find("gg:mm"), std::string::npos) << message();
  shot("time-refused");
  click("#overlay .messagebox [data-answer=\"1\"]");
  EXPECT_EQ(message(), "");
  EXPECT_EQ(text(from), "14:45");
  EXPECT_EQ(b->evaluate("document.querySelector('" + editor + "') === null"), Json(true));
  shot("refusal-answered");

  // Nothing is stored before the opening balances are saved.
  click(ctl(leave, kOk));
  ASSERT_EQ(top(), bo) << message() << text("#error");
  EXPECT_EQ(text(ctl(bo, kLeaveDays)), "(10 dni)");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM pr_OkresyUrlopowBezplatnych"), "0");
  shot("periods-kept");
  click(ctl(bo, kOk));
  ASSERT_EQ(message(), "");
  EXPECT_EQ(top(), data) << text("#error");
  EXPECT_EQ(sql("SELECT oub_DataOd, oub_DataDo FROM pr_OkresyUrlopowBezplatnych JOIN pr_BO ON pbo_Id = oub_IdBO "
                "JOIN pr_Pracownik ON pr_Id = pbo_IdPracownika WHERE pr_Nazwisko = 'Nowak'"),
            "2024-03-10 14:45:00\t2024-03-20 00:00:00");
  shot("saved");

  // Opened again, the period shows its stored time in the chosen cell.
  click(cell(data, kDataGrid, row_of(data, kDataGrid, 0, "Nowak Anna"), 0));
  click(ctl(data, kEdit));
  const int again = top();
  ASSERT_NE(again, data) << "Popraw opened no window: " << message() << text("#error");
  click(ctl(again, kPages) + " button[data-index=\"" + std::to_string(kOtherPage) + "\"]");
  EXPECT_EQ(text(ctl(again, kLeaveDays)), "(10 dni)");
  click(ctl(again, kLeaveLink));
  const int shown = top();
  ASSERT_NE(shown, again) << "the periods button opened no window";
  EXPECT_EQ(text(cell(shown, kPeriods, 0, 0)), "14:45");
  EXPECT_EQ(text(cell(shown, kPeriods, 0, 1)), "2024-03-20");
  shot("opened-again");
  EXPECT_EQ(text("#error"), "");
  EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
}

// The basic payroll's implementation data opens an employee's opening balances in the page.
using VedorOpeningBalancesPath = ClerkPage;
TEST_F(VedorOpeningBalancesPath, PoprawOpensTheEmployeesOpeningBalances) {
  make_company();
  serve();
  constexpr int kDataGrid = 16738, kEdit = 16582;
  const int data = open("Vedor.DaneWdrozeniowe.1#Show");
  EXPECT_EQ(title(data), "Dane wdrożeniowe");
  const int anna = row_of(data, kDataGrid, 0, "Nowak Anna");
  ASSERT_GE(anna, 0) << "the implementation data shows no Anna Nowak";
  click(cell(data, kDataGrid, anna, 0));
  click(ctl(data, kEdit));
  const int bo = top();
  ASSERT_NE(bo, data) << "Popraw opened no window: " << message() << text("#error");
  EXPECT_EQ(title(bo), "Dane wdrożeniowe pracownika - Nowak Anna");
  shot("opening-balances");
  EXPECT_EQ(text("#error"), "");
  EXPECT_TRUE(b->page_errors().empty()) << b->page_errors()[0];
}

}  // namespace
}  // namespace browser
