// Printing a bill: its text filled by the host's text component and the
// print written by the host's print stand-in.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/pdftext_testing.h"
#include "host/texts/texts.h"
#include "payroll/bills/bills_testing.h"
#include "payroll/print/hostprint.h"
#include "platform/settings/settings.h"

namespace payroll::bills::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary PAVENTO_HOME, so the prints it finds under "wydruki" are its
// own, and registers the host's print and text components beside those of the base fixture.
class BillPrint : public BillFixture {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in this very string, so dir may be taken from it only after the
    // call has succeeded.
    std::string templ = (fs::temp_directory_path() / "bills-print-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir = templ;
    ::setenv("PAVENTO_HOME", dir.c_str(), 1);
    settings::reset_store();
    extra = {payroll::print::InstallHostPrint(), host::texts::register_text_component()};
    BillFixture::SetUp();
  }
  // The base fixture goes down first, while the components and the directory still exist; the
  // directory is removed last.
  void TearDown() override {
    BillFixture::TearDown();
    for (DWORD c : extra) com::revoke_class(c);
    settings::reset_store();
    ::unsetenv("PAVENTO_HOME");
    fs::remove_all(dir);
  }
  // A missing folder gives an empty list, which is how a test sees that nothing was printed. The
  // order of the entries is unspecified, so a test that indexes them must sort first.
  std::vector<fs::path> prints() {
    std::vector<fs::path> r;
    if (fs::exists(dir / "wydruki"))
      for (const auto& e : fs::directory_iterator(dir / "wydruki")) r.push_back(e.path());
    return r;
  }

  fs::path dir;
  std::vector<DWORD> extra;
};

TEST_F(BillPrint, ASavedBillIsPrintedWithItsText) {
  const LONG id = stored_bill(day(2024, 2, 12));
  // Run before the bill is loaded, so that the loaded object has these amounts. The two differ, so
  // each can be found in the text by itself.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_KwotaRachunku = 1234.5, ru_PracownikOtrzymuje = 1000");
  auto b = loaded(id);
  EXPECT_EQ(b->Print(nullptr), 1);
  auto files = prints();
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  const std::string base = "wydruk-530-" + std::to_string(id);
  EXPECT_EQ(files[0].filename(), base + ".html");
  EXPECT_EQ(files[1].filename(), base + ".pdf");
  // What the contractor reads: the bill, its text, the amounts, no slot values.
  std::string text = host::testing::pdf_text(files[1]);
  // A sentence may run over lines.
  for (char& ch : text)
    if (ch == '\n') ch = ' ';
  // Runs of spaces shrink to one, so that the phrases below match whatever spacing the layout or
  // the replaced line ends left.
  text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }), text.end());
  for (const char* part : {"Rachunek do umowy cywilnoprawnej nr RACH/1/02/2024", "Jan Kowalski", "UZ/1/2024",
                           "Rachunek nr RACH/1/02/2024 z dnia 2024-02-12 do umowy UZ/1/2024",
                           "kwoty 1234,50 zł brutto, do wypłaty 1000,00 zł", "1 234,50", "1 000,00", "Podpis wykonawcy"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  for (const char* internal : {"1051", "Słownik", "Opcja", "Identyfikator", "Rodzaj wydruku"})
    EXPECT_EQ(text.find(internal), std::string::npos) << internal << "\n" << text;
  std::wstring slots;
  // The slots are joined in the order of the calls, so the comparison fails on a missing, an added
  // or a moved call alike.
  for (const hp::Call& c : hp::calls(CLSID_HostTextComponent)) slots += std::to_wstring(c.slot) + L" ";
  EXPECT_EQ(slots, L"51 15 3 17 4 ");
}

// Print gives 2 in each refused case here, against 1 for the printed bill above; the folder is
// checked as well, since the result alone would not show a stray print.
TEST_F(BillPrint, NothingIsPrintedWithoutATextOrBeforeTheSave) {
  auto fresh = new_bill(day(2024, 2, 12));
  EXPECT_EQ(fresh->Print(nullptr), 2);
  const LONG id = stored_bill(day(2024, 2, 13));
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_IdTresciRachunku = NULL");
  auto b = loaded(id);
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDOK, L"Należy podać treść rachunku");
    EXPECT_EQ(b->Print(nullptr), 2);
  }
  {
    // No message without the print UI: a box would fail the script.
    ui::testing::ScriptedUser user;
    ASSERT_EQ(b->put_PokazUIDrukowania(VARIANT_FALSE), S_OK);
    EXPECT_EQ(b->Print(nullptr), 2);
  }
  EXPECT_TRUE(prints().empty());
  // A text the dictionary lacks fails the print.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_IdTresciRachunku = 9");
  // Loaded anew, because b was read before the update and was loaded without a text.
  EXPECT_EQ(loaded(id)->Print(nullptr), 2);
  EXPECT_TRUE(prints().empty());
}

}  // namespace
}  // namespace payroll::bills::testing
