#pragma once

#include <QString>

class Settings;

// The values the options dialog edits. The dialog changes them in the live settings at once and
// puts them back when a visit ends with "Cancel"; what was last saved (or read at start) is kept
// aside, so a save while a visit is open writes the saved values.
struct OptionValues {
    bool darkTheme = true;
    QString sqlFontFamily;
    int sqlFontSize = 14;
    int connTO = 20;
    qint64 queryExecTO = 3600;
    int historySize = 100000;
    bool restoreConnsOnStart = true;
    bool showSystemObjects = false;

    static OptionValues of(const Settings& settings);
    // Puts these values into `settings`, leaving its other values alone.
    void applyTo(Settings& settings) const;
    bool operator==(const OptionValues&) const = default;
};
