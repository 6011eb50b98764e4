#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "platform/xml/xml.h"

using com::Bstr;
using com::ComPtr;

namespace {

// The writer as the tracking XML drives it: attributes collected before each
// element, events through the content handler.
class Doc {
 public:
  explicit Doc(bool indent = true, bool declaration = true) {
    writer->put_indent(indent ? VARIANT_TRUE : VARIANT_FALSE);
    writer->put_omitXMLDeclaration(declaration ? VARIANT_FALSE : VARIANT_TRUE);
  }
  HRESULT begin() { return handler->startDocument(); }
  HRESULT attr(const std::wstring& name, const std::wstring& value) {
    return attributes->addAttribute(Bstr(L""), Bstr(L""), Bstr(name), Bstr(L""), Bstr(value));
  }
  HRESULT start(const std::wstring& name) {
    HRESULT hr = handler->startElement(L"", 0, name.c_str(), len(name), name.c_str(), len(name), view.get());
    attributes->clear();
    return hr;
  }
  HRESULT text(const std::wstring& t) { return handler->characters(t.c_str(), len(t)); }
  HRESULT end(const std::wstring& name) {
    return handler->endElement(L"", 0, name.c_str(), len(name), name.c_str(), len(name));
  }
  HRESULT finish() { return handler->endDocument(); }
  std::wstring output() {
    com::Variant v;
    EXPECT_EQ(writer->get_output(&v), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    return v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
  }

  ComPtr<IMXWriter> writer = make_writer();
  ComPtr<IMXAttributes> attributes = make_attributes();
  ComPtr<ISAXContentHandler> handler = writer.query<ISAXContentHandler>();
  ComPtr<ISAXAttributes> view = attributes.query<ISAXAttributes>();

 private:
  static ComPtr<IMXWriter> make_writer() {
    ComPtr<IMXWriter> w;
    EXPECT_EQ(xml::CreateMXWriter(w.put()), S_OK);
    return w;
  }
  static ComPtr<IMXAttributes> make_attributes() {
    ComPtr<IMXAttributes> a;
    EXPECT_EQ(xml::CreateSAXAttributes(a.put()), S_OK);
    return a;
  }
  static int len(const std::wstring& s) { return static_cast<int>(s.size()); }
};

}  // namespace

TEST(SaxWriter, WritesAnIndentedDocumentExactly) {
  Doc d;
  ASSERT_EQ(d.begin(), S_OK);
  d.attr(L"Wersja", L"1");
  d.attr(L"Data", L"2024-01-31");
  ASSERT_EQ(d.start(L"Sledz"), S_OK);
  ASSERT_EQ(d.start(L"DaneGeneratora"), S_OK);
  d.attr(L"Nazwa", L"Płaca <zasadnicza> & \"premia\" 'x'");
  ASSERT_EQ(d.start(L"Skladnik"), S_OK);
  ASSERT_EQ(d.text(L"100 & więcej"), S_OK);
  ASSERT_EQ(d.end(L"Skladnik"), S_OK);
  d.attr(L"a", L"1");
  ASSERT_EQ(d.start(L"Pusty"), S_OK);
  ASSERT_EQ(d.end(L"Pusty"), S_OK);
  ASSERT_EQ(d.end(L"DaneGeneratora"), S_OK);
  ASSERT_EQ(d.end(L"Sledz"), S_OK);
  ASSERT_EQ(d.finish(), S_OK);
  EXPECT_EQ(d.output(),
            L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            L"<Sledz Wersja=\"1\" Data=\"2024-01-31\">\n"
            L"  <DaneGeneratora>\n"
            L"    <Skladnik Nazwa=\"Płaca &lt;zasadnicza&gt; &amp; &quot;premia&quot; &apos;x&apos;\">"
            L"100 &amp; więcej</Skladnik>\n"
            L"    <Pusty a=\"1\"/>\n"
            L"  </DaneGeneratora>\n"
            L"</Sledz>");
}

TEST(SaxWriter, WithoutIndentationOrDeclaration) {
  Doc d(false, false);
  d.begin();
  d.start(L"a");
  d.start(L"b");
  d.text(L"x");
  d.end(L"b");
  d.start(L"c");
  d.end(L"c");
  d.end(L"a");
  ASSERT_EQ(d.finish(), S_OK);
  EXPECT_EQ(d.output(), L"<a><b>x</b><c/></a>");

  // A new document starts a new text.
  d.begin();
  d.start(L"z");
  d.end(L"z");
  d.finish();
  EXPECT_EQ(d.output(), L"<z/>");
}

TEST(SaxWriter, AttributeValuesEscapeMoreThanText) {
  const std::wstring value = L"a\"b'c\td\ne\rf&<>";
  Doc d(false, false);
  d.begin();
  d.attr(L"v", value);
  d.start(L"e");
  d.text(value);
  d.end(L"e");
  ASSERT_EQ(d.finish(), S_OK);
  EXPECT_EQ(d.output(), L"<e v=\"a&quot;b&apos;c&#9;d&#10;e&#13;f&amp;&lt;&gt;\">a\"b'c\td\ne&#13;f&amp;&lt;&gt;</e>");
}

TEST(SaxWriter, TextInsideAnElementIsNotReindented) {
  Doc d(true, false);
  d.begin();
  d.start(L"a");
  d.text(L"x");
  d.start(L"b");
  d.end(L"b");
  d.text(L"y");
  d.end(L"a");
  d.finish();
  EXPECT_EQ(d.output(), L"<a>x<b/>y</a>");
}

TEST(SaxWriter, EscapedValuesReadBackUnchanged) {
  const std::wstring tricky[] = {
      L"ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ", L"a & b < c > d", L"\"quoted\" and 'single'", L"]]> &amp; &#65;",
      L"tab\there\nline\r\ncrlf", L" lead and trail ",
  };
  for (const auto& value : tricky) {
    Doc d(false);
    d.begin();
    d.attr(L"v", value);
    d.start(L"r");
    d.text(value);
    d.end(L"r");
    ASSERT_EQ(d.finish(), S_OK);

    ComPtr<IXMLDOMDocument2> doc;
    xml::CreateDocument(doc.put());
    ASSERT_EQ(doc->put_preserveWhiteSpace(VARIANT_TRUE), S_OK);
    VARIANT_BOOL ok;
    ASSERT_EQ(doc->loadXML(Bstr(d.output()), &ok), S_OK) << d.output();
    ComPtr<IXMLDOMElement> r;
    ASSERT_EQ(doc->get_documentElement(r.put()), S_OK);
    com::Variant v;
    ASSERT_EQ(r->getAttribute(Bstr(L"v"), &v), S_OK);
    EXPECT_EQ(std::wstring(v.bstrVal), value) << d.output();
    BSTR t = nullptr;
    ASSERT_EQ(r->get_text(&t), S_OK);
    EXPECT_EQ(std::wstring(t), value) << d.output();
    SysFreeString(t);
  }
}

TEST(SaxWriter, RefusesWhatWouldNotBeWellFormed) {
  Doc d(false, false);
  d.begin();
  ASSERT_EQ(d.start(L"a"), S_OK);
  const std::wstring before = d.output();

  EXPECT_EQ(d.text(L"bad \x01 char"), xml::XML_E_INVALIDCHAR);
  EXPECT_EQ(d.text(std::wstring(1, static_cast<wchar_t>(0xDC00))), xml::XML_E_INVALIDCHAR);
  d.attr(L"v", L"\x1F");
  EXPECT_EQ(d.start(L"b"), xml::XML_E_INVALIDCHAR);
  d.attr(L"1bad", L"v");
  EXPECT_EQ(d.start(L"b"), xml::XML_E_INVALIDNAME);
  EXPECT_EQ(d.start(L"no spaces"), xml::XML_E_INVALIDNAME);
  d.attr(L"x", L"1");
  d.attr(L"x", L"2");
  EXPECT_EQ(d.start(L"b"), E_INVALIDARG);
  EXPECT_EQ(d.end(L"b"), xml::XML_E_WRITERSTATE);
  EXPECT_EQ(d.finish(), xml::XML_E_WRITERSTATE);
  EXPECT_EQ(d.output(), before) << "nothing written by a refused event";
  EXPECT_FALSE(com::take_error_description().empty());

  ASSERT_EQ(d.end(L"a"), S_OK);
  EXPECT_EQ(d.end(L"a"), xml::XML_E_WRITERSTATE);
  EXPECT_EQ(d.start(L"second"), xml::XML_E_WRITERSTATE);
  EXPECT_EQ(d.text(L"tail"), xml::XML_E_WRITERSTATE);
  EXPECT_EQ(d.finish(), S_OK);
  EXPECT_EQ(d.output(), L"<a/>");
  com::take_error_description();
}

TEST(SaxWriter, WritesUtf8ToAStream) {
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
  Doc d(false);
  com::Variant target(static_cast<IUnknown*>(stream.get()));
  ASSERT_EQ(d.writer->put_output(target), S_OK);
  d.begin();
  d.attr(L"n", L"żółw");
  d.start(L"a");
  d.text(L"ĄĘ");
  d.end(L"a");
  ASSERT_EQ(d.finish(), S_OK);

  ULONGLONG size = 0;
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_END, &size), S_OK);
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  std::string bytes(size, '\0');
  ULONG read = 0;
  ASSERT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(size), &read), S_OK);
  EXPECT_EQ(bytes, com::to_utf8(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a n=\"żółw\">ĄĘ</a>"));

  com::Variant bad(L"text");
  EXPECT_EQ(d.writer->put_output(bad), E_INVALIDARG);
  com::take_error_description();
}

TEST(SaxWriter, BstrFlavoursOfHandlerAndAttributes) {
  ComPtr<IMXWriter> writer;
  ComPtr<IMXAttributes> attributes;
  ASSERT_EQ(xml::CreateMXWriter(writer.put()), S_OK);
  ASSERT_EQ(xml::CreateSAXAttributes(attributes.put()), S_OK);
  auto handler = writer.query<IVBSAXContentHandler>();
  auto view = attributes.query<IVBSAXAttributes>();
  ASSERT_TRUE(handler && view);
  writer->put_omitXMLDeclaration(VARIANT_TRUE);

  Bstr empty(L""), name(L"Skladnik"), text(L"1 < 2");
  ASSERT_EQ(attributes->addAttribute(empty, empty, Bstr(L"Kwota"), empty, Bstr(L"1234.5")), S_OK);
  ASSERT_EQ(handler->startDocument(), S_OK);
  BSTR u = empty, l = name, q = name, c = text;
  ASSERT_EQ(handler->startElement(&u, &l, &q, view.get()), S_OK);
  ASSERT_EQ(handler->characters(&c), S_OK);
  ASSERT_EQ(handler->endElement(&u, &l, &q), S_OK);
  ASSERT_EQ(handler->endDocument(), S_OK);
  com::Variant out;
  ASSERT_EQ(writer->get_output(&out), S_OK);
  EXPECT_EQ(std::wstring(out.bstrVal), L"<Skladnik Kwota=\"1234.5\">1 &lt; 2</Skladnik>");

  // The attribute list answers lookups by name and index.
  int index = -1, length = 0;
  EXPECT_EQ(view->get_length(&length), S_OK);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(view->getIndexFromQName(Bstr(L"Kwota"), &index), S_OK);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(view->getIndexFromQName(Bstr(L"Brak"), &index), E_INVALIDARG);
  BSTR v = nullptr;
  ASSERT_EQ(view->getValueFromName(empty, Bstr(L"Kwota"), &v), S_OK) << "local name taken from the qualified one";
  EXPECT_EQ(std::wstring(v), L"1234.5");
  SysFreeString(v);
  EXPECT_EQ(view->getValue(1, &v), E_INVALIDARG);
  ASSERT_EQ(view->getType(0, &v), S_OK);
  EXPECT_EQ(std::wstring(v), L"");
  SysFreeString(v);
  ASSERT_EQ(attributes->clear(), S_OK);
  EXPECT_EQ(view->get_length(&length), S_OK);
  EXPECT_EQ(length, 0);
}

TEST(TextWriter, MendedTextAndClosingTheInnermost) {
  xml::TextWriter w;
  w.set_declaration(false);
  w.start_document();
  w.attribute(L"a", L"1");
  ASSERT_EQ(w.start(L"r"), S_OK);
  ASSERT_EQ(w.start(L"e"), S_OK);
  const std::wstring bad = std::wstring(L"x\x01y<") + wchar_t(0xDC00) + L"\uFFFE\U0001F600";
  EXPECT_EQ(w.text(bad), xml::XML_E_INVALIDCHAR);
  EXPECT_EQ(w.output(), L"<r a=\"1\"><e") << "nothing written by a refused text";
  EXPECT_EQ(w.text_mended(bad), S_OK);
  EXPECT_EQ(w.innermost(), L"e");
  EXPECT_EQ(w.end(), S_OK);
  EXPECT_EQ(w.depth(), 1u);
  // Attributes refused at the start they were given for, and kept for it.
  w.attribute(L"v", L"\x02");
  EXPECT_EQ(w.start(L"f"), xml::XML_E_INVALIDCHAR);
  EXPECT_EQ(w.start(L"f"), xml::XML_E_INVALIDCHAR);
  w.clear_attributes();
  std::vector<std::wstring> names;
  for (int i = 0; i < 70; ++i) names.push_back(L"n" + std::to_wstring(i));
  for (const auto& n : names) w.attribute(n, L"");
  ASSERT_EQ(w.start(L"g"), S_OK);  // many names alike, none twice
  ASSERT_EQ(w.end(), S_OK);
  names.push_back(L"n3");
  for (const auto& n : names) w.attribute(n, L"");
  EXPECT_EQ(w.start(L"f"), E_INVALIDARG);  // many attributes, one given twice
  w.clear_attributes();
  EXPECT_EQ(w.end(L"x"), xml::XML_E_WRITERSTATE);
  EXPECT_EQ(w.end(), S_OK);
  EXPECT_EQ(w.end(), xml::XML_E_WRITERSTATE);
  EXPECT_EQ(w.end_document(), S_OK);
  const std::wstring output = w.output();
  EXPECT_EQ(output.substr(0, 40), L"<r a=\"1\"><e>x\uFFFDy&lt;\uFFFD\uFFFD\U0001F600</e><g n0=\"\" n1=\"\"");
  EXPECT_EQ(output.substr(output.size() - 12), L"n69=\"\"/></r>");
  com::take_error_description();
}

// Each character that is escaped, or refused, at every place of a text long
// enough to be looked at in blocks: the rest stands as it is.
TEST(TextWriter, EscapesAtEveryPlaceOfALongText) {
  struct Case {
    wchar_t c;
    const wchar_t* text;       // in text; nullptr: refused
    const wchar_t* attribute;  // in an attribute value; nullptr: refused
  };
  const Case cases[] = {
      {L'&', L"&amp;", L"&amp;"},   {L'<', L"&lt;", L"&lt;"},      {L'>', L"&gt;", L"&gt;"},
      {L'"', L"\"", L"&quot;"},     {L'\'', L"'", L"&apos;"},      {L'\t', L"\t", L"&#9;"},
      {L'\n', L"\n", L"&#10;"},     {L'\r', L"&#13;", L"&#13;"},   {L'=', L"=", L"="},
      {L'0', L"0", L"0"},           {L'?', L"?", L"?"},            {L'@', L"@", L"@"},
      {wchar_t(0x142), L"\u0142", L"\u0142"}, {wchar_t(0xE000), L"\uE000", L"\uE000"},
      {wchar_t(0x1F600), L"\U0001F600", L"\U0001F600"},
      {L' ', L" ", L" "},           {L'%', L"%", L"%"},            {L'(', L"(", L"("},
      {L';', L";", L";"},           {L'!', L"!", L"!"},            {wchar_t(0xD7FF), L"\uD7FF", L"\uD7FF"},
      {wchar_t(0x01), nullptr, nullptr},     {wchar_t(0x0B), nullptr, nullptr},
      {wchar_t(0x1F), nullptr, nullptr},     {wchar_t(0xD800), nullptr, nullptr},
      {wchar_t(0xFFFE), nullptr, nullptr},   {wchar_t(0x110000), nullptr, nullptr},
      {wchar_t(-1), nullptr, nullptr},
  };
  const std::wstring plain = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  for (const Case& c : cases) {
    for (size_t at = 0; at < plain.size(); ++at) {
      std::wstring t = plain;
      t[at] = c.c;
      const std::wstring before = plain.substr(0, at), after = plain.substr(at + 1);
      xml::TextWriter w;
      w.set_declaration(false);
      w.start_document();
      w.attribute(L"v", t);
      HRESULT started = w.start(L"e");
      if (!c.attribute) {
        EXPECT_EQ(started, xml::XML_E_INVALIDCHAR) << int(c.c) << " at " << at;
        w.clear_attributes();
        ASSERT_EQ(w.start(L"e"), S_OK);
      } else {
        ASSERT_EQ(started, S_OK);
      }
      const std::wstring head = w.output();
      if (c.attribute) {
        EXPECT_EQ(head, L"<e v=\"" + before + c.attribute + after + L"\"") << int(c.c) << " at " << at;
      }
      EXPECT_EQ(w.text(t), c.text ? S_OK : xml::XML_E_INVALIDCHAR) << int(c.c) << " at " << at;
      EXPECT_EQ(w.text_mended(t), S_OK);
      ASSERT_EQ(w.end(), S_OK);
      const std::wstring body = c.text ? before + c.text + after : std::wstring();
      const std::wstring mended = before + (c.text ? c.text : L"\uFFFD") + after;
      EXPECT_EQ(w.output(), head + L">" + body + mended + L"</e>") << int(c.c) << " at " << at;
    }
  }
  com::take_error_description();
}

// A whole element is written as start, text and end write it, in each
// place it may stand; a refused one leaves the output as it was.
TEST(TextWriter, WholeElementAsStartTextAndEnd) {
  struct Case {
    const wchar_t* name;
    const wchar_t* text;
    bool mend;
    bool attribute;  // one collected for it
  };
  const Case cases[] = {
      {L"a", L"", false, false},          {L"a", L"x < y & z", false, false}, {L"b", L"line\nnext", true, false},
      {L"c", L"bad\x01", true, false},    {L"c", L"bad\x01", false, false},   {L"1c", L"x", false, false},
      {L"d", L"v", false, true},          {L"d", L"", true, true},           {L"d", L"bad\x02", false, true},
  };
  // Before the element: nothing in the parent, an element, a text.
  for (int before = 0; before < 3; ++before)
    for (bool indent : {false, true})
      for (const Case& c : cases) {
        std::wstring outputs[2];
        HRESULT results[2];
        for (int way = 0; way < 2; ++way) {
          xml::TextWriter w;
          w.set_indent(indent);
          w.start_document();
          ASSERT_EQ(w.start(L"r"), S_OK);
          if (before == 1) {
            ASSERT_EQ(w.element(L"p", L"q"), S_OK);
          }
          if (before == 2) {
            ASSERT_EQ(w.text(L"t"), S_OK);
          }
          const std::wstring head = w.output();
          if (c.attribute) w.attribute(L"k", L"\"v\"");
          HRESULT hr;
          if (way == 0) {
            hr = w.element(c.name, c.text, c.mend);
            if (FAILED(hr)) {
              EXPECT_EQ(w.output(), head) << c.name << c.text;
              if (c.attribute) {  // the attributes stay for the next element
                ASSERT_EQ(w.start(L"z"), S_OK);
                EXPECT_NE(w.output().find(L"<z k=\"&quot;v&quot;\""), std::wstring::npos);
              }
            }
          } else {
            hr = w.start(c.name);
            if (SUCCEEDED(hr)) hr = c.mend ? w.text_mended(c.text) : w.text(c.text);
            if (SUCCEEDED(hr)) hr = w.end();
          }
          results[way] = hr;
          if (FAILED(hr)) continue;  // the sequence leaves its element open
          ASSERT_EQ(w.element(L"s", L"after"), S_OK);
          ASSERT_EQ(w.end(), S_OK);
          outputs[way] = w.output();
        }
        EXPECT_EQ(results[0], results[1]) << c.name << " before " << before << " indent " << indent;
        EXPECT_EQ(outputs[0], outputs[1]) << c.name << " before " << before << " indent " << indent;
      }
  xml::TextWriter w;
  w.set_declaration(false);
  w.start_document();
  ASSERT_EQ(w.element(L"root", L"a&b"), S_OK);
  EXPECT_EQ(w.output(), L"<root>a&amp;b</root>");
  EXPECT_EQ(w.element(L"second", L""), xml::XML_E_WRITERSTATE);
  xml::TextWriter twice;
  twice.set_declaration(false);
  twice.start_document();
  ASSERT_EQ(twice.start(L"r"), S_OK);
  twice.attribute(L"a", L"1");
  twice.attribute(L"b", L"2");
  twice.attribute(L"a", L"3");
  twice.attribute(L"b", L"4");
  com::take_error_description();
  EXPECT_EQ(twice.element(L"e", L""), E_INVALIDARG);
  EXPECT_EQ(com::take_error_description(), L"The attribute \"a\" is given twice.");  // the least of them
  EXPECT_EQ(twice.output(), L"<r");
  twice.clear_attributes();
  twice.attribute(L"a", L"1");
  twice.attribute(L"b", L"<2>");
  ASSERT_EQ(twice.element(L"e", L""), S_OK);
  ASSERT_EQ(twice.element(L"f", L"x"), S_OK);  // the attributes went with e
  EXPECT_EQ(twice.output(), L"<r><e a=\"1\" b=\"&lt;2&gt;\"/><f>x</f>");
  com::take_error_description();
}

// Every ASCII character and a few past it, first in a name and at places of
// a long name that are looked at in blocks and one by one.
TEST(TextWriter, NamesAreCheckedCharacterByCharacter) {
  auto start = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L':'; };
  auto later = [&](wchar_t c) { return start(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.'; };
  struct Case {
    wchar_t c;
    bool first, next;
  };
  std::vector<Case> cases;
  for (wchar_t c = 1; c < 0x80; ++c) cases.push_back({c, start(c), later(c)});
  for (Case c : {Case{wchar_t(0xB7), false, true}, Case{wchar_t(0xC0), true, true}, Case{wchar_t(0xD7), false, false},
                 Case{wchar_t(0x301), false, true}, Case{wchar_t(0x142), true, true}, Case{wchar_t(0x2040), false, true},
                 Case{wchar_t(0xFFFE), false, false}, Case{wchar_t(0x10000), true, true}})
    cases.push_back(c);
  for (const Case& c : cases) {
    for (size_t at : {0, 1, 4, 8, 9, 13, 16, 17, 19}) {
      xml::TextWriter w;
      w.set_declaration(false);
      w.start_document();
      ASSERT_EQ(w.start(L"r"), S_OK);
      std::wstring name = L"abcdefghijklmnopqrst";
      name[at] = c.c;
      const HRESULT expected = (at == 0 ? c.first : c.next) ? S_OK : xml::XML_E_INVALIDNAME;
      EXPECT_EQ(w.start(name), expected) << int(c.c) << " at " << at;
      w.attribute(name, L"v");
      EXPECT_EQ(w.start(L"e"), expected) << int(c.c) << " at " << at;
    }
  }
  com::take_error_description();
}
