// A folder that only administrators and the system can change. What an elevated run leaves for
// later (a file to delete at the next restart) lies there: in a folder that a user may write, he
// could swap it for a junction before it is used, and choose what is deleted.
#pragma once

#include <string>

// A fresh folder in parent called prefix followed by a number, made in the same call with an
// access list for the system, the Administrators and the folder's owner, nobody else, and
// nothing inherited from the parent: there is no moment in which others could open it. Empty when
// none could be made.
std::wstring MakeAdminOnlyFolder(const std::wstring& parent, const std::wstring& prefix);
