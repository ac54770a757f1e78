#pragma once

#include <QString>

#include <optional>

class Settings;

// The values the options dialog edits. The dialog changes them in the live settings at once;
// what was last saved (or read at start) is kept aside, so that a visit ended with "Cancel" is
// never written later by another save of the settings (the window's close, a tab change): the
// run keeps the changed values, the file keeps the saved ones. A value changed again since that
// visit (by the program) is written as it is.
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

    // What a save writes: per value, `stored` while the live value is still the one a cancelled
    // visit left (`cancelled`), the live value otherwise.
    static OptionValues ForFile(const OptionValues& live, const OptionValues& stored,
                                const std::optional<OptionValues>& cancelled);
};
