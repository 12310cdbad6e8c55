#pragma once
// Control identifiers of the setup window; the header's static texts have ID 0.
inline constexpr int IDC_SOURCE_PATH = 100;
inline constexpr int IDC_SOURCE_BROWSE = 101;
inline constexpr int IDC_FOLDER_PATH = 102;
inline constexpr int IDC_FOLDER_BROWSE = 103;
inline constexpr int IDC_INSTALL = 104;
inline constexpr int IDC_STATUS = 105;
inline constexpr int IDC_PROGRESS = 106;
inline constexpr int IDC_DETAILS_LOG = 107;
inline constexpr int IDC_SHORTCUT = 108;
inline constexpr int IDC_PLAY = 109;
inline constexpr int IDC_SOURCE_ISO = 110;
inline constexpr int IDC_SOURCE_FOLDER = 111;
inline constexpr int IDC_FREE_SPACE = 112;
inline constexpr int IDC_DELETE_ISO = 113;
inline constexpr int IDC_DETAILS_TOGGLE = 114;
inline constexpr int IDC_SOURCE_HINT = 116;
inline constexpr int IDC_SPACE_HINT = 117;
