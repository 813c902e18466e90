// Fuzz target: the JSON parser. Whatever the text, parsing it from a string and from a channel gives the
// same answer, and so does the text followed by enough white space to be a large document (small documents
// have a scanner of their own, large ones go through the vectorised parser). Text that parses is written back
// compactly, and that writing parses to a tree that is written the same way again, nests no deeper than the
// parser's limit, and equals the tree of the pretty writing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "varnhold-messages/JSON/Detail/SmallDocument.h"
#include "varnhold-messages/JSON/JDOMParser.h"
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
