// Multipart payloads for the tests of varnhold-msg, made by hand in both formats so that a test does not
// depend on the tool to build its input.
//
//   std::string payload = ToolTest::BinaryMultipart({{"boolean+binary", ToolTest::Hex("01")}});
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Tool/ToolHelpers.h"
#include "varnhold-messages/Varnhold/Common/Base64.h"

namespace ToolTest {

using Part = std::pair<std::string, std::string>;  // short content type, encoded message

inline std::string U32(std::uint32_t value) {
    const char bytes[] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                          static_cast<char>(value >> 8), static_cast<char>(value)};
    return std::string(bytes, 4);
}

// A binary multipart whose parts carry their content types as given, in full.
inline std::string BinaryMultipartAsGiven(const std::vector<Part>& parts) {
    std::string bytes = U32(static_cast<std::uint32_t>(parts.size()));
    for (const auto& [contentType, content] : parts) {
        bytes += U32(static_cast<std::uint32_t>(contentType.size())) + contentType;
        bytes += U32(static_cast<std::uint32_t>(content.size())) + content;
    }
    return bytes;
}

inline std::string BinaryMultipart(std::vector<Part> parts) {
    for (auto& [type, content] : parts) {
        type = Prefix + type;
    }
    return BinaryMultipartAsGiven(parts);
}

inline std::string JsonMultipart(const std::vector<Part>& parts) {
    std::string text = "{\"parts\":[";
    for (const auto& [type, content] : parts) {
        std::string base64;
        Varnhold::Common::Base64::Encode(reinterpret_cast<const unsigned char*>(content.data()),
                                         content.size(), base64);
        text += (text.back() == '[' ? "" : ",");
        text += "{\"content-type\":\"" + Prefix + type + "\",\"content\":\"" + base64 + "\"}";
    }
    return text + "]}";
}

}  // namespace ToolTest
