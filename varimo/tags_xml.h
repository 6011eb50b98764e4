// Values in XML elements: a child element that holds a VARIANT, and the
// VARIANT back from such an element.
//
// The element's text is the value in a fixed form, whatever the locale
// identifier passed (it is kept for the callers' form; they pass 0x001D):
//   texts                 the text unchanged (the writer escapes < & and the rest)
//   integers              decimal, with "-" when negative: "-42"
//   VT_CY                 up to four decimals after '.', trailing zeros dropped: "1234.5678"
//   VT_DATE               "YYYY-MM-DD HH:MM:SS", to the second
//   VT_BOOL               "1" or "0"
//   VT_R8, VT_R4          '.' decimal separator, 15 (7) significant digits
//   VT_NULL               no text
// Every value but a text also gets the attribute dt naming its type ("i4",
// "i2", "i8", "ui1", "cy", "dateTime", "boolean", "r8", "r4", "null"), so
// that the element's value comes back in its own type: an element without dt
// gives its text as VT_BSTR.
#pragma once

#include "platform/com/com.h"
#include "platform/xml/dom.h"

// Creates an element of the name under parent, holding the value, and
// appends it; *element (when not null) receives it. E_POINTER for a null
// document or parent; DISP_E_BADVARTYPE for a value of another type (objects,
// arrays, VT_EMPTY); E_INVALIDARG for a date outside 0100-01-01 to
// 9999-12-31; the XML layer's codes for a bad name or a character XML cannot
// hold.
PAVENTO_API HRESULT XmlAddElementWithText(IXMLDOMDocument* document, IXMLDOMNode* parent, const wchar_t* name,
                                          const VARIANT& value, LCID lcid, IXMLDOMElement** element = nullptr);

// The element's value: in the type its dt attribute names, else its text as
// VT_BSTR. DISP_E_TYPEMISMATCH when the text does not read as that type,
// DISP_E_BADVARTYPE for a dt this routine does not write.
PAVENTO_API HRESULT XmlGetElementValue(IXMLDOMNode* element, VARIANT* value);
