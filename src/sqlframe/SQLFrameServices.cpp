#include "SQLFrameServices.h"

namespace {
SQLFrameServices* g_services = nullptr;
}

SQLFrameServices* SQLFrameServices::Instance()
{
    return g_services;
}

SQLFrameServices* SQLFrameServices::SetInstance(SQLFrameServices* services)
{
    SQLFrameServices* previous = g_services;
    g_services = services;
    return previous;
}
