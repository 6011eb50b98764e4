// A clerk at the program's windows in a real browser: a company made through
// the program's commands, `pavento ui` serving it, headless chromium on its
// page, and the steps of a path driven as a user does (real clicks and keys)
// with a screenshot of each.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/browser/browser_testing.h"
#include "tools/browser/devtools.h"
#include "tools/browser/json.h"

namespace browser {

class ClerkPage : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // pavento COMMAND... --db the company's: its output; a failure when it does not exit 0.
  std::string pv(std::vector<std::string> args);
  // pavento sql on the company: the rows after the heading, tab-separated, one a line.
  std::string sql(const std::string& query);
  // A company, its payroll month 2026-01; with people, two employees with their contracts on one template.
  void make_company(bool people = true);
  // Starts pavento ui on the company and opens its address in the browser.
  void serve();

  // Waits until the page has sent every event and rendered the latest state.
  void idle();
  // A screenshot of the page now: NN-step.png in the test's folder of screenshots.
  void shot(const std::string& step);
  // The page's state as the server last sent it.
  Json state();

  // Opens the main window's entry; the key of the window it opened (the top-most).
  int open(const std::string& entry);
  // The selector of an open window, and of a control in it.
  static std::string win(int key);
  static std::string ctl(int key, int id);
  static std::string cell(int key, int grid, int row, int col);
  // The top-most window's key; 0 when none is open.
  int top();
  // The title the page shows for a window.
  std::string title(int key);
  // Types a field's new value as a user does: selects what it holds, types, leaves it.
  void fill(const std::string& selector, const std::string& text);
  // Opens the closed menus and groups the element stands in, as a user would.
  void reveal(const std::string& selector);
  // Clicks (the element revealed first) and waits for the page to settle.
  void click(const std::string& selector, int count = 1);
  // The text of the first element the selector matches (its value for a field, its chosen
  // item for a list), a no-break space as a space.
  std::string text(const std::string& selector);
  // Chooses an item of a list by its text with the keyboard, as a user does.
  void choose(const std::string& selector, const std::string& option);
  // The row of a grid whose cell in the column shows the text; -1 when none does.
  int row_of(int key, int grid, int col, const std::string& text);
  // The message box's text, empty when none is shown.
  std::string message();

  std::filesystem::path here, db, shots;
  std::string address;  // http://127.0.0.1:PORT/?token=...
  std::string origin;   // http://127.0.0.1:PORT
  std::string token;
  std::unique_ptr<Process> server;
  std::unique_ptr<Browser> b;
  int step = 0;
  std::chrono::steady_clock::time_point started;
};

}  // namespace browser
