#include "ThrowSite.h"

#if defined(__GLIBC__) && defined(__GNUC__)
#include <dlfcn.h>

#include <cstdlib>

namespace {
thread_local quintptr t_lastThrow = 0;
// The type-info argument is declared as void*, as the compiler itself declares it.
using CxaThrow = void (*)(void*, void*, void (*)(void*));
} // namespace

// Wraps the C++ runtime's throw entry: notes the address the throw was made from, then hands
// over to the runtime's own function, which never returns.
extern "C" void __cxa_throw(void* thrown, void* type, void (*destroy)(void*))
{
    t_lastThrow = reinterpret_cast<quintptr>(__builtin_return_address(0));
    static const auto real = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    if (!real)
        std::abort();
    real(thrown, type, destroy);
    __builtin_unreachable();
}

quintptr LastThrowAddress()
{
    return t_lastThrow;
}
#else
quintptr LastThrowAddress()
{
    return 0;
}
#endif
