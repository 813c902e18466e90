// docs/vectors.json, the test vectors for implementations in other languages: the committed file is the one
// that `varnhold-msg vectors` writes from the catalogue and docs/wire-format.md, and the library passes every
// vector in it: each valid payload decodes whole to its JSON form and encodes back to itself, and each
// refused payload raises the exception named, with its causes.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "Tool/ToolHelpers.h"
#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/JSON/StringValue.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/QXException.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/ValueMessage.h"

namespace {

using namespace ToolTest;
namespace Messages = Varnhold::Server::Communication::Messages;
using Tree = QX::Ref<JSON::Value, QX::Counter>;

// Both paths are resolved from the test data directory, so the tests read the committed docs/
// files of the source tree rather than copies.
const char* const VectorsPath = VARNHOLD_TEST_DATA_DIR "/../docs/vectors.json";
const char* const PagePath = VARNHOLD_TEST_DATA_DIR "/../docs/wire-format.md";

// Writes a parsed tree back out as one string, so that expected values from the vectors can be
// compared by plain string equality with what the library produces.
std::string Compact(const Tree& tree) {
    QX::MemoryOBinaryChannel text;
    JSON::SAJWriter writer(text, false, 0);
    writer.Write(tree);
    return text.ToString();
}

// Returns the named member of a tree; the Cast assumes that the tree is a JSON object.
Tree Member(const Tree& object, const char* name) {
    Tree member;
    JSON::ObjectValue::Cast(object)->GetMandatoryMember(name, member);
    return member;
}

std::string Text(const Tree& object, const char* name) {
    // The view points into a temporary tree that lives only until the end of this full expression,
    // so the text is copied into a std::string before it is returned.
    return std::string(JSON::StringValue::Cast(Member(object, name))->GetView());
}

// The JSON form that varnhold-msg shows for `message`: the document of the class's JSON format, or
// {"value":N} for a value message without one; null for raw bytes.
std::string JsonFormOf(const Messages::MessageCatalogue::Entry& entry, const Messages::Message& message) {
    // Bytes and Value shapes return early; Document and Multipart fall through to encoding with
    // the JSON format's codec, whatever format the entry itself uses.
    switch (entry.GetShape()) {
        case Messages::MessageShape::Bytes:
            return "null";
        case Messages::MessageShape::Value:
            // A ValueMessage<int> holding 5 gives {"value":5}. Casting the reference throws
            // std::bad_cast if the message is some other class.
            return "{\"value\":" +
                   std::to_string(dynamic_cast<const Messages::ValueMessage<int>&>(message).GetValue()) + "}";
        case Messages::MessageShape::Document:
        case Messages::MessageShape::Multipart:
            break;
    }
    QX::MemoryOBinaryChannel form;
    Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance())
        ->Encode(form, message);
    return form.ToString();
}

// ASSERT_NE returns only from this helper, so with a null failure the caller goes on and checks
// its next case.
void ExpectException(const QXException* failure, const Tree& expected) {
    ASSERT_NE(failure, nullptr) << "expected " << Compact(expected);
    EXPECT_EQ(failure->GetName(), Text(expected, "class"));
    // The error code is compared as text: code 12 becomes "12" on the left and the compact JSON
    // number "12" on the right.
    EXPECT_EQ(std::to_string(failure->GetErrorCode()), Compact(Member(expected, "code")));
    EXPECT_EQ(failure->GetMessage().ToStdString(), Text(expected, "message"));
}

TEST(ToolVectorsTest, TheCommittedFileIsTheGeneratedOne) {
    const std::string committed = ReadFile(VectorsPath);
    ASSERT_FALSE(committed.empty()) << "cannot read " << VectorsPath;
    // Regenerates the vectors from the catalogue and the examples on the wire-format page, writing
    // them to standard output.
    const RunResult generated = Tool({"vectors", "--examples", PagePath});
    ASSERT_EQ(generated.exitCode, 0) << generated.err;
    // Compares the whole text at once; on a mismatch the message gives the rebuild command instead
    // of printing both files.
    EXPECT_TRUE(generated.out == committed)
        << "docs/vectors.json is out of date: rebuild it with 'cmake --build <dir> --target vectors'";
}

TEST(ToolVectorsTest, TheLibraryPassesEveryVector) {
    const Tree document = JSON::JDOMParser().Parse(ReadFile(VectorsPath));
    const auto pairs = JSON::ArrayValue::Cast(Member(document, "pairs"));
    ASSERT_TRUE(pairs);
    // covered collects each content type that has a pair, so that a type appearing twice still
    // counts once in the final comparison with the catalogue.
    std::set<std::string> covered;
    unsigned int valid = 0, refused = 0;
    for (unsigned int p = 0; p < pairs->GetSize(); ++p) {
        const Tree pair = pairs->Get(p);
        const std::string contentType = Text(pair, "content-type");
        SCOPED_TRACE(contentType);
        // A null entry means the vector names a content type the library does not know.
        const Messages::MessageCatalogue::Entry* entry = Messages::MessageCatalogue::Find(contentType);
        ASSERT_NE(entry, nullptr);
        covered.insert(contentType);
        EXPECT_EQ(Text(pair, "class"), entry->GetClassName());
        const auto codec = Messages::MessageCodecFactory::CreateCodec(entry->GetFormat());

        const auto examples = JSON::ArrayValue::Cast(Member(pair, "valid"));
        EXPECT_GT(examples->GetSize(), 0u);
        for (unsigned int i = 0; i < examples->GetSize(); ++i, ++valid) {
            const Tree example = examples->Get(i);
            SCOPED_TRACE(Text(example, "source"));
            const std::string payload = Hex(Text(example, "payload"));
            // Each example decodes into a fresh message, so no state is carried over from the
            // previous one.
            const std::unique_ptr<Messages::Message> message = entry->Create();
            QX::MemoryIBinaryChannel input(payload);
            ASSERT_NO_THROW(codec->Decode(input, *message));
            // A decode that stops early would leave the position short of the payload size;
            // trailing bytes count as a failure.
            EXPECT_EQ(input.GetPosition(), payload.size());
            EXPECT_EQ(JsonFormOf(*entry, *message), Compact(Member(example, "json-form")));
            QX::MemoryOBinaryChannel encoded;
            codec->Encode(encoded, *message);
            // The message must re-encode byte for byte to the same payload.
            EXPECT_TRUE(encoded.GetBytes() == payload);
        }

        const auto refusals = JSON::ArrayValue::Cast(Member(pair, "refused"));
        std::set<std::string> cases;
        for (unsigned int i = 0; i < refusals->GetSize(); ++i, ++refused) {
            const Tree refusal = refusals->Get(i);
            SCOPED_TRACE(Text(refusal, "case"));
            cases.insert(Text(refusal, "case"));
            const std::string payload = Hex(Text(refusal, "payload"));
            const std::unique_ptr<Messages::Message> message = entry->Create();
            // The caught exception ends with its catch block, so it is cloned to outlive it.
            std::unique_ptr<QXException> failure;
            try {
                QX::MemoryIBinaryChannel input(payload);
                codec->Decode(input, *message);
            } catch (const QXException& caught) {
                failure.reset(caught.Clone());
            }
            ExpectException(failure.get(), Member(refusal, "exception"));
            const auto causes = JSON::ArrayValue::Cast(Member(refusal, "causes"));
            // The cause chain is walked in step with the listed causes; once the chain runs out,
            // each further listed cause meets a null and fails.
            const QXException* cause = failure ? failure->GetCause() : nullptr;
            for (unsigned int c = 0; c < causes->GetSize();
                 ++c, cause = cause ? cause->GetCause() : nullptr) {
                ExpectException(cause, causes->Get(c));
            }
            // After the listed causes, the chain must also have ended; a longer chain leaves a
            // non-null cause here.
            EXPECT_EQ(cause, nullptr) << "a cause that the vector does not name";
        }
        // Every binary pair has a payload cut short, every JSON pair a document of the wrong kind.
        EXPECT_EQ(cases.count(Text(pair, "format") == "binary" ? "truncated" : "wrong kind of document"), 1u);
    }
    // Every catalogue entry must have a pair in the vectors.
    EXPECT_EQ(covered.size(), Messages::MessageCatalogue::GetEntries().size());
    // With 20 types, at least 21 valid examples are needed, so the totals exceed one example per
    // type.
    EXPECT_GT(valid, covered.size());
    EXPECT_GT(refused, covered.size());
}

}  // namespace
