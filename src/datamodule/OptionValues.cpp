/*
 * Copies the eight option values the dialog edits between a Settings object and an OptionValues
 * snapshot, in both directions, field by field.
 */
#include "OptionValues.h"

#include "Settings.h"

OptionValues OptionValues::of(const Settings& s)
{
    OptionValues v;
    v.darkTheme = s.darkTheme;
    v.sqlFontFamily = s.sqlFontFamily;
    v.sqlFontSize = s.sqlFontSize;
    v.connTO = s.connTO;
    v.queryExecTO = s.queryExecTO;
    v.historySize = s.historySize;
    v.restoreConnsOnStart = s.restoreConnsOnStart;
    v.showSystemObjects = s.showSystemObjects;
    return v;
}

// A field added to the struct must be copied here and in of(), or it stays out of the round trip.
void OptionValues::applyTo(Settings& s) const
{
    s.darkTheme = darkTheme;
    s.sqlFontFamily = sqlFontFamily;
    s.sqlFontSize = sqlFontSize;
    s.connTO = connTO;
    s.queryExecTO = queryExecTO;
    s.historySize = historySize;
    s.restoreConnsOnStart = restoreConnsOnStart;
    s.showSystemObjects = showSystemObjects;
}
