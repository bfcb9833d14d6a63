#pragma once

// The framework's small helpers in one include.
#include "assert.h"
#include "cast.h"
#include "demangle.h"
#include "exception.h"
#include "format.h"
#include "math.h"
#include "net.h"
#include "shared_object.h"
#include "string.h"
#include "types.h"
