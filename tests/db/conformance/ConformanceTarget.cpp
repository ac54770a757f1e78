/*
 * Keeps every registered conformance target in one list, which registrations fill during static
 * initialisation.
 */
#include "ConformanceTarget.h"

std::vector<ConformanceTarget>& conformanceTargets()
{
    // A function-local static is constructed on first call, so registrations from other files'
    // static initialisers never reach it before it exists.
    static std::vector<ConformanceTarget> targets;
    return targets;
}

ConformanceRegistration::ConformanceRegistration(ConformanceTarget t)
{
    conformanceTargets().push_back(std::move(t));
}
