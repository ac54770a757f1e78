#pragma once

// Match ranges live beside the range type; this header stays for its includers.
#include "TextRange.h"
