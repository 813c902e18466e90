// TestSupport::DocumentShapes: large JSON documents of the shapes that cost the parser most memory per byte
// of text, made to a size, for the test that bounds what a parse takes and for the benchmark that reports
// it. It needs no test framework.
//
//   for (const TestSupport::DocumentShape& shape : TestSupport::DocumentShapes()) {
//       Parse(shape.make(4 << 20));
//   }
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "varnhold-messages/JSON/JDOMParser.h"

namespace TestSupport {

// `item` repeated in an array of at most `size` bytes.
inline std::string RepeatedInArray(std::size_t size, const std::string& item) {
    std::string text = "[";
    text.reserve(size + 2);
    while (text.size() + item.size() + 2 <= size) {
        text += item;
        text += ',';
    }
    text.back() = ']';
    return text;
}

// An object of at most `size` bytes whose members have the shortest distinct names.
inline std::string ShortNamedMembers(std::size_t size) {
    static constexpr char Letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string text = "{";
    text.reserve(size + 16);
    for (std::size_t index = 0; text.size() + 12 <= size; ++index) {
        text += '"';
        std::size_t rest = index;
        do {
            text += Letters[rest % 62];
            rest /= 62;
        } while (rest != 0);
        text += "\":0,";
    }
    text.back() = '}';
    return text;
}

struct DocumentShape {
    const char* name;  // a word that names the shape in a benchmark's name too
    std::string (*make)(std::size_t size);
};

inline const std::vector<DocumentShape>& DocumentShapes() {
    static const std::vector<DocumentShape> shapes = {
        {"numbers", [](std::size_t size) { return RepeatedInArray(size, "0"); }},
        {"empty_arrays", [](std::size_t size) { return RepeatedInArray(size, "[]"); }},
        {"empty_objects", [](std::size_t size) { return RepeatedInArray(size, "{}"); }},
        {"short_strings", [](std::size_t size) { return RepeatedInArray(size, "\"a\""); }},
        {"members", ShortNamedMembers},
        // Arrays nested to the nesting limit, innermost empty.
        {"deep_nesting",
         [](std::size_t size) {
             const unsigned int depth = JSON::JDOMParser::MaxNestingDepth - 1;
             return RepeatedInArray(size, std::string(depth, '[') + std::string(depth, ']'));
         }},
        {"one_member_objects", [](std::size_t size) { return RepeatedInArray(size, "{\"\":0}"); }},
    };
    return shapes;
}

}  // namespace TestSupport
