#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/com/api.h"
#include "platform/com/datetime.h"
#include "platform/ui/flex.h"
#include "platform/ui/ui.h"
#include "platform/ui/web/json.h"
#include "platform/ui/web/server.h"
#include "platform/ui/web/state.h"

using namespace ui;
namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr UINT IDC_NAME = 1001;
constexpr UINT IDC_KIND = 1002;
constexpr UINT IDC_GRID = 1003;
constexpr UINT ID_OPEN_ROW = 40001;
constexpr UINT ID_DELETE_ROW = 40002;
constexpr UINT ID_COPY_ROW = 40003;

// What the windows of the test office did, for the checks.
struct Record {
  std::mutex mutex;
  std::vector<std::wstring> saved;
  int cancelled = 0;
  int listClosed = 0;
};

// An editor with a required field: OK refuses while the name is empty.
class NameDlg : public CDialog {
 public:
  explicit NameDlg(Record& record) : CDialog(Template()), record_(record) {}
  static DialogTemplate Template() {
    DialogTemplate t;
    t.caption = L"Pracownik – edycja";
    t.rect = RECT{0, 0, 300, 120};
    t.controls = {{Kind::Static, IDC_STATIC, L"Nazwisko:", 0, RECT{10, 10, 80, 30}},
                  {Kind::Edit, IDC_NAME, L"", 0, RECT{90, 10, 290, 30}},
                  {Kind::ComboBox, IDC_KIND, L"", CBS_DROPDOWNLIST, RECT{90, 40, 290, 60}},
                  {Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON, RECT{130, 90, 200, 110}},
                  {Kind::Button, IDCANCEL, L"Anuluj", 0, RECT{210, 90, 280, 110}}};
    return t;
  }
  BOOL OnInitDialog() override {
    // The name grows with the window; the buttons keep to its lower right corner.
    layout_.Add(IDC_NAME, kFlexGrowX);
    layout_.Add(IDOK, kFlexMoveX | kFlexMoveY);
    layout_.Add(IDCANCEL, kFlexMoveX | kFlexMoveY);
    layout_.Capture(*this);
    auto* kind = GetDlgItemAs<CComboBox>(IDC_KIND);
    kind->AddString(L"Umowa o pracę");
    kind->AddString(L"Zlecenie");
    kind->SetCurSel(0);
    return TRUE;
  }
  void OnOK() override {
    const std::wstring name = GetDlgItemText(IDC_NAME);
    if (name.empty()) {
      GetDlgItem(IDC_NAME)->ShowBalloon(L"Informacja", L"Pole wymagane", IconKind::Warning);
      MessageBox(L"Pole \"Nazwisko\" jest wymagane.", L"Informacja", MB_OK | MB_ICONWARNING);
      return;
    }
    {
      std::lock_guard lock(record_.mutex);
      record_.saved.push_back(name + L"/" + GetDlgItemText(IDC_KIND));
    }
    CDialog::OnOK();
  }
  void OnCancel() override {
    {
      std::lock_guard lock(record_.mutex);
      ++record_.cancelled;
    }
    CDialog::OnCancel();
  }

 private:
  Record& record_;
  FlexLayout layout_;
};

// A grid whose name cells take what is typed, but an empty text (refused
// to the driver) or one with a digit (refused in a message box).
class EditGrid : public CGridCtrl {
 public:
  bool EditsCells() const override { return true; }
  bool CellTakesText(int, int col) const override { return col == 0; }
  std::wstring UserEditCell(int row, int col, std::wstring_view text) override {
    if (text.empty()) return L"the cell needs a value";
    if (row >= GetRowCount() || col != 0) return L"no such cell";
    if (text.find_first_of(L"0123456789") != std::wstring_view::npos) {
      ShowMessageBox(this, L"Nazwisko nie może zawierać cyfr.", L"Pracownicy", MB_OK | MB_ICONEXCLAMATION);
      return {};
    }
    SetValue(row, col, com::Variant(std::wstring(text)));
    return {};
  }
};

// A grid that sorts its rows by the first column's text, ascending then descending; the other columns it refuses.
class SortGrid : public CGridCtrl {
 public:
  std::wstring UserSortColumn(int col) override {
    if (col != 0) return CGridCtrl::UserSortColumn(col);
    ascending_ = !(sorted_ && ascending_);
    sorted_ = true;
    std::vector<std::vector<com::Variant>> rows;
    for (int r = 0; r < GetRowCount(); ++r) rows.push_back({GetCellValue(r, 0), GetCellValue(r, 1)});
    std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      return ascending_ ? a[0].to_wstring() < b[0].to_wstring() : a[0].to_wstring() > b[0].to_wstring();
    });
    for (int r = 0; r < GetRowCount(); ++r)
      for (int c = 0; c < 2; ++c) SetValue(r, c, rows[r][c]);
    return {};
  }
  bool SortsColumns() const override { return true; }
  bool GetSortColumn(int* col, bool* ascending) const override {
    if (!sorted_) return false;
    *col = 0;
    *ascending = ascending_;
    return true;
  }

 private:
  bool sorted_ = false, ascending_ = true;
};

// A list window of payroll lists in a grid that sorts.
class SortedListWnd : public CWnd {
 public:
  SortedListWnd() {
    Create(nullptr, 0, L"Listy płac");
    auto& grid = AddControl<SortGrid>(IDC_GRID);
    grid.InsertColumn(L"Numer");
    grid.InsertColumn(L"Miesiąc");
    for (auto [number, month] : {std::pair{L"LP/2", L"Luty"}, std::pair{L"LP/1", L"Styczeń"}, std::pair{L"LP/3", L"Marzec"}}) {
      const int r = grid.InsertRow();
      grid.SetValue(r, 0, com::Variant(number));
      grid.SetValue(r, 1, com::Variant(month));
    }
  }
};

// A list window: a grid of employees; its menu command opens the editor of the current row.
class ListWnd : public CWnd {
 public:
  explicit ListWnd(Record& record) : record_(record) {
    Create(nullptr, 0, L"Pracownicy");
    auto& grid = AddControl<EditGrid>(IDC_GRID);
    grid.InsertColumn(L"Nazwisko");
    grid.InsertColumn(L"Płaca");
    for (auto [name, pay] : {std::pair{L"Nowak Anna", 650000000LL}, std::pair{L"Żółć Łucja", 12345700LL}}) {
      const int r = grid.InsertRow();
      grid.SetValue(r, 0, com::Variant(name));
      CY cy;
      cy.int64 = pay;
      grid.SetValue(r, 1, com::Variant(cy));
    }
    menu_.CreateMenu();
    CMenu popup;
    popup.CreatePopupMenu();
    popup.AppendMenu(MF_STRING, ID_OPEN_ROW, L"&Otwórz");
    menu_.AppendMenu(MF_POPUP, std::move(popup), L"&Pracownik");
    SetMenu(&menu_);
    MapCommand(ID_OPEN_ROW, [this] {
      NameDlg dlg(record_);
      dlg.DoModal();
    });
    // The grid's context menu: delete the current row; copying is not offered.
    grid.MapMessage(WM_CONTEXTMENU, [this](WPARAM, LPARAM) -> LRESULT {
      CMenu menu;
      menu.CreatePopupMenu();
      menu.AppendMenu(MF_STRING, ID_DELETE_ROW, L"&Usuń");
      menu.AppendMenu(MF_STRING | MF_GRAYED, ID_COPY_ROW, L"&Kopiuj");
      menu.TrackPopupMenu(0, 0, 0, this);
      return 0;
    });
    MapCommand(ID_DELETE_ROW, [this] {
      auto* grid = GetDlgItemAs<CGridCtrl>(IDC_GRID);
      grid->DeleteRow(grid->GetCurrentRow());
    });
  }

 private:
  Record& record_;
  CMenu menu_;
};

class TestOffice : public web::Office {
 public:
  explicit TestOffice(Record& record) : record_(record) {}
  std::wstring Company() const override { return L"Firma Łąka Sp. z o.o."; }
  std::wstring Period() const override { return L"Styczeń 2026"; }
  std::vector<web::Entry> Entries() const override {
    return {{"Test.Pracownicy", L"Pracownicy", L"Kadry"},
            {"Test.Pracownik", L"Nowy pracownik", L"Kadry"},
            {"Test.Liczenie", L"Przelicz wypłaty", L"Płace"},
            {"Test.Listy", L"Listy płac", L"Płace"}};
  }
  std::optional<Opened> Open(const std::string& name) override {
    if (name == "Test.Pracownicy") {
      lists_.push_back(std::make_unique<ListWnd>(record_));
      return Opened{lists_.back().get(), L"Pracownicy"};
    }
    if (name == "Test.Listy") {
      sorted_.push_back(std::make_unique<SortedListWnd>());
      return Opened{sorted_.back().get(), L"Listy płac"};
    }
    if (name == "Test.Liczenie") {
      // A long work: its progress shown, a question half way.
      CProgressWnd progress;
      progress.Create(nullptr, L"Przeliczanie wypłat");
      progress.SetRange(0, 4);
      progress.SetText(L"Nowak Anna");
      progress.SetPos(2);
      AfxMessageBox(L"Przeliczyć także zatwierdzone?", MB_YESNO | MB_ICONQUESTION);
      progress.SetPos(4);
      progress.DestroyWindow();
      return std::nullopt;
    }
    NameDlg dlg(record_);
    dlg.DoModal();
    return std::nullopt;
  }
  void Close(CWnd* window) override {
    for (auto it = sorted_.begin(); it != sorted_.end(); ++it)
      if (it->get() == window) {
        (*it)->DestroyWindow();
        sorted_.erase(it);
        return;
      }
    for (auto it = lists_.begin(); it != lists_.end(); ++it)
      if (it->get() == window) {
        (*it)->DestroyWindow();
        lists_.erase(it);
        std::lock_guard lock(record_.mutex);
        ++record_.listClosed;
        return;
      }
  }

 private:
  Record& record_;
  std::vector<std::unique_ptr<ListWnd>> lists_;
  std::vector<std::unique_ptr<SortedListWnd>> sorted_;
};

// The server on a port the system picks, served by a thread of its own.
struct Served {
  explicit Served(Record& record, std::filesystem::path help = {})
      : server(web::ServerOptions{0, [&record] { return std::make_unique<TestOffice>(record); }, std::move(help)}),
        thread([this] { server.Run(); }) {}
  ~Served() {
    server.Stop();
    thread.join();
  }
  web::Server server;
  std::thread thread;
};

struct Answer {
  int status = 0;
  std::string body;
};

Answer Request(unsigned short port, http::verb verb, const std::string& target, const std::string& body = {},
               const std::string& host = {}, const std::string& origin = {}) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  http::request<http::string_body> req(verb, target, 11);
  req.set(http::field::host, host.empty() ? "127.0.0.1:" + std::to_string(port) : host);
  if (!origin.empty()) req.set(http::field::origin, origin);
  req.body() = body;
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res);
  return {static_cast<int>(res.result_int()), res.body()};
}

// A clerk over HTTP: its events and states.
struct HttpClerk {
  HttpClerk(Served& s) : port(s.server.Port()), token(s.server.Token()) {
    Answer made = Request(port, http::verb::post, "/clerk?token=" + token);
    EXPECT_EQ(made.status, 200);
    auto fields = web::ParseFlatObject(made.body);
    id = fields ? (*fields)["clerk"] : "";
    // The office is made on the clerk's thread: its main window first.
    for (int i = 0; i < 200 && State().find("\"company\"") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Answer Event(const std::string& json) {
    return Request(port, http::verb::post, "/event?token=" + token + "&clerk=" + id, json);
  }
  std::string State() { return Request(port, http::verb::get, "/state?token=" + token + "&clerk=" + id).body; }
  unsigned short port;
  std::string token;
  std::string id;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(WebState, WritesEveryControlKindWithItsState) {
  Record record;
  NameDlg dlg(record);
  ASSERT_TRUE(dlg.Create());
  dlg.GetDlgItem(IDC_NAME)->SetWindowText(L"Kowalski");
  dlg.GetDlgItem(IDC_NAME)->ShowBalloon(L"Uwaga", L"Sprawdź", IconKind::Warning);
  dlg.GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
  web::JsonWriter out;
  out.Open();
  web::WriteWindow(out, dlg);
  out.Close();
  const std::string& json = out.Text();
  for (const char* part : {
           R"("kind":"dialog","title":"Pracownik – edycja")",
           R"({"ctl":1001,"kind":"edit","text":"Kowalski","enabled":true,"visible":true,"readonly":false)",
           R"("balloon":{"title":"Uwaga","text":"Sprawdź")",
           R"({"ctl":1002,"kind":"combo")",
           R"("items":["Umowa o pracę","Zlecenie"],"selected":0)",
           R"({"ctl":2,"kind":"button","text":"Anuluj","enabled":false)",
           R"("defaultButton":1)",
       })
    EXPECT_TRUE(Has(json, part)) << part << "\nin " << json;
  dlg.DestroyWindow();

  // Grid cells in the user's form; texts that could end a script escaped.
  ListWnd list(record);
  web::JsonWriter grid;
  grid.Open();
  web::WriteWindow(grid, list);
  grid.Close();
  for (const char* part : {R"("columns":[{"title":"Nazwisko","width":100,"hidden":false})",
                           // The pay takes no typed text: read-only.
                           "[\"Nowak Anna\",{\"text\":\"65\u00a0000,00\",\"readonly\":true}]",
                           "[\"Żółć Łucja\",{\"text\":\"1\u00a0234,57\",\"readonly\":true}]",
                           R"("menu":[{"text":"\u0026Pracownik","items":[{"text":"\u0026Otwórz","cmd":40001,"enabled":true)"})
    EXPECT_TRUE(Has(grid.Text(), part)) << part << "\nin " << grid.Text();
  list.DestroyWindow();

  // A grid that says nothing of its cells: a cell's read-only style marks it, editing or not.
  struct Styled : CGridCtrl {
    bool edits = false;
    bool EditsCells() const override { return edits; }
  };
  for (bool edits : {false, true}) {
    SCOPED_TRACE(edits ? "editing" : "not editing");
    Styled g;
    g.edits = edits;
    g.Create(nullptr, 0, L"");
    g.InsertColumn(L"A");
    g.InsertColumn(L"B");
    g.InsertRow();
    g.SetValue(0, 0, com::Variant(L"a"));
    g.SetValue(0, 1, com::Variant(L"b"));
    CellStyle readOnly;
    readOnly.readOnly = true;
    g.SetCellStyle(0, 1, readOnly);
    web::JsonWriter out;
    web::WriteControl(out, g);
    EXPECT_TRUE(Has(out.Text(), R"("rows":[["a",{"text":"b","readonly":true}]])")) << out.Text();
    EXPECT_EQ(Has(out.Text(), R"("editable":true)"), edits) << out.Text();
  }
}

TEST(WebState, DisplayTextGivesTheUsersForm) {
  DATE day = 0;
  ASSERT_TRUE(com::date_from_parts(2026, 1, 31, 0, 0, 0, &day));
  const struct {
    com::Variant value;
    std::wstring text;
  } cases[] = {
      {com::Variant(), L""},
      {com::Variant::from_date(day), L"31.01.2026"},
      {com::Variant::from_date(day + 0.5), L"31.01.2026 12:00"},
      {com::Variant(2.5), L"2,5"},
      {com::Variant::currency(-12345000LL), L"-1\u00A0234,50"},
      {com::Variant::currency(-12345678LL), L"-1\u00A0234,5678"},
      {com::Variant::currency(10000000000LL), L"1\u00A0000\u00A0000,00"},
      {com::Variant(true), L"Tak"},
      {com::Variant(int32_t{1234567}), L"1234567"},
      {com::Variant(L"Łódź"), L"Łódź"},
  };
  for (const auto& c : cases) EXPECT_EQ(web::DisplayText(c.value), c.text);
}

TEST(WebJson, ReadsFlatObjectsOnly) {
  auto ok = web::ParseFlatObject(R"({"do":"type","ctl":1001,"text":"Zażółć \"gęślą\" \u0141\n","x":true})");
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)["do"], "type");
  EXPECT_EQ((*ok)["ctl"], "1001");
  EXPECT_EQ(com::from_utf8((*ok)["text"]), L"Zażółć \"gęślą\" Ł\n");
  EXPECT_EQ((*ok)["x"], "true");
  for (const char* bad : {"", "[]", R"({"a":{"b":1}})", R"({"a":1,"a":2})", R"({"a":1} x)", R"({"a":"\q"})", "{\"a\":"})
    EXPECT_FALSE(web::ParseFlatObject(bad)) << bad;
}

TEST(WebServer, RefusesRequestsWithoutTheTokenOrFromElsewhere) {
  Record record;
  const auto help = std::filesystem::path(::testing::TempDir()) / "web-help";
  std::filesystem::create_directories(help);
  std::ofstream(help / "lista.html") << "<p>Pomoc: lista płac</p>";
  std::ofstream(help.parent_path() / "secret.html") << "secret";
  Served s(record, help);
  const unsigned short port = s.server.Port();
  const std::string t = "token=" + s.server.Token();
  const std::string own = "127.0.0.1:" + std::to_string(port);
  const struct {
    std::string target, host, origin;
    int status;
  } cases[] = {
      {"/", "", "", 403},
      {"/state", "", "", 403},
      {"/?token=" + std::string(32, '0'), "", "", 403},
      {"/?" + t, "evil.example:" + std::to_string(port), "", 403},
      {"/?" + t, "127.0.0.1:1", "", 403},
      {"/?" + t, "", "http://evil.example", 403},
      {"/?" + t, "", "http://" + own, 200},
      {"/?" + t, "localhost:" + std::to_string(port), "", 200},
      {"/assets/page.js?" + t, "", "", 200},
      {"/assets/../server.cpp?" + t, "", "", 404},
      {"/help/lista.html?" + t, "", "", 200},
      {"/help/../secret.html?" + t, "", "", 404},
      {"/help/%2e%2e%2fsecret.html?" + t, "", "", 404},
      {"/help/..%2Fsecret.html?" + t, "", "", 404},
      {"/etc/passwd?" + t, "", "", 404},
  };
  for (const auto& c : cases) {
    Answer a = Request(port, http::verb::get, c.target, {}, c.host, c.origin);
    EXPECT_EQ(a.status, c.status) << c.target << " host " << c.host << " origin " << c.origin;
    if (a.status == 200 && c.target.rfind("/help/", 0) == 0) EXPECT_TRUE(Has(a.body, "lista płac"));
    EXPECT_FALSE(Has(a.body, "secret")) << c.target;
  }
  EXPECT_TRUE(Has(Request(port, http::verb::get, "/?" + t).body, "/assets/page.js?" + t));
  EXPECT_EQ(Request(port, http::verb::post, "/event?" + t, R"({"do":"open"})").status, 404);  // no clerk yet
}

TEST(WebServer, EventsDriveTheWindowsAsTheUserDoes) {
  Record record;
  Served s(record);
  HttpClerk clerk(s);
  std::string state = clerk.State();
  EXPECT_TRUE(Has(state, R"("company":"Firma Łąka Sp. z o.o.","period":"Styczeń 2026")")) << state;
  EXPECT_TRUE(Has(state, R"({"open":"Test.Pracownicy","text":"Pracownicy","group":"Kadry"})")) << state;

  EXPECT_EQ(clerk.Event(R"({"do":"open","window":0,"name":"Test.Nic"})").status, 404);
  ASSERT_EQ(clerk.Event(R"({"do":"open","window":0,"name":"Test.Pracownicy"})").status, 200);
  state = clerk.State();
  ASSERT_TRUE(Has(state, R"({"window":1,"modal":false,"kind":"window","title":"Pracownicy")")) << state;
  ASSERT_EQ(clerk.Event(R"({"do":"pick","window":1,"ctl":1003,"row":1})").status, 200);
  EXPECT_TRUE(Has(clerk.State(), R"("current":[1,)"));
  // The menu's command opens the modal editor above the list.
  ASSERT_EQ(clerk.Event(R"({"do":"command","window":1,"cmd":40001})").status, 200);
  state = clerk.State();
  ASSERT_TRUE(Has(state, R"({"window":2,"modal":true,"kind":"dialog","title":"Pracownik – edycja")")) << state;
  // A resize from the page follows the window's layout rules, and never goes below its first size.
  ASSERT_EQ(clerk.Event(R"({"do":"resize","window":2,"width":500,"height":270})").status, 200);
  state = clerk.State();
  EXPECT_TRUE(Has(state, R"({"ctl":1,"kind":"button","text":"OK")")) << state;
  EXPECT_TRUE(Has(state, R"("rect":[330,240,70,20])")) << state;   // OK moved by (+200, +150)
  EXPECT_TRUE(Has(state, R"("rect":[90,10,400,20])")) << state;    // the name grew by 200
  ASSERT_EQ(clerk.Event(R"({"do":"resize","window":2,"width":100,"height":50})").status, 200);
  state = clerk.State();
  EXPECT_TRUE(Has(state, R"("rect":[130,90,70,20])")) << state;    // back where the minimum puts it
  EXPECT_TRUE(Has(state, R"("rect":[90,10,200,20])")) << state;

  // Refused: what is not there (404), what the modal window covers (409), what the window refuses (422).
  const struct {
    const char* event;
    int status;
  } refused[] = {
      {R"({"do":"press","window":9,"ctl":1})", 404},
      {R"({"do":"press","window":2,"ctl":4242})", 404},
      {R"({"do":"pick","window":1,"ctl":1003,"row":0})", 409},
      {R"({"do":"open","window":0,"name":"Test.Pracownicy"})", 409},
      {R"({"do":"choose","window":2,"ctl":1002,"text":"Dzieło"})", 422},
      {R"({"do":"answer","answer":1})", 409},
      {R"({"do":"fly","window":2,"ctl":1001})", 400},
      {R"({"window":2})", 400},
  };
  // The windows as they stand (the state but its number and the last refusal).
  auto windows = [&] {
    const std::string s = clerk.State();
    return s.substr(s.find("\"main\":"));
  };
  for (const auto& r : refused) {
    const std::string before = windows();
    const Answer a = clerk.Event(r.event);
    EXPECT_EQ(a.status, r.status) << r.event;
    EXPECT_TRUE(Has(a.body, "\"error\":")) << r.event;
    EXPECT_EQ(windows(), before) << r.event;
  }
  EXPECT_EQ(Request(s.server.Port(), http::verb::post, "/event?token=" + s.server.Token() + "&clerk=" + clerk.id,
                    "not json").status, 400);

  // OK with the name empty: the message box waits for its answer.
  ASSERT_EQ(clerk.Event(R"({"do":"press","window":2,"ctl":1})").status, 200);
  state = clerk.State();
  EXPECT_TRUE(Has(state, R"("messageBox":{"caption":"Informacja","text":"Pole \"Nazwisko\" jest wymagane.")")) << state;
  EXPECT_EQ(clerk.Event(R"({"do":"press","window":2,"ctl":1})").status, 409);
  EXPECT_EQ(clerk.Event(R"({"do":"answer","answer":7})").status, 404);
  ASSERT_EQ(clerk.Event(R"({"do":"answer","answer":1})").status, 200);
  state = clerk.State();
  EXPECT_FALSE(Has(state, "messageBox"));
  EXPECT_TRUE(Has(state, R"("balloon":{"title":"Informacja","text":"Pole wymagane")")) << state;

  ASSERT_EQ(clerk.Event(R"({"do":"type","window":2,"ctl":1001,"text":"Żak Łucja"})").status, 200);
  ASSERT_EQ(clerk.Event(R"({"do":"choose","window":2,"ctl":1002,"index":1})").status, 200);
  ASSERT_EQ(clerk.Event(R"({"do":"press","window":2,"ctl":1})").status, 200);
  state = clerk.State();
  EXPECT_FALSE(Has(state, R"("window":2)")) << state;
  {
    std::lock_guard lock(record.mutex);
    EXPECT_EQ(record.saved, std::vector<std::wstring>{L"Żak Łucja/Zlecenie"});
  }
  // The editor is gone: an event for it changes nothing.
  EXPECT_EQ(clerk.Event(R"({"do":"press","window":2,"ctl":1})").status, 404);
  // A cell typed into and left: the grid's own editing takes it, or refuses it.
  EXPECT_TRUE(Has(clerk.State(), R"("picked":[1],"editable":true)"));
  EXPECT_EQ(clerk.Event(R"({"do":"cell","window":1,"ctl":1003,"row":0,"col":0,"text":"Nowak-Żak Anna"})").status, 200);
  EXPECT_TRUE(Has(clerk.State(), R"(["Nowak-Żak Anna",)"));
  const Answer empty = clerk.Event(R"({"do":"cell","window":1,"ctl":1003,"row":0,"col":0,"text":""})");
  EXPECT_EQ(empty.status, 422);
  EXPECT_TRUE(Has(empty.body, "the cell needs a value")) << empty.body;
  EXPECT_TRUE(Has(clerk.State(), R"(["Nowak-Żak Anna",)"));
  // Refused in a message box: it waits for its answer, then the cell keeps its value.
  ASSERT_EQ(clerk.Event(R"({"do":"cell","window":1,"ctl":1003,"row":0,"col":0,"text":"Nowak 2"})").status, 200);
  state = clerk.State();
  EXPECT_TRUE(Has(state, R"("messageBox":{"caption":"Pracownicy","text":"Nazwisko nie może zawierać cyfr.")")) << state;
  ASSERT_EQ(clerk.Event(R"({"do":"answer","answer":1})").status, 200);
  state = clerk.State();
  EXPECT_FALSE(Has(state, "messageBox"));
  EXPECT_TRUE(Has(state, R"(["Nowak-Żak Anna",)")) << state;
  ASSERT_EQ(clerk.Event(R"({"do":"close","window":1})").status, 200);
  EXPECT_FALSE(Has(clerk.State(), R"("window":1)"));
  std::lock_guard lock(record.mutex);
  EXPECT_EQ(record.listClosed, 1);
}

TEST(WebServer, AContextMenuWaitsForItsChoice) {
  Record record;
  Served s(record);
  HttpClerk clerk(s);
  ASSERT_EQ(clerk.Event(R"({"do":"open","window":0,"name":"Test.Pracownicy"})").status, 200);
  ASSERT_EQ(clerk.Event(R"({"do":"rightclick","window":1,"ctl":1003,"row":1})").status, 200);
  std::string state = clerk.State();
  for (const char* part : {R"("popup":[{"text":)", R"(Usuń","cmd":40002,"enabled":true,"checked":false})",
                           R"(Kopiuj","cmd":40003,"enabled":false,"checked":false}])"})
    EXPECT_TRUE(Has(state, part)) << part << "\nin " << state;
  const struct {
    const char* event;
    int status;
  } refused[] = {
      {R"({"do":"pick","window":1,"ctl":1003,"row":0})", 409},
      {R"({"do":"menu","cmd":49999})", 404},
      {R"({"do":"menu","cmd":40003})", 422},
  };
  for (const auto& r : refused) EXPECT_EQ(clerk.Event(r.event).status, r.status) << r.event;
  EXPECT_TRUE(Has(clerk.State(), "\"popup\""));
  ASSERT_EQ(clerk.Event(R"({"do":"menu","cmd":40002})").status, 200);
  state = clerk.State();
  EXPECT_FALSE(Has(state, "\"popup\"")) << state;
  EXPECT_TRUE(Has(state, "\"rows\":[[\"Nowak Anna\",{\"text\":\"65\u00a0000,00\",\"readonly\":true}]]")) << state;
  // Dismissed: nothing is done.
  ASSERT_EQ(clerk.Event(R"({"do":"rightclick","window":1,"ctl":1003,"row":0})").status, 200);
  ASSERT_EQ(clerk.Event(R"({"do":"menu","cmd":0})").status, 200);
  state = clerk.State();
  EXPECT_FALSE(Has(state, "\"popup\""));
  EXPECT_TRUE(Has(state, "\"rows\":[[\"Nowak Anna\",{\"text\":\"65\u00a0000,00\",\"readonly\":true}]]")) << state;
}

TEST(WebServer, AClickOnAColumnHeadSortsTheGridAndTheStateShowsIt) {
  Record record;
  Served s(record);
  HttpClerk clerk(s);
  ASSERT_EQ(clerk.Event(R"({"do":"open","window":0,"name":"Test.Listy"})").status, 200);
  ASSERT_EQ(clerk.Event(R"({"do":"open","window":0,"name":"Test.Pracownicy"})").status, 200);
  std::string state = clerk.State();
  ASSERT_TRUE(Has(state, R"({"window":1,"modal":false,"kind":"window","title":"Listy płac")")) << state;
  EXPECT_FALSE(Has(state, R"("sort")")) << state;
  // The lists' grid sorts; the employees' plain grid does not, so its heads offer no sort.
  EXPECT_EQ(Count(state, R"("sortable":true)"), 1) << state;
  EXPECT_TRUE(Has(state, R"(["LP/3","Marzec"]],"sortable":true)")) << state;
  ASSERT_EQ(clerk.Event(R"({"do":"sort","window":1,"ctl":1003,"col":0})").status, 200);
  state = clerk.State();
  EXPECT_TRUE(Has(state, R"("rows":[["LP/1","Styczeń"],["LP/2","Luty"],["LP/3","Marzec"]],"sort":{"col":0,"asc":true})"))
      << state;
  ASSERT_EQ(clerk.Event(R"({"do":"sort","window":1,"ctl":1003,"col":0})").status, 200);
  state = clerk.State();
  EXPECT_TRUE(Has(state, R"("rows":[["LP/3","Marzec"],["LP/2","Luty"],["LP/1","Styczeń"]],"sort":{"col":0,"asc":false})"))
      << state;

  // The editor of the employees' list opened above: the lists' grid is covered.
  ASSERT_EQ(clerk.Event(R"({"do":"command","window":2,"cmd":40001})").status, 200);
  ASSERT_TRUE(Has(clerk.State(), R"({"window":3,"modal":true)"));
  const struct {
    const char* event;
    int status;
    const char* error;
  } refused[] = {
      {R"({"do":"sort","window":1,"ctl":1003,"col":0})", 409, "a modal window is open above it"},
      {R"({"do":"cancel","window":3})", 200, ""},
      {R"({"do":"sort","window":1,"ctl":1003,"col":1})", 422, "its rows cannot be sorted"},
      {R"({"do":"sort","window":1,"ctl":1003,"col":5})", 422, "it has no column 5 (2 columns)"},
      {R"({"do":"sort","window":2,"ctl":1003,"col":0})", 422, "its rows cannot be sorted"},
      {R"({"do":"sort","window":1,"ctl":1003})", 400, "the event has no col"},
      {R"({"do":"sort","window":1,"ctl":4242,"col":0})", 404, "no control 4242"},
      {R"({"do":"sort","window":9,"ctl":1003,"col":0})", 404, "no window 9"},
  };
  for (const auto& r : refused) {
    const Answer a = clerk.Event(r.event);
    EXPECT_EQ(a.status, r.status) << r.event;
    EXPECT_TRUE(Has(a.body, r.error)) << r.event << ": " << a.body;
  }
  // Nothing refused changed the order.
  EXPECT_TRUE(Has(clerk.State(), R"("rows":[["LP/3","Marzec"],["LP/2","Luty"],["LP/1","Styczeń"]],"sort":{"col":0,"asc":false})"));
}

TEST(WebServer, AProgressWindowShowsWhileItsWorkRuns) {
  Record record;
  Served s(record);
  HttpClerk clerk(s);
  ASSERT_EQ(clerk.Event(R"({"do":"open","window":0,"name":"Test.Liczenie"})").status, 200);
  std::string state = clerk.State();
  for (const char* part : {R"("progress":[{"title":"Przeliczanie wypłat","text":"Nowak Anna","pos":2,"lower":0,"upper":4)",
                           R"("messageBox":{"caption":)", R"("text":"Przeliczyć także zatwierdzone?")",
                           R"("buttons":[{"answer":6,"text":"Yes"},{"answer":7,"text":"No"}])"})
    EXPECT_TRUE(Has(state, part)) << part << "\nin " << state;
  ASSERT_EQ(clerk.Event(R"({"do":"answer","answer":7})").status, 200);
  state = clerk.State();
  EXPECT_TRUE(Has(state, R"("progress":[])")) << state;
  EXPECT_FALSE(Has(state, "messageBox")) << state;
}

// The websocket of a page: its clerk lives while the socket is open.
struct Socket {
  explicit Socket(Served& s) : ws(io) {
    const unsigned short port = s.server.Port();
    beast::get_lowest_layer(ws).connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    ws.handshake("127.0.0.1:" + std::to_string(port), "/ws?token=" + s.server.Token());
  }
  // The next message of the type.
  std::string Next(const std::string& type) {
    for (;;) {
      beast::flat_buffer buffer;
      ws.read(buffer);
      std::string text = beast::buffers_to_string(buffer.data());
      if (Has(text, "\"type\":\"" + type + "\"")) return text;
    }
  }
  std::string Send(const std::string& event) {
    ws.write(asio::buffer(event));
    return Next("reply");
  }
  asio::io_context io;
  beast::websocket::stream<beast::tcp_stream> ws;
};

TEST(WebServer, AClosedTabCancelsItsWindowsInnermostFirst) {
  Record record;
  Served s(record);
  {
    Socket tab(s);
    EXPECT_TRUE(Has(tab.Next("state"), "\"clerk\":1"));
    EXPECT_TRUE(Has(tab.Send(R"({"id":"a","do":"open","window":0,"name":"Test.Pracownicy"})"), R"("id":"a","status":200)"));
    EXPECT_TRUE(Has(tab.Send(R"({"id":"b","do":"command","window":1,"cmd":40001})"), R"("status":200)"));
    EXPECT_TRUE(Has(tab.Send(R"({"id":"c","do":"type","window":2,"ctl":1001,"text":"Nowak"})"), R"("status":200)"));
    // A second tab is a second clerk with windows of its own.
    Socket other(s);
    EXPECT_TRUE(Has(other.Next("state"), "\"clerk\":2"));
    EXPECT_TRUE(Has(other.Send(R"({"id":"d","do":"press","window":2,"ctl":1})"), R"("status":404)"));
    tab.ws.close(beast::websocket::close_code::going_away);
  }
  for (int i = 0; i < 300; ++i) {
    {
      std::lock_guard lock(record.mutex);
      if (record.listClosed) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard lock(record.mutex);
  EXPECT_EQ(record.cancelled, 1);
  EXPECT_TRUE(record.saved.empty());
  EXPECT_EQ(record.listClosed, 1);
}

}  // namespace
