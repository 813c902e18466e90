// JsonFormErrors: what varnhold-msg adds to the library's refusal of a JSON text, so that the user learns
// where the text went wrong and what was expected there.
//
// The library's JSON parser says why it refused a text but not where, and a decoder that meets a value of
// the wrong kind says only "Null reference.". The tool knows the text, so it finds the place itself: a text
// that does not parse is scanned once more, by a checker of the same grammar, to the first byte that no
// JSON document can continue with; a value of the wrong kind is found by comparing the document with the
// JSON form of a message of the expected class that the library itself writes (so that the expectation
// never drifts from the codec). The library's exception stays the cause, its text unchanged.
//
//   try { entry.readJsonForm(input, *message); }
//   catch (const QXException& failure) {
//       JsonFormErrors::ThrowReadFailure("the JSON form of boolean+binary",
//                                        JsonFormErrors::Explain(entry, text, failure), failure, Source);
//   }
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Catalogue.h"
#include "varnhold-messages/QX/QXException.h"
#include "varnhold-messages/QX/SourceLocation.h"

namespace VarnholdMsg {

class JsonFormErrors final {
public:
    // A place in a text: the byte offset from 0, the line from 1 and the column from 1, counted in
    // characters (UTF-8 sequences) from the start of the line.
    struct Position {
        std::size_t offset = 0;
        std::size_t line = 1;
        std::size_t column = 1;
    };

    JsonFormErrors() = delete;

    // The first byte of `text` at which it stops being a JSON document that the library's parser accepts
    // (RFC 8259 in valid UTF-8, no duplicate member names, no escape of an unpaired surrogate, integers
    // within 64 bits, numbers within a double's range, nesting within the limit in effect), or nothing
    // when it is one. Text cut short is placed at its end. Reads `text` once; holds the member names of
    // the open objects.
    [[nodiscard]] static std::optional<Position> LocateSyntaxError(std::string_view text);

    // The position of `offset` in `text`.
    [[nodiscard]] static Position PositionOf(std::string_view text, std::size_t offset);

    // The first value of `text` (a document that parses) whose kind differs from what the JSON form of
    // `entry`'s class has at that place, as "expected an object at parts[1], found a number" (the top
    // level is "the top level"); empty when there is none or the class's form cannot be made.
    [[nodiscard]] static std::string DescribeWrongKind(const Catalogue::Entry& entry, std::string_view text);

    // What the tool can add to `failure`, the library's refusal of `text` as a JSON form or payload of
    // `entry`'s class: " at line L, column C (byte offset N)" for a text that does not parse (the
    // document size limit aside), ": expected ..." (DescribeWrongKind) for a "Null reference." of a value
    // of the wrong kind; empty otherwise.
    [[nodiscard]] static std::string Explain(const Catalogue::Entry& entry, std::string_view text,
                                             const QXException& failure);

    // Throws MessageCodecException (-7003) "Failed to read <what><explanation>." with `failure` as its
    // cause, raised at the caller's line of the file whose source tag is `sourceTag`.
    [[noreturn]] static void ThrowReadFailure(const std::string& what, const std::string& explanation,
                                              const QXException& failure, const char* sourceTag,
                                              QX::SourceLocation location = QX::SourceLocation::Current());
};

}  // namespace VarnholdMsg
