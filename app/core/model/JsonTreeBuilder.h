#pragma once

#include "app/core/model/Json.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace lockmere {

// Builds the tree of a JSON text from the parser's events. The library's own builder inserts
// each member into an object that keeps its members in a growing vector whose elements cannot
// be moved, so every growth deep-copies the members before it (the whole entry list of a
// payload, twice). This builder gathers an object's members first and inserts them into a
// vector of the final size: same tree, same member order, a later duplicate key overwriting
// the earlier value as before.
class JsonTreeBuilder {
public:
    using string_t = Json::string_t;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using binary_t = Json::binary_t;

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool value) { return place(Json(value)); }
    bool number_integer(number_integer_t value) { return place(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return place(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return place(Json(value)); }
    bool string(string_t& value) { return place(Json(std::move(value))); }
    bool binary(binary_t& value) { return place(Json::binary(std::move(value))); }
    bool start_object(std::size_t);
    bool key(string_t& name);
    bool end_object();
    bool start_array(std::size_t);
    bool end_array();
    // A finished value (the own reader builds strings in place).
    bool value(Json&& value) { return place(std::move(value)); }
    [[noreturn]] bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error);

    Json take() { return std::move(root_); }

private:
    struct Frame {
        bool isObject = false;
        Json array;
        std::vector<std::pair<std::string, Json>> members;
        std::string pendingKey;
    };
    bool place(Json&& value);

    std::vector<Frame> stack_;
    Json root_;
};

}  // namespace lockmere
