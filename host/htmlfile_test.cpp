// The PDF beside a printed HTML document: which converter, and conversions
// run side by side in a batch.
#include "host/htmlfile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/com/error.h"

namespace {

namespace fs = std::filesystem;

// An environment variable set (or unset) for the test, put back after it.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvScope() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class PdfFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "pdf-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    dir = t;
    fs::create_directories(dir / "bin");
  }
  void TearDown() override { fs::remove_all(dir); }
  // A script named name in dir/bin: body after the shebang line.
  fs::path script(const std::string& name, const std::string& body) {
    const fs::path p = dir / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }
  fs::path html(const std::string& name) {
    const fs::path p = dir / name;
    host::write_html_file(p, L"<p>ąę</p>", L"wydruku");
    return p;
  }
  fs::path dir;
};

TEST_F(PdfFile, TheVariableWinsAnEmptyOneTurnsItOffAndWeasyprintOnThePathIsTheDefault) {
  // weasyprint on the PATH writes "w", the named converter "v".
  script("weasyprint", "echo w >\"$2\"");
  const fs::path named = script("named", "echo v >\"$2\"");
  EnvScope path("PATH", (dir / "bin").c_str());
  auto made = [&](const std::string& name) {
    const fs::path file = html(name + ".html");
    host::convert_to_pdf(file);
    std::ifstream in(dir / (name + ".pdf"));
    std::string text;
    std::getline(in, text);
    return fs::exists(dir / (name + ".pdf")) ? text : std::string("(none)");
  };
  {
    EnvScope unset("PAVENTO_PDF_CONVERTER", nullptr);
    EXPECT_EQ(made("a"), "w");
  }
  {
    EnvScope given("PAVENTO_PDF_CONVERTER", named.c_str());
    EXPECT_EQ(made("b"), "v");
  }
  {
    EnvScope off("PAVENTO_PDF_CONVERTER", "");
    EXPECT_EQ(host::pdf_converter(), "");
    EXPECT_EQ(made("c"), "(none)");
  }
  // Neither set nor on the PATH: no PDF, no failure.
  EnvScope unset("PAVENTO_PDF_CONVERTER", nullptr);
  EnvScope empty("PATH", (dir / "nothing").c_str());
  EXPECT_EQ(host::pdf_converter(), "");
  EXPECT_EQ(made("d"), "(none)");
}

TEST_F(PdfFile, AFailingConverterFailsAndABatchNamesTheFilesWhosePdfWasNotMade) {
  // The converter fails for a file named "zly" and writes nothing for
  // "pusty"; a good one waits until three have started (one after another,
  // the first gives up and fails). The wait is long so that a loaded machine
  // starting the three slowly does not fail it; it ends once three run.
  const fs::path conv = script("conv",
                               "case \"$1\" in *zly*) exit 3;; *pusty*) exit 0;; esac\n"
                               "touch \"$2.started\"\n"
                               "for i in $(seq 300); do [ $(ls \"$(dirname \"$2\")\" | grep -c started) -ge 3 ] && break; "
                               "sleep 0.1; done\n"
                               "[ $(ls \"$(dirname \"$2\")\" | grep -c started) -ge 3 ] || exit 4\n"
                               "cp \"$1\" \"$2\"");
  EnvScope given("PAVENTO_PDF_CONVERTER", conv.c_str());
  const fs::path bad = html("zly.html");
  EXPECT_THROW(host::convert_to_pdf(bad), com::com_error);
  EXPECT_THROW(host::convert_to_pdf(html("pusty.html")), com::com_error);

  // In a batch the three good ones run side by side.
  std::ofstream(dir / "pusty.pdf") << "old";
  host::PdfBatch batch;
  for (const char* name : {"a.html", "zly.html", "b.html", "pusty.html", "c.html"}) host::convert_to_pdf(html(name));
  const auto failed = batch.Wait();
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].filename(), "zly.html");
  EXPECT_EQ(failed[1].filename(), "pusty.html") << "a PDF left from before counts as made";
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(batch.Wait().empty());
}

TEST_F(PdfFile, AnInnerBatchTakesTheConversionsStartedWhileItLives) {
  const fs::path conv = script("conv", "case \"$1\" in *zly*) exit 3;; esac\ncp \"$1\" \"$2\"");
  EnvScope given("PAVENTO_PDF_CONVERTER", conv.c_str());
  {
    host::PdfBatch outer;
    host::convert_to_pdf(html("a.html"));
    {
      host::PdfBatch inner;
      host::convert_to_pdf(html("zly.html"));
      const auto failed = inner.Wait();
      ASSERT_EQ(failed.size(), 1u);
      EXPECT_EQ(failed[0].filename(), "zly.html");
    }
    host::convert_to_pdf(html("b.html"));
    EXPECT_TRUE(outer.Wait().empty());
  }
  EXPECT_TRUE(fs::exists(dir / "a.pdf"));
  EXPECT_TRUE(fs::exists(dir / "b.pdf"));
  // Past every batch the converter runs at once again.
  EXPECT_THROW(host::convert_to_pdf(html("zly.html")), com::com_error);
}

}  // namespace
