#pragma once

#include "base/Error.h"

namespace db {

// The data-access layer's calls fail with the one error type of every library.
using base::Error;

} // namespace db
