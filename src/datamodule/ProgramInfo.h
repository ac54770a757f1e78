#pragma once

#include <QString>

// Who the program is and where it lives on the web. Every web address of the program is here.
namespace ProgramInfo {

// The build number: the last number of the program's file version (1.0.0.5).
constexpr int kBuildNumber = 5;

// "%d.%d" of the program's major and minor version numbers ("1.0").
QString VersionString();
// "Version 1.0 (Build 5)", as the splash and the About window show it.
QString VersionText();
// The version string without dots followed by the build number (105), see text::UpdatePage.
int CurrentVersionNumber();

constexpr const char* kHomePage = "https://skarvo.app";
constexpr const char* kVersionHistoryPage = "https://skarvo.app/history.html";
constexpr const char* kDownloadPage = "https://skarvo.app/download";
// The folder the installers are downloaded from (the installer's name is appended).
constexpr const char* kDownloadFolder = "https://skarvo.app/files/";
constexpr const char* kHelpPage = "https://skarvo.app/help";
constexpr const char* kContactPage = "https://skarvo.app/contact";

} // namespace ProgramInfo
