// Published properties: what a form description can set on a component and writes back out.
#pragma once

#include "SysUtils.h"

#include <functional>
#include <optional>
#include <string>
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

long long AsInteger(const PropertyValue& value, const std::string& property);
const std::string& AsString(const PropertyValue& value, const std::string& property);
const std::string& AsIdent(const PropertyValue& value, const std::string& property);
bool AsBoolean(const PropertyValue& value, const std::string& property);
const IdentSet& AsSet(const PropertyValue& value, const std::string& property);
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
              const std::string& property) {
    const std::string& ident = AsIdent(value, property);
    for (const auto& [name, v] : names)
        if (ident == name) return v;
    throw EReadError(Format("Ungültiger Eigenschaftswert für %s", property.c_str()));
}

struct PropertyInfo {
    PropertyInfo(std::string name, std::function<PropertyValue()> get,
                 std::function<void(const PropertyValue&)> set,
                 std::optional<PropertyValue> declaredDefault, std::function<bool()> stored = {})
        : name(std::move(name)), get(std::move(get)), set(std::move(set)),
          declaredDefault(std::move(declaredDefault)), stored(std::move(stored)) {}

    std::string name;
    std::function<PropertyValue()> get;
    std::function<void(const PropertyValue&)> set;
    // A property whose value equals its declared default is left out of a written description;
    // one without a declared default is always written.
    std::optional<PropertyValue> declaredDefault;
    // Whether the value is written at all (a font taken from the parent is not).
    std::function<bool()> stored;
};

class PropertyTable {
public:
    void Add(PropertyInfo info) { properties_.push_back(std::move(info)); }
    const PropertyInfo* Find(const std::string& name) const;
    const std::vector<PropertyInfo>& All() const { return properties_; }

private:
    std::vector<PropertyInfo> properties_;
};

} // namespace vcl
