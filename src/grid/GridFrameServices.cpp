#include "GridFrameServices.h"

namespace {
GridFrameServices* g_services = nullptr;
}

GridFrameServices* GridFrameServices::Instance()
{
    return g_services;
}

GridFrameServices* GridFrameServices::SetInstance(GridFrameServices* services)
{
    GridFrameServices* previous = g_services;
    g_services = services;
    return previous;
}
