// ShowMessage: the modal message dialog with one "OK" button; MessageDlg: the same dialog with
// buttons of the caller's choice.
#pragma once

#include <windows.h>

#include <climits>
#include <string>
#include <vector>

namespace vcl {

// Where the dialog's parts go, for a text of textSize in a font whose 52 letters A-Z and a-z
// average averageWidth pixels across and are height pixels high.
// A row of buttons goes below the text, centred, each as wide as the widest caption needs and
// at least the one button's width. The client area is at most maxClientHeight high: a longer
// text is cut at the bottom, so that the buttons stay on the screen.
struct MessageDialogLayout {
    int clientWidth;
    int clientHeight;
    RECT text;
    std::vector<RECT> buttons;
};
MessageDialogLayout LayoutMessageDialog(SIZE textSize, int averageWidth, int height,
                                        int buttons = 1, int widestCaption = 0,
                                        int maxClientHeight = INT_MAX);

struct DialogButton {
    std::string caption;
    // What MessageDlg returns for it (IDOK, IDRETRY...).
    int result;
};

// Shows the text in the message dialog, the application title as its caption, and returns when
// it is closed. All other windows of the program are disabled meanwhile.
void ShowMessage(const std::string& text);
// The message dialog with the buttons in a row, the first the default (Enter); Esc and the close
// box give cancelResult. The result of the button pressed.
int MessageDlg(const std::string& text, const std::vector<DialogButton>& buttons, int cancelResult);

} // namespace vcl
