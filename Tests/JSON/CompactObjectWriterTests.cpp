// JSON::CompactObjectWriter: whatever it writes are the bytes that SAJWriter writes in compact form for the
// same members; whatever it does not take it leaves unwritten, for SAJWriter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "varnhold-messages/JSON/CompactObjectWriter.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/UniString.h"

namespace {

using Scalar = std::variant<bool, unsigned int, std::uint64_t, std::string>;
// One member of an object: its name and a value whose alternative picks the overload of Write or
// WriteMember that is called for it.
struct Member {
    std::string name;
    Scalar value;
};
// An object to write, and whether CompactObjectWriter is expected to take it; when it is not
// taken, the output must stay empty.
struct Case {
    std::string label;
    std::vector<Member> members;
    bool taken;
};

// The reference bytes: SAJWriter writes the same members in the same order, so a taken case can be
// compared with it byte for byte.
std::string WithSajWriter(const std::vector<Member>& members) {
    QX::MemoryOBinaryChannel output;
    JSON::SAJWriter writer(output, false, 0);
    writer.WriteStartObject();
    for (const Member& member : members) {
        std::visit(
            [&](const auto& value) {
                // Only texts are wrapped in a UniString for SAJWriter; bool, unsigned int and
                // 64-bit values go to WriteMember as they are, so each type reaches its own
                // overload.
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
                    writer.WriteMember(member.name, QX::UniString(std::string_view(value)));
                } else {
                    writer.WriteMember(member.name, value);
                }
            },
            member.value);
    }
    writer.WriteEndObject();
    return output.ToString();
}

TEST(CompactObjectWriterTest, WritesWhatTheWriterWritesOrNothing) {
    // A text of exactly Capacity characters; with its name, quotes and braces the document is
    // larger than the buffer, so the "too long" case must be refused.
    const std::string longText(JSON::CompactObjectWriter::Capacity, 'x');
    const std::vector<Case> cases = {
        {"flag", {{"value", true}}, true},
        {"false", {{"value", false}}, true},
        {"number", {{"value", 4000000000u}}, true},
        {"zero", {{"value", 0u}}, true},
        {"largest 64-bit", {{"value", std::uint64_t{18446744073709551615u}}}, true},
        {"text", {{"value", std::string("service.directory.lookup")}}, true},
        {"empty text", {{"value", std::string()}}, true},
        {"text beyond ASCII", {{"value", std::string("caf\xC3\xA9 \xE2\x82\xAC")}}, true},
        {"DEL", {{"value", std::string("a\x7F")}}, true},
        {"error", {{"error-message", std::string("Service not found.")}, {"error-code", 404u}}, true},
        {"version", {{"major-version", 1u}, {"minor-version", 2u}, {"patch-version", 3u}}, true},
        // A text or a name that SAJWriter escapes or checks, and a document larger than the buffer.
        {"quote", {{"value", std::string("a\"b")}}, false},
        {"backslash", {{"value", std::string("a\\b")}}, false},
        {"newline", {{"value", std::string("a\nb")}}, false},
        {"control", {{"value", std::string("\x01")}}, false},
        {"name with a quote", {{"va\"lue", true}}, false},
        {"name beyond ASCII", {{"caf\xC3\xA9", true}}, false},
        {"second member escaped", {{"error-message", std::string("ok")}, {"error\n", 1u}}, false},
        {"too long", {{"value", longText}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QX::MemoryOBinaryChannel output;
        // The writer is given no channel while members are added; output first reaches it in
        // Finish, so a refused object can leave the channel untouched.
        JSON::CompactObjectWriter writer;
        for (const Member& member : c.members) {
            std::visit(
                [&](const auto& value) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
                        // Texts go in as a string_view here, while SAJWriter gets a UniString, so
                        // the comparison also covers text beyond ASCII reaching both writers by
                        // different paths.
                        writer.Write(member.name, std::string_view(value));
                    } else {
                        writer.Write(member.name, value);
                    }
                },
                member.value);
        }
        const bool taken = writer.Finish(output);
        EXPECT_EQ(taken, c.taken);
        // For example, "quote" must leave the empty string, and "error" must match SAJWriter's
        // bytes exactly.
        EXPECT_EQ(output.ToString(), taken ? WithSajWriter(c.members) : std::string());
    }
}

}  // namespace
