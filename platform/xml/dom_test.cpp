#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/xml/xml.h"

using com::Bstr;
using com::ComPtr;

namespace {

const std::wstring kPolish = L"ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ";

ComPtr<IXMLDOMDocument2> new_doc() {
  ComPtr<IXMLDOMDocument2> d;
  EXPECT_EQ(xml::CreateDocument(d.put()), S_OK);
  return d;
}

ComPtr<IXMLDOMDocument2> load(const std::wstring& text) {
  auto d = new_doc();
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(d->loadXML(Bstr(text), &ok), S_OK) << com::take_error_description();
  EXPECT_EQ(ok, VARIANT_TRUE);
  return d;
}

std::wstring str(BSTR b) {
  std::wstring s = b ? std::wstring(b, SysStringLen(b)) : std::wstring();
  SysFreeString(b);
  return s;
}

template <class T>
std::wstring text_of(const ComPtr<T>& n) {
  BSTR b = nullptr;
  EXPECT_EQ(n->get_text(&b), S_OK);
  return str(b);
}

template <class T>
std::wstring name_of(const ComPtr<T>& n) {
  BSTR b = nullptr;
  EXPECT_EQ(n->get_nodeName(&b), S_OK);
  return str(b);
}

std::wstring save(const ComPtr<IXMLDOMDocument2>& d, LONG flags) {
  BSTR b = nullptr;
  EXPECT_EQ(d->saveXML(flags, &b), S_OK);
  return str(b);
}

ComPtr<IXMLDOMElement> element(const ComPtr<IXMLDOMDocument2>& d, const wchar_t* name) {
  ComPtr<IXMLDOMElement> e;
  EXPECT_EQ(d->createElement(Bstr(name), e.put()), S_OK);
  return e;
}

void append(IXMLDOMNode* parent, IXMLDOMNode* child) {
  ComPtr<IXMLDOMNode> out;
  ASSERT_EQ(parent->appendChild(child, out.put()), S_OK) << com::take_error_description();
  EXPECT_TRUE(com::same_object(out.get(), child));
}

ComPtr<IXMLDOMNode> single(IXMLDOMNode* context, const std::wstring& xpath, HRESULT expect = S_OK) {
  ComPtr<IXMLDOMNode> n;
  EXPECT_EQ(context->selectSingleNode(Bstr(xpath), n.put()), expect) << xpath;
  return n;
}

std::wstring attribute(const ComPtr<IXMLDOMElement>& e, const wchar_t* name) {
  com::Variant v;
  EXPECT_EQ(e->getAttribute(Bstr(name), &v), S_OK) << name;
  EXPECT_EQ(v.vt, VT_BSTR);
  return v.vt == VT_BSTR ? std::wstring(v.bstrVal) : std::wstring();
}

std::filesystem::path temp_dir() {
  auto dir = std::filesystem::temp_directory_path() /
             ("pavento_xml_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

TEST(Dom, BuiltDocumentRoundTripsPolishLettersAndMarkup) {
  const std::wstring value = kPolish + L" <a href=\"x\"> & 'y' ]]> \t\n\r";
  auto d = new_doc();
  auto root = element(d, L"Dane");
  append(d.get(), root.get());
  ASSERT_EQ(root->setAttribute(Bstr(L"Nazwa"), Bstr(value)), S_OK);
  auto child = element(d, L"Opis");
  append(root.get(), child.get());
  ComPtr<IXMLDOMNode> text;
  ASSERT_EQ(d->createTextNode(Bstr(value), text.put()), S_OK);
  append(child.get(), text.get());

  const std::wstring xml = save(d, 0);
  EXPECT_NE(xml.find(kPolish), std::wstring::npos) << "letters are written as they are, not as references";

  // Through text, through UTF-8 bytes and through a file.
  auto d1 = load(xml);
  auto d2 = new_doc();
  std::string utf8 = com::to_utf8(xml);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(d2->loadUTF8(utf8.data(), static_cast<ULONG>(utf8.size()), &ok), S_OK);
  auto path = temp_dir() / "dane.xml";
  ASSERT_EQ(d->saveFile(Bstr(path.wstring()), XMLSAVE_DECLARATION | XMLSAVE_INDENT), S_OK);
  auto d3 = new_doc();
  ASSERT_EQ(d3->load(Bstr(path.wstring()), &ok), S_OK) << com::take_error_description();

  for (const auto& copy : {d1, d2, d3}) {
    ComPtr<IXMLDOMElement> r;
    ASSERT_EQ(copy->get_documentElement(r.put()), S_OK);
    EXPECT_EQ(attribute(r, L"Nazwa"), value);
    EXPECT_EQ(text_of(single(r.get(), L"Opis")), value);
  }
  std::filesystem::remove_all(path.parent_path());
}

TEST(Dom, SaveWithAndWithoutDeclarationAndIndentation) {
  auto d = load(L"<a x=\"1\"><b>t</b><c/></a>");
  const std::wstring decl = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  EXPECT_EQ(save(d, 0), L"<a x=\"1\"><b>t</b><c/></a>");
  EXPECT_EQ(save(d, XMLSAVE_DECLARATION), decl + L"<a x=\"1\"><b>t</b><c/></a>");
  EXPECT_EQ(save(d, XMLSAVE_INDENT), L"<a x=\"1\">\n  <b>t</b>\n  <c/>\n</a>");
  EXPECT_EQ(save(d, XMLSAVE_INDENT | XMLSAVE_DECLARATION), decl + L"<a x=\"1\">\n  <b>t</b>\n  <c/>\n</a>");
  BSTR b = nullptr;
  ASSERT_EQ(d->get_xml(&b), S_OK);
  EXPECT_EQ(str(b), L"<a x=\"1\"><b>t</b><c/></a>");
  ASSERT_EQ(single(d.get(), L"/a/b")->get_xml(&b), S_OK);
  EXPECT_EQ(str(b), L"<b>t</b>");
  ASSERT_EQ(single(d.get(), L"/a/@x")->get_xml(&b), S_OK);
  EXPECT_EQ(str(b), L"x=\"1\"");
}

TEST(Dom, WhiteSpaceBetweenElementsIsDroppedUnlessPreserved) {
  const std::wstring text = L"<a>\n  <b> x </b>\n  <c/>\n</a>";
  LONG n = 0;
  ComPtr<IXMLDOMNodeList> list;
  ASSERT_EQ(load(text)->selectNodes(Bstr(L"/a/node()"), list.put()), S_OK);
  ASSERT_EQ(list->get_length(&n), S_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(text_of(single(load(text).get(), L"/a/b")), L" x ");

  auto d = new_doc();
  ASSERT_EQ(d->put_preserveWhiteSpace(VARIANT_TRUE), S_OK);
  VARIANT_BOOL ok;
  ASSERT_EQ(d->loadXML(Bstr(text), &ok), S_OK);
  ASSERT_EQ(d->selectNodes(Bstr(L"/a/node()"), list.put()), S_OK);
  ASSERT_EQ(list->get_length(&n), S_OK);
  EXPECT_EQ(n, 5);
}

TEST(Dom, WalksChildrenAndAttributes) {
  auto d = load(L"<r a='1' b='&lt;2&gt;'><x/>text<!--c--><y>in</y></r>");
  ComPtr<IXMLDOMElement> r;
  ASSERT_EQ(d->get_documentElement(r.put()), S_OK);

  ComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(r->get_childNodes(children.put()), S_OK);
  LONG n = 0;
  children->get_length(&n);
  ASSERT_EQ(n, 4);
  const std::pair<DOMNodeType, const wchar_t*> expected[] = {
      {NODE_ELEMENT, L"x"}, {NODE_TEXT, L"#text"}, {NODE_COMMENT, L"#comment"}, {NODE_ELEMENT, L"y"}};
  ComPtr<IXMLDOMNode> walk;
  for (const auto& [type, name] : expected) {
    ASSERT_EQ(children->nextNode(walk.put()), S_OK);
    DOMNodeType t;
    walk->get_nodeType(&t);
    EXPECT_EQ(t, type);
    EXPECT_EQ(name_of(walk), name);
  }
  EXPECT_EQ(children->nextNode(walk.put()), S_FALSE);
  EXPECT_FALSE(walk);

  // Siblings from the first child to the last, and back to the parent.
  ComPtr<IXMLDOMNode> first, next, last, parent, none;
  ASSERT_EQ(r->get_firstChild(first.put()), S_OK);
  ASSERT_EQ(first->get_nextSibling(next.put()), S_OK);
  EXPECT_EQ(text_of(next), L"text");
  ASSERT_EQ(r->get_lastChild(last.put()), S_OK);
  EXPECT_EQ(last->get_nextSibling(none.put()), S_FALSE);
  ASSERT_EQ(last->get_parentNode(parent.put()), S_OK);
  EXPECT_TRUE(com::same_object(parent.get(), r.get()));
  ASSERT_EQ(r->get_parentNode(parent.put()), S_OK);
  EXPECT_TRUE(com::same_object(parent.get(), d.get())) << "the root's parent is the document object";

  ComPtr<IXMLDOMNamedNodeMap> attrs;
  ASSERT_EQ(r->get_attributes(attrs.put()), S_OK);
  attrs->get_length(&n);
  ASSERT_EQ(n, 2);
  ComPtr<IXMLDOMNode> a;
  ASSERT_EQ(attrs->get_item(1, a.put()), S_OK);
  EXPECT_EQ(name_of(a), L"b");
  EXPECT_EQ(text_of(a), L"<2>");
  ASSERT_EQ(attrs->getNamedItem(Bstr(L"a"), a.put()), S_OK);
  EXPECT_EQ(text_of(a), L"1");
  EXPECT_EQ(attrs->getNamedItem(Bstr(L"zz"), a.put()), S_FALSE);
  EXPECT_EQ(attrs->get_item(2, a.put()), S_FALSE);

  EXPECT_EQ(text_of(r), L"textin") << "text of all descendants, comments left out";
}

TEST(Dom, AttributesGetSetRemove) {
  auto d = load(L"<r a='1'/>");
  ComPtr<IXMLDOMElement> r;
  ASSERT_EQ(d->get_documentElement(r.put()), S_OK);
  com::Variant v;
  EXPECT_EQ(r->getAttribute(Bstr(L"missing"), &v), S_FALSE);
  EXPECT_EQ(v.vt, VT_NULL);
  ASSERT_EQ(r->setAttribute(Bstr(L"a"), Bstr(L"2")), S_OK);
  ASSERT_EQ(r->setAttribute(Bstr(L"b"), Bstr(L"")), S_OK);
  EXPECT_EQ(attribute(r, L"a"), L"2");
  EXPECT_EQ(attribute(r, L"b"), L"");
  EXPECT_EQ(save(d, 0), L"<r a=\"2\" b=\"\"/>");
  EXPECT_EQ(r->removeAttribute(Bstr(L"a")), S_OK);
  EXPECT_EQ(r->removeAttribute(Bstr(L"a")), S_FALSE);
  EXPECT_EQ(save(d, 0), L"<r b=\"\"/>");
}

TEST(Dom, TextOfElementIsSetAndReplacesChildren) {
  auto d = load(L"<a>x<b>y</b>z</a>");
  auto a = single(d.get(), L"/a");
  EXPECT_EQ(text_of(a), L"xyz");
  auto b = single(d.get(), L"/a/b");  // held while it is replaced
  ASSERT_EQ(a->put_text(Bstr(L"1 < 2 & 3")), S_OK);
  EXPECT_EQ(save(d, 0), L"<a>1 &lt; 2 &amp; 3</a>");
  EXPECT_EQ(text_of(b), L"y") << "a replaced child stays usable";
  ASSERT_EQ(a->put_text(Bstr(L"")), S_OK);
  EXPECT_EQ(save(d, 0), L"<a/>");
}

TEST(Dom, XPathFindsNamesWithApostrophesAndQuotes) {
  const std::wstring names[] = {L"Premia", L"Dodatek 'nocny'", L"Ryczałt \"A\" i 'B'", L"'", L"\"'\"", L"ąę'"};
  auto d = new_doc();
  auto sledz = element(d, L"Sledz");
  append(d.get(), sledz.get());
  auto lista = element(d, L"SkladnikiWWyplacie");
  append(sledz.get(), lista.get());
  for (const auto& name : names) {
    auto s = element(d, L"SkladnikWWyplacie");
    ASSERT_EQ(s->setAttribute(Bstr(L"Nazwa"), Bstr(name)), S_OK);
    append(lista.get(), s.get());
    auto k = element(d, L"KomentarzeSW");
    ASSERT_EQ(k->put_text(Bstr(L"komentarz " + name)), S_OK);
    append(s.get(), k.get());
  }
  auto reloaded = load(save(d, 0));
  for (const auto& name : names) {
    std::wstring path = L"//Sledz/SkladnikiWWyplacie/SkladnikWWyplacie[@Nazwa=" + xml::xpath_literal(name) +
                        L"]/KomentarzeSW";
    auto node = single(reloaded.get(), path);
    ASSERT_TRUE(node) << path;
    EXPECT_EQ(text_of(node), L"komentarz " + name);
  }
  EXPECT_FALSE(single(reloaded.get(), L"//SkladnikWWyplacie[@Nazwa='Dodatek']", S_FALSE));
}

TEST(Dom, XPathLiteralForms) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"abc", L"'abc'"},
      {L"", L"''"},
      {L"a\"b", L"'a\"b'"},
      {L"a'b", L"\"a'b\""},
      {L"a'b\"c", L"concat('a', \"'\", 'b\"c')"},
      {L"'x\"", L"concat(\"'\", 'x\"')"},
      {L"\"''\"", L"concat('\"', \"'\", \"'\", '\"')"},
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(xml::xpath_literal(text), literal) << text;
}

TEST(Dom, SelectNodesAndBadExpressions) {
  auto d = load(L"<r><i n='1'/><i n='2'/><j/><i n='3'/></r>");
  ComPtr<IXMLDOMNodeList> list;
  ASSERT_EQ(d->selectNodes(Bstr(L"/r/i/@n"), list.put()), S_OK);
  LONG n = 0;
  list->get_length(&n);
  ASSERT_EQ(n, 3);
  ComPtr<IXMLDOMNode> item;
  ASSERT_EQ(list->get_item(2, item.put()), S_OK);
  EXPECT_EQ(text_of(item), L"3");

  // Relative to an element, and the same node gives the same object.
  auto r = single(d.get(), L"/r");
  auto j1 = single(r.get(), L"j");
  auto j2 = single(d.get(), L"//j");
  EXPECT_EQ(j1.get(), j2.get());

  for (const wchar_t* bad : {L"//i[", L"count(//i)", L"///"}) {
    ComPtr<IXMLDOMNode> none;
    HRESULT hr = d->selectSingleNode(Bstr(bad), none.put());
    EXPECT_EQ(hr, xml::XML_E_XPATH) << bad;
    EXPECT_NE(com::take_error_description().find(bad), std::wstring::npos) << bad;
  }
}

TEST(Dom, MalformedInputGivesLineAndColumn) {
  struct Case {
    const wchar_t* text;
    LONG line;
  } cases[] = {
      {L"<a>\n<b>\n</a>", 3},
      {L"<a x='1' x='2'/>", 1},
      {L"<a>\n\n  <b attr=noquotes/></a>", 3},
      {L"<a>&undefined;</a>", 1},
      {L"", 1},
      {L"<a/><b/>", 1},
      {L"<a>\n\x01</a>", 2},
  };
  for (const auto& c : cases) {
    auto d = load(L"<old/>");
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(d->loadXML(Bstr(c.text), &ok), xml::XML_E_PARSE) << c.text;
    EXPECT_EQ(ok, VARIANT_FALSE);
    std::wstring description = com::take_error_description();
    EXPECT_NE(description.find(L"line " + std::to_wstring(c.line)), std::wstring::npos) << description;

    ComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(d->get_parseError(error.put()), S_OK);
    HRESULT code;
    LONG line = 0, column = 0;
    error->get_errorCode(&code);
    error->get_line(&line);
    error->get_linepos(&column);
    EXPECT_EQ(code, xml::XML_E_PARSE);
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_GT(column, 0) << c.text;
    ComPtr<IXMLDOMElement> root;
    EXPECT_EQ(d->get_documentElement(root.put()), S_FALSE) << "a failed load leaves the document empty";
  }
}

TEST(Dom, ParseErrorsDoNotReachStderr) {
  ::testing::internal::CaptureStderr();
  auto d = new_doc();
  VARIANT_BOOL ok;
  EXPECT_EQ(d->loadXML(Bstr(L"<a><b></a>"), &ok), xml::XML_E_PARSE);
  EXPECT_EQ(d->load(Bstr(L"/nonexistent/dir/file.xml"), &ok), xml::XML_E_IO);
  ComPtr<IXMLDOMNode> n;
  EXPECT_EQ(d->selectSingleNode(Bstr(L"a[[["), n.put()), xml::XML_E_XPATH);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(Dom, EncodingNamedInTextIsIgnored) {
  auto d = load(L"<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>" + kPolish + L"</a>");
  EXPECT_EQ(text_of(single(d.get(), L"/a")), kPolish);
}

TEST(Dom, FileWithItsOwnEncoding) {
  auto dir = temp_dir();
  std::string cp1250 = "<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>\xB9\xE6\xEA\xB3</a>";  // ąćęł
  std::ofstream(dir / "cp.xml", std::ios::binary) << cp1250;
  auto d = new_doc();
  VARIANT_BOOL ok;
  ASSERT_EQ(d->load(Bstr((dir / "cp.xml").wstring()), &ok), S_OK) << com::take_error_description();
  EXPECT_EQ(text_of(single(d.get(), L"/a")), L"ąćęł");
  std::filesystem::remove_all(dir);
}

TEST(Dom, ExternalEntitiesAndDtdsAreNotLoaded) {
  auto dir = temp_dir();
  std::ofstream(dir / "secret.txt") << "SECRET";
  std::ofstream(dir / "ext.dtd") << "<!ENTITY x \"SECRET\"><!ATTLIST r d CDATA \"SECRET\">";
  const std::string url = "file://" + (dir / "secret.txt").string();
  const std::string dtd = "file://" + (dir / "ext.dtd").string();
  const std::string docs[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + url + "\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><r/>",
      "<!DOCTYPE r SYSTEM \"" + dtd + "\"><r/>",
  };
  for (const auto& text : docs) {
    auto d = new_doc();
    VARIANT_BOOL ok = VARIANT_FALSE;
    std::wstring wtext = com::from_utf8(text);
    HRESULT hr = d->loadXML(Bstr(wtext), &ok);
    com::take_error_description();
    if (FAILED(hr)) continue;  // refusing the document is as good
    BSTR b = nullptr;
    ASSERT_EQ(d->get_text(&b), S_OK);
    EXPECT_EQ(str(b).find(L"SECRET"), std::wstring::npos) << text;
    ASSERT_EQ(d->get_xml(&b), S_OK);
    EXPECT_EQ(str(b).find(L"SECRET"), std::wstring::npos) << text;
  }
  std::filesystem::remove_all(dir);
}

TEST(Dom, NodesOutliveTheirDocument) {
  auto [b, attr] = [] {
    auto d = load(L"<a><b k='v'>text</b></a>");
    return std::pair{single(d.get(), L"/a/b"), single(d.get(), L"/a/b/@k")};
  }();
  EXPECT_EQ(text_of(b), L"text");
  EXPECT_EQ(text_of(attr), L"v");
  ComPtr<IXMLDOMDocument2> owner;
  ASSERT_EQ(b->get_ownerDocument(owner.put()), S_OK);
  EXPECT_EQ(save(owner, 0), L"<a><b k=\"v\">text</b></a>");

  // A node kept over a reload stays usable; the document shows the new text.
  ASSERT_EQ(owner->loadXML(Bstr(L"<n/>"), nullptr), S_OK);
  EXPECT_EQ(text_of(b), L"text");
  EXPECT_EQ(save(owner, 0), L"<n/>");
}

TEST(Dom, RemovedNodesStayUsableAndCanReturn) {
  auto d = load(L"<a><b k='v'>1</b><c>2</c></a>");
  auto a = single(d.get(), L"/a");
  auto b = single(d.get(), L"/a/b");
  ComPtr<IXMLDOMNode> removed;
  ASSERT_EQ(a->removeChild(b.get(), removed.put()), S_OK);
  EXPECT_EQ(removed.get(), b.get());
  EXPECT_EQ(save(d, 0), L"<a><c>2</c></a>");
  ComPtr<IXMLDOMNode> parent;
  EXPECT_EQ(b->get_parentNode(parent.put()), S_FALSE);
  EXPECT_EQ(text_of(b), L"1");
  EXPECT_EQ(a->removeChild(b.get(), removed.put()), E_INVALIDARG);
  com::take_error_description();
  append(a.get(), b.get());
  EXPECT_EQ(save(d, 0), L"<a><c>2</c><b k=\"v\">1</b></a>");

  // An attribute object kept over removeAttribute.
  auto k = single(d.get(), L"//@k");
  auto be = b.query<IXMLDOMElement>();
  ASSERT_TRUE(be);
  ASSERT_EQ(be->removeAttribute(Bstr(L"k")), S_OK);
  EXPECT_EQ(text_of(k), L"v");
  EXPECT_EQ(save(d, 0), L"<a><c>2</c><b>1</b></a>");

  // Appending moves a node.
  auto c = single(d.get(), L"/a/c");
  append(b.get(), c.get());
  EXPECT_EQ(save(d, 0), L"<a><b>1<c>2</c></b></a>");
}

TEST(Dom, AppendRefusesWrongPlaces) {
  auto d = load(L"<a><b/></a>");
  auto a = single(d.get(), L"/a");
  auto b = single(d.get(), L"/a/b");
  auto other = load(L"<x/>");
  auto foreign = single(other.get(), L"/x");
  auto second = element(d, L"second");
  ComPtr<IXMLDOMNode> text;
  ASSERT_EQ(d->createTextNode(Bstr(L"t"), text.put()), S_OK);
  ComPtr<IXMLDOMNode> attr = single(load(L"<y q='1'/>").get(), L"//@q");

  const std::pair<IXMLDOMNode*, IXMLDOMNode*> refused[] = {
      {a.get(), a.get()},             // itself
      {b.get(), a.get()},             // its ancestor
      {a.get(), foreign.get()},       // another document's node
      {d.get(), second.get()},        // a second document element
      {d.get(), text.get()},          // text beside the document element
      {text.get(), second.get()},     // a child of a text node
      {a.get(), d.get()},             // the document itself
      {a.get(), attr.get()},          // an attribute
  };
  for (const auto& [parent, child] : refused) {
    ComPtr<IXMLDOMNode> out;
    EXPECT_EQ(parent->appendChild(child, out.put()), xml::XML_E_HIERARCHY);
    EXPECT_FALSE(com::take_error_description().empty());
  }
  EXPECT_EQ(save(d, 0), L"<a><b/></a>");
  EXPECT_EQ(save(other, 0), L"<x/>");

  // The document element can be replaced.
  ASSERT_EQ(d->putref_documentElement(second.get()), S_OK);
  EXPECT_EQ(save(d, 0), L"<second/>");
  EXPECT_EQ(text_of(a), L"") << "the old document element stays usable";
}

TEST(Dom, RefusesBadNamesAndCharacters) {
  auto d = load(L"<a/>");
  ComPtr<IXMLDOMElement> a;
  ASSERT_EQ(d->get_documentElement(a.put()), S_OK);
  ComPtr<IXMLDOMElement> e;
  for (const wchar_t* name : {L"", L"1abc", L"a b", L"a<b", L"a\"b"}) {
    EXPECT_EQ(d->createElement(Bstr(name), e.put()), xml::XML_E_INVALIDNAME) << name;
    EXPECT_EQ(a->setAttribute(Bstr(name), Bstr(L"v")), xml::XML_E_INVALIDNAME) << name;
  }
  EXPECT_EQ(d->createElement(Bstr(L"Składnik_1.a-b"), e.put()), S_OK);
  for (const std::wstring& bad : {std::wstring(L"a\x01"), std::wstring(L"\x1F"), std::wstring(L"\xFFFE"),
                                  std::wstring(1, static_cast<wchar_t>(0xD800))}) {
    EXPECT_EQ(a->setAttribute(Bstr(L"v"), Bstr(bad)), xml::XML_E_INVALIDCHAR);
    EXPECT_EQ(a->put_text(Bstr(bad)), xml::XML_E_INVALIDCHAR);
    ComPtr<IXMLDOMNode> t;
    EXPECT_EQ(d->createTextNode(Bstr(bad), t.put()), xml::XML_E_INVALIDCHAR);
  }
  EXPECT_EQ(save(d, 0), L"<a/>");
  com::take_error_description();
}

TEST(Dom, OnlySynchronousLoadingWithoutValidation) {
  auto d = new_doc();
  EXPECT_EQ(d->put_async(VARIANT_FALSE), S_OK);
  EXPECT_EQ(d->put_validateOnParse(VARIANT_FALSE), S_OK);
  EXPECT_EQ(d->put_async(VARIANT_TRUE), E_NOTIMPL);
  EXPECT_EQ(d->put_validateOnParse(VARIANT_TRUE), E_NOTIMPL);
  com::take_error_description();
}
