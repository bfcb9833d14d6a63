#pragma once

// The description language in one include.
#include "qzmldocument.h"
#include "qzmlemitter.h"
#include "qzmlexception.h"
#include "qzmlnode.h"
#include "qzmlparser.h"
