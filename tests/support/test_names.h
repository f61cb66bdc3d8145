#pragma once

#include <cctype>
#include <string>

// A readable case name as GoogleTest takes it: letters and digits kept, the rest '_'.
inline std::string testName(std::string name) {
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}
