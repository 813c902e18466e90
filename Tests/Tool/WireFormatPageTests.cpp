// docs/wire-format.md against varnhold-msg: every example on the page decodes to the text shown beside it
// and encodes back to it, and every content type that the tool lists has an example, so that the page
// cannot drift from the code.
//
// An example is a fenced block whose info string names its kind and short content type:
// "```hex boolean+binary" holds a binary payload in hex; "```json boolean+binary" right after it holds
// that payload's JSON form; "```json boolean+json" holds a JSON payload.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Tool/ToolHelpers.h"
#include "WireFormatPage.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"

namespace {

using namespace ToolTest;

const char* const PagePath = VARNHOLD_TEST_DATA_DIR "/../docs/wire-format.md";

using Examples = VarnholdMsg::WireFormatPage;

// The page's examples; a block that the reader cannot place is a failure.
Examples ReadExamples(const std::string& page) {
    Examples examples = VarnholdMsg::WireFormatPage::Read(page);
    for (const std::string& problem : examples.problems) {
        ADD_FAILURE() << problem;
    }
    return examples;
}

// Hex digits alone, lower case: blanks and line breaks do not count, nor does the case of the digits.
std::string Digits(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            digits.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return digits;
}

std::set<std::string> ListedShortForms() {
    const RunResult result = Tool({"types"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::set<std::string> types;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string contentType = line.substr(0, line.find('\t'));
        EXPECT_EQ(contentType.rfind(Prefix, 0), 0u) << contentType;
        types.insert(contentType.substr(Prefix.size()));
    }
    return types;
}

bool IsBinaryPair(const std::string& type) {
    return type.size() > 7 && type.compare(type.size() - 7, 7, "+binary") == 0;
}

class WireFormatPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string page = ReadFile(PagePath);
        ASSERT_FALSE(page.empty()) << "cannot read " << PagePath;
        examples_ = ReadExamples(page);
    }

    Examples examples_;
};

TEST_F(WireFormatPageTest, HasAnExampleForEveryListedContentType) {
    const std::set<std::string> listed = ListedShortForms();
    // Every pair of the library's catalogue is listed, each once.
    ASSERT_EQ(listed.size(),
              Varnhold::Server::Communication::Messages::MessageCatalogue::GetEntries().size());
    for (const std::string& type : listed) {
        SCOPED_TRACE(type);
        if (IsBinaryPair(type)) {
            EXPECT_EQ(examples_.hex.count(type), 1u) << "no hex example";
            // A raw payload has no JSON form; every other binary example shows its form.
            EXPECT_EQ(examples_.json.count(type), type == "binary+binary" ? 0u : 1u);
        } else {
            EXPECT_EQ(examples_.hex.count(type), 0u) << "a JSON pair has no hex example";
            EXPECT_EQ(examples_.json.count(type), 1u) << "no json example";
        }
    }
    for (const auto* blocks : {&examples_.hex, &examples_.json}) {
        for (const auto& [type, text] : *blocks) {
            EXPECT_EQ(listed.count(type), 1u)
                << "an example for " << type << ", which the tool does not list";
        }
    }
}

TEST_F(WireFormatPageTest, BinaryExamplesDecodeToTheirJsonFormAndBack) {
    ASSERT_FALSE(examples_.hex.empty());
    for (const auto& [type, hex] : examples_.hex) {
        SCOPED_TRACE(type);
        const RunResult decoded = Tool({"decode", type, "--input-encoding", "hex"}, hex);
        EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
        const auto form = examples_.json.find(type);
        std::string shown;
        if (form != examples_.json.end()) {
            shown = form->second;
            EXPECT_EQ(decoded.out, shown + "\n");  // a line of text
        } else {
            // A raw payload decodes to its bytes, which the page shows after the size.
            shown = Hex(Digits(hex)).substr(4);
            EXPECT_EQ(decoded.out, shown);
        }
        const RunResult encoded = Tool({"encode", type, "--output-encoding", "hex"}, shown);
        EXPECT_EQ(encoded.exitCode, 0) << encoded.err;
        EXPECT_EQ(Digits(encoded.out), Digits(hex));
    }
}

TEST_F(WireFormatPageTest, JsonExamplesDecodeToThemselves) {
    for (const auto& [type, json] : examples_.json) {
        if (IsBinaryPair(type)) {
            continue;
        }
        SCOPED_TRACE(type);
        const RunResult decoded = Tool({"decode", type}, json);
        EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
        EXPECT_EQ(decoded.out, json + "\n");
    }
}

}  // namespace
