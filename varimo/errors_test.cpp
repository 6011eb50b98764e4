#include "varimo/errors.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/db/errors.h"

namespace {

constexpr IID kOtherIid = make_guid("{5A0C8E2D-31B4-4C6F-9E47-0D2B8A61F3C5}");

// Fails its one method, leaving error information with the given text.
class Reporting : public com::Object<IPersist, com::SupportErrorInfo<IPersist>> {
 public:
  explicit Reporting(std::wstring text) : text_(std::move(text)) {}
  HRESULT GetClassID(CLSID*) override {
    return com::set_error_info(PAVENTO_HR(0x800412C7), text_, iid_of<IPersist>());
  }

 private:
  std::wstring text_;
};

// Fails without any error information support.
class Silent : public com::Object<IPersist> {
 public:
  HRESULT GetClassID(CLSID*) override { return PAVENTO_HR(0x800412C7); }
};

const std::wstring kTableText = L"Lista płac jest już zatwierdzona.";

class ErrorInfoTest : public ::testing::Test {
 protected:
  void TearDown() override { SetErrorInfo(0, nullptr); }
};

TEST_F(ErrorInfoTest, TakesTheDescriptionTheObjectLeft) {
  auto object = com::make<Reporting>(L"Lista płac nr 7/2019 jest już zatwierdzona.");
  CLSID clsid;
  const HRESULT hr = object->GetClassID(&clsid);
  CGetErrorInfo info(hr, object->unknown(), iid_of<IPersist>());
  EXPECT_TRUE(info.FromErrorInfo());
  EXPECT_EQ(info.GetHResult(), hr);
  EXPECT_EQ(info.Description(), L"Lista płac nr 7/2019 jest już zatwierdzona.");
  // The error information was taken: asking again gives the table's text.
  CGetErrorInfo again(hr, object->unknown(), iid_of<IPersist>());
  EXPECT_FALSE(again.FromErrorInfo());
  EXPECT_EQ(again.Description(), kTableText);
}

TEST_F(ErrorInfoTest, FallsBackToTheTableText) {
  auto reporting = com::make<Reporting>(L"opis obiektu");
  CLSID clsid;

  // The object supports error information but left none.
  EXPECT_EQ(CGetErrorInfo(PAVENTO_HR(0x800412C7), reporting->unknown(), iid_of<IPersist>()).Description(), kTableText);

  // Error information set for another code belongs to another failure,
  // whoever asks: it stays on the thread for its owner.
  reporting->GetClassID(&clsid);
  const HRESULT other = PAVENTO_HR(0x800412C8);
  auto silent = com::make<Silent>();
  struct Case {
    IUnknown* object;
    IID iid;
  } cases[] = {{silent->unknown(), iid_of<IPersist>()}, {reporting->unknown(), kOtherIid}, {reporting->unknown(), IID_NULL},
               {nullptr, iid_of<IPersist>()}, {nullptr, IID_NULL}};
  for (const auto& c : cases) {
    CGetErrorInfo info(other, c.object, c.iid);
    EXPECT_FALSE(info.FromErrorInfo());
    EXPECT_EQ(info.Description(), varimo::message_text(other));
  }
  EXPECT_EQ(com::take_error_description(), L"opis obiektu");

  // An empty description counts as none.
  auto empty = com::make<Reporting>(L"");
  const HRESULT hr = empty->GetClassID(&clsid);
  EXPECT_EQ(CGetErrorInfo(hr, empty->unknown(), iid_of<IPersist>()).Description(), kTableText);

  // Codes outside the table, and success.
  EXPECT_EQ(CGetErrorInfo(PAVENTO_HR(0x80041999)).Description(), L"Wystąpił nieoczekiwany błąd (kod 0x80041999).");
  EXPECT_EQ(CGetErrorInfo(S_OK, reporting->unknown(), iid_of<IPersist>()).Description(), L"");
  EXPECT_EQ(std::wstring(CGetErrorInfo(E_FAIL)), L"Operacja nie powiodła się.");
}

// A component that sets its failure's reason without ISupportErrorInfo (the
// host's components), or a caller that names no object: the information set
// for the very code it failed with is its reason.
TEST_F(ErrorInfoTest, TheReasonSetForTheCodeTravelsWithIt) {
  const HRESULT hr = PAVENTO_HR(0x800412C7);
  auto silent = com::make<Silent>();
  for (IUnknown* object : {static_cast<IUnknown*>(nullptr), silent->unknown()}) {
    com::set_error_info(hr, L"Błąd połączenia z usługą SMS (connect): Connection refused.");
    CGetErrorInfo info(hr, object, iid_of<IPersist>());
    EXPECT_TRUE(info.FromErrorInfo());
    EXPECT_EQ(info.Description(), L"Błąd połączenia z usługą SMS (connect): Connection refused.");
    EXPECT_EQ(com::take_error_description(), L"") << "taken";
  }
  // Information made by hand does not say its code: it is taken as well.
  com::ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.put()), S_OK);
  std::wstring text = L"ręcznie";
  create->SetDescription(text.data());
  SetErrorInfo(0, create.query<IErrorInfo>().get());
  EXPECT_EQ(CGetErrorInfo(hr).Description(), L"ręcznie");
  // The code of the information is kept for the one that asks.
  com::set_error_info(hr, L"x");
  com::ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
  EXPECT_EQ(com::error_info_code(info.get()), hr);
  EXPECT_EQ(com::take_error_description_of(E_FAIL), L"");
}

TEST(DataErrors, MapToTheSystemsCodes) {
  struct Case {
    HRESULT data_code;
    HRESULT system_code;
  } cases[] = {
      {db::DB_E_ERRORSINCOMMAND, varimo::BRO_E_DB_COMMAND},
      {db::DB_E_NOTABLE, varimo::BRO_E_DB_NOTABLE},
      {db::DB_E_CANTCONVERTVALUE, varimo::BRO_E_DB_CONVERT},
      {db::DB_E_DATAOVERFLOW, varimo::BRO_E_DB_OVERFLOW},
      {db::DB_E_INTEGRITYVIOLATION, varimo::BRO_E_DB_INTEGRITY},
      {db::DB_E_TIMEOUT, PAVENTO_HR(0x80040F1F)},  // the lock wait timed out
      {db::DB_E_SYNTAX_TRANSLATION, varimo::BRO_E_DB_NOTSUPPORTED},
      {db::DB_E_CONCURRENCYVIOLATION, varimo::BRO_E_DB_CHANGED},
      {db::XACT_E_XTIONEXISTS, varimo::BRO_E_DB_INTRANSACTION},
      {db::XACT_E_NOTRANSACTION, varimo::BRO_E_DB_NOTRANSACTION},
      {db::ADO_E_ITEMNOTFOUND, varimo::BRO_E_DB_NOITEM},
      {db::ADO_E_BOFEOF, varimo::BRO_E_DB_NORECORD},
      {db::ADO_E_OBJECTCLOSED, varimo::BRO_E_DB_CLOSED},
      {db::ADO_E_ILLEGALOPERATION, varimo::BRO_E_DB_ILLEGAL},
      {db::ADO_E_INVALIDARGUMENT, varimo::BRO_E_DB_ARGUMENT},
      {db::ADO_E_READONLY, varimo::BRO_E_DB_READONLY},
      // Not the data layer's: unchanged.
      {E_FAIL, E_FAIL},
      {E_INVALIDARG, E_INVALIDARG},
      {PAVENTO_HR(0x80040F19), PAVENTO_HR(0x80040F19)},
      {PAVENTO_HR(0x80040E99), PAVENTO_HR(0x80040E99)},
      {S_OK, S_OK},
  };
  for (const auto& c : cases)
    EXPECT_EQ(varimo::system_code_for(c.data_code), c.system_code) << std::hex << uint32_t(c.data_code);

  std::set<HRESULT> seen;
  for (const varimo::DataErrorMapping& m : varimo::data_error_table()) {
    EXPECT_TRUE(seen.insert(m.data_code).second) << "twice: " << std::hex << uint32_t(m.data_code);
    EXPECT_TRUE(varimo::is_system_code(m.system_code)) << std::hex << uint32_t(m.system_code);
    const wchar_t* text = varimo::find_message_text(m.system_code);
    ASSERT_NE(text, nullptr) << std::hex << uint32_t(m.system_code);
    // The data layer's code reads with the text of the code it maps to.
    EXPECT_STREQ(varimo::find_message_text(m.data_code), text);
  }
}

TEST_F(ErrorInfoTest, MappingRewritesTheErrorInformation) {
  com::set_error_info(db::DB_E_INTEGRITYVIOLATION, L"UNIQUE constraint failed: pr_Pracownik.pr_Kod");
  const HRESULT hr = varimo::map_data_error(db::DB_E_INTEGRITYVIOLATION, iid_of<IPersist>());
  EXPECT_EQ(hr, varimo::BRO_E_DB_INTEGRITY);
  com::ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
  com::Bstr text;
  info->GetDescription(text.put());
  EXPECT_EQ(text.str(), varimo::message_text(varimo::BRO_E_DB_INTEGRITY) +
                            L"\nUNIQUE constraint failed: pr_Pracownik.pr_Kod");
  GUID guid;
  info->GetGUID(&guid);
  EXPECT_EQ(guid, iid_of<IPersist>());

  // Without a description from the data layer: the text alone.
  EXPECT_EQ(varimo::map_data_error(db::DB_E_TIMEOUT), PAVENTO_HR(0x80040F1F));
  EXPECT_EQ(com::take_error_description(), varimo::message_text(PAVENTO_HR(0x80040F1F)));

  // Other codes keep their error information.
  com::set_error_info(E_ACCESSDENIED, L"Brak uprawnień");
  EXPECT_EQ(varimo::map_data_error(E_ACCESSDENIED), E_ACCESSDENIED);
  EXPECT_EQ(com::take_error_description(), L"Brak uprawnień");

  const com::com_error mapped =
      varimo::map_data_error(com::com_error(db::DB_E_CONCURRENCYVIOLATION, L"row 12 changed"));
  EXPECT_EQ(mapped.hr(), varimo::BRO_E_DB_CHANGED);
  EXPECT_EQ(mapped.description(), varimo::message_text(varimo::BRO_E_DB_CHANGED) + L"\nrow 12 changed");
  const com::com_error kept = varimo::map_data_error(com::com_error(E_POINTER, L"x"));
  EXPECT_EQ(kept.hr(), E_POINTER);
  EXPECT_EQ(kept.description(), L"x");
}

}  // namespace
