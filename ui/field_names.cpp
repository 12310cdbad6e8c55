/*
 * Gives the window's two edit fields a name and a description for screen readers. AddFieldLabel
 * makes a hidden label, and AnnotateFields sets the title and the hint's text on each field. The
 * hint is read at the time of the call, so a changed hint needs another call.
 */
#include "ui/field_names.h"

#include "ui/controls.h"

#include <oleacc.h>
#include <wrl/client.h>

#include <string>

using Microsoft::WRL::ComPtr;

namespace {

// oleacc's identifiers as its header gives them, defined here instead of linked.
constexpr CLSID AccPropServicesClass = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID AccPropServicesInterface = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID NameProperty = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr GUID DescriptionProperty = {
    0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};

void Annotate(IAccPropServices* services, int field, const wchar_t* title, int hint) {
    HWND control = Control(field);
    std::wstring description = ControlText(hint);
    // OBJID_CLIENT with CHILDID_SELF means the edit control itself, not a part of it.
    services->SetHwndPropStr(control, DWORD(OBJID_CLIENT), CHILDID_SELF, NameProperty, title);
    services->SetHwndPropStr(control, DWORD(OBJID_CLIENT), CHILDID_SELF, DescriptionProperty,
                             description.c_str());
}

} // namespace

void AddFieldLabel(HWND parent, const wchar_t* title) {
    // Without WS_VISIBLE and with no size it never shows. SS_NOPREFIX keeps an & in a title as a
    // plain character.
    CreateWindowExW(0, L"STATIC", title, WS_CHILD | SS_NOPREFIX, 0, 0, 0, 0, parent, nullptr,
                    GetModuleHandleW(nullptr), nullptr);
}

void AnnotateFields() {
    ComPtr<IAccPropServices> services;
    if (FAILED(CoCreateInstance(AccPropServicesClass, nullptr, CLSCTX_INPROC_SERVER, AccPropServicesInterface,
                                reinterpret_cast<void**>(services.GetAddressOf()))))
        return;
    Annotate(services.Get(), IDC_SOURCE_PATH, SourceTitle, IDC_SOURCE_HINT);
    Annotate(services.Get(), IDC_FOLDER_PATH, FolderTitle, IDC_SPACE_HINT);
}
