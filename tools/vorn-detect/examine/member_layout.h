// Where a member of a container is laid out in the worker's folder: under
// its own path inside the container, so that the module's path rule (the
// last two dots, folders included) reads what the container says, except
// where that path could leave the folder or name something else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn::scan {

// The components of the member's path, made safe, each a plain name:
// separators are '/' and '\'; the root, empty parts and "." are dropped;
// ".." becomes "__"; a Windows device name ("nul", "COM1.txt", "conin$")
// gets a leading '_'; bytes that are not UTF-8, controls, the characters
// Windows refuses (<>:"|?*) become '_', as does a dot or space that ends a
// part; a part is cut to 200 bytes (at a character's start, keeping its last
// extension) and the path to 32 parts (the deeper ones joined into the last
// with '_'). Never empty: a path of nothing but separators gives "_".
std::vector<std::string> SafeMemberPath(std::string_view name);

// `parts` made to fit in `room` units (UTF-16 units on Windows, bytes
// natively; each part and the separator before it), since the module opens
// a member by its path, which the system bounds (MAX_PATH on Windows). The
// module's rule reads a path from its second-to-last dot on, so the folders
// before the part that holds that dot are dropped first, then that part's
// text before the dot becomes "_": what the rule reads is kept to the
// character. Unchanged when it fits; still too long when what the rule
// reads does not fit either (the module is then not given the member).
std::vector<std::string> FitMemberPath(std::vector<std::string> parts, size_t room);

// The last part of the member's own path (what a person sees as its name):
// what follows its last separator.
std::string_view MemberLeafName(std::string_view name);

}  // namespace vorn::scan
