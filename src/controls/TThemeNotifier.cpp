/*
 * Gives out the single notifier, built on first call.
 */
#include "TThemeNotifier.h"

TThemeNotifier& TThemeNotifier::instance()
{
    static TThemeNotifier notifier;
    return notifier;
}
