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

OptionValues OptionValues::ForFile(const OptionValues& live, const OptionValues& stored,
                                   const std::optional<OptionValues>& cancelled)
{
    if (!cancelled)
        return live;
    OptionValues v = live;
    auto keep = [&](auto member) {
        if (live.*member == (*cancelled).*member)
            v.*member = stored.*member;
    };
    keep(&OptionValues::darkTheme);
    keep(&OptionValues::sqlFontFamily);
    keep(&OptionValues::sqlFontSize);
    keep(&OptionValues::connTO);
    keep(&OptionValues::queryExecTO);
    keep(&OptionValues::historySize);
    keep(&OptionValues::restoreConnsOnStart);
    keep(&OptionValues::showSystemObjects);
    return v;
}
