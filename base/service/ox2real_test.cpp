// The extension-aware bases over the real business-object and list-service
// bases: every member instantiates.
#include "base/object/object.h"
#include "base/service/ox2impl.h"
#include "base/service/service.h"

template class _Ox2PtxImpl<CComPtxObject>;
template class _Ox2ServiceImpl<CComPtxService>;
