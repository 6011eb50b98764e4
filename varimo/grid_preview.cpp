/*
 * Supplies the default answer of no preview and the helper that stores a number in an out value.
 */
#include "varimo/grid_preview.h"

BOOL CGridHtmlPreviewCallback::GetPreview(CBaseCnt*, VARIANT*, VARIANT*) { return FALSE; }

void CGridHtmlPreviewCallback::SetKind(VARIANT* kind, LONG value) {
  if (!kind) return;
  switch (kind->vt) {
    case VT_I4: kind->lVal = value; return;
    case VT_ERROR: kind->scode = value; return;
    case VT_BOOL: kind->boolVal = VARIANT_TRUE; return;
    default:
      // Releases what the old value held, such as a string, before the type is overwritten.
      VariantClear(kind);
      kind->vt = VT_I4;
      kind->lVal = value;
  }
}
