/*
 * Checks that values written into XML elements come back with the same type and content after the
 * document has been saved to text and parsed again. The fixture gives each test a new document
 * with an empty package root, under which the elements are added. Two further tests cover
 * refusals: a write that fails must leave the tree as it was, and a read that fails must leave the
 * caller's value as it was.
 */
#include "varimo/tags_xml.h"

#include <gtest/gtest.h>

#include "platform/com/datetime.h"
#include "platform/xml/xml.h"

namespace {

constexpr LCID kPackageLcid = 0x001D;

class ElementValues : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(xml::CreateDocument(doc_.put()), S_OK);
    com::Bstr name(L"package");
    ASSERT_EQ(doc_->createElement(name, root_.put()), S_OK);
    // reread looks for elements directly under /package, so the root must be in place before a
    // test adds any.
    ASSERT_EQ(doc_->putref_documentElement(root_), S_OK);
  }

  // The document as text, parsed again; the element of that name in it.
  com::ComPtr<IXMLDOMNode> reread(const wchar_t* name) {
    com::Bstr text;
    EXPECT_EQ(doc_->get_xml(text.put()), S_OK);
    com::ComPtr<IXMLDOMDocument2> copy;
    EXPECT_EQ(xml::CreateDocument(copy.put()), S_OK);
    // loadXML reports a parse failure through this flag as well as through its return code.
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(copy->loadXML(text, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    com::ComPtr<IXMLDOMNode> node;
    com::Bstr path(std::wstring(L"/package/") + name);
    EXPECT_EQ(copy->selectSingleNode(path, node.put()), S_OK) << name;
    return node;
  }

  static std::wstring text_of(IXMLDOMNode* node) {
    com::Bstr t;
    EXPECT_EQ(node->get_text(t.put()), S_OK);
    return t.str();
  }

  com::ComPtr<IXMLDOMDocument2> doc_;
  com::ComPtr<IXMLDOMElement> root_;
};

TEST_F(ElementValues, ValuesComeBackInTheirTypesThroughTheText) {
  DATE when = 0;
  ASSERT_TRUE(com::date_from_parts(2024, 2, 29, 23, 59, 58, &when));
  // Holds markup characters, quotes, the CDATA end mark and letters outside ASCII, which all have
  // to survive escaping and parsing.
  const std::wstring tricky = L"<a> & \"b\" 'c' — zażółć gęślą jaźń ŻÓŁĆ ]]>";
  struct Case {
    const wchar_t* name;
    com::Variant value;
    const wchar_t* text;  // the element's text, for the readers that take the text
  };
  // Currency counts ten-thousandths, so -1 is -0.0001. "pusty" and "brak" share the same empty
  // text and differ only by dt. 0.125 is exact in binary, so comparing it for equality is sound.
  const Case cases[] = {
      {L"utcDate", com::Variant::from_date(when), L"2024-02-29 23:59:58"},
      {L"kwota", com::Variant::currency(12345678), L"1234.5678"},
      {L"ujemna", com::Variant::currency(-1), L"-0.0001"},
      {L"typ", com::Variant(-42), L"-42"},
      {L"min", com::Variant(INT32_MIN), L"-2147483648"},
      {L"krotka", com::Variant(int16_t{-7}), L"-7"},
      {L"objectText", com::Variant(tricky), tricky.c_str()},
      {L"pusty", com::Variant(L""), L""},
      {L"brak", com::Variant::null(), L""},
      {L"tak", com::Variant(true), L"1"},
      {L"ulamek", com::Variant(0.125), L"0.125"},
  };
  // All elements are written before any is read. Their names must differ, because selectSingleNode
  // returns the first match.
  for (const auto& c : cases) {
    com::ComPtr<IXMLDOMElement> made;
    ASSERT_EQ(XmlAddElementWithText(doc_, root_, c.name, c.value, kPackageLcid, made.put()), S_OK) << c.name;
    EXPECT_TRUE(made);
  }
  for (const auto& c : cases) {
    com::ComPtr<IXMLDOMNode> node = reread(c.name);
    ASSERT_TRUE(node) << c.name;
    EXPECT_EQ(text_of(node), c.text) << c.name;
    // Starts with a text, so that reading has to replace an earlier value of another type.
    com::Variant back(L"old");
    ASSERT_EQ(XmlGetElementValue(node, &back), S_OK) << c.name;
    EXPECT_EQ(back.vt, c.value.vt) << c.name;
    EXPECT_TRUE(back == c.value) << c.name << ": " << back.to_wstring();
  }

  // What the text readers of the package rely on: the date text parses as the
  // date, an integer's text is its decimal form.
  com::Variant date_text(text_of(reread(L"utcDate")));
  // Converts the bare text without using dt, as a reader that knows nothing of the attribute
  // would.
  com::Variant parsed;
  ASSERT_EQ(VariantChangeType(&parsed, &date_text, 0, VT_DATE), S_OK);
  EXPECT_DOUBLE_EQ(parsed.date, when);
  EXPECT_EQ(std::wcstol(text_of(reread(L"typ")).c_str(), nullptr, 10), -42);
}

TEST_F(ElementValues, WritingRefusesWhatCannotBeKept) {
  com::ComPtr<IUnknown> object = doc_.query<IUnknown>();
  EXPECT_EQ(XmlAddElementWithText(doc_, root_, L"obiekt", com::Variant(object.get()), kPackageLcid), DISP_E_BADVARTYPE);
  // A default Variant is VT_EMPTY, which is refused, unlike VT_NULL.
  EXPECT_EQ(XmlAddElementWithText(doc_, root_, L"pusty", com::Variant(), kPackageLcid), DISP_E_BADVARTYPE);
  // A billion days lies far beyond the year 9999.
  EXPECT_EQ(XmlAddElementWithText(doc_, root_, L"data", com::Variant::from_date(1e9), kPackageLcid), E_INVALIDARG);
  // The blank makes this an invalid XML name.
  EXPECT_EQ(XmlAddElementWithText(doc_, root_, L"zła nazwa", com::Variant(1), kPackageLcid), xml::XML_E_INVALIDNAME);
  EXPECT_EQ(XmlAddElementWithText(doc_, root_, L"znak", com::Variant(L"a\x01"), kPackageLcid), xml::XML_E_INVALIDCHAR);
  EXPECT_EQ(XmlAddElementWithText(nullptr, root_, L"x", com::Variant(1), kPackageLcid), E_POINTER);
  // Starts as true, so the check below passes only if hasChildNodes really sets it.
  VARIANT_BOOL has = VARIANT_TRUE;
  ASSERT_EQ(root_->hasChildNodes(&has), S_OK);
  EXPECT_EQ(has, VARIANT_FALSE);  // nothing half-written was left in the tree

  int32_t n = 9;
  com::Variant byref;
  // The variant only points at n and does not own it; what is written is the number itself, which
  // comes back as a plain VT_I4.
  byref.vt = VT_I4 | VT_BYREF;
  byref.plVal = &n;
  ASSERT_EQ(XmlAddElementWithText(doc_, root_, L"ref", byref, kPackageLcid), S_OK);
  com::Variant back;
  ASSERT_EQ(XmlGetElementValue(reread(L"ref"), &back), S_OK);
  EXPECT_TRUE(back == com::Variant(9));
}

TEST_F(ElementValues, ReadingRefusesTextThatIsNotOfTheMarkedType) {
  // Includes the edges: 2147483648 is one above INT32_MAX, and -1 is below the range of ui1. Empty
  // text is refused for a number, although it is valid for a string.
  const std::pair<const wchar_t*, const wchar_t*> bad[] = {
      {L"i4", L"12abc"}, {L"i4", L"2147483648"}, {L"i4", L""},  {L"i4", L"1.5"}, {L"ui1", L"-1"},
      {L"cy", L"x"},     {L"cy", L""},           {L"dateTime", L"jutro"},        {L"boolean", L"2"},
  };
  for (const auto& [type, text] : bad) {
    com::ComPtr<IXMLDOMElement> e;
    com::Bstr name(L"v"), dt(L"dt"), t(type), content(text);
    ASSERT_EQ(doc_->createElement(name, e.put()), S_OK);
    ASSERT_EQ(e->setAttribute(dt, t), S_OK);
    ASSERT_EQ(e->put_text(content), S_OK);
    // The 5 must still be there after the failed read.
    com::Variant v(5);
    EXPECT_EQ(XmlGetElementValue(e, &v), DISP_E_TYPEMISMATCH) << type << " " << text;
    EXPECT_TRUE(v == com::Variant(5));
  }
  com::ComPtr<IXMLDOMElement> e;
  // A dt that the writer does not produce gives another code than text that does not fit its type.
  com::Bstr name(L"v"), dt(L"dt"), t(L"bin.base64");
  ASSERT_EQ(doc_->createElement(name, e.put()), S_OK);
  ASSERT_EQ(e->setAttribute(dt, t), S_OK);
  com::Variant v;
  EXPECT_EQ(XmlGetElementValue(e, &v), DISP_E_BADVARTYPE);
  EXPECT_EQ(XmlGetElementValue(nullptr, &v), E_POINTER);
}

}  // namespace
