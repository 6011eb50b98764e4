/*
 * Drives the program's web page in a headless browser for the tests built on this fixture. SetUp
 * fixes the paths and starts the browser, make_company fills the database through the command
 * line, and serve starts the server and opens its page; the page helpers work only after that.
 * Actions find elements by their data attributes, send real clicks and keys and then call idle, so
 * the next read sees a settled page. Reads go through scripts evaluated in the page, while sql
 * looks at the database itself.
 */
#include "tools/browser/clerk_page.h"

#include <fstream>
#include <sstream>

namespace browser {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void ClerkPage::SetUp() {
  // Skipping or failing here returns from SetUp at once and leaves b empty, which is why TearDown
  // tests it.
  PAVENTO_NEED_CHROMIUM();
  here = fs::current_path();
  db = here / "firma.db";
  shots = screenshot_folder();
  started = std::chrono::steady_clock::now();
  // The browser starts while the company is made.
  b = std::make_unique<Browser>(Browser::Started{}, here / "browser");
}

// GoogleTest calls this even after a skipped or failed SetUp, so b and server may both be empty. A
// failed test gets a last picture, but only once a server was started; an error while taking it is
// dropped so that the processes are still ended.
void ClerkPage::TearDown() {
  if (b && server && HasFailure()) {
    try {
      shot("failed");
    } catch (const std::exception&) {
    }
  }
  // The browser ends before the server, so no open page is left calling a server that is stopping.
  b.reset();
  if (server) server->stop(3000ms);
  server.reset();
}

std::string ClerkPage::pv(std::vector<std::string> args) {
  std::vector<std::string> argv{PAVENTO_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  // --db after the command's words
  size_t at = 1;
  // Counts the leading arguments made of lower-case letters and dashes as command words. "employee
  // add --name X" becomes "employee add --db FILE --name X", and in "sql SELECT ..." the capitals
  // of the query stop the count after "sql". A plain lower-case value placed right after the
  // command would be taken for a word too.
  while (at < argv.size() && !argv[at].empty() &&
         argv[at].find_first_not_of("abcdefghijklmnopqrstuvwxyz-") == std::string::npos && argv[at][0] != '-')
    ++at;
  argv.insert(argv.begin() + long(at), {"--db", db.string()});
  Ran r = run(argv, here / "runs");
  std::string line;
  for (const std::string& a : args) line += " " + a;
  EXPECT_EQ(r.code, 0) << "pavento" << line << "\n" << r.out << r.err;
  return r.out;
}

// Drops the heading line and the trailing line breaks, so a query for a single value gives just
// that value. Output without a row gives an empty string.
std::string ClerkPage::sql(const std::string& query) {
  std::string out = pv({"sql", query});
  size_t nl = out.find('\n');
  out = nl == std::string::npos ? std::string() : out.substr(nl + 1);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Contracts refer to employees 1 and 2 and template 1, the ids these commands rely on getting in a
// new database, so the order of the calls matters.
void ClerkPage::make_company(bool people) {
  pv({"init"});
  pv({"company", "set", "--name", "Firma Sp. z o.o.", "--street", "Rynek 1", "--postcode", "31-001", "--town", "Kraków",
      "--account", "61109010140000071219812874", "--payroll-month", "2026-01"});
  if (!people) return;
  pv({"employee", "add", "--name", "Anna Nowak", "--born", "1990-04-12", "--woman", "--street", "Polna 1", "--postcode",
      "00-001", "--town", "Warszawa", "--account", "27114020040000300201355387", "--phone", "600100200"});
  pv({"employee", "add", "--name", "Jan Kowalski", "--born", "1985-05-10", "--account", "20102055581111123456789012",
      "--phone", "600100300"});
  pv({"template", "add", "--name", "Etatowi"});
  pv({"contract", "add", "--employee", "1", "--from", "2025-01-01", "--salary", "6500.00", "--template", "1",
      "--transfer", "100"});
  pv({"contract", "add", "--employee", "2", "--from", "2025-01-01", "--salary", "4806.00", "--template", "1",
      "--transfer", "100"});
}

void ClerkPage::serve() {
  // Port 0 lets the system pick a free port; the address the program prints is the only place to
  // learn it.
  server = std::make_unique<Process>(
      std::vector<std::string>{PAVENTO_PROGRAM, "ui", "--db", db.string(), "--port", "0"}, here / "ui.out",
      here / "ui.err");
  // Joins the browser that SetUp started; it has to come before the first navigate or evaluate.
  b->connect();
  std::string line = wait_for_line(*server, here / "ui.out", "http://127.0.0.1:", 10s);
  if (line.empty()) {
    std::ifstream err(here / "ui.err");
    std::stringstream s;
    s << err.rdbuf();
    FAIL() << "pavento ui printed no address: " << s.str();
  }
  size_t at = line.find("http://127.0.0.1:");
  // The address runs to the next blank or tab, or to the end of the line when there is none.
  address = line.substr(at, line.find_first_of(" \t", at) - at);
  // Searching from position 7 skips the scheme with its two slashes, so the slash found is the one
  // after the port.
  origin = address.substr(0, address.find('/', 7));
  // Takes everything after "token=" (6 characters), so the token must be the last part of the
  // address.
  token = address.substr(address.find("token=") + 6);
  b->navigate(address);
  ASSERT_TRUE(b->wait_until("window.pavento && document.body.dataset.seq > 0", 10s)) << "the page shows no state";
  idle();
}

void ClerkPage::idle() {
  // Settled, or what the page shows when it does not settle within the time.
  Json r = b->evaluate(
      "Promise.race([window.pavento.idle().then(() => 'idle'), new Promise(r => setTimeout(() => r("
      "'the page did not settle: seq ' + document.body.dataset.seq + ', error ' +"
      " (document.querySelector('#error') || {}).textContent + ', state ' +"
      " JSON.stringify(window.pavento.state()).slice(0, 400)), 6000))])");
  // The race yields either "idle" or, after 6 seconds, a text describing what the page shows.
  // Throwing that text ends the test there instead of letting it act on a page still changing.
  if (r != Json("idle")) throw Error(r.text());
}

// The counter goes up before it is used, so the first picture of a test is "01-main-window.png"
// for the name "main-window". The name becomes part of a file name and must not contain a slash.
void ClerkPage::shot(const std::string& name) {
  char n[8];
  std::snprintf(n, sizeof n, "%02d-", ++step);
  b->screenshot(shots / (n + name + ".png"));
  // The step's time in the test's log.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "step %s%s at %lld ms\n", n, name.c_str(), static_cast<long long>(ms));
}

Json ClerkPage::state() { return b->evaluate("window.pavento.state()"); }

std::string ClerkPage::win(int key) { return "div.window[data-window=\"" + std::to_string(key) + "\"]"; }

// Control ids repeat between windows (OK is 1 in several dialogs), so a control is always looked
// up inside its window.
std::string ClerkPage::ctl(int key, int id) { return win(key) + " [data-ctl=\"" + std::to_string(id) + "\"]"; }

std::string ClerkPage::cell(int key, int grid, int row, int col) {
  return win(key) + " table[data-ctl=\"" + std::to_string(grid) + "\"] tr[data-row=\"" + std::to_string(row) +
         "\"] td[data-col=\"" + std::to_string(col) + "\"]";
}

// The last window in document order is taken as the top-most. Since 0 stands for no window, it
// cannot serve as a window's key.
int ClerkPage::top() {
  Json k = b->evaluate(
      "(() => { const w = document.querySelectorAll('div.window[data-window]');"
      " return w.length ? Number(w[w.length - 1].dataset.window) : 0; })()");
  return int(k.number());
}

// Recognises a new window by a changed top key. When nothing opened, the failure quotes the
// message box and the page's error text, and the old key is returned.
int ClerkPage::open(const std::string& entry) {
  int before = top();
  click("[data-open=" + js_string(entry) + "]");
  int now = top();
  EXPECT_NE(now, before) << entry << " opened no window: " << message() << text("#error");
  return now;
}

std::string ClerkPage::title(int key) { return text(win(key) + " .title"); }

void ClerkPage::fill(const std::string& selector, const std::string& value) {
  // A triple click selects what the field holds (Ctrl+A goes to the window, as its accelerator).
  b->click(selector, 3);
  // Typing nothing would leave the selected text in place, so an empty value needs the key press.
  if (value.empty()) b->press("Delete");
  // Each key waited for as a person's pace lets the page answer it (the page sends and redraws the
  // field as it is typed).
  for (const std::string& c : characters(value)) {
    b->type(c);
    idle();
  }
  // Leaving the field makes the page take the value, for example to recalculate a net amount, so
  // callers can read results right after fill.
  b->press("Tab");
  idle();
}

// Walks up from the element and numbers the heads of the closed DETAILS around it, then clicks
// them by number, since an inner head can be clicked only after the outer group is open. A
// selector that matches nothing gives no heads. The marks are removed at the end so that a later
// call does not find old ones.
void ClerkPage::reveal(const std::string& selector) {
  // The closed groups and submenus around it, outermost first, opened by their heads.
  int n = int(b->evaluate("(() => { const e = document.querySelector(" + js_string(selector) +
                          "); const heads = []; for (let d = e && e.parentElement; d; d = d.parentElement)"
                          " if (d.tagName == 'DETAILS' && !d.open) heads.unshift(d.querySelector(':scope > summary'));"
                          " heads.forEach((h, i) => h.dataset.reveal = i); return heads.length; })()")
                  .number());
  for (int i = 0; i < n; ++i) b->click("[data-reveal=\"" + std::to_string(i) + "\"]");
  b->evaluate("document.querySelectorAll('[data-reveal]').forEach(h => delete h.dataset.reveal)");
}

// Reveals first, which fill and choose do not: their elements must already be in sight.
void ClerkPage::click(const std::string& selector, int count) {
  reveal(selector);
  b->click(selector, count);
  idle();
}

// A missing element reads as an empty string, the same as an empty field. Buttons also have a
// value property, so they are sent to their text instead. Replacing no-break spaces lets amounts
// be compared as "4 761,05" with an ordinary space.
std::string ClerkPage::text(const std::string& selector) {
  return b
      ->evaluate("(() => { const e = document.querySelector(" + js_string(selector) +
                 "); if (!e) return '';"
                 " if (e.tagName == 'SELECT') return e.selectedIndex < 0 ? '' : e.options[e.selectedIndex].textContent;"
                 " const t = 'value' in e && e.tagName != 'BUTTON' ? e.value : e.textContent.trim();"
                 " return t.replace(/\\u00a0/g, ' '); })()")
      .text();
}

void ClerkPage::choose(const std::string& selector, const std::string& option) {
  // The list takes the focus and the keyboard steps through it, as a user's arrows do.
  b->click(selector);
  // Closes the list that the click opened; the arrow keys then change the choice directly.
  b->press("Escape");
  idle();
  const std::string focus = "document.querySelector(" + js_string(selector) + ").focus()";
  // Checks before each step, so an item already chosen needs no key. It only moves down and looks
  // at no more than 50 items, counting the current one; the focus is set again each time because
  // the page may have redrawn the list.
  for (int tries = 0; tries < 50; ++tries) {
    if (text(selector) == option) return;
    b->evaluate(focus);
    b->press("ArrowDown");
    idle();
  }
  ADD_FAILURE() << selector << " offers no " << option;
}

// Compares the whole cell text exactly, without the trimming and space replacement that text does.
// The first match wins. The result is a data-row number for cell and may point to another row once
// the grid is sorted.
int ClerkPage::row_of(int key, int grid, int col, const std::string& cell_text) {
  Json r = b->evaluate("(() => { for (const td of document.querySelectorAll(" +
                       js_string(win(key) + " table[data-ctl=\"" + std::to_string(grid) + "\"] td[data-col=\"" +
                                 std::to_string(col) + "\"]") +
                       ")) if (td.textContent == " + js_string(cell_text) +
                       ") return Number(td.closest('tr').dataset.row); return -1; })()");
  return int(r.number());
}

std::string ClerkPage::message() { return text("#overlay .messagebox .text"); }

}  // namespace browser
