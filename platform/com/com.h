// The COM-like runtime in one include.
#pragma once

#include "platform/com/types.h"
#include "platform/com/unknown.h"
#include "platform/com/api.h"
#include "platform/com/ptr.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"
