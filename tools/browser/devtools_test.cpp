// The DevTools client on a page of its own: values read from the page, real
// mouse and keyboard input, screenshots, the page's errors, and nothing of
// the browser left running once it is gone.
#include <signal.h>

#include <fstream>
#include <thread>

#include "tools/browser/browser_testing.h"
#include "tools/browser/devtools.h"
#include "tools/browser/json.h"

namespace browser {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(JsonText, ReadsAndWritesValues) {
  struct Case {
    const char* text;
    const char* written;  // nullptr: as read
  } cases[] = {
      {"null", nullptr},
      {"[true,false,0,-12,3.5]", nullptr},
      {" { \"a\" : [ 1 , { \"b\" : null } ] , \"c\" : \"d\" } ", "{\"a\":[1,{\"b\":null}],\"c\":\"d\"}"},
      {"1e3", "1000"},
      {"-0.25E-2", "-0.0025000000000000001"},
      {"\"q\\\"b\\\\s\\/n\\nt\\tu\\u0001\"", "\"q\\\"b\\\\s/n\\nt\\tu\\u0001\""},
      {"\"\\u017c\\u00f3\\u0142w\"", "\"żółw\""},
      {"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
      {"\"Zażółć\"", nullptr},
      {"{\"k\":{},\"l\":[]}", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Json::parse(c.text).dump(), c.written ? c.written : c.text);
  }
}

TEST(JsonText, RefusesWhatIsNotJson) {
  // Among these: a leading zero, a high surrogate without its low half, a low surrogate alone, a
  // second value after the first, and a raw newline inside a string.
  for (const char* bad : {"", "[1,]", "{\"a\" 1}", "{a:1}", "01", "1.", "-", "\"open", "\"\\x\"", "\"\\ud83d\"",
                          "\"\\ude00x\"", "[1] 2", "tru", "\"a\nb\"", "{\"a\":1,}"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Json::parse(bad), std::runtime_error);
  }
}

TEST(JsonText, ReadsMembersByKindAndName) {
  Json v = Json::parse(R"({"n": 2, "s": "x", "a": [1, 2], "o": {"t": true}})");
  EXPECT_EQ(v["n"].number(), 2);
  EXPECT_EQ(v["s"].string(), "x");
  EXPECT_EQ(v["a"][1].number(), 2);
  EXPECT_TRUE(v["o"]["t"].boolean());
  EXPECT_TRUE(v["missing"].is_null());
  // An index past the end gives null just as a missing key does, so lookups can be chained without
  // checks.
  EXPECT_TRUE(v["a"][7].is_null());
  EXPECT_TRUE(v.has("o"));
  EXPECT_FALSE(v["o"].has("n"));
  EXPECT_THROW(v["s"].number(), std::runtime_error);
  EXPECT_THROW(v["n"].string(), std::runtime_error);
  // text() writes the number as JSON but gives a string bare, without quotes.
  EXPECT_EQ(v["n"].text(), "2");
  EXPECT_EQ(v["s"].text(), "x");
}

TEST(ProgramRun, ReportsExitOutputAndMissingPrograms) {
  fs::path here = fs::current_path();
  Ran r = run({"sh", "-c", "echo out; echo err >&2; exit 3"}, here);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
  // $$ is the shell's own pid, so the shell dies by the signal and has no exit status; the code is
  // then 128 plus the signal, here 128 + 9 = 137.
  EXPECT_EQ(run({"sh", "-c", "kill -9 $$"}, here).code, 128 + SIGKILL);
  try {
    // The failure has to come from the constructor itself, not from a later exit code.
    Process p({"/nonexistent/program"}, here / "o", here / "e");
    ADD_FAILURE() << "a missing program started";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot run /nonexistent/program"), std::string::npos) << e.what();
  }
  // The sleep outlasts the limit of 100 ms fifty times over, so run() has to throw rather than
  // return a code.
  EXPECT_THROW(run({"sleep", "5"}, here, 100ms), Error);
}

TEST(ProgramRun, StopEndsTheWholeGroup) {
  fs::path here = fs::current_path();
  // A program that ignores SIGTERM, with a child of its own that would outlive it.
  Process p({"sh", "-c", "trap '' TERM; sleep 30 & echo $!; wait"}, here / "g.out", here / "g.err");
  // The shell echoes $!, the pid of its background sleep, as its first line; having it also shows
  // that the trap is already set.
  std::string child = wait_for_line(p, here / "g.out", "", 5s);
  ASSERT_FALSE(child.empty());
  pid_t group = p.pid();
  EXPECT_TRUE(p.running());
  // An ignored signal stays ignored in the programs a shell starts, so SIGTERM ends neither the
  // shell nor the sleep. The stop has to go on to SIGKILL after 100 ms, which gives 137.
  EXPECT_EQ(p.stop(100ms), 128 + SIGKILL);
  EXPECT_FALSE(p.running());
  // Signal 0 sends nothing and just asks whether the target exists; a negative pid asks about the
  // whole process group.
  EXPECT_NE(kill(-group, 0), 0);
  EXPECT_NE(kill(pid_t(std::stoi(child)), 0), 0);
}

// A page with a button, a field, a covered button and an error on demand.
const char* const page = R"(<!doctype html><meta charset="utf-8"><title>Próba</title>
<style>body{margin:0;font:14px sans-serif;background:#fff} #cover{position:absolute;left:0;top:200px;width:300px;height:60px;background:#c00}</style>
<button id="b" style="width:120px;height:40px">Kliknij</button>
<input id="f" value="stare">
<input id="g">
<div id="hidden" style="display:none">ukryty</div>
<button id="under" style="position:absolute;left:10px;top:210px">pod spodem</button><div id="cover"></div>
<script>
window.log = [];
const b = document.getElementById('b'), f = document.getElementById('f');
for (const t of ['click', 'dblclick', 'contextmenu'])
  b.addEventListener(t, e => { log.push(t + ':' + e.isTrusted + ':' + e.detail); if (t == 'contextmenu') e.preventDefault(); });
f.addEventListener('change', () => log.push('change:' + f.value));
f.addEventListener('keydown', e => log.push('key:' + e.key + (e.ctrlKey ? '+ctrl' : '') + (e.shiftKey ? '+shift' : '')));
window.later = v => new Promise(r => setTimeout(() => r(v), 50));
</script>)";

// One browser for the suite's cases, the page loaded afresh for each.
class DevtoolsPage : public ::testing::Test {
 protected:
  // Ends the browser with the suite; left to the static pointer, it would run until the test
  // program's own exit.
  static void TearDownTestSuite() { shared.reset(); }
  void SetUp() override {
    PAVENTO_NEED_CHROMIUM();
    fs::path folder = fs::current_path();
    // The temporary stream closes at the end of this statement, so the page is fully on disk
    // before navigate() loads it.
    std::ofstream(folder / "page.html") << page;
    // Started by the first case that gets here, so a case also works when run alone. What the
    // browser itself gathers, such as page errors, can carry over from one case to the next.
    if (!shared) shared = std::make_unique<Browser>(folder / "browser");
    b = shared.get();
    b->navigate("file://" + (folder / "page.html").string());
  }
  // splice(0) empties the array as it returns it, so each call gives just the events since the
  // previous one.
  Json log() { return b->evaluate("window.log.splice(0)"); }

  static std::unique_ptr<Browser> shared;
  Browser* b = nullptr;
};
std::unique_ptr<Browser> DevtoolsPage::shared;

// Covers what evaluate() does beyond plain values: a promise is awaited (later() resolves after 50
// ms), undefined arrives as null, and a throw or a rejection becomes an Error.
TEST_F(DevtoolsPage, EvaluatesValuesPromisesAndErrors) {
  struct Case {
    const char* expression;
    Json want;
  } cases[] = {
      {"document.title", "Próba"},
      {"1 + 2", 3},
      {"[innerWidth, innerHeight]", Json::Array{1280, 800}},
      {"({a: [true, null], b: 'ż'})", Json::Object{{"a", Json::Array{true, nullptr}}, {"b", "ż"}}},
      {"later('po chwili')", "po chwili"},
      {"undefined", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(b->evaluate(c.expression), c.want);
  }
  try {
    b->evaluate("(() => { throw new TypeError('zepsute'); })()");
    ADD_FAILURE() << "a throwing expression gave a value";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("TypeError: zepsute"), std::string::npos) << e.what();
  }
  EXPECT_THROW(b->evaluate("Promise.reject(new Error('odrzucone'))"), Error);
  EXPECT_FALSE(b->wait_until("window.done", 200ms));
  // The comma operator makes the expression's value 0 instead of the timer's id. The flag is set
  // 100 ms later, well inside the two seconds waited for next.
  b->evaluate("setTimeout(() => window.done = 1, 100), 0");
  EXPECT_TRUE(b->wait_until("window.done", 2s));
}

TEST_F(DevtoolsPage, ClicksAsAMouseDoes) {
  b->click("#b");
  b->click("#b", 2);
  b->right_click("#b");
  // isTrusted is true just for input the browser itself delivers, which a scripted element.click()
  // would not give. The detail is the click count: the double click starts again at 1, then gives
  // 2 and the dblclick.
  EXPECT_EQ(log(), (Json::Array{"click:true:1", "click:true:1", "click:true:2", "dblclick:true:2",
                                "contextmenu:true:0"}));
  struct Refused {
    const char* selector;
    const char* why;
  } refused[] = {{"#none", "no element"}, {"#hidden", "hidden"}, {"#under", "covered by <div id=\"cover\""}};
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.selector);
    try {
      b->click(r.selector);
      ADD_FAILURE() << "clicked";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(r.why), std::string::npos) << e.what();
    }
  }
  // The log was emptied above, so an entry here would mean that a refused click had still reached
  // the button.
  EXPECT_EQ(log(), Json::Array{});
}

TEST_F(DevtoolsPage, TypesAsAKeyboardDoes) {
  b->click("#f");
  // The second argument is a set of modifier bits: 2 shows up in the log as ctrl, and 8 below as
  // shift. Ctrl+A selects the old text, so typing replaces it.
  b->press("a", 2);
  b->type("Zażółć gęślą jaźń");
  b->press("Tab");
  EXPECT_EQ(b->evaluate("document.activeElement.id"), "g");
  Json l = log();
  ASSERT_TRUE(l.is_array());
  EXPECT_EQ(l[size_t(0)], "key:a+ctrl");
  EXPECT_EQ(l[size_t(1)], "key:Z");
  EXPECT_EQ(l.array().back(), "change:Zażółć gęślą jaźń");
  // The keydown of Tab comes first; the change event follows when the focus leaves the field.
  EXPECT_EQ(l[l.array().size() - 2], "key:Tab");
  // A triple click selects the whole line, the field's entire text. The single click further down
  // drops the selection, so that End and Backspace take off just the last letter, ń.
  b->click("#f", 3);
  b->type("Zażółć gęślą jaźń");
  b->click("#f");
  b->press("End");
  b->press("Backspace");
  b->press("Enter", 8);
  EXPECT_EQ(b->evaluate("f.value"), "Zażółć gęślą jaź");
  EXPECT_EQ(log(), (Json::Array{"key:Z", "key:a", "key:ż", "key:ó", "key:ł", "key:ć", "key: ", "key:g", "key:ę", "key:ś",
                                "key:l", "key:ą", "key: ", "key:j", "key:a", "key:ź", "key:ń", "key:End", "key:Backspace", "key:Enter+shift", "change:Zażółć gęślą jaź"}));
  EXPECT_THROW(b->press("NoSuchKey"), Error);
}

TEST_F(DevtoolsPage, ScreenshotsThePageAtItsSize) {
  fs::path png = screenshot_folder() / "01-page.png";
  b->screenshot(png);
  std::ifstream in(png, std::ios::binary);
  // 24 bytes reach exactly far enough: 8 of signature, 4 of chunk length, 4 of chunk type, then
  // width at 16 and height at 20, both big-endian.
  std::string head(24, '\0');
  in.read(head.data(), 24);
  ASSERT_EQ(head.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The casts keep bytes of 0x80 and above from being sign-extended. A width of 1280 is stored as
  // 00 00 05 00, and 5 << 8 gives 1280.
  auto be32 = [&](size_t at) {
    return (unsigned char)head[at] << 24 | (unsigned char)head[at + 1] << 16 | (unsigned char)head[at + 2] << 8 |
           (unsigned char)head[at + 3];
  };
  EXPECT_EQ(be32(16), 1280u);
  EXPECT_EQ(be32(20), 800u);
  EXPECT_GT(fs::file_size(png), 1000u);
}

TEST_F(DevtoolsPage, CollectsThePagesErrors) {
  // The browser is shared between cases, so the new errors are counted from here rather than from
  // zero.
  size_t before = b->page_errors().size();
  // The timer is set first but runs after this expression, so the console error is listed before
  // the exception.
  b->evaluate("setTimeout(() => { throw new RangeError('poza zakresem'); }), console.error('błąd', 7), 0");
  // Waits 50 ms inside the page, time for the timer above to fire and its error to be reported.
  b->evaluate("later(0)");
  ASSERT_EQ(b->page_errors().size(), before + 2);
  EXPECT_NE(b->page_errors()[before].find("błąd 7"), std::string::npos) << b->page_errors()[before];
  EXPECT_NE(b->page_errors()[before + 1].find("RangeError: poza zakresem"), std::string::npos)
      << b->page_errors()[before + 1];
  EXPECT_THROW(b->navigate("http://127.0.0.1:1/"), Error);
}

TEST(DevtoolsBrowser, LeavesNothingRunning) {
  PAVENTO_NEED_CHROMIUM();
  fs::path folder = fs::current_path() / "gone";
  // A deep temporary folder, as a build in a deep folder gives the tests: chromium's socket
  // path under it would be longer than a socket address takes.
  const char* was = getenv("TMPDIR");
  // Copied because setenv may invalidate the text getenv returned; afterwards the pointer serves
  // just to tell whether the variable was set.
  const std::string old = was ? was : "";
  // The two names add 122 characters with their slashes, more than the 108 bytes a Unix socket
  // address has for its path on Linux.
  fs::path deep = fs::current_path() / std::string(60, 't') / std::string(60, 'm');
  fs::create_directories(deep);
  setenv("TMPDIR", deep.c_str(), 1);
  pid_t group;
  {
    Browser b(folder);
    b.navigate("data:text/html,<p>x</p>");
    EXPECT_EQ(b.evaluate("document.body.textContent"), "x");
    group = b.process_group();
    // Needed before the probes: with 0, kill would ask about the test's own group, which exists.
    ASSERT_GT(group, 0);
    EXPECT_EQ(kill(-group, 0), 0);
    EXPECT_TRUE(fs::exists(folder / "profile" / "DevToolsActivePort"));
  }
  // The block's end has destroyed the browser, so the same probe that succeeded inside must now
  // fail, and the profile folder must be gone.
  EXPECT_NE(kill(-group, 0), 0) << "a process of the browser runs on";
  EXPECT_FALSE(fs::exists(folder / "profile"));
  // The environment belongs to the whole process, so later tests would otherwise inherit the deep
  // folder.
  if (was) setenv("TMPDIR", old.c_str(), 1);
  else unsetenv("TMPDIR");
}

}  // namespace
}  // namespace browser
