#pragma once

#include "base/Result.h"
#include "Error.h"

namespace db {

// The data-access layer's calls return the one result type of every library.
using base::Ok;
using base::Result;

} // namespace db
