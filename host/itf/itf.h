// Every host interface. Each is an abstract class whose methods stand in
// vtable slot order (IUnknown is slots 0 to 2); a comment gives each slot's
// number. A slot with no known use is SlotNReserved(), answering E_NOTIMPL unless an
// implementation overrides it, so that the later slots keep their positions. "Own
// position" marks a method that callers name without a slot; it follows the
// numbered ones.
#pragma once

#include "host/itf/constants.h"
#include "host/itf/instance.h"
#include "host/itf/item.h"
#include "host/itf/lookup.h"
#include "host/itf/notify.h"
#include "host/itf/product.h"
#include "host/itf/project_iids.h"
#include "host/itf/rates.h"
#include "host/itf/savedfilters.h"
#include "host/itf/service.h"
#include "host/itf/wnd.h"
