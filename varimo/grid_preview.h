// The HTML preview of a grid's current row. A list window keeps a callback
// object (usually a member holding a pointer back to the window) and hands
// it to its grid container (CBaseCnt::SetHtmlPreviewCallback), which asks it
// for the preview of the current row.
#pragma once

#include "platform/com/variant.h"

class CBaseCnt;

class PAVENTO_API CGridHtmlPreviewCallback {
 public:
  virtual ~CGridHtmlPreviewCallback() = default;

  // The preview of the container's current row: TRUE with the document (an
  // HTML text as VT_BSTR, or an XML document as VT_DISPATCH or VT_UNKNOWN)
  // and the kind of preview (a number the window chooses); FALSE for none.
  // The callback handles its own errors (a failure is FALSE). None by default.
  virtual BOOL GetPreview(CBaseCnt* cnt, VARIANT* document, VARIANT* kind);

  // Puts a 32-bit value into an out VARIANT as the kind is answered: VT_I4
  // and VT_ERROR keep their type, VT_BOOL becomes true, anything else is
  // cleared and becomes VT_I4.
  static void SetKind(VARIANT* kind, LONG value);
};
