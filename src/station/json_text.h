#pragma once
// The small JSON the history and the journal are written in: one object a line, of strings,
// numbers, booleans, arrays and objects. File names are bytes; a byte that is not part of UTF-8
// is written as the escape \udcXX (as Python's "surrogateescape" does) and read back as that byte.
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

class JsonValue {
public:
    enum class Kind {
        kNull,
        kBool,
        kNumber,
        kString,
        kArray,
        kObject
    };

    JsonValue() = default;
    static JsonValue Bool(bool b);
    static JsonValue Number(double n);
    static JsonValue String(std::string s);
    static JsonValue Array();
    static JsonValue Object();

    bool IsObject() const { return kind == Kind::kObject; }

    // An object's field; a null value when there is none or this is no object.
    const JsonValue& operator[](const std::string& key) const;
    // Sets an object's field, keeping the order fields were first set in.
    JsonValue& Set(const std::string& key, JsonValue value);
    JsonValue& Push(JsonValue value); // appends to an array

    const std::vector<JsonValue>& Items() const { return items; }
    std::string Text(const std::string& otherwise = std::string()) const;
    double Num(double otherwise = 0) const;
    int64_t Int(int64_t otherwise = 0) const;
    bool Flag(bool otherwise = false) const;

    // The value in one line, without a line end.
    std::string Dump() const;

private:
    Kind kind = Kind::kNull;
    bool flag = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;  // array items, or object values
    std::vector<std::string> keys; // object keys, in the order set
};

// Parses one JSON text; false (value left null) when it is not one.
bool ParseJson(const std::string& text, JsonValue& value);

} // namespace vellum
