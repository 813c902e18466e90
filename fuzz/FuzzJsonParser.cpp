// Fuzz target: the JSON parser. Whatever the text, parsing it from a string and from a channel gives the
// same answer, and so does the text followed by enough white space to be a large document (small documents
// have a scanner of their own, large ones go through the vectorised parser). Text that parses is written back
// compactly, and that writing parses to a tree that is written the same way again, nests no deeper than the
// parser's limit, and equals the tree of the pretty writing. A flat object that the compact reader takes is
// one that the parser accepts, with the same members and values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "FuzzSupport.h"
#include "varnhold-messages/JSON/CompactObjectReader.h"
#include "varnhold-messages/JSON/Detail/SmallDocument.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"

namespace {

using Tree = QX::Ref<JSON::Value, QX::Counter>;

// White space that makes any small document large.
constexpr std::size_t LargePadding = JSON::Detail::SmallDocumentLimit + 1;

struct Parsed {
    Tree tree;
    std::string failure;
};

template <class Parse>
Parsed Attempt(Parse&& parse) {
    Parsed parsed;
    try {
        parsed.tree = parse();
    } catch (const QXException& e) {
        parsed.failure = std::string(e.GetName()) + ": " + e.GetMessage().ToStdString();
    }
    return parsed;
}

Parsed ParseText(std::string_view text) {
    return Attempt([&] { return JSON::JDOMParser().Parse(text); });
}

Parsed ParseChannel(std::string_view text) {
    return Attempt([&] {
        QX::MemoryIBinaryChannel input(text);
        return JSON::JDOMParser().Parse(input, false);
    });
}

std::string Write(const Tree& tree, bool pretty) {
    QX::MemoryOBinaryChannel output;
    JSON::SAJWriter writer(output, pretty, 2);
    writer.Write(tree);
    return output.ToString();
}

// The deepest nesting of arrays and objects in a JSON text.
unsigned int Depth(std::string_view text) {
    unsigned int depth = 0;
    unsigned int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// One member as the compact reader reads it: its name and its value, read as the kind that its first
// character suggests (a number both as a 32-bit and as a 64-bit one).
using Scalar = std::variant<bool, unsigned int, std::uint64_t, std::string_view>;
struct Member {
    std::string_view name;
    Scalar value;
};

// The members of `text` read with the compact reader, as kinds `wide` picks for numbers, when the reader
// takes the whole text; nothing otherwise.
bool ReadCompact(std::string_view text, bool wide, std::vector<Member>& members) {
    QX::MemoryIBinaryChannel input(text);
    JSON::CompactObjectReader reader(input);
    std::size_t at = 1;
    for (;;) {
        // The name and the value's first character, found the way the compact form has them.
        if (at >= text.size() || text[at] != '"') {
            return false;
        }
        const std::size_t close = text.find('"', at + 1);
        if (close == std::string_view::npos || close + 2 >= text.size()) {
            return false;
        }
        Member member{text.substr(at + 1, close - at - 1), false};
        const char first = text[close + 2];
        bool read = false;
        if (first == 't' || first == 'f') {
            bool value = false;
            read = reader.Read(member.name, value);
            member.value = value;
        } else if (first == '"') {
            std::string_view value;
            read = reader.Read(member.name, value);
            member.value = value;
        } else if (wide) {
            std::uint64_t value = 0;
            read = reader.Read(member.name, value);
            member.value = value;
        } else {
            unsigned int value = 0;
            read = reader.Read(member.name, value);
            member.value = value;
        }
        if (!read) {
            return false;
        }
        members.push_back(member);
        // The value ends at its closing quote, or at the comma after it; the next member follows the comma.
        const std::size_t end =
            first == '"' ? text.find('"', close + 3) + 1 : std::min(text.find(',', close + 2), text.size());
        if (end >= text.size() - 1 || text[end] != ',') {
            return reader.Finish();
        }
        at = end + 1;
    }
}

// What the compact reader takes, the parser accepts the same.
void CheckCompactReader(std::string_view text, const Parsed& parsed) {
    for (const bool wide : {false, true}) {
        std::vector<Member> members;
        if (!ReadCompact(text, wide, members)) {
            continue;
        }
        Fuzz::Require(!parsed.tree.IsNull(), "the compact reader takes a document that the parser refuses",
                      parsed.failure);
        const auto object = JSON::ObjectValue::Cast(parsed.tree);
        Fuzz::Require(object->GetSize() == members.size(), "the compact reader counts other members");
        for (const Member& member : members) {
            std::visit(
                [&](const auto& value) {
                    auto parsedValue = value;
                    object->GetMandatoryMember(member.name, parsedValue);
                    Fuzz::Require(parsedValue == value, "the compact reader reads another value",
                                  std::string(member.name));
                },
                member.value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Parsed parsed = ParseText(text);
    const Parsed streamed = ParseChannel(text);
    Fuzz::Require(parsed.failure == streamed.failure, "a string and a channel parse differently",
                  parsed.failure + " | " + streamed.failure);
    const Parsed padded = ParseText(std::string(text) + std::string(LargePadding, ' '));
    Fuzz::Require(parsed.failure == padded.failure, "a small and a large document parse differently",
                  parsed.failure + " | " + padded.failure);
    CheckCompactReader(text, parsed);
    if (parsed.tree.IsNull()) {
        Fuzz::Require(!parsed.failure.empty(), "the parser answered no tree and no exception");
        return 0;
    }
    const std::string written = Write(parsed.tree, false);
    Fuzz::Require(Write(streamed.tree, false) == written, "a string and a channel parse to different trees");
    Fuzz::Require(Write(padded.tree, false) == written,
                  "a small and a large document parse to different trees", written);
    Fuzz::Require(Depth(written) <= JSON::JDOMParser::MaxNestingDepth, "a tree nests deeper than the limit");

    const Parsed again = ParseText(written);
    Fuzz::Require(again.failure.empty(), "the writing of a parsed tree does not parse", again.failure);
    Fuzz::Require(Write(again.tree, false) == written, "the second writing differs from the first", written);

    const Parsed pretty = ParseText(Write(parsed.tree, true));
    Fuzz::Require(pretty.failure.empty(), "the pretty writing of a parsed tree does not parse",
                  pretty.failure);
    Fuzz::Require(Write(pretty.tree, false) == written, "the pretty writing parses to another tree", written);
    return 0;
}
