// ShowMessage: the modal message dialog with one "OK" button.
#pragma once

#include <windows.h>

#include <string>

namespace vcl {

// Where the dialog's parts go, for a text of textSize in a font whose 52 letters A-Z and a-z
// average averageWidth pixels across and are height pixels high.
struct MessageDialogLayout {
    int clientWidth;
    int clientHeight;
    RECT text;
    RECT button;
};
MessageDialogLayout LayoutMessageDialog(SIZE textSize, int averageWidth, int height);

// Shows the text in the message dialog, the application title as its caption, and returns when
// it is closed. All other windows of the program are disabled meanwhile.
void ShowMessage(const std::string& text);

} // namespace vcl
