// The text form description: a tree of objects, each with a name, a class and its properties in
// the order they are written.
//
//   object UninstallF: TUninstallF
//     Caption = 'Uninstall Torvel 98.2'
//     BorderIcons = [biSystemMenu, biMinimize]
//     object Label1: TLabel
//       Left = 40
//     end
//   end
//
// Values are integers, strings in single quotes ('' for a quote), bare names, or sets of names
// in square brackets. Lines starting with "//" are comments.
#pragma once

#include "Properties.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vcl {

struct ObjectDescription {
    std::string name;
    std::string className;
    std::vector<std::pair<std::string, PropertyValue>> properties;
    std::vector<ObjectDescription> children;
};

// Raises EReadError naming the line for a malformed description.
ObjectDescription ParseFormDescription(std::string_view text);
#ifdef VCL_DESIGN_INFO
std::string WriteFormDescription(const ObjectDescription& object);
#endif

} // namespace vcl
