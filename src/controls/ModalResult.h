#pragma once

// Results of the program's modal windows; the values are the ones stored and compared everywhere
// (for example ShowMessageDlg's `ADefault` argument and return value).
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
};
