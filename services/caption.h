#pragma once

// The caption of every message box the setup shows.
inline constexpr wchar_t SetupCaption[] = L"Gravelorn Ashvane Setup";
