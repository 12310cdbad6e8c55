#pragma once
// Tips with the whole text of a control that can't show all of it: the status line, the hints, the
// labels of the check boxes and radio buttons. A control that shows its whole text gets no tip.
#include <windows.h>

struct WindowState;

// The window's tip control and a tool for each of those controls.
void AddTextTips(WindowState& state);
// TTN_GETDISPINFO of the window's tips: the control's whole text while it is cut, else no tip.
// False for any other notification.
bool OnTipText(WindowState& state, NMHDR* header);
