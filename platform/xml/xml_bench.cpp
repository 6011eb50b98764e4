#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/xml/xml.h"

using com::Bstr;
using com::ComPtr;

namespace {

struct Element200 {
  std::vector<Bstr> names, values;
  Bstr empty{L""}, name{L"Skladnik"};
  Element200() {
    for (int i = 0; i < 200; ++i) {
      names.emplace_back(L"Atrybut" + std::to_wstring(i));
      values.emplace_back(L"Wartość " + std::to_wstring(i * 1234) + L".5 & <" + std::to_wstring(i) + L">");
    }
  }
  // One document: the attributes added, the element started and ended, the
  // document finished and its text taken. Gives the length of the text.
  size_t write(IMXWriter* writer, ISAXContentHandler* handler, IMXAttributes* attributes, ISAXAttributes* view) {
    handler->startDocument();
    for (size_t i = 0; i < names.size(); ++i) attributes->addAttribute(empty, empty, names[i], empty, values[i]);
    handler->startElement(L"", 0, name, 8, name, 8, view);
    attributes->clear();
    handler->endElement(L"", 0, name, 8, name, 8);
    handler->endDocument();
    com::Variant out;
    writer->get_output(&out);
    benchmark::DoNotOptimize(out.bstrVal);
    return SysStringLen(out.bstrVal);
  }
};

}  // namespace

// A new writer and attribute list for each document, as the tracking XML
// makes them for each payout.
static void BM_WriteElementWith200Attributes(benchmark::State& state) {
  Element200 e;
  size_t chars = 0;
  for (auto _ : state) {
    ComPtr<IMXWriter> writer;
    ComPtr<IMXAttributes> attributes;
    xml::CreateMXWriter(writer.put());
    xml::CreateSAXAttributes(attributes.put());
    writer->put_indent(VARIANT_TRUE);
    chars = e.write(writer, writer.query<ISAXContentHandler>(), attributes, attributes.query<ISAXAttributes>());
  }
  state.counters["chars"] = static_cast<double>(chars);
}
BENCHMARK(BM_WriteElementWith200Attributes);

// The same document again and again through one writer and one list.
static void BM_WriteElementWith200AttributesReused(benchmark::State& state) {
  Element200 e;
  ComPtr<IMXWriter> writer;
  ComPtr<IMXAttributes> attributes;
  xml::CreateMXWriter(writer.put());
  xml::CreateSAXAttributes(attributes.put());
  writer->put_indent(VARIANT_TRUE);
  auto handler = writer.query<ISAXContentHandler>();
  auto view = attributes.query<ISAXAttributes>();
  size_t chars = 0;
  for (auto _ : state) chars = e.write(writer, handler, attributes, view);
  state.counters["chars"] = static_cast<double>(chars);
}
BENCHMARK(BM_WriteElementWith200AttributesReused);

namespace {

// A document shaped as a payout's tracking text: nested elements of about
// sixteen amount attributes each.
void WriteTraceShaped(xml::TextWriter& w) {
  static const std::wstring names[] = {L"WartoscWyliczona", L"WartoscNom", L"StawkaGodzinowa", L"StawkaNocna",
                                       L"PotrChor", L"PotrUrl", L"WartoscZwiekszenie", L"WartoscZmniejszenie",
                                       L"EmReZwiekszenie", L"EmReZmniejszenie", L"ChWyZwiekszenie",
                                       L"ChWyZmniejszenie", L"KwotaChZwiekszenie", L"KwotaChZmniejszenie",
                                       L"Nocne", L"Nadliczbowe"};
  w.start_document();
  w.start(L"Sledz");
  w.start(L"SkladnikoDni");
  for (int e = 0; e < 180; ++e) {
    w.attribute(L"Skladnik", L"Płaca zasadnicza");
    w.attribute(L"Dzien", std::to_wstring(e % 31 + 1));
    for (const auto& n : names) w.attribute(n, e % 3 ? L"0" : L"1234.5678");
    w.start(L"SkladnikoDzien");
    w.end();
  }
  w.end();
  w.end();
  w.end_document();
}

}  // namespace

// The tracking text written through the text writer.
static void BM_TextWriterTraceShapedDocument(benchmark::State& state) {
  xml::TextWriter w;
  w.set_indent(true);
  for (auto _ : state) {
    WriteTraceShaped(w);
    benchmark::DoNotOptimize(w.output().data());
  }
  state.counters["chars"] = static_cast<double>(w.output().size());
}
BENCHMARK(BM_TextWriterTraceShapedDocument);

// That text as the escaped text of one element, as the audit snapshot holds it.
static void BM_TextWriterTraceAsText(benchmark::State& state) {
  xml::TextWriter trace;
  trace.set_indent(true);
  WriteTraceShaped(trace);
  const std::wstring text = trace.output();
  xml::TextWriter w;
  w.set_declaration(false);
  for (auto _ : state) {
    w.start_document();
    w.start(L"wyp_Sledz");
    w.text_mended(text);
    w.end();
    benchmark::DoNotOptimize(w.output().data());
  }
  state.counters["chars"] = static_cast<double>(w.output().size());
}
BENCHMARK(BM_TextWriterTraceAsText);
