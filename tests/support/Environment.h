// Variables of this process's environment, which the programs it starts inherit.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

// The variable's value; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

// Variables set for the programs started meanwhile; put back as they were, or removed again,
// when it goes.
class EnvironmentSet {
public:
    EnvironmentSet() = default;
    ~EnvironmentSet();
    EnvironmentSet(const EnvironmentSet&) = delete;
    EnvironmentSet& operator=(const EnvironmentSet&) = delete;

    void Set(const std::string& name, const std::string& value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace fixture
