// Folders that only administrators and the system can change. What an elevated run leaves for
// later (a file to delete at the next restart) lies there, or is named by a path on which no
// user can change anything: in a folder that a user may change, he could swap it for a junction
// before it is used, and choose what is deleted.
#pragma once

#include "vcl/platform/Folder.h"

#include <string>

// A fresh folder in parent called prefix followed by random digits that nobody can make first
// (in a folder where users may make folders, a name they can guess they can take, and make the
// run fail), made in the same call with an
// access list for the system, the Administrators and the folder's owner, nobody else, and
// nothing inherited from the parent: there is no moment in which others could open it. Never a
// folder that existed. Empty when none could be made.
std::wstring MakeAdminOnlyFolder(const std::wstring& parent, const std::wstring& prefix);

// Whether no one but the administrators can rename, delete or replace any folder on the way from
// the volume's root to the folder held open, nor change the folder itself, judged from each
// folder's owner and access list: a mark for deletion at the next restart goes by path. Each
// folder on the way is opened from the one before it, none may be a link or a junction, and the
// last must be the folder held. A way that cannot be judged is none.
bool OnlyAdministratorsCanChangeTheWay(const vcl::HeldFolder& folder);

// Whether the folder held lies in the folder of a profile that the system lists, or in the folder
// that holds the profiles, by final paths. A profile is its user's: her programs may change what
// lies there, the running administrator's own profile included, whose programs run without his
// elevation.
bool LiesInAProfile(const vcl::HeldFolder& folder);
