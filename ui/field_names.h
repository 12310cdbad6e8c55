#pragma once
// What a screen reader says of the window's two fields: each is named after its card's title and
// described by the hint under it. oleacc names an edit after the static right before it, so each
// field gets a hidden label there; where the system has annotations (IAccPropServices), the name and
// the hint are set on the field too, and the hint again whenever it changes.
#include <windows.h>

// A hidden label with the title, made right before the field it names.
void AddFieldLabel(HWND parent, const wchar_t* title);
// Annotates both fields with their titles and their hints as they are now; nothing where the
// system has no annotations (Wine) or COM isn't set up yet.
void AnnotateFields();

inline constexpr wchar_t SourceTitle[] = L"Your copy of Gravelorn";
inline constexpr wchar_t FolderTitle[] = L"Install folder";
