// JSON::JDOMParser: parses a JSON document into an immutable tree of JSON::Value nodes.
//
// Parsing is strict: the parser accepts exactly the JSON grammar (RFC 8259) in valid UTF-8 and refuses
// everything else, including documents that the grammar allows but that this system never sends and that
// would make a reader's answer ambiguous: two members of the same name in one object, escapes of unpaired
// surrogates, integers beyond 64 bits and numbers beyond the range of a double.
//
// The tree does not depend on the parser: it lives as long as a reference to any of its values does. A
// parser holds no state of its own (each thread keeps its parsing buffers), so parsers are cheap to create,
// and different threads may parse at the same time.
//
// Memory: while a document of n bytes that is accepted is parsed, the heap holds at most 10 n bytes plus
// a fixed 16 MiB for it (its text read from a channel, the parsing buffers and the tree), whatever the
// shape of the document; its tree takes at most 8.5 n bytes plus a little, for as long as it lives.
// (Documents of more than 64 KiB are read in two passes over the text so that no second copy of the
// document is held beside the tree.) A refused document may take more while the reason is determined:
// up to about 15 n bytes, or 23 n bytes for one refused for a container one level beyond the nesting limit.
//
// Limits: the document size and nesting limits in effect are those of QX::GetLimits(), read once when a
// parse starts; the constants below are their defaults.
//
//   JSON::JDOMParser parser;
//   QX::Ref<JSON::Value, QX::Counter> tree = parser.Parse(input, false);
//   QX::Ref<JSON::ObjectValue, QX::Counter> object = JSON::ObjectValue::Cast(tree);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "varnhold-messages/JSON/Value.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/Limits.h"
#include "varnhold-messages/QX/UniString.h"

namespace JSON {

class VARNHOLD_EXPORT JDOMParser final {
public:
    // Security limit (default; QX::Limits::maxJsonNestingDepth is the one in effect): the deepest nesting of
    // arrays and objects accepted, so that hostile input cannot make the parser or the code walking a tree
    // exhaust memory or stack. The depth of a value is the number of arrays and objects around and
    // including it: 7 has depth 0, [] depth 1, {"a": [7]} depth 2.
    static constexpr unsigned int MaxNestingDepth = QX::Limits::DefaultMaxJsonNestingDepth;
    // Security limit (default; QX::Limits::maxJsonDocumentSize is the one in effect): the largest document
    // accepted, in bytes, so that a peer cannot make the parser hold unbounded memory (the parse holds up to
    // 10 times the size of the text, see above).
    static constexpr std::size_t MaxDocumentSize = QX::Limits::DefaultMaxJsonDocumentSize;

    JDOMParser() noexcept;

    // Reads `channel` to its end and parses the bytes as one JSON document. `flag` selects the parsing
    // mode and must be false (strict parsing).
    // Throws QX::IllegalArgumentException "Invalid parser mode: only strict parsing is supported." (-50)
    // when `flag` is true (nothing is read then);
    // JSON::JSONException "Failed to parse JSON: <reason>." (-7003) when the text is not accepted, among
    // others "Failed to parse JSON: duplicate member name '<name>'." (the name escaped and cut short by
    // QX::EscapedText) and "Failed to parse JSON: the document is larger than 67108864 bytes." (the
    // document size limit in effect);
    // and what the channel raises (such as QX::IOException). After a failure the channel may have been
    // read partly or wholly.
    [[nodiscard]] QX::Ref<Value, QX::Counter> Parse(QX::IBinaryChannel& channel, bool flag);
    // Parses `text` as one JSON document; raises JSON::JSONException as Parse(channel, false).
    [[nodiscard]] QX::Ref<Value, QX::Counter> Parse(std::string_view text);

    // The commonest small documents without a tree: when the rest of `channel` is in its window and is
    // exactly {"<name>":<value>} in compact form, with a value of the simplest form of `out`'s type (true
    // or false; an integer of plain digits within the type's range; a string of printable ASCII without
    // escapes), sets `out`, consumes the window and answers true. Otherwise answers false, and neither
    // `out` nor the channel has changed: the caller parses the document as usual. For every document it
    // takes, the result is that of Parse followed by ObjectValue::GetMandatoryMember(name, out); it applies
    // the limits in effect the same way.
    [[nodiscard]] static bool TryReadSingleMember(QX::IBinaryChannel& channel, std::string_view name,
                                                  bool& out);
    [[nodiscard]] static bool TryReadSingleMember(QX::IBinaryChannel& channel, std::string_view name,
                                                  unsigned int& out);
    [[nodiscard]] static bool TryReadSingleMember(QX::IBinaryChannel& channel, std::string_view name,
                                                  std::uint64_t& out);
    [[nodiscard]] static bool TryReadSingleMember(QX::IBinaryChannel& channel, std::string_view name,
                                                  QX::UniString& out);
};

}  // namespace JSON
