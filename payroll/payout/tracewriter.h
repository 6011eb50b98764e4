// The streaming writer of a payout's tracking document, over the XML
// layer's text writer. Attributes are collected for the element opened next;
// while collection is off every writing call does nothing and gives S_FALSE.
// Names are given as views: a literal is not measured at each call.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/com/com.h"
#include "platform/xml/textwriter.h"

namespace payout {

// Text of a value in the trace: VT_I4 decimal, VT_CY as the en-US automation
// text (".", no grouping), VT_DATE ISO, VT_BSTR as is, VT_BOOL "true"/"false", else "???".
std::wstring VariantToTraceText(const VARIANT& value);
// A duration held in minutes as "h:mm" (190 minutes are "3:10").
std::wstring TraceDuration(LONG minutes);

class CalcTraceXmlWriter {
 public:
  CalcTraceXmlWriter();
  CalcTraceXmlWriter(const CalcTraceXmlWriter&) = delete;
  CalcTraceXmlWriter& operator=(const CalcTraceXmlWriter&) = delete;

  HRESULT Begin();
  HRESULT AddAttributeString(std::wstring_view name, const wchar_t* text);
  HRESULT AddAttributeLong(std::wstring_view name, LONG value);
  HRESULT AddAttributeCurrency(std::wstring_view name, CY value);
  HRESULT AddAttributeDate(std::wstring_view name, DATE value);
  HRESULT AddAttributeBool(std::wstring_view name, BOOL value);
  // Minutes as TraceDuration writes them.
  HRESULT AddAttributeDuration(std::wstring_view name, LONG minutes);
  // The VARIANT is cleared on return, also when collection is off.
  HRESULT AddAttributeVariant(std::wstring_view name, VARIANT* value);
  HRESULT StartElement(std::wstring_view name);
  // E_FAIL when no element is open.
  HRESULT EndElement();
  HRESULT AddElement(std::wstring_view name);
  // Closes what is open, ends the document and keeps its text.
  HRESULT Finish();
  // The text of the last finished document (empty before the first).
  std::shared_ptr<const std::wstring> GetText() const { return text_; }

  bool collecting() const { return collecting_ != 0; }
  // The owner turns collection off this way (payroll-calculator mode).
  void set_collecting(bool on) { collecting_ = on ? 1 : 0; }

 private:
  HRESULT Attribute(std::wstring_view name, std::wstring_view text);
  HRESULT CloseInnermost();

  xml::TextWriter xml_;
  bool begun_ = false;  // Begin called and the document not finished
  LONG collecting_ = 0;
  std::shared_ptr<const std::wstring> text_;
};

}  // namespace payout
