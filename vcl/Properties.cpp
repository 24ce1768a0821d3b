/*
 * Checks and unpacks the values a form description supplies, and finds properties by name. The
 * typed readers go through Get, which raises EReadError naming the property when the variant holds
 * another type.
 */
#include "Properties.h"
#include "vcl/platform/SysUtils.h"

namespace vcl {

void InvalidPropertyValue(const char* property) {
    throw EReadError(Format("Ungültiger Eigenschaftswert für %s", property));
}

namespace {

template <class T> const T& Get(const PropertyValue& value, const char* property) {
    // Nothing is converted: a std::string holding "True" is rejected by AsBoolean, which wants an
    // Ident.
    if (const T* v = std::get_if<T>(&value)) return *v;
    InvalidPropertyValue(property);
}

} // namespace

long long AsInteger(const PropertyValue& value, const char* property) {
    return Get<long long>(value, property);
}

const std::string& AsString(const PropertyValue& value, const char* property) {
    return Get<std::string>(value, property);
}

const std::string& AsIdent(const PropertyValue& value, const char* property) {
    return Get<Ident>(value, property).name;
}

bool AsBoolean(const PropertyValue& value, const char* property) {
    const std::string& name = AsIdent(value, property);
    if (name == "True") return true;
    if (name == "False") return false;
    InvalidPropertyValue(property);
}

const IdentSet& AsSet(const PropertyValue& value, const char* property) {
    return Get<IdentSet>(value, property);
}

const PropertyInfo* PropertyTable::Find(const std::string& name) const {
    // The result points into the vector, so a later Add can invalidate it; of two equal names the
    // first wins.
    for (const auto& p : properties_)
        if (p.name == name) return &p;
    return nullptr;
}

} // namespace vcl
