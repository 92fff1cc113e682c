#pragma once
// Readable names for test cases that run in one of the interface languages, by the number the
// configuration store keeps for it.
#include <optional>
#include <string>

inline std::string LanguageCaseName(std::optional<long> number)
{
    if (!number) return "NothingStored";
    switch (*number) {
    case 56: return "English";
    case 44: return "SimplifiedChinese";
    case 45: return "TraditionalChinese";
    default: return "Unknown" + std::to_string(*number);
    }
}
