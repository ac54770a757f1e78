#pragma once

#include <QtGlobal>

// The code address of the last C++ throw on the calling thread (0 when unknown). On glibc
// systems every throw passes through __cxa_throw, which this module wraps to note its caller.
quintptr LastThrowAddress();
