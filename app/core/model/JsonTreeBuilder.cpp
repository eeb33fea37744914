/*
 * Assembles the tree with one stack frame per open container. Finished values go through place,
 * which puts them into the innermost open frame or, with none open, makes them the root.
 */
#include "app/core/model/JsonTreeBuilder.h"

namespace lockmere {

// In an object frame, key must have run before each value, because the pending name is moved away
// here.
bool JsonTreeBuilder::place(Json&& value) {
    if (stack_.empty()) {
        root_ = std::move(value);
        return true;
    }
    Frame& top = stack_.back();
    if (top.isObject)
        top.members.emplace_back(std::move(top.pendingKey), std::move(value));
    else
        top.array.push_back(std::move(value));
    return true;
}

bool JsonTreeBuilder::start_object(std::size_t) {
    stack_.push_back(Frame{true, Json(), {}, {}});
    return true;
}

bool JsonTreeBuilder::key(string_t& name) {
    stack_.back().pendingKey = std::move(name);
    return true;
}

bool JsonTreeBuilder::end_object() {
    std::vector<std::pair<std::string, Json>> members = std::move(stack_.back().members);
    // The frame goes before place is called, so that the parent is on top and receives the object.
    stack_.pop_back();
    Json object = Json::object();
    auto& map = object.get_ref<Json::object_t&>();
    map.reserve(members.size());
    for (auto& [name, value] : members) {
        auto [it, inserted] = map.emplace(std::move(name), std::move(value));
        // For {"a":1,"b":2,"a":3} the second "a" is not inserted; 3 replaces 1 in the first
        // position.
        if (!inserted)
            it->second = std::move(value);
    }
    return place(std::move(object));
}

bool JsonTreeBuilder::start_array(std::size_t) {
    stack_.push_back(Frame{false, Json::array(), {}, {}});
    return true;
}

bool JsonTreeBuilder::end_array() {
    Json array = std::move(stack_.back().array);
    stack_.pop_back();
    return place(std::move(array));
}

bool JsonTreeBuilder::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    throw JsonSyntaxError(std::string("Ungültiges JSON: ") + error.what());
}

}  // namespace lockmere
