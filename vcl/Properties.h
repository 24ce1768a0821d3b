// Published properties: what a form description can set on a component and, in the tests'
// builds, what a written description reads back.
#pragma once

#include "vcl/platform/SysUtils.h"

#include "vcl/platform/Callback.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vcl {

// A bare name in a description: an enumeration value, a colour, True/False, an event handler.
struct Ident {
    std::string name;
    bool operator==(const Ident&) const = default;
};
using IdentSet = std::vector<std::string>;
using PropertyValue = std::variant<long long, std::string, Ident, IdentSet>;

class EReadError : public Exception {
public:
    using Exception::Exception;
};

// Raises EReadError for a value that the property does not take.
[[noreturn]] void InvalidPropertyValue(const char* property);
long long AsInteger(const PropertyValue& value, const char* property);
const std::string& AsString(const PropertyValue& value, const char* property);
const std::string& AsIdent(const PropertyValue& value, const char* property);
bool AsBoolean(const PropertyValue& value, const char* property);
const IdentSet& AsSet(const PropertyValue& value, const char* property);
inline PropertyValue BooleanValue(bool b) {
    return Ident{b ? "True" : "False"};
}

// Enumerations are written by name; names maps each value to its name.
template <class Enum, size_t N>
PropertyValue EnumValue(const std::pair<const char*, Enum> (&names)[N], Enum value) {
    for (const auto& [name, v] : names)
        if (v == value) return Ident{name};
    return Ident{};
}

template <class Enum, size_t N>
Enum ReadEnum(const std::pair<const char*, Enum> (&names)[N], const PropertyValue& value,
              const char* property) {
    const std::string& ident = AsIdent(value, property);
    for (const auto& [name, v] : names)
        if (ident == name) return v;
    InvalidPropertyValue(property);
}

// Sets of flags are written as sets of names; names maps each flag to its name. A name that is
// none of them raises EReadError.
template <class Flag, size_t N>
PropertyValue FlagsValue(const std::pair<const char*, Flag> (&names)[N], unsigned flags) {
    IdentSet set;
    for (const auto& [name, flag] : names)
        if (flags & unsigned(flag)) set.push_back(name);
    return set;
}

template <class Flag, size_t N>
unsigned ReadFlags(const std::pair<const char*, Flag> (&names)[N], const PropertyValue& value,
                   const char* property) {
    unsigned flags = 0;
    for (const std::string& ident : AsSet(value, property)) {
        unsigned known = 0;
        for (const auto& [name, flag] : names)
            if (ident == name) known = unsigned(flag);
        if (!known) InvalidPropertyValue(property);
        flags |= known;
    }
    return flags;
}

// A published property: its name and how a description's value is set. Builds with
// VCL_DESIGN_INFO (the tests') also keep how the value is read back for a written description.
struct PropertyInfo {
    // A literal of the component's unit.
    const char* name = nullptr;
    Callback<void(const PropertyValue&)> set;
#ifdef VCL_DESIGN_INFO
    Callback<PropertyValue()> get;
    // A property whose value equals its declared default is left out of a written description;
    // one without a declared default is always written.
    Callback<PropertyValue()> declaredDefault;
    // Whether the value is written at all (a font taken from the parent is not).
    Callback<bool()> stored;
#endif
};

class PropertyTable {
public:
    const PropertyInfo* Find(const std::string& name) const;
    const std::vector<PropertyInfo>& All() const { return properties_; }

    // get reads the value back; declaredDefault and stored are callables as PropertyInfo has
    // them. The product's builds keep only the setter.
    template <class Set, class Get, class Default = std::nullptr_t, class Stored = std::nullptr_t>
    void Add(const char* name, Set set, [[maybe_unused]] Get get,
             [[maybe_unused]] Default declaredDefault = nullptr,
             [[maybe_unused]] Stored stored = nullptr) {
        PropertyInfo& info = properties_.emplace_back();
        info.name = name;
        info.set = set;
#ifdef VCL_DESIGN_INFO
        info.get = get;
        if constexpr (!std::is_null_pointer_v<Default>) info.declaredDefault = declaredDefault;
        if constexpr (!std::is_null_pointer_v<Stored>) info.stored = stored;
#endif
    }

private:
    std::vector<PropertyInfo> properties_;
};

} // namespace vcl
